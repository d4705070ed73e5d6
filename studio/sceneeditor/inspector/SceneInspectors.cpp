/*
 * Builds the inspector panels for a whole scene, for one group and for a multiple selection, along
 * with the alignment bar and the size slider that the last two share. Scene edits made here follow
 * one path: take a copy with the binding's get, change it, and hand it back with set, doing
 * nothing when there is no scene. Grouping, ungrouping and deleting a multiple selection go
 * through the Switcher instead and act on its current selection. The group and multiple-selection
 * panels refresh on scenesChanged, which also renews the box that the next resize starts from.
 */
#include "studio/sceneeditor/inspector/SceneInspectors.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "engine/sceneedits/EditorValues.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/widgets/TintLabel.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"
#include "platform/gfx/ShortcutText.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// A full-width button with a symbol and its label, on a faint rounded tile.
class WideButton : public QAbstractButton {
 public:
  // WA_Hover makes Qt repaint the button when the pointer enters or leaves; paintEvent relies on
  // that, as it reads underMouse() and keeps no hover flag. Without keyboard focus, a click here
  // does not take the focus from another widget.
  WideButton(const QString& symbol, const QString& title, const QString& help, QWidget* parent)
      : QAbstractButton(parent), symbol_(symbol) {
    setText(title);
    setToolTip(help);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
  }
  QSize sizeHint() const override {
    // The 44 points hold the 15-point symbol, the 6-point gap and 23 points of side room. Rounding
    // up keeps a fractional text width from being cut.
    return {int(std::ceil(QFontMetricsF(gfx::uiFont(13)).horizontalAdvance(text()) + 44)), 30};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const double fill = isDown() ? 0.16 : underMouse() ? 0.13 : 0.10;
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::primary(a, fill / 0.85));
    p.drawRoundedRect(QRectF(rect()), 7, 7);
    const QFont font = gfx::uiFont(13);
    const double textW = QFontMetricsF(font).horizontalAdvance(text());
    const double side = 15;
    // Symbol, gap and text are centred as one piece: with a width of 200 and 79 points of text
    // they take 100, so the symbol starts at 50.
    const double left = width() / 2.0 - (side + 6 + textW) / 2;
    gfx::drawSymbol(p, QRectF(left, (height() - side) / 2, side, side), symbol_, Palette::primary(a));
    p.setFont(font);
    p.setPen(Palette::primary(a));
    p.drawText(QRectF(left + side + 6, 0, textW + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  QString symbol_;
};

// Returns the body and passes its column back through the reference, which the caller need not set
// beforehand. The body has no parent until the caller places it.
QWidget* sectionBody(QVBoxLayout*& column) {
  auto* body = new QWidget;
  column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  body->setFont(gfx::uiFont(12));
  return body;
}

// The owner must not have a layout yet, because a Qt widget accepts only one.
InspectorFrame* frameIn(QWidget* owner, InspectorHeader* header) {
  auto* frame = new InspectorFrame(header, owner);
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);
  return frame;
}

}  // namespace

// ---- AlignButton and the bar

AlignButton::AlignButton(const QString& symbol, const QString& help, std::function<void()> action, QWidget* parent)
    : QWidget(parent), symbol_(symbol), action_(std::move(action)) {
  setFixedSize(34, 28);
  setToolTip(help);
  setCursor(Qt::PointingHandCursor);
}

void AlignButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  p.setPen(Qt::NoPen);
  p.setBrush(Palette::primary(a, (hover_ ? 0.10 : 0.05) / 0.85));
  p.drawRoundedRect(QRectF(rect()), 7, 7);
  const double side = gfx::symbolBoxForText(13);
  gfx::drawSymbol(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side), symbol_,
                  Palette::primary(a, 0.8 / 0.85));
}

void AlignButton::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void AlignButton::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

void AlignButton::mouseReleaseEvent(QMouseEvent* event) {
  // The action runs on release, and only with the pointer still over the button, so a press can be
  // called off by dragging away. An empty action is skipped.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) action_();
}

