/*
 * Builds and drives the inspector of one 3D layer. The layer's state stays outside the widget: the
 * box and name come through the binding, the item and the engine's problem from the host. A menu
 * choice runs chooseItem, which writes the box and then calls refresh. That resolves the item
 * again and either rebuilds the action and settings sections or lets the existing values editor
 * read its values again. Separately, a timer that runs between show and hide polls the host
 * through tick and updates the warning row.
 */
#include "onair/three/views/ThreeLayerEditor.h"

#include "chat/editor/KitValuesEditor.h"
#include "onair/three/ThreeHost.h"
#include "onair/three/views/ThreePicker.h"
#include "kits/interactions/InteractionLibrary.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/TintLabel.h"
#include "engine/model/StudioScene.h"
#include "support/Localized.h"

#include <QDir>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo::three {

namespace {

// The system's orange, which the engine's problem is written in.
constexpr AdaptiveColor kOrange{0xFFFF9F0A, 0xFFFF9500};

// The actions in equal cells at least 120 wide, 6 apart, as many columns as fit.
class ActionGrid : public QWidget {
 public:
  explicit ActionGrid(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }
  // The grid adopts the cell but gives it a place only in resizeEvent, so rebuild adds every
  // button before the grid is laid out. updateGeometry tells the surrounding layout that the
  // wanted height may have changed.
  void add(QWidget* cell) {
    cell->setParent(this);
    cells_.push_back(cell);
    updateGeometry();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // Rounds up so that a partly filled last row counts: 5 cells at width 256 give 2 columns and
    // (5 + 1) / 2 = 3 rows, which is 3 * 28 + 2 * 6 = 96 high. With no cells there are 0 rows, and
    // the check below keeps the height from becoming -6.
    const int rows = (int(cells_.size()) + columns(width) - 1) / columns(width);
    return rows == 0 ? 0 : rows * kCell + (rows - 1) * kGap;
  }
  QSize sizeHint() const override { return {256, heightForWidth(256)}; }
  QSize minimumSizeHint() const override { return {120, heightForWidth(width() > 0 ? width() : 256)}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int n = columns(width());
    // The width is shared out as a fraction and both edges of a cell are rounded, not its width,
    // so rounding errors do not add up. At width 400, 3 columns of 129.33 land on 0-129, 135-265
    // and 271-400, and the last one ends exactly at the grid's edge.
    const double cellWidth = (width() - (n - 1) * kGap) / double(n);
    for (int i = 0; i < int(cells_.size()); ++i) {
      const int row = i / n;
      const int col = i % n;
      const int x = int(std::lround(col * (cellWidth + kGap)));
      const int right = int(std::lround(col * (cellWidth + kGap) + cellWidth));
      cells_[size_t(i)]->setGeometry(x, row * (kCell + kGap), right - x, kCell);
    }
  }

 private:
  static constexpr int kMin = 120;
  static constexpr int kGap = 6;
  static constexpr int kCell = 28;
  // n cells need n * 120 + (n - 1) * 6, hence the extra gap on both sides of the division: 246
  // gives 252 / 126 = 2 columns, 245 gives 1. The result is at least 1, because heightForWidth and
  // resizeEvent divide by it.
  static int columns(int width) { return std::max(1, (width + kGap) / (kMin + kGap)); }
  std::vector<QWidget*> cells_;
};

// The triangle before the engine's problem.
class WarningMark : public QWidget {
 public:
  explicit WarningMark(QWidget* parent) : QWidget(parent) { setFixedSize(14, 14); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    gfx::drawSymbol(p, QRectF(1, 1, 12, 12), gfx::symbol("exclamationmark.triangle.fill"), kOrange.of(this));
  }
};

}  // namespace

// --- The item menu.

