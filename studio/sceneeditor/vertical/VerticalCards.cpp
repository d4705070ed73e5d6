/*
 * Provides the controls for a scene's portrait (9:16) layout: a switch between the two formats, a
 * card for the selected layers, a card for the whole scene, and bands painted over the canvas. A
 * layer's optional `vertical` value carries the state: no value means automatic and shown, a frame
 * means placed by hand, and a hidden flag takes the layer out of portrait. A card's action reads a
 * copy of the scene through its binding, changes it with a static function, writes the whole scene
 * back and calls refresh(). The cards connect to no scene signal here, so changes made elsewhere
 * appear after refresh().
 */
#include "studio/sceneeditor/vertical/VerticalCards.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/sceneeditor/inspector/layer/PlacementCard.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/widgets/TextLink.h"
#include "studio/widgets/TintLabel.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// Shared by segmentWidth() and paintEvent() of the format switch, so the measured ratio text is
// the one drawn.
QFont ratioFont() {
  QFont f = gfx::uiFont(10, gfx::UiWeight::medium);
  f.setStyleHint(QFont::Monospace);
  return f;
}

class CardButton : public PressButton {
 public:
  CardButton(const QString& symbol, const QString& text, QWidget* parent) : PressButton(0.95, parent), symbol_(symbol) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Clicking the button leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const QFontMetricsF m(gfx::uiFont(11.5, gfx::UiWeight::medium));
    // 20 of padding, a 13-point symbol and a 5-point gap around the text: text 80 wide asks for
    // 118. paintLabel() uses the same symbol size and gap.
    return {int(std::ceil(20 + 13 + 5 + m.horizontalAdvance(text()))), 28};
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    p.setPen(Qt::NoPen);
    // Opacities for Palette::primary are divided by 0.85 in this file, so 0.06 is passed as about
    // 0.071.
    p.setBrush(Palette::primary(a, 0.06 / 0.85));
    p.drawRoundedRect(box, 7, 7);
    const QFont font = gfx::uiFont(11.5, gfx::UiWeight::medium);
    const double textW = QFontMetricsF(font).horizontalAdvance(text());
    const double side = 13;
    // Symbol, gap and text are centred as one group. In a box 200 wide starting at 0, text 80 wide
    // makes a group of 98 that starts at 51, with the text at 69.
    const double left = box.center().x() - (side + 5 + textW) / 2;
    gfx::drawSymbol(p, QRectF(left, box.center().y() - side / 2, side, side), symbol_, Palette::ink.in(a),
                    gfx::UiWeight::semibold);
    p.setFont(font);
    p.setPen(Palette::primary(a, 1 / 0.85));
    p.drawText(QRectF(left + side + 5, box.top(), textW + 2, box.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  QString symbol_;
};

// The status row's symbol.
class StatusSymbol : public QWidget {
 public:
  explicit StatusSymbol(QWidget* parent) : QWidget(parent) { setFixedSize(18, 18); }
  void set(const QString& symbol, bool ink) {
    symbol_ = symbol;
    ink_ = ink;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    gfx::drawSymbol(p, QRectF(2, 2, 14, 14), symbol_, ink_ ? Palette::ink.in(a) : Palette::secondary(a),
                    gfx::UiWeight::semibold);
  }

 private:
  QString symbol_;
  bool ink_ = false;
};

// A count over its label on a faint rounded tile.
class CountTile : public QWidget {
 public:
  CountTile(const QString& label, QWidget* parent) : QWidget(parent), label_(label) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The fixed height is the sum of what paintEvent() stacks: 8, the count, 1, the label, 8. With
    // a count line of 20 and a label line of 13 the tile is 50 high and the label starts at 29.
    // The 17 subtracted in paintEvent() is 8 + 1 + 8.
    setFixedHeight(int(std::ceil(8 + QFontMetricsF(countFont()).height() + 1 +
                                 QFontMetricsF(gfx::uiFont(10.5)).height() + 8)));
  }
  void setCount(int count) {
    count_ = count;
    update();
  }

 protected:
  static QFont countFont() {
    QFont f = gfx::uiFont(16, gfx::UiWeight::semibold);
    f.setStyleHint(QFont::Monospace);
    return f;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::primary(a, 0.04 / 0.85));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    const double countH = QFontMetricsF(countFont()).height();
    p.setFont(countFont());
    p.setPen(Palette::primary(a, 1 / 0.85));
    p.drawText(QRectF(10, 8, width() - 20, countH), Qt::AlignLeft | Qt::AlignVCenter, QString::number(count_));
    p.setFont(gfx::uiFont(10.5));
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(10, 8 + countH + 1, width() - 20, height() - countH - 17), Qt::AlignLeft | Qt::AlignVCenter,
               label_);
  }

 private:
  QString label_;
  int count_ = 0;
};