AlignBarView::AlignBarView(std::function<void(StudioScene::Align)> align, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("alignBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  const auto options = AlignBar::options();
  for (size_t i = 0; i < options.size(); ++i) {
    // The first three options stay at the left and the rest are pushed to the right edge by the
    // stretch.
    if (i == 3) {
      row->addSpacing(4);  // with the two 2-point gaps beside it, at least 6
      row->addStretch(1);
    }
    // The edge and the callback are captured by value, since the buttons outlive this loop and the
    // constructor's arguments.
    const StudioScene::Align edge = options[i].value;
    auto* button = new AlignButton(options[i].symbol, options[i].label, [align, edge] { align(edge); }, this);
    buttons_.push_back(button);
    row->addWidget(button);
  }
}

void alignUnits(const SceneBinding& scene, const Selection& units, StudioScene::Align edge) {
  std::optional<StudioScene> now = scene.get();
  if (!now) return;
  now->alignLayers(units, edge);
  scene.set(*now);
}

// ---- GroupPlacement

NRect GroupPlacement::box(const StudioScene& scene, const std::vector<QUuid>& ids) {
  // Without bounds the whole canvas stands in. Its width of 1 also keeps the division in setSize
  // valid.
  return scene.boundsOfLayers(ids).value_or(NRect{0, 0, 1, 1});
}

// Scales about the box's centre and keeps its proportions. A box at (0.2, 0.4) sized 0.4 × 0.2 and
// set to width 0.6 gets height 0.6 / 0.4 × 0.2 = 0.3 and moves to (0.1, 0.35). The scene is
// changed in place; storing it is up to the caller.
void GroupPlacement::setSize(StudioScene& scene, const std::vector<QUuid>& ids, const NRect& box, double width) {
  // Written as a negation so that a NaN width is turned away along with zero and negative ones,
  // before it is divided by.
  if (!(box.w > 0)) return;
  QHash<QUuid, StudioScene::ScaleStart> starts;
  for (const QUuid& id : ids) {
    const Layer* l = scene.layerWithID(id);
    if (!l) continue;
    // Text and clock layers also record their font size, as their scaling has to start from more
    // than the frame. Other kinds leave it unset, and ids without a layer are left out.
    StudioScene::ScaleStart start{l->frame, std::nullopt};
    if (const auto* text = l->kind.as<LayerKind::Text>()) start.size = text->style.size;
    if (const auto* clock = l->kind.as<LayerKind::Clock>()) start.size = clock->style.size;
    starts.insert(id, start);
  }
  const double h = width / box.w * box.h;
  const NRect to{box.x + (box.w - width) / 2, box.y + (box.h - h) / 2, width, h};
  scene.scaleLayers(starts, box, to);
}

GroupPlacement::GroupPlacement(SceneBinding scene, std::function<std::vector<QUuid>()> ids,
                               std::optional<Selection> alignUnitIDs, QWidget* parent)
    : QWidget(parent), scene_(std::move(scene)), ids_(std::move(ids)), units_(std::move(alignUnitIDs)) {
  setObjectName(QStringLiteral("groupPlacement"));
  QVBoxLayout* column = nullptr;
  QWidget* body = sectionBody(column);
  column->setSpacing(0);
  // The bar appears only when units were given. GroupInspector passes its group; MultiInspector
  // passes none because it has an alignment section of its own.
  if (units_) {
    alignBar_ = new AlignBarView([this](StudioScene::Align edge) { alignUnits(scene_, *units_, edge); }, body);
    column->addWidget(alignBar_);
    column->addSpacing(10);
  }
  column->addSpacing(4);
  // The slider's value is the box's width as a fraction of the canvas, from 5% to the full width.
  slider_ = inkSlider(localized("Büyüklük"), 0.05, 1.0, body);
  slider_->setObjectName(QStringLiteral("sizeSlider"));
  connect(slider_, &StudioSlider::valueEdited, this, [this](double w) { setSize(w); });
  column->addWidget(slider_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new PanelSection(localized("Konum ve Büyüklük"), body, this));
  // Has to come after the slider is made, since refresh writes to it at once.
  refresh();
}

// The ids are asked for anew each time, so a changed membership is picked up. box_ keeps the
// result as the base for the next setSize, and the slider's default follows the current width too.
void GroupPlacement::refresh() {
  const std::optional<StudioScene> scene = scene_.get();
  box_ = scene ? box(*scene, ids_()) : NRect{0, 0, 1, 1};
  slider_->setValue(box_.w);
  slider_->setDefaultValue(box_.w);
  // The doubled percent sign prints one in front of the number, so 0.4 reads %40.
  slider_->setValueText(localized("%%%.0f", box_.w * 100));
}

void GroupPlacement::setSize(double width) {
  std::optional<StudioScene> scene = scene_.get();
  if (!scene || !(box_.w > 0)) return;
  const StudioScene before = *scene;
  setSize(*scene, ids_(), box_, width);
  // An edit that leaves the scene equal is not stored, so it sends no needless change through the
  // binding.
  if (!(*scene == before)) scene_.set(*scene);
  // Measures again after the edit; the next slider step must scale from the new box, because
  // setSize reads the layers' current frames and not those from the start of the drag.
  refresh();
}

// ---- SceneInspector

SceneInspector::SceneInspector(SceneBinding scene, bool vertical, QWidget* background, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("sceneInspector"));
  frame_ = frameIn(this, new InspectorHeader(gfx::symbol("rectangle.on.rectangle"), localized("Sahne"), nullptr, nullptr));
  // The binding is needed by the card alone, so it is moved into it; a scene that is not vertical
  // gets no card.
  if (vertical) {
    card_ = new VerticalSceneCard(std::move(scene));
    frame_->addSection(card_);
  }
  if (background) frame_->addSection(background);
  // The two placeholders receive the modifier keys' names, in order, as linuxShortcutText gives
  // them.
  auto* hint = noteLabel(localized("Bir öğeyi seçince ayarları burada görünür. Birden fazla öğe için %@ ya da %@ ile "
                                   "tıkla veya tuvalde alan seç.",
                                   linuxShortcutText(QStringLiteral("⌘")), linuxShortcutText(QStringLiteral("⇧"))),
                         11);
  hint->setObjectName(QStringLiteral("sceneHint"));
  hint->setContentsMargins(16, 16, 16, 16);
  frame_->addSection(hint);
}