ThreeItemMenu::ThreeItemMenu(QWidget* parent) : PressButton(0.98, parent), menu_(new QMenu(this)) {
  setObjectName(QStringLiteral("threeItemMenu"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(30);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  // popup returns at once, so the click handler does not block while the menu is open 2 below the
  // button.
  connect(this, &QAbstractButton::clicked, this, [this] { menu_->popup(mapToGlobal(QPoint(0, height() + 2))); });
  showItem(std::nullopt);
}

void ThreeItemMenu::showItem(const std::optional<interaction::InteractionItem>& item) {
  symbol_ = item ? item->symbol : gfx::symbol("cube");
  title_ = item ? item->title : localized("Paket bulunamadı");
  setAccessibleName(title_);
  update();
}

void ThreeItemMenu::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  p.setPen(QPen(Palette::primary(a, 0.1 / 0.85), 1));
  p.setBrush(Palette::primary(a, (0.05 + 0.04 * hoverAmount()) / 0.85));
  // The inset of half a unit keeps the 1 wide outline, which is centred on its path, inside the
  // box.
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
  const QRectF symbolBox(box.left() + 10, box.center().y() - 7, 14, 14);
  // A symbol the table does not hold falls back to the cube, as a missing item does.
  if (!gfx::drawSymbol(p, symbolBox, symbol_, Palette::ink.in(a)))
    gfx::drawSymbol(p, symbolBox, gfx::symbol("cube"), Palette::ink.in(a));
  const QFont font = gfx::uiFont(12.5, gfx::UiWeight::semibold);
  p.setFont(font);
  p.setPen(Palette::primary(a));
  // The text ends 28 before the right edge to leave room for the chevron. In a box 200 wide
  // starting at 0, the symbol ends at 24, the text runs from 32 to 172, and the chevron covers
  // 179.5 to 188.5. A very narrow box gives width 0, not a negative one.
  const QRectF text(symbolBox.right() + 8, box.top(), std::max(0.0, box.right() - 28 - symbolBox.right() - 8),
                    box.height());
  p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font).elidedText(title_, Qt::ElideRight, text.width()));
  p.save();
  // The origin moves to the chevron's centre first, so that the quarter turn happens in place and
  // the right-pointing chevron points down.
  p.translate(box.right() - 16, box.center().y());
  p.rotate(90);
  gfx::drawSymbol(p, QRectF(-4.5, -4.5, 9, 9), gfx::symbol("chevron.right"), Palette::secondary(a), gfx::UiWeight::bold);
  p.restore();
}

// --- An action.

ThreeActionButton::ThreeActionButton(interaction::InteractionAction action, QWidget* parent)
    : PressButton(0.95, parent), action_(std::move(action)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(action_.title);
}

void ThreeActionButton::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  QPainterPath path;
  path.addRoundedRect(box, 7, 7);
  p.fillPath(path, Palette::primary(a, 0.06 + 0.04 * hoverAmount()));
  const QFont font = gfx::uiFont(11.5, gfx::UiWeight::medium);
  const QFontMetricsF fm(font);
  const double side = 13;
  // Symbol, gap and title are centred as one group, so the title is shortened first and the group
  // measured afterwards. In a box 120 wide the title may take 120 - 16 - 13 - 5 = 86; one that
  // measures 60 makes a group of 78 that starts at 21.
  const double room = box.width() - 16 - side - 5;
  const QString title = fm.elidedText(action_.title, Qt::ElideRight, std::max(0.0, room));
  const double width = side + 5 + fm.horizontalAdvance(title);
  const double left = box.center().x() - width / 2;
  gfx::drawSymbol(p, QRectF(left, box.center().y() - side / 2, side, side), action_.symbol, Palette::primary(a),
                  gfx::UiWeight::medium);
  p.setFont(font);
  p.setPen(Palette::primary(a));
  // The extra 1 leaves slack for rounding, so the last letter is not cut; with left alignment it
  // does not move the text.
  p.drawText(QRectF(left + side + 5, box.top(), width - side - 5 + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
             title);
}

// --- The editor.