// A small symbol in the secondary colour, 16 wide.
class RowSymbol : public QWidget {
 public:
  RowSymbol(const QString& symbol, QWidget* parent) : QWidget(parent), symbol_(symbol) { setFixedSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    gfx::drawSymbol(p, QRectF(2, 2, 12, 12), symbol_, secondaryTone(this));
  }

 private:
  QString symbol_;
};

// The layout belongs to `body`, which deletes it.
QVBoxLayout* cardColumn(QWidget* body) {
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  return column;
}

TintLabel* wrapped(const QString& text, double px, bool secondary, QWidget* parent) {
  auto* label = new TintLabel(text, px, secondary ? TintLabel::secondary() : TintLabel::full(), parent);
  label->setWordWrap(true);
  return label;
}

// Only a frame counts as placed by hand; a layer that is merely hidden in portrait also has a
// `vertical` value but no frame.
bool placedByHand(const Layer& layer) { return layer.vertical && layer.vertical->frame.has_value(); }
// An unset hidden flag means shown.
bool hiddenInVertical(const Layer& layer) { return layer.vertical && layer.vertical->hidden.value_or(false); }

// Gives a layer that can be changed in place, or null when the id is not in the scene; with
// duplicate ids the first wins. The pointer goes into scene.layers, so it is good only while that
// vector is neither resized nor destroyed.
Layer* firstLayer(StudioScene& scene, const QUuid& id) {
  for (Layer& l : scene.layers)
    if (l.id == id) return &l;
  return nullptr;
}

}  // namespace

// ---- EditorFormatSwitch

EditorFormatSwitch::EditorFormatSwitch(Switcher& sw, QWidget* parent) : QWidget(parent), sw_(sw) {
  setObjectName(QStringLiteral("editorFormatSwitch"));
  setCursor(Qt::PointingHandCursor);
  setToolTip(localized("Dikey: aynı görünümün dikey (9:16) yayındaki hali. Öğeleri sürükleyerek yerini değiştir; yatay "
                       "düzen etkilenmez."));
  // QWidget::update is overloaded; qOverload<>() picks the version without arguments. The
  // connection repaints the switch when the format is changed from somewhere else.
  connect(&sw_, &Switcher::editVerticalChanged, this, qOverload<>(&QWidget::update));
  resize(sizeHint());
}

// The width depends on the current choice, because the selected title is semibold and so measures
// differently. Fonts, the 11-point sides and the 5-point gap have to match paintEvent().
double EditorFormatSwitch::segmentWidth(bool tall) const {
  const bool selected = tall == sw_.editVertical();
  const QString title = tall ? localized("Dikey") : localized("Yatay");
  const QFont titleFont = gfx::uiFont(11.5, selected ? gfx::UiWeight::semibold : gfx::UiWeight::regular);
  const QString ratio = tall ? QStringLiteral("9:16") : QStringLiteral("16:9");
  return 11 + QFontMetricsF(titleFont).horizontalAdvance(title) + 5 + QFontMetricsF(ratioFont()).horizontalAdvance(ratio) +
         11;
}

// A 2-point margin surrounds the segments and 2 points separate them. Widths of 90 and 80 give
// segments from 2 to 92 and from 94 to 174, and sizeHint() adds the last margin for a total of
// 176.
std::array<QRectF, 2> EditorFormatSwitch::segmentRects() const {
  const double wide = std::ceil(segmentWidth(false));
  const double tall = std::ceil(segmentWidth(true));
  return {QRectF(2, 2, wide, 24), QRectF(2 + wide + 2, 2, tall, 24)};
}

QSize EditorFormatSwitch::sizeHint() const {
  const auto r = segmentRects();
  return {int(std::ceil(r[1].right() + 2)), 28};
}

// The format is set before resizing, since sizeHint() measures with whichever title is now
// semibold.
void EditorFormatSwitch::choose(bool tall) {
  sw_.setEditVertical(tall);
  resize(sizeHint());
  update();
}