void SceneInspector::refresh() {
  // The card exists only for vertical scenes, hence the test.
  if (card_) card_->refresh();
}

// ---- GroupInspector

GroupInspector::GroupInspector(Switcher& sw, SceneBinding scene, QUuid id, QWidget* parent)
    : QWidget(parent), sw_(sw), scene_(std::move(scene)), id_(id) {
  setObjectName(QStringLiteral("groupInspector"));
  // The title holds no copy of the name: it reads through group() and writes through setGroup. An
  // unchanged name returns early and stores nothing.
  title_ = new LayerTitle([this] { return group().name; },
                          [this](const QString& name) {
                            LayerGroup g = group();
                            if (g.name == name) return;
                            g.name = name;
                            setGroup(g);
                          });
  frame_ = frameIn(this, new InspectorHeader(gfx::symbol("square.dashed"), std::nullopt, title_,
                                             new DeleteButton([this] { removeInspectedItem(); })));
  QVBoxLayout* column = nullptr;
  QWidget* body = sectionBody(column);
  auto* count = noteLabel(QString(), 11.5);
  count->setObjectName(QStringLiteral("memberCount"));
  count_ = count;
  column->addWidget(count);
  auto* switches = new QHBoxLayout;
  switches->setSpacing(8);
  visible_ = new SwitchRow(localized("Görünür"), body);
  visible_->setObjectName(QStringLiteral("groupVisible"));
  locked_ = new SwitchRow(localized("Kilitli"), body);
  locked_->setObjectName(QStringLiteral("groupLocked"));
  // Fixed sizes stop the switches from growing, so the stretch between them takes the spare width
  // and holds them at opposite ends.
  for (SwitchRow* s : {visible_, locked_}) s->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  switches->addWidget(visible_);
  switches->addStretch(1);
  switches->addWidget(locked_);
  column->addLayout(switches);
  // Uses clicked and not toggled: setChecked in refresh emits toggled but never clicked, so
  // showing the scene's state does not write it back. The group is read afresh so that its other
  // fields keep their current values.
  connect(visible_, &QAbstractButton::clicked, this, [this](bool on) {
    LayerGroup g = group();
    g.visible = on;
    setGroup(g);
  });
  connect(locked_, &QAbstractButton::clicked, this, [this](bool on) {
    LayerGroup g = group();
    g.locked = on;
    setGroup(g);
  });
  ungroup_ = new WideButton(gfx::symbol("square.dashed"), localized("Grubu Çöz"),
                            linuxShortcutText(QStringLiteral("⇧⌘G")), body);
  ungroup_->setObjectName(QStringLiteral("ungroup"));
  connect(ungroup_, &QAbstractButton::clicked, this, [this] { ungroup(); });
  column->addWidget(ungroup_);
  frame_->addSection(new PanelSection(localized("Grup"), body));
  placement_ = new GroupPlacement(
      scene_,
      [this] {
        // Looks the members up on each call, so the size box follows layers that join or leave the
        // group. With no scene the list is empty.
        const std::optional<StudioScene> s = scene_.get();
        return s ? s->selectedLayerIDs({id_}) : std::vector<QUuid>{};
      },
      Selection{id_});
  frame_->addSection(placement_);
  // Connected last, when each control that refresh touches has been made.
  connect(&sw_.sceneList(), &SceneList::scenesChanged, this, &GroupInspector::refresh);
  refresh();
}