ThreeLayerEditor::ThreeLayerEditor(Binding binding, const QUuid& layerID, ThreeHost& host, Switcher* sw,
                                   QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)), key_(uuidText(layerID)), host_(host), sw_(sw) {
  // The host is kept by reference and must outlive the editor. The binding's box, name and set are
  // called without a check, so they must be filled in; openStore may be empty, since the store
  // button tests it before the call.
  setObjectName(QStringLiteral("threeLayerEditor"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);

  auto* body = new QWidget;
  auto* items = new QVBoxLayout(body);
  items->setContentsMargins(0, 0, 0, 0);
  items->setSpacing(8);
  menu_ = new ThreeItemMenu(body);
  // The installed items are read afresh each time the menu opens.
  connect(menu_->menu(), &QMenu::aboutToShow, this, [this] { fillMenu(); });
  // Also filled once here, so the menu has its entries before it is first opened.
  fillMenu();
  items->addWidget(menu_);
  note_ = noteLabel(QString(), 10.5, body);
  note_->setObjectName(QStringLiteral("threeItemNote"));
  items->addWidget(note_);
  statusRow_ = new QWidget(body);
  auto* statusLine = new QHBoxLayout(statusRow_);
  statusLine->setContentsMargins(0, 0, 0, 0);
  statusLine->setSpacing(5);
  statusLine->addWidget(new WarningMark(statusRow_), 0, Qt::AlignTop);
  statusLabel_ = new QLabel(statusRow_);
  statusLabel_->setObjectName(QStringLiteral("threeStatus"));
  // The engine's message is shown letter for letter; QLabel would otherwise detect and render
  // markup in it.
  statusLabel_->setTextFormat(Qt::PlainText);
  statusLabel_->setWordWrap(true);
  statusLabel_->setFont(gfx::uiFont(10.5, gfx::UiWeight::regular));
  statusLine->addWidget(statusLabel_, 1);
  // Matches the empty status_ at the start: tick touches the row only when the problem differs
  // from status_.
  statusRow_->hide();
  items->addWidget(statusRow_);
  // clang-format off
  items->addWidget(noteLabel(localized("Sahne yayında ya da önizlemedeyken çalışır; sohbetin mesajlarını ve desteklerini de "
                                       "alır. Ağırlaşırsa yayını bekletmez, kendi çözünürlüğünü düşürür."),
                             10.5, body));
  // clang-format on
  items->addWidget(new ThreeStoreButton(binding_.openStore, body), 0, Qt::AlignLeft);
  column_->addWidget(new PanelSection(QStringLiteral("3D"), body, this));
  // The stretch stays last; rebuild inserts its sections between it and the "3D" section.
  column_->addStretch(1);

  timer_.setInterval(1000);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
  refresh();
}

// Looked up anew on each call and not cached, so an item the host no longer finds comes back as
// none and the menu falls back to its missing title.
std::optional<interaction::InteractionItem> ThreeLayerEditor::resolved() const {
  const ThreeBox box = binding_.box();
  return host_.item(box.item, box.path);
}

void ThreeLayerEditor::fillMenu() {
  QMenu* menu = menu_->menu();
  menu->clear();
  for (const interaction::InteractionItem& item : threeItems(host_.library())) {
    // The entry holds its own copy of the item, so it does not depend on the list that this loop
    // walks, which is gone once fillMenu returns.
    QAction* entry = menu->addAction(item.title, this, [this, item] { chooseItem(item); });
    entry->setData(item.id);
  }
}

void ThreeLayerEditor::chooseItem(const interaction::InteractionItem& item) {
  const ThreeBox current = binding_.box();
  // With the old title "Snow", a layer named "Snow" takes the new title, while one named "Intro"
  // keeps its name. If the old item cannot be found there is nothing to compare with, and the name
  // also stays.
  QString name = binding_.name();
  // A layer still named after its item follows the item; a name the streamer typed stays.
  if (const auto old = host_.item(current.item, current.path); old && name == old->title) name = item.title;
  ThreeBox box;
  box.item = item.id;
  // The path joins the package's folder and the item's place within it. Without a library entry
  // the path keeps its default and the item is stored by id alone.
  if (const auto entry = host_.library().entry(item.id))
    box.path = QDir(entry->folder).filePath(entry->origin.item);
  // The previous item's settings mean nothing to the new one, nor to the same one chosen again.
  box.values = std::nullopt;
  // The write comes before refresh, because refresh reads the box back through the binding.
  binding_.set(box, name);
  refresh();
}

void ThreeLayerEditor::refresh() {
  const auto item = resolved();
  menu_->showItem(item);
  note_->setText(item ? item->note : QString());
  note_->setVisible(item && !item->note.isEmpty());
  const std::optional<QString> shape = item ? std::optional(item->id) : std::nullopt;
  // builtFor_ is empty both before the first build and after a build for a missing item; built_
  // tells the two apart.
  if (!built_ || shape != builtFor_) {
    rebuild(item);
    builtFor_ = shape;
    built_ = true;
  } else if (values_) {
    // Reached when the id is unchanged, for instance after the same item is chosen again: the
    // controls stay and read the cleared values.
    values_->refresh();
  }
}

void ThreeLayerEditor::rebuild(const std::optional<interaction::InteractionItem>& item) {
  // Deleting a section also takes it out of the column, which leaves the "3D" section at 0 and the
  // stretch behind it. values_ is only set to null, because it was handed to settings_ as its
  // content.
  delete actions_;
  delete settings_;
  actions_ = nullptr;
  settings_ = nullptr;
  values_ = nullptr;
  // Counts up per inserted section, so the settings land at 2 after actions, or at 1 when the item
  // has none.
  int at = 1;  // below the "3D" section
  if (item && !item->actions.empty()) {
    auto* grid = new ActionGrid(nullptr);
    for (const interaction::InteractionAction& action : item->actions) {
      auto* button = new ThreeActionButton(action);
      // The id is captured by value, since action refers to an element of an item that does not
      // outlive this call.
      connect(button, &QAbstractButton::clicked, this, [this, id = action.id] { host_.action(key_, id); });
      grid->add(button);
    }
    actions_ = new PanelSection(localized("Eylemler"), grid, this);
    actions_->setObjectName(QStringLiteral("threeActions"));
    column_->insertWidget(at++, actions_);
  }
  if (item && !item->settings.empty()) {
    std::vector<ChatLookSetting> settings;
    settings.reserve(item->settings.size());
    for (const KitSetting& s : item->settings) settings.push_back(chatLookSetting(s));
    KitValuesEditor::Binding values;
    values.get = [this] { return binding_.box().values.value_or(KitValues{}); };
    values.set = [this](const KitValues& changed) {
      // Starts from the current box, so that a changed setting leaves the item and path as they
      // are.
      ThreeBox box = binding_.box();
      // A layer with no changed setting stores no values at all.
      box.values = changed.empty() ? std::nullopt : std::optional(changed);
      // An unchanged box is not written, which avoids a step in the scene's history that changes
      // nothing.
      if (box == binding_.box()) return;
      binding_.set(box, binding_.name());
    };
    // Made inside the editor so that its labels take the colours of the window it is shown in.
    values_ = new KitValuesEditor(std::move(settings), std::move(values), sw_, this);
    settings_ = new PanelSection(localized("%@ ayarları", item->title), values_, this);
    settings_->setObjectName(QStringLiteral("threeSettings"));
    column_->insertWidget(at++, settings_);
  }
}

QList<ThreeActionButton*> ThreeLayerEditor::actionButtons() const {
  return actions_ ? actions_->findChildren<ThreeActionButton*>() : QList<ThreeActionButton*>{};
}

// Compares before touching the widgets, so a lasting problem does not set the text and lay out the
// row again every second.
void ThreeLayerEditor::tick() {
  const std::optional<QString> problem = host_.problem(key_);
  if (problem == status_) return;
  status_ = problem;
  statusLabel_->setText(status_.value_or(QString()));
  statusRow_->setVisible(status_.has_value());
}

void ThreeLayerEditor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Asks at once; otherwise an old or missing message would stand for the timer's first second.
  tick();
  timer_.start();
}

void ThreeLayerEditor::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  timer_.stop();
}

void ThreeLayerEditor::paintEvent(QPaintEvent*) {
  // The problem follows the appearance the inspector is shown in.
  QPalette palette = statusLabel_->palette();
  palette.setColor(QPalette::WindowText, kOrange.of(this));
  // setPalette schedules another repaint, so without this comparison each paint would cause the
  // next one.
  if (statusLabel_->palette() != palette) statusLabel_->setPalette(palette);
}

}  // namespace pellavo::three