void EditorFormatSwitch::mouseReleaseEvent(QMouseEvent* event) {
  const auto r = segmentRects();
  for (int i = 0; i < 2; ++i)
    if (r[size_t(i)].adjusted(-1, -2, 1, 2).contains(event->position())) choose(i == 1);
}

void EditorFormatSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF bar = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // A translucent bar over the canvas in place of the platform's material.
  p.setPen(Qt::NoPen);
  // Three shapes from the widest inwards, with alpha 6, 9 and 18, build up a soft shadow moved 3
  // points down.
  for (int i = 3; i >= 1; --i) {
    p.setBrush(QColor(0, 0, 0, int(0.18 * 255 / (i * 2.5))));
    p.drawRoundedRect(bar.translated(0, 3).adjusted(-i, -i + 1, i, i), 14 + i, 14 + i);
  }
  p.setBrush(a == Appearance::dark ? QColor(58, 58, 60, 235) : QColor(246, 246, 246, 235));
  p.drawRoundedRect(bar, 14, 14);
  p.setBrush(QColor(255, 255, 255, int(0.08 * 255)));
  p.drawRoundedRect(bar, 14, 14);
  p.setPen(QPen(Palette::primary(a, 0.10 / 0.85), 0.75));
  p.setBrush(Qt::NoBrush);
  // Moving the path in by half of the 0.75 pen keeps the outline within the bar.
  p.drawRoundedRect(bar.adjusted(0.375, 0.375, -0.375, -0.375), 14, 14);
  const auto rects = segmentRects();
  for (int i = 0; i < 2; ++i) {
    const bool tall = i == 1;
    const bool selected = tall == sw_.editVertical();
    const QRectF r = rects[size_t(i)];
    if (selected) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, int(0.14 * 255)));
      p.drawRoundedRect(r.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5), 12, 12);
      p.setBrush(Palette::segmentSelected.in(a));
      p.drawRoundedRect(r, 12, 12);
    }
    const QFont titleFont = gfx::uiFont(11.5, selected ? gfx::UiWeight::semibold : gfx::UiWeight::regular);
    const QString title = tall ? localized("Dikey") : localized("Yatay");
    const double titleW = QFontMetricsF(titleFont).horizontalAdvance(title);
    p.setFont(titleFont);
    p.setPen(selected ? Palette::primary(a, 1 / 0.85) : Palette::secondary(a));
    p.drawText(QRectF(r.left() + 11, r.top(), titleW + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setFont(ratioFont());
    p.setPen(selected ? Palette::ink.in(a) : Palette::secondary(a));
    // The box is wider than the room left in the segment; with left alignment this changes nothing
    // but keeps the ratio from being cut off.
    p.drawText(QRectF(r.left() + 11 + titleW + 5, r.top(), r.width(), r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tall ? QStringLiteral("9:16") : QStringLiteral("16:9"));
  }
}

// CardButton is private to this file, so other code gets the button through this function, as a
// QAbstractButton owned by `parent`.
QAbstractButton* makeVerticalCardButton(const QString& symbol, const QString& text, QWidget* parent) {
  return new CardButton(symbol, text, parent);
}

// ---- VerticalPlacementCard

std::vector<const Layer*> VerticalPlacementCard::selectedLayers(const StudioScene& scene, const std::vector<QUuid>& ids) {
  // Follows the order of `ids` and skips ids the scene no longer has, so the result can be shorter
  // than the selection or empty. The pointers refer to the scene's layers and must not outlive it.
  std::vector<const Layer*> out;
  for (const QUuid& id : ids)
    if (const Layer* l = scene.layerWithID(id)) out.push_back(l);
  return out;
}

// One hand-placed layer in the selection is enough, whereas allHiddenInVertical() needs every
// layer to agree. A mixed selection therefore offers the reset but leaves the hide switch off.
bool VerticalPlacementCard::anyPlacedByHand(const StudioScene& scene, const std::vector<QUuid>& ids) {
  for (const Layer* l : selectedLayers(scene, ids))
    if (placedByHand(*l)) return true;
  return false;
}

bool VerticalPlacementCard::allHiddenInVertical(const StudioScene& scene, const std::vector<QUuid>& ids) {
  const auto layers = selectedLayers(scene, ids);
  // Without this check an empty selection would pass the loop and count as hidden, and the switch
  // would be on with nothing selected.
  if (layers.empty()) return false;
  for (const Layer* l : layers)
    if (!hiddenInVertical(*l)) return false;
  return true;
}

// Drops the frame but keeps a hidden layer hidden: a frame with hidden set becomes hidden alone,
// and a frame by itself becomes no value at all. Layers that are missing or already automatic are
// left as they are.
void VerticalPlacementCard::resetToAutomatic(StudioScene& scene, const std::vector<QUuid>& ids) {
  for (const QUuid& id : ids) {
    Layer* l = firstLayer(scene, id);
    if (!l || !l->vertical) continue;
    if (l->vertical->hidden.value_or(false)) l->vertical = VerticalPlacement{std::nullopt, true};
    else l->vertical.reset();
  }
}

// Changes the hidden flag without losing a frame set by hand. A layer at frame F becomes {F, true}
// when hidden and {F, unset} when shown again, so it returns to the same place.
void VerticalPlacementCard::setHiddenInVertical(StudioScene& scene, const std::vector<QUuid>& ids, bool hidden) {
  for (const QUuid& id : ids) {
    Layer* l = firstLayer(scene, id);
    if (!l) continue;
    const std::optional<NRect> frame = l->vertical ? l->vertical->frame : std::nullopt;
    // With neither a frame nor a hidden flag there is nothing to store. The value is removed
    // rather than left empty, because the scene card offers its reset as long as any layer has
    // one.
    if (!frame && !hidden) {
      l->vertical.reset();
      continue;
    }
    l->vertical = VerticalPlacement{frame, hidden ? std::optional<bool>(true) : std::nullopt};
  }
}

VerticalPlacementCard::VerticalPlacementCard(SceneBinding scene, std::vector<QUuid> ids, Switcher* sw, QWidget* parent)
    : QWidget(parent), scene_(std::move(scene)), ids_(std::move(ids)) {
  setObjectName(QStringLiteral("verticalPlacementCard"));
  // Created without a parent and handed to PanelSection near the end of the constructor.
  auto* body = new QWidget;
  auto* column = cardColumn(body);
  status_ = new QWidget(body);
  status_->setObjectName(QStringLiteral("status"));
  auto* statusRow = new QHBoxLayout(status_);
  statusRow->setContentsMargins(0, 0, 0, 0);
  statusRow->setSpacing(8);
  auto* symbol = new StatusSymbol(status_);
  // refresh() finds the symbol, title and line by these object names and uses the results
  // unchecked, so a name changed here must be changed there too.
  symbol->setObjectName(QStringLiteral("statusSymbol"));
  statusRow->addWidget(symbol);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  auto* title = new TintLabel(QString(), 12, TintLabel::full(), status_, gfx::UiWeight::semibold);
  title->setObjectName(QStringLiteral("statusTitle"));
  auto* line = wrapped(QString(), 10.5, true, status_);
  line->setObjectName(QStringLiteral("statusLine"));
  texts->addWidget(title);
  texts->addWidget(line);
  statusRow->addLayout(texts, 1);
  column->addWidget(status_);
  reset_ = makeVerticalCardButton(gfx::symbol("arrow.uturn.backward"), localized("Otomatiğe dön"), body);
  reset_->setObjectName(QStringLiteral("resetToAutomatic"));
  connect(reset_, &QAbstractButton::clicked, this, [this] { resetToAutomatic(); });
  column->addWidget(reset_);
  auto* toggleRow = new QHBoxLayout;
  toggleRow->setSpacing(8);
  auto* toggleTexts = new QVBoxLayout;
  toggleTexts->setSpacing(1);
  toggleTexts->addWidget(new TintLabel(localized("Dikey yayında gizle"), 12, TintLabel::full(), body));
  toggleTexts->addWidget(wrapped(localized("Yatay yayında görünmeye devam eder."), 10.5, true, body));
  toggleRow->addLayout(toggleTexts, 1);
  hide_ = new SwitchRow(QString(), body);
  hide_->setObjectName(QStringLiteral("hideInVertical"));
  hide_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // clicked comes from the user's click and not from setChecked(), so refresh() can set the switch
  // without writing the scene again.
  connect(hide_, &QAbstractButton::clicked, this, [this](bool on) { setHiddenInVertical(on); });
  toggleRow->addWidget(hide_, 0, Qt::AlignVCenter);
  column->addLayout(toggleRow);
  // One layer's one rotation, shared by both layouts.
  if (ids_.size() == 1) {
    // The binding keeps no layer pointer: both functions fetch the scene and look the layer up by
    // id on each call, so they cope with a scene that was replaced or a layer that was deleted.
    // They capture `this`, which holds because the control is created inside the card's own body.
    ValueBinding<std::optional<double>> angle;
    angle.get = [this]() -> std::optional<double> {
      const std::optional<StudioScene> scene = scene_.get();
      if (!scene) return std::nullopt;
      // Searched by hand because firstLayer() needs a scene it may change, and this copy is const.
      for (const Layer& l : scene->layers)
        if (l.id == ids_.front()) return l.rotation;
      return std::nullopt;
    };
    angle.set = [this](const std::optional<double>& value) {
      std::optional<StudioScene> scene = scene_.get();
      // With no scene, or with the layer gone, the new angle is dropped and nothing is written.
      if (!scene) return;
      Layer* l = firstLayer(*scene, ids_.front());
      if (!l) return;
      l->rotation = value;
      scene_.set(*scene);
    };
    rotation_ = new RotationControl(std::move(angle), sw, body);
    rotation_->setObjectName(QStringLiteral("verticalRotation"));
    column->addWidget(rotation_);
  }
  column->addWidget(wrapped(localized("Tuvalde sürükleyerek taşı, köşesinden çekerek boyutlandır. Yazı, renk ve içerik iki "
                                      "biçimde ortaktır; yatay düzen değişmez."),
                            10.5, true, body));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new PanelSection(localized("Dikey yerleşim"), body, this));
  // Has to come last: it uses the status row, the buttons and the rotation control created above.
  refresh();
}