// Returns a copy, because the found pointer leads into a local scene that ends with this call. If
// the group is gone, a blank one with a new random id is returned; setGroup finds no match for
// that id, so an edit made on it is dropped and not added as a new group.
LayerGroup GroupInspector::group() const {
  const std::optional<StudioScene> scene = scene_.get();
  if (const LayerGroup* g = scene ? scene->groupWithID(id_) : nullptr) return *g;
  LayerGroup fresh;
  fresh.id = QUuid::createUuid();
  return fresh;
}

// Replaces the stored group that has the same id and writes the scene once. An unknown id leaves
// the scene unwritten.
void GroupInspector::setGroup(const LayerGroup& group) {
  std::optional<StudioScene> scene = scene_.get();
  if (!scene) return;
  for (LayerGroup& g : scene->groups)
    if (g.id == group.id) {
      g = group;
      scene_.set(*scene);
      return;
    }
}

int GroupInspector::memberCount() const {
  const std::optional<StudioScene> scene = scene_.get();
  return scene && scene->groupWithID(id_) ? int(scene->layersInGroup(id_).size()) : 0;
}

QString GroupInspector::countLine() const {
  // The cast makes the argument match %lld; an int passed there would have the wrong size.
  return localized("%lld öğe · tuvalde tek tıkla grup, çift tıkla içindeki öğe seçilir", (long long)memberCount());
}

void GroupInspector::refresh() {
  const LayerGroup g = group();
  static_cast<QLabel*>(count_)->setText(countLine());
  visible_->setChecked(g.visible);
  locked_->setChecked(g.locked);
  title_->refresh();
  placement_->refresh();
}

void GroupInspector::removeInspectedItem() {
  std::optional<StudioScene> scene = scene_.get();
  if (!scene) return;
  scene->removeLayers({id_}, true);
  scene_.set(*scene);
  // Clears the selection after the scene is stored, as it could otherwise still name the removed
  // group.
  sw_.setSelection({});
}

void GroupInspector::ungroup() {
  // ungroupSelection takes no id and works on the Switcher's selection, so this group must be
  // selected first.
  sw_.setSelection({id_});
  sw_.ungroupSelection();
}

// ---- MultiInspector

MultiInspector::MultiInspector(Switcher& sw, SceneBinding scene, Selection selection, QWidget* parent)
    : QWidget(parent), sw_(sw), scene_(std::move(scene)), selection_(std::move(selection)) {
  setObjectName(QStringLiteral("multiInspector"));
  // title() reads selection_, which the initialiser list has already filled. The header text is
  // set here once and refresh leaves it alone, so this panel stands for one fixed selection.
  frame_ = frameIn(this, new InspectorHeader(gfx::symbol("square.on.square"), title(), nullptr,
                                             new DeleteButton([this] { sw_.removeSelectedLayers(true); })));
  QVBoxLayout* alignColumn = nullptr;
  QWidget* alignBody = sectionBody(alignColumn);
  // Alignment and size use the selection stored at construction, while the delete and group
  // buttons act on the Switcher's current one. The two have to agree for as long as this panel is
  // shown.
  alignBar_ = new AlignBarView([this](StudioScene::Align edge) { alignUnits(scene_, selection_, edge); }, alignBody);
  alignColumn->addWidget(alignBar_);
  frame_->addSection(new PanelSection(localized("Hizala"), alignBody));
  QVBoxLayout* column = nullptr;
  QWidget* body = sectionBody(column);
  group_ = new WideButton(gfx::symbol("square.dashed"), localized("Grupla"), linuxShortcutText(QStringLiteral("⌘G")),
                          body);
  group_->setObjectName(QStringLiteral("group"));
  connect(group_, &QAbstractButton::clicked, this, [this] { sw_.groupSelection(); });
  column->addWidget(group_);
  column->addWidget(noteLabel(localized("Gruplanan öğeler birlikte seçilir, taşınır, gizlenir ve kilitlenir."), 11));
  frame_->addSection(new PanelSection(localized("Grup"), body));
  placement_ = new GroupPlacement(
      scene_,
      [this] {
        const std::optional<StudioScene> s = scene_.get();
        // Turns the selected units into layer ids on each refresh, so the size box is measured
        // from layers as they are now.
        return s ? s->selectedLayerIDs(selection_) : std::vector<QUuid>{};
      },
      std::nullopt);
  frame_->addSection(placement_);
  // No first refresh is needed, because GroupPlacement has already filled its slider in its own
  // constructor.
  connect(&sw_.sceneList(), &SceneList::scenesChanged, this, &MultiInspector::refresh);
}

// Counts the selection's entries, so a selected group's id adds one, however many layers it holds.
QString MultiInspector::title() const { return localized("%lld seçili", (long long)selection_.size()); }

void MultiInspector::refresh() { placement_->refresh(); }

}  // namespace pellavo