// Without a scene the title falls back to the automatic wording, in step with `byHand` in
// refresh().
QString VerticalPlacementCard::statusTitle() const {
  const std::optional<StudioScene> scene = scene_.get();
  return scene && anyPlacedByHand(*scene, ids_) ? localized("Elle yerleştirildi") : localized("Otomatik yerleşiyor");
}

// Derives all that the card shows from the scene as it is now, including which controls are
// visible. Without a scene it shows the automatic state, with the reset and rotation hidden and
// the switch off.
void VerticalPlacementCard::refresh() {
  const std::optional<StudioScene> scene = scene_.get();
  const bool byHand = scene && anyPlacedByHand(*scene, ids_);
  // StatusSymbol has no Q_OBJECT and so no meta-object of its own to search by. It is found as a
  // plain QWidget by name and then cast, which is correct as long as that name belongs to a
  // StatusSymbol.
  auto* symbol = static_cast<StatusSymbol*>(status_->findChild<QWidget*>(QStringLiteral("statusSymbol")));
  symbol->set(byHand ? gfx::symbol("hand.point.up.left.fill") : gfx::symbol("wand.and.stars"), byHand);
  status_->findChild<QLabel*>(QStringLiteral("statusTitle"))->setText(statusTitle());
  status_->findChild<QLabel*>(QStringLiteral("statusLine"))
      ->setText(byHand ? localized("Bu öğe dikeyde verdiğin yerde durur.")
                       : localized("Yeri sahneye göre kendiliğinden seçilir."));
  reset_->setVisible(byHand);
  hide_->setChecked(scene && allHiddenInVertical(*scene, ids_));
  // The control exists only for a card built with exactly one id, and it is hidden when that layer
  // is no longer in the scene.
  if (rotation_) {
    rotation_->setVisible(scene && !selectedLayers(*scene, ids_).empty());
    rotation_->refresh();
  }
}

// Works on a copy and stores it in a single write, so a selection of several layers changes at
// once. refresh() follows the write, because it reads the scene back through the binding.
void VerticalPlacementCard::resetToAutomatic() {
  std::optional<StudioScene> scene = scene_.get();
  if (!scene) return;
  resetToAutomatic(*scene, ids_);
  scene_.set(*scene);
  refresh();
}

void VerticalPlacementCard::setHiddenInVertical(bool hidden) {
  std::optional<StudioScene> scene = scene_.get();
  if (!scene) return;
  setHiddenInVertical(*scene, ids_, hidden);
  scene_.set(*scene);
  refresh();
}

// ---- VerticalSceneCard

int VerticalSceneCard::handPlacedCount(const StudioScene& scene) {
  // Hidden layers that have a frame count here as well. One layer with a frame, one hidden and one
  // with both give 2 placed by hand and 2 hidden.
  int n = 0;
  for (const Layer& l : scene.layers) n += placedByHand(l) ? 1 : 0;
  return n;
}

std::vector<const Layer*> VerticalSceneCard::hiddenLayers(const StudioScene& scene) {
  // The pointers go into `scene`, so the caller has to keep that scene alive while using them.
  std::vector<const Layer*> out;
  for (const Layer& l : scene.layers)
    if (hiddenInVertical(l)) out.push_back(&l);
  return out;
}

// A layer with a frame returns to the place it was given; one that was merely hidden loses its
// `vertical` value and is automatic again. An unknown id changes nothing.
void VerticalSceneCard::showInVertical(StudioScene& scene, const QUuid& layerID) {
  Layer* l = firstLayer(scene, layerID);
  if (!l) return;
  if (placedByHand(*l)) l->vertical = VerticalPlacement{l->vertical->frame, std::nullopt};
  else l->vertical.reset();
}

void VerticalSceneCard::resetAllToAutomatic(StudioScene& scene) {
  // Unlike the selection card's reset, this clears the hidden flag as well, so layers hidden in
  // portrait show again.
  for (Layer& l : scene.layers) l.vertical.reset();
}

VerticalSceneCard::VerticalSceneCard(SceneBinding scene, QWidget* parent) : QWidget(parent), scene_(std::move(scene)) {
  setObjectName(QStringLiteral("verticalSceneCard"));
  auto* body = new QWidget;
  auto* column = cardColumn(body);
  column->addWidget(wrapped(localized("Bu görünümün dikey (9:16) yayındaki hali. Kendiliğinden kurulur; bir öğeyi "
                                      "sürüklersen o öğe verdiğin yerde kalır, diğerleri otomatik yerleşmeye devam eder."),
                            11, true, body));
  tiles_ = new QWidget(body);
  auto* tileRow = new QHBoxLayout(tiles_);
  tileRow->setContentsMargins(0, 0, 0, 0);
  tileRow->setSpacing(6);
  // The order of the two tiles matters: refresh() fills them by position, the hand-placed count
  // first and the hidden count second.
  tileRow->addWidget(new CountTile(localized("elle yerleştirilen"), tiles_), 1);
  tileRow->addWidget(new CountTile(localized("dikeyde gizli"), tiles_), 1);
  column->addWidget(tiles_);
  hidden_ = new QWidget(body);
  hidden_->setObjectName(QStringLiteral("hiddenList"));
  auto* list = new QVBoxLayout(hidden_);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(4);
  column->addWidget(hidden_);
  resetAll_ = makeVerticalCardButton(gfx::symbol("wand.and.stars"), localized("Tümünü otomatiğe döndür"), body);
  resetAll_->setObjectName(QStringLiteral("resetAllToAutomatic"));
  connect(resetAll_, &QAbstractButton::clicked, this, [this] { resetAllToAutomatic(); });
  column->addWidget(resetAll_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new PanelSection(localized("Dikey düzen"), body, this));
  refresh();
}

std::vector<QAbstractButton*> VerticalSceneCard::showButtons() const {
  std::vector<QAbstractButton*> out;
  // Rows replaced by refresh() stay children of the list until the event loop deletes them, so
  // buttons in rows marked "gone" are left out.
  for (QAbstractButton* b : hidden_->findChildren<QAbstractButton*>(QStringLiteral("show")))
    if (!b->parentWidget()->property("gone").toBool()) out.push_back(b);
  return out;
}

void VerticalSceneCard::refresh() {
  const std::optional<StudioScene> scene = scene_.get();
  // These pointers go into the local `scene`, which lives until the end of this function; nothing
  // that outlasts it may keep them.
  const std::vector<const Layer*> hidden = scene ? hiddenLayers(*scene) : std::vector<const Layer*>{};
  counts_ = {scene ? handPlacedCount(*scene) : 0, int(hidden.size())};
  // Direct children come in the order they were created, which pairs the tiles with counts_.
  // CountTile has no Q_OBJECT, hence the search for plain widgets and the cast.
  const auto tiles = tiles_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (int i = 0; i < 2 && i < tiles.size(); ++i) static_cast<CountTile*>(tiles[i])->setCount(counts_[size_t(i)]);
  // The hidden list is made again; a row being clicked goes on the next turn of the loop.
  for (QObject* child : hidden_->children())
    if (auto* w = qobject_cast<QWidget*>(child)) {
      // The mark tells showButtons() to pass over this row, and hiding it takes it out of the
      // visible list at once, although its deletion waits. The cast above skips the list's layout,
      // which is also among the children.
      w->setProperty("gone", true);
      w->hide();
      w->deleteLater();
    }
  auto* list = static_cast<QVBoxLayout*>(hidden_->layout());
  for (const Layer* l : hidden) {
    auto* row = new QWidget(hidden_);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    h->addWidget(new RowSymbol(l->symbolName(), row));
    auto* name = new TintLabel(l->name, 11.5, TintLabel::full(), row);
    name->setMinimumWidth(20);
    h->addWidget(name, 1);
    h->addSpacing(4);
    auto* show = new TextLink(localized("Göster"), 11, row);
    show->setObjectName(QStringLiteral("show"));
    h->addWidget(show);
    // The id is copied for the click handler, because `l` points into a scene copy that is gone by
    // the time of a click.
    const QUuid id = l->id;
    connect(show, &QAbstractButton::clicked, this, [this, id] { showInVertical(id); });
    list->addWidget(row);
  }
  hidden_->setVisible(!hidden.empty());
  // The reset is offered as soon as any layer has a `vertical` value, whether a frame or a hidden
  // flag, since resetAllToAutomatic() clears both.
  bool any = !hidden.empty();
  if (scene)
    for (const Layer& l : scene->layers) any = any || l.vertical.has_value();
  resetAll_->setVisible(any);
}

void VerticalSceneCard::showInVertical(const QUuid& layerID) {
  std::optional<StudioScene> scene = scene_.get();
  if (!scene) return;
  const StudioScene before = *scene;
  showInVertical(*scene, layerID);
  // The scene is written only if the layer was there. For an id that has since been deleted
  // nothing is stored, yet refresh() still runs and removes the outdated row.
  if (before.layerWithID(layerID)) scene_.set(*scene);
  refresh();
}

// The hidden list and the reset button vanish with the refresh, as no layer in the stored scene
// has a `vertical` value left.
void VerticalSceneCard::resetAllToAutomatic() {
  std::optional<StudioScene> scene = scene_.get();
  if (!scene) return;
  resetAllToAutomatic(*scene);
  scene_.set(*scene);
  refresh();
}

// ---- VerticalSafeBands

std::array<VerticalSafeBands::Band, 2> VerticalSafeBands::bands(QSizeF size) {
  // Band heights are given for a canvas 1920 high and scaled by its height alone. At 360 by 640
  // the top band is about 36.7 high and the bottom one about 83.3, enough for the label. At a
  // height of 190 the bottom band is about 24.7, not above 26, so it goes without.
  const double h = size.height();
  const double top = 110 * h / 1920;
  const double bottom = 250 * h / 1920;
  return {Band{QRectF(0, 0, size.width(), top), false},
          Band{QRectF(0, h - bottom, size.width(), bottom), bottom > 26 && size.width() > 200}};
}

QString VerticalSafeBands::label() { return localized("Platform arayüzü burayı örter"); }

void VerticalSafeBands::paint(QPainter& p, const QRectF& canvas) {
  // Saved and restored so that the caller's pen, brush, font and render hints survive.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  for (const Band& band : bands(canvas.size())) {
    // bands() works from the origin, so each rectangle is moved to where the canvas lies.
    const QRectF r = band.rect.translated(canvas.topLeft());
    p.fillRect(r, QColor(0, 0, 0, int(0.22 * 255)));
    QPen dash(QColor(255, 255, 255, int(0.22 * 255)), 1);
    // Dash lengths are in multiples of the pen width, here 1, giving 4 on and 4 off.
    dash.setDashPattern({4, 4});
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    if (band.labelled) {
      p.setFont(gfx::uiFont(9.5, gfx::UiWeight::medium));
      p.setPen(QColor(255, 255, 255, int(0.6 * 255)));
      p.drawText(r, Qt::AlignCenter, label());
    }
  }
  p.restore();
}

}  // namespace pellavo
