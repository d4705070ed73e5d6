/*
 * Builds the scene editor's tool bar, a row of slots that add layers to the Switcher or open a
 * menu or picker above the bar. A slot click either acts at once, using the last shape, text or
 * camera stored in Defaults, or goes through toggle() to setOpen(), which owns the menu's whole
 * life. setOpen() records the open group, installs or removes an application-wide event filter,
 * and calls sync(), which refreshes the slots and rebuilds the open menu. Camera, zoom, pan and
 * "tool." setting changes end in the same sync(), so a menu may be replaced at any moment while it
 * is open. Slots are addressed by their position in slots_, so the order in which the constructor
 * adds them matters throughout.
 */
#include "studio/sceneeditor/toolbar/EditorToolbar.h"

#include "platform/gfx/Symbols.h"
#include "studio/canvaszoom/CanvasMotion.h"
#include "studio/canvaszoom/CanvasZoom.h"
#include "engine/sceneedits/EditorServices.h"
#include "studio/sceneeditor/EditorViews.h"
#include "engine/sceneedits/NewLayers.h"
#include "studio/sceneeditor/toolbar/ToolSlots.h"
#include "studio/dataviews/LiveDataPicker.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/Popover.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/Switcher.h"
#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"
#include "platform/gfx/ShortcutText.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextEdit>
#include <QTimer>

#include <cmath>

namespace pellavo {

namespace {


// The live data picker's pick as the add-layer template takes it.
newlayers::DataPick templatePick(const DataPick& pick) {
  // A Value pick leaves kind at its default and carries a format, while the other picks set kind
  // explicitly. Only a metric carries display; images and lists pass on nothing but their path.
  newlayers::DataPick out;
  if (const auto* v = std::get_if<pick::Value>(&pick)) {
    out.path = v->path;
    out.format = v->format;
  } else if (const auto* m = std::get_if<pick::Metric>(&pick)) {
    out.kind = newlayers::DataPick::Kind::metric;
    out.path = m->path;
    out.display = m->display;
  } else if (const auto* i = std::get_if<pick::Image>(&pick)) {
    out.kind = newlayers::DataPick::Kind::image;
    out.path = i->path;
  } else if (const auto* l = std::get_if<pick::List>(&pick)) {
    out.kind = newlayers::DataPick::Kind::list;
    out.path = l->path;
  }
  return out;
}

const EditorToolbar::Item* findItem(const std::vector<EditorToolbar::Item>& items, const QString& id) {
  for (const auto& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

// The menu's entrance: a fade with a scale from 0.97 about the panel's bottom-left corner.
class FadeScale : public QGraphicsEffect {
 public:
  // amount_ starts at 0, so a panel given this effect stays invisible until the first setAmount()
  // call.
  FadeScale(QPointF anchor, QObject* parent) : QGraphicsEffect(parent), anchor_(anchor) {}
  void setAmount(double amount) {
    amount_ = amount;
    update();
  }

 protected:
  void draw(QPainter* painter) override {
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    // The scale tracks the opacity: an amount of 0 gives 0.97, 0.5 gives 0.985 and 1 gives full
    // size.
    const double scale = 0.97 + 0.03 * amount_;
    painter->save();
    painter->setOpacity(amount_);
    // Moving the origin to the anchor, scaling, then moving back keeps the anchor point still, so
    // the panel seems to grow out of that corner.
    painter->translate(anchor_);
    painter->scale(scale, scale);
    painter->translate(-anchor_);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
  }

 private:
  QPointF anchor_;
  double amount_ = 0;
};

// A one-pixel line with four empty pixels on either side, which makes up the fixed width of 9.
class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent) : QWidget(parent) { setFixedSize(9, 24); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(4, 0, 1, 24), Palette::track.of(this)); }
};

// A shortcut's keys as the menus name them.
QString keysOf(const char* symbols) { return linuxShortcutText(QString::fromUtf8(symbols)); }

}  // namespace

// An item's position here is the number shapeKind() returns and addShapeLayer() receives, so
// reordering or inserting entries changes which number each shape sends. The id is what gets
// stored as the remembered choice, so renaming one makes an earlier stored choice unknown.
std::vector<EditorToolbar::Item> EditorToolbar::shapeItems() {
  return {{QStringLiteral("box"), localized("Kutu"), QStringLiteral("square"), QStringLiteral("R"), std::nullopt},
          {QStringLiteral("rounded"), localized("Yuvarlak Köşeli Kutu"), QStringLiteral("app"), std::nullopt, std::nullopt},
          {QStringLiteral("circle"), localized("Daire"), QStringLiteral("circle"), QStringLiteral("O"), std::nullopt}};
}

// The order carries meaning as it does in shapeItems(): "ticker" is third, so textKind() turns it
// into 2.
std::vector<EditorToolbar::Item> EditorToolbar::textItems() {
  return {{QStringLiteral("text"), localized("Yazı"), QStringLiteral("T"), QStringLiteral("T"), std::nullopt},
          {QStringLiteral("lowerThird"), localized("İsimlik"), QStringLiteral("person.text.rectangle"), std::nullopt,
           std::nullopt},
          {QStringLiteral("ticker"), localized("Kayan Yazı"), QStringLiteral("text.line.first.and.arrowtriangle.forward"),
           std::nullopt, std::nullopt},
          {QStringLiteral("clock"), localized("Saat"), QStringLiteral("clock"), std::nullopt, std::nullopt}};
}

// Turns a stored id into its index, for example "rounded" into 1. An id that matches nothing, such
// as one from an older setting, falls back to 0, the plain box.
int EditorToolbar::shapeKind(const QString& id) {
  const auto items = shapeItems();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].id == id) return int(i);
  return 0;
}

int EditorToolbar::textKind(const QString& id) {
  const auto items = textItems();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].id == id) return int(i);
  return 0;
}

// Expresses the canvas zoom relative to the zoom that counts as actual size: 0.5 against 0.4 gives
// 125. The result is rounded to a whole number, so 99.8 is reported as 100.
long long EditorToolbar::displayedPercent(double canvasZoom, double actualSizeZoom) {
  // Written as a negated comparison so that NaN is caught along with zero and negative values;
  // each of them reports 100 instead of reaching the division.
  if (!(actualSizeZoom > 0)) return 100;
  return std::llround(canvasZoom / actualSizeZoom * 100);
}

EditorToolbar::EditorToolbar(Switcher& sw, DataSources& data, const EditorViews& views, Defaults& defaults,
                             QWidget* parent)
    : QWidget(parent), sw_(sw), data_(data), views_(views), defaults_(defaults) {
  setObjectName(QStringLiteral("editorToolbar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(7, 7, 7, 7);
  row->setSpacing(6);
  // Appends to slots_ and to the layout together, so an index in slots_ is also the slot's place
  // from the left. Camera is 1, shape 3, text 4, data 5 and three 8, and sync(), placeMenu() and
  // the pickers rely on those numbers.
  auto add = [&](ToolSlot* slot) {
    slots_.push_back(slot);
    row->addWidget(slot);
  };
  add(new ToolSlot(localized("Seç · Esc seçimi bırakır"), QStringLiteral("location.north"), [this] { selectTool(); }, {},
                   this));
  slots_.back()->setActive(true);
  // A slot with a second handler has a menu as well: the first handler adds the remembered choice
  // directly, the second toggles the group's menu. Slots without a menu pass an empty handler.
  add(new ToolSlot(localized("Kamera"), QStringLiteral("video"), [this] { addRememberedCamera(); },
                   [this] { toggle(ToolGroup::camera); }, this));
  add(new ToolSlot(localized("Ekran ya da uygulama paylaş"), QStringLiteral("macwindow"), [this] { pickScreen(); }, {},
                   this));
  add(new ToolSlot(localized("Şekil"), QStringLiteral("square"), [this] { addRememberedShape(); },
                   [this] { toggle(ToolGroup::shape); }, this));
  add(new ToolSlot(localized("Yazı"), QStringLiteral("T"), [this] { addRememberedText(); },
                   [this] { toggle(ToolGroup::text); }, this));
  add(new ToolSlot(localized("Canlı veri: sayı, sayaç, hedef çubuğu, liste"), QStringLiteral("chart.line.uptrend.xyaxis"),
                   [this] { pickData(); }, {}, this));
  add(new ToolSlot(localized("Canlı sohbet: YouTube, Kick ve X mesajları ekranda akar"),
                   QStringLiteral("bubble.left.and.bubble.right"), [this] { sw_.addChatLayer(); }, {}, this));
  add(new ToolSlot(localized("Canlı altyazı: konuştuğun her şey ekranda anında yazıya döner"),
                   QStringLiteral("captions.bubble"), [this] { sw_.addCaptionLayer(); }, {}, this));
  add(new ToolSlot(localized("3D: three.js ile çizilen modeller, sahneler, efektler"), QStringLiteral("cube"),
                   [this] { pickThree(); }, {}, this));
  // Must list one name per slot in the order they were added, because the loop below pairs them by
  // index and would read past the end if a slot had no name.
  const QStringList names = {"select", "camera", "screen", "shape", "text", "data", "chat", "captions", "three"};
  for (size_t i = 0; i < slots_.size(); ++i) slots_[i]->setObjectName(names[int(i)] + QStringLiteral("Slot"));
  row->addWidget(new Divider(this));
  zoom_ = new ZoomSlot([this] { toggle(ToolGroup::zoom); }, this);
  row->addWidget(zoom_);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(28);
  shadow->setOffset(0, 6);
  // The alpha comes to 56, since 0.22 * 255 is 56.1 and the cast drops the fraction.
  shadow->setColor(QColor(0, 0, 0, int(0.22 * 255)));
  setGraphicsEffect(shadow);
  connect(&sw_.cameraList(), &CameraList::camerasChanged, this, &EditorToolbar::sync);
  connect(&Navigation::of(sw_), &Navigation::canvasZoomChanged, this, &EditorToolbar::sync);
  connect(&Navigation::of(sw_), &Navigation::canvasPanChanged, this, &EditorToolbar::sync);
  connect(&Navigation::of(sw_), &Navigation::canvasBaseChanged, this, &EditorToolbar::sync);
  // Settings outside the "tool." prefix are ignored, so unrelated changes don't rebuild the menu.
  connect(&defaults_, &Defaults::changed, this, [this](const QString& key) {
    if (key.startsWith(QLatin1String("tool."))) sync();
  });
  // The first call sets the symbols and percentage and gives the bar its size.
  sync();
}

// swallowKey_ has to be cleared first, because removeFilter() refuses to act while a key is still
// waiting to be swallowed. The panel is a child of the window rather than of this bar, so it would
// outlive the bar if it were not deleted here.
EditorToolbar::~EditorToolbar() {
  swallowKey_ = 0;
  removeFilter();
  if (panel_) delete panel_.data();
}

QSize EditorToolbar::sizeHint() const { return layout()->sizeHint(); }

QString EditorToolbar::lastShape() const {
  return readSetting(defaults_, keys::toolShape);
}
QString EditorToolbar::lastText() const {
  return readSetting(defaults_, keys::toolText);
}
QString EditorToolbar::lastCamera() const { return readSetting(defaults_, keys::toolCamera); }

// Gives the bar in window coordinates, the same space as menuRect_, so placeMenu() and the click
// test in eventFilter() can use both together.
QRect EditorToolbar::barRect() const {
  return window() ? QRect(mapTo(window(), QPoint(0, 0)), size()) : geometry();
}

// Brings the slots and any open menu in line with the current settings, zoom and open_. It can run
// many times in a row, for instance on each step of a zoom animation.
void EditorToolbar::sync() {
  const Item* shape = findItem(shapeItems(), lastShape());
  slots_[3]->setSymbol(shape ? shape->symbol : QStringLiteral("square"));
  const Item* text = findItem(textItems(), lastText());
  slots_[4]->setSymbol(text ? text->symbol : QStringLiteral("T"));
  slots_[1]->setPressed(open_ == ToolGroup::camera);
  slots_[3]->setPressed(open_ == ToolGroup::shape);
  slots_[4]->setPressed(open_ == ToolGroup::text);
  zoom_->setPressed(open_ == ToolGroup::zoom);
  zoom_->setPercent(displayedPercent(Navigation::of(sw_).canvasZoom(), Navigation::of(sw_).actualSizeZoom()));
  // A new percentage can change the width of the zoom slot. Activating the layout first makes
  // sizeHint() reflect that before the bar resizes itself to it.
  if (layout()) {
    layout()->activate();
    resize(sizeHint());
  }
  // The menu is made anew instead of updated, which is how its check marks, camera list and zoom
  // percentage stay current.
  if (open_) buildMenu();
}

// Choosing the group that is already open closes it; choosing another one switches over without
// closing first.
void EditorToolbar::toggle(ToolGroup group) { setOpen(open_ == group ? std::nullopt : std::optional(group)); }

// The single place where open_ changes. Passing nullopt closes the menu, and doing so when nothing
// is open is harmless, which hideEvent() relies on.
void EditorToolbar::setOpen(std::optional<ToolGroup> group) {
  // Compared before open_ is overwritten, so that the entrance plays only when the group really
  // changes and not when the same group is set again.
  const bool changed = open_ != group;
  open_ = group;
  if (!group) {
    removeFilter();
    if (panel_) {
      panel_->hide();
      // Deletion is deferred because closing is often requested from the click handler of a row
      // inside this very panel, and that row must survive until its handler returns.
      panel_->deleteLater();
    }
    panel_ = nullptr;
  } else if (!filterInstalled_) {
    // Installed after the editor's keys, so it sees Escape first.
    qApp->installEventFilter(this);
    filterInstalled_ = true;
  }
  // Runs after open_ and the filter are settled. It clears or sets the pressed look of the slots
  // and, when a group is open, creates the panel that the entrance below animates.
  sync();
  // panel_ is null after closing, and also when buildMenu() found no window to host a menu, so
  // neither case animates.
  if (changed && panel_) {
    auto* effect = new FadeScale(QRectF(panel_->panelRect()).bottomLeft(), panel_);
    panel_->setGraphicsEffect(effect);
    QPointer<ToolMenuPanel> target = panel_;
    constexpr Motion kMenuMotion{Motion::Kind::easeOut, 0, 0, 0.12};
    // The callback holds the panel through a QPointer, since a sync() during the fade can replace
    // and delete it.
    animate(panel_, "fade", 0.0, 1.0, kMenuMotion, [target, effect](const QVariant& v) {
      if (!target) return;
      effect->setAmount(v.toDouble());
      target->setShown(v.toDouble());
      // Removing the effect deletes it, so this has to stay the last use of effect in the
      // callback. From then on the panel paints directly, without going through a pixmap.
      if (v.toDouble() >= 1) target->setGraphicsEffect(nullptr);
    });
  }
}

void EditorToolbar::removeFilter() {
  // Kept until the key press that follows a handled Escape has been swallowed.
  if (!filterInstalled_ || swallowKey_ != 0) return;
  qApp->removeEventFilter(this);
  filterInstalled_ = false;
}

// Creates a panel for the open group and swaps it in for the previous one. When the bar is itself
// the top-level window there is nothing around it to hold a menu, so none is made.
void EditorToolbar::buildMenu() {
  QWidget* host = window();
  if (!open_ || !host || host == this) return;
  // Rows are made again from the current state; the new panel takes the old one's place.
  auto* panel = new ToolMenuPanel(host);
  if (panel_) {
    // The old panel's shown value carries over, so a rebuild does not begin again from a new
    // panel's initial state. The old panel is only hidden now and deleted later, because a zoom
    // row can trigger this rebuild from its own click handler.
    panel->setShown(panel_->shown());
    panel_->hide();
    panel_->deleteLater();
  }
  panel_ = panel;
  fillMenu(panel_, *open_);
  placeMenu();
  panel_->show();
  panel_->raise();
}

// Positions the panel from the bar, the slot and the panel's size hint, so it must run after
// fillMenu() has added the rows. It also runs when the bar moves.
void EditorToolbar::placeMenu() {
  if (!panel_ || !open_) return;
  QWidget* anchor = *open_ == ToolGroup::zoom           ? static_cast<QWidget*>(zoom_)
                    : *open_ == ToolGroup::camera       ? slots_[1]
                    : *open_ == ToolGroup::shape        ? slots_[3]
                                                        : slots_[4];
  const QRect bar = barRect();
  const QPoint anchorLeft = anchor->mapTo(window(), QPoint(0, 0));
  const QSize size = panel_->sizeHint();
  // The visible panel is a rectangle inside the widget, so its offset has to be taken out when the
  // widget is placed.
  const QRect inner = panel_->panelRect();
  // Bottom-left corner 4 points left of the slot and 8 points above the bar; it grows upward.
  const QPoint bottomLeft(anchorLeft.x() - 4, bar.top() - 8);
  // QRect::bottom() is the last row inside the rectangle, hence the extra 1. With the bar's top at
  // 500 and inner spanning rows 20 to 119, the widget goes to y = 492 - 119 - 1 = 372, and the
  // visible panel fills rows 392 to 491, right above 492.
  panel_->setGeometry(QRect(QPoint(bottomLeft.x() - inner.left(), bottomLeft.y() - inner.bottom() - 1), size));
  // Covers only the visible part, in window coordinates, so a click on the margin around it counts
  // as outside.
  menuRect_ = QRect(panel_->pos() + inner.topLeft(), inner.size());
}

void EditorToolbar::fillMenu(ToolMenuPanel* panel, ToolGroup group) {
  // Row handlers capture this guarded pointer rather than the bar itself, and check it before
  // doing anything.
  QPointer<EditorToolbar> self(this);
  switch (group) {
    case ToolGroup::camera: {
      const auto& cameras = sw_.cameraList().cameras();
      if (cameras.empty()) panel->addRow(new ToolMenuNote(localized("Bağlı kamera yok")));
      for (const CameraInfo& camera : cameras) {
        QString symbol = camera.symbol;
        // Menus show the outline form of a symbol: "video.fill" becomes "video".
        symbol.remove(QStringLiteral(".fill"));
        const bool off = std::holds_alternative<CameraInfo::Status::Offline>(camera.status.value);
        // Copied because camera refers into a list that may have changed by the time the row is
        // clicked.
        const QString id = camera.id;
        panel->addRow(new ToolMenuRow(id == lastCamera(), symbol, camera.name,
                                      off ? std::optional(localized("Kapalı")) : std::nullopt, [self, id] {
                                        if (!self) return;
                                        self->chooseRow(keys::toolCamera, id);
                                        // The camera is looked up afresh by id at click time. If
                                        // it has gone from the list meanwhile, the choice is still
                                        // remembered but no layer is added.
                                        for (const CameraInfo& c : self->sw_.cameraList().cameras())
                                          if (c.id == id) {
                                            self->sw_.addCameraLayer(c);
                                            break;
                                          }
                                      }));
      }
      // A moving picture for whoever has no camera at hand.
      panel->addRow(new ToolMenuRow(false, QStringLiteral("square.grid.2x2"), localized("Test Deseni"), std::nullopt, [self] {
        if (!self) return;
        self->setOpen(std::nullopt);
        self->sw_.addTestPatternLayer();
      }));
      panel->addRow(new ToolMenuDivider);
      for (int n = 1; n <= 4; ++n)
        panel->addRow(new ToolMenuRow(false, QStringLiteral("person.crop.square"), localized("Konuk %lld", (long long)n),
                                      sw_.editorServices().guestName(n), [self, n] {
                                        if (!self) return;
                                        self->setOpen(std::nullopt);
                                        self->sw_.addGuestLayer(n);
                                      }));
      break;
    }
    case ToolGroup::shape: {
      for (const Item& item : shapeItems()) {
        const QString id = item.id;
        panel->addRow(new ToolMenuRow(id == lastShape(), item.symbol, item.title, item.shortcut, [self, id] {
          if (!self) return;
          // chooseRow() stores the id and closes the menu before the layer is added; the text rows
          // follow the same order.
          self->chooseRow(keys::toolShape, id);
          self->sw_.addShapeLayer(shapeKind(id));
        }));
      }
      panel->addRow(new ToolMenuDivider);
      panel->addRow(new ToolMenuRow(false, QStringLiteral("photo"), localized("Görsel…"), keysOf("⇧⌘K"), [self] {
        if (!self) return;
        self->setOpen(std::nullopt);
        self->sw_.addImageLayers();
      }));
      break;
    }
    case ToolGroup::text:
      for (const Item& item : textItems()) {
        const QString id = item.id;
        panel->addRow(new ToolMenuRow(id == lastText(), item.symbol, item.title, item.shortcut, [self, id] {
          if (!self) return;
          self->chooseRow(keys::toolText, id);
          self->sw_.addTextLayer(textKind(id));
        }));
      }
      break;
    case ToolGroup::zoom: {
      auto close = [self] {
        if (self) self->setOpen(std::nullopt);
      };
      panel->addRow(new ToolMenuRow(false, QString(), localized("Yakınlaştır"), keysOf("⌘+"), [self] {
        // Unlike the rows further down, zooming in or out leaves the menu open, so the row can be
        // pressed repeatedly while sync() keeps the checks up to date.
        if (self) self->zoomSpring([self] { Navigation::of(self->sw_).zoomIn(); });
      }));
      panel->addRow(new ToolMenuRow(false, QString(), localized("Uzaklaştır"), keysOf("⌘−"), [self] {
        if (self) self->zoomSpring([self] { Navigation::of(self->sw_).zoomOut(); });
      }));
      panel->addRow(new ToolMenuDivider);
      // The fit row is checked only at exactly zoom 1 with no pan; a slight pan at zoom 1 already
      // clears it.
      const bool fitted = Navigation::of(sw_).canvasZoom() == 1 && Navigation::of(sw_).canvasPan().width() == 0 && Navigation::of(sw_).canvasPan().height() == 0;
      panel->addRow(new ToolMenuRow(fitted, QString(), localized("Ekrana Sığdır"), keysOf("⌘0"), [self, close] {
        if (!self) return;
        close();
        self->zoomSpring([self] { Navigation::of(self->sw_).resetCanvasView(); });
      }));
      panel->addRow(new ToolMenuRow(false, QString(), localized("Seçime Yakınlaştır"), keysOf("⇧2"), [self, close] {
        if (!self) return;
        close();
        CanvasZoom::zoomToSelection(self->sw_);
      }));
      panel->addRow(new ToolMenuDivider);
      // The rounded value is compared, so an actual 199.7 percent still checks the 200 row, while
      // 125 checks none.
      const long long shown = displayedPercent(Navigation::of(sw_).canvasZoom(), Navigation::of(sw_).actualSizeZoom());
      for (long long percent : {50LL, 100LL, 200LL})
        panel->addRow(new ToolMenuRow(percent == shown, QString(), localized("%%%lld", percent),
                                      percent == 100 ? std::optional(keysOf("⇧0")) : std::nullopt,
                                      [self, close, percent] {
                                        if (!self) return;
                                        close();
                                        self->zoomSpring([self, percent] { Navigation::of(self->sw_).zoomToPercent(double(percent)); });
                                      }));
      break;
    }
  }
}

// Storing the setting may itself cause a sync() while the menu is still open; closing afterwards
// removes whichever panel is current by then.
void EditorToolbar::chooseRow(const Key<QString>& key, const QString& id) {
  (void)writeSetting(defaults_, key, id);
  setOpen(std::nullopt);
}

// Animates any view change without knowing its target beforehand: the change is applied at once,
// the resulting zoom and pan are read back, and the view is then driven from the old values to the
// new ones. Going from zoom 1 to 2, t = 0.5 gives 1.5, and a t above 1 would overshoot the target.
void EditorToolbar::zoomSpring(const std::function<void()>& change) {
  const double fromZoom = Navigation::of(sw_).canvasZoom();
  const QSizeF fromPan = Navigation::of(sw_).canvasPan();
  change();
  const double toZoom = Navigation::of(sw_).canvasZoom();
  const QSizeF toPan = Navigation::of(sw_).canvasPan();
  QPointer<Navigation> target(&Navigation::of(sw_));
  // The step function copies its start and end values and does not touch the toolbar, so it
  // doesn't depend on the bar still existing. Navigation is checked on each step.
  animateCanvasView(&sw_, [=](double t) {
    if (!target) return;
    target->setCanvasZoom(fromZoom + (toZoom - fromZoom) * t);
    target->setCanvasPan(fromPan + (toPan - fromPan) * t);
  });
}

void EditorToolbar::selectTool() {
  // An in-place text edit ends first.
  if (QWidget* focus = QApplication::focusWidget(); focus && qobject_cast<QTextEdit*>(focus) && focus->window() == window())
    focus->clearFocus();
  sw_.setSelection({});
}

// Adds the remembered camera if it is in the list, otherwise the first one, without changing the
// stored choice. With no cameras it does nothing.
void EditorToolbar::addRememberedCamera() {
  const auto& cameras = sw_.cameraList().cameras();
  if (cameras.empty()) return;
  const QString remembered = lastCamera();
  for (const CameraInfo& c : cameras)
    if (c.id == remembered) {
      sw_.addCameraLayer(c);
      return;
    }
  sw_.addCameraLayer(cameras.front());
}

void EditorToolbar::addRememberedShape() { sw_.addShapeLayer(shapeKind(lastShape())); }
void EditorToolbar::addRememberedText() { sw_.addTextLayer(textKind(lastText())); }

void EditorToolbar::pickScreen() {
  // The callback needs only the switcher, so it guards that and not the toolbar.
  QPointer<Switcher> sw(&sw_);
  views_.screens->pick(window(), [sw](const ScreenSource& source) {
    if (sw) sw->addScreenLayer(source);
  });
}

void EditorToolbar::pickData() {
  // Both pickers share picker_, so while one is open neither slot opens another.
  if (picker_) return;
  QPointer<EditorToolbar> self(this);
  const PickHandler handler = [self](const DataPick& pick) {
    if (!self) return;
    // The layer is added before the popover is dismissed, so the pick is used while the picker
    // that supplied it is still up.
    self->sw_.addDataTextLayer(templatePick(pick), self->data_);
    if (self->picker_) self->picker_->dismiss();
  };
  picker_ = Popover::open(slots_[5], new LiveDataPicker(PickMode::insert, handler, handler, data_, defaults_), Popover::Side::above);
}

void EditorToolbar::pickThree() {
  if (picker_) return;
  QPointer<EditorToolbar> self(this);
  QWidget* content = views_.threePicker([self](const InteractionItem& item) {
    if (!self) return;
    self->sw_.addThreeLayer(item);
    if (self->picker_) self->picker_->dismiss();
  });
  if (!content) {
    // No 3D picker in this studio yet: the popover opens empty.
    content = new QWidget;
    content->setObjectName(QStringLiteral("emptyThreePicker"));
    content->setFixedSize(260, 120);
  }
  picker_ = Popover::open(slots_[8], content, Popover::Side::above);
}

// Sees every event in the application while installed. It closes the menu on Escape or on a click
// outside, and returns true to stop an event from reaching its target.
bool EditorToolbar::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (swallowKey_ != 0 && type == QEvent::KeyPress) {
    // The press after the Escape that closed the menu goes no further either.
    const bool same = static_cast<QKeyEvent*>(event)->key() == swallowKey_;
    // Cleared before removeFilter(), which would otherwise decline. The filter stays if a menu has
    // been opened again in the meantime, and a press of a different key carries on below.
    swallowKey_ = 0;
    if (!open_) removeFilter();
    if (same) return true;
  }
  if (!open_) return QObject::eventFilter(watched, event);
  if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Other keys pass through, so shortcuts keep working with the menu open.
    if (key->key() != Qt::Key_Escape) return false;
    // Qt sends ShortcutOverride ahead of the key press. Accepting it keeps Escape from firing a
    // shortcut, but a KeyPress still follows, so swallowKey_ marks that one to be dropped. It must
    // be set before setOpen(), so that closing leaves the filter installed.
    if (type == QEvent::ShortcutOverride) {
      key->accept();
      swallowKey_ = Qt::Key_Escape;
    }
    setOpen(std::nullopt);
    return true;
  }
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // An application filter also sees events addressed to objects that are not widgets and to
    // other windows; those are left alone.
    if (!widget || widget->window() != window()) return false;
    const QPoint point = window()->mapFromGlobal(mouse->globalPosition()).toPoint();
    // Clicks on the bar go through so that the slots can toggle or switch menus themselves.
    // Anywhere else in the window, the click closes the menu and is consumed, so it does not also
    // act on what lies beneath.
    if (menuRect_.contains(point) || barRect().contains(point)) return false;
    setOpen(std::nullopt);
    return true;
  }
  return false;
}

void EditorToolbar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF bar = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(Qt::NoPen);
  p.setBrush(Palette::raised.in(a));
  p.drawRoundedRect(bar, 14, 14);
  p.setPen(QPen(Palette::track.in(a), 1));
  p.setBrush(Qt::NoBrush);
  // A 1-wide pen centred on this rectangle covers half a pixel on each side, so the outline starts
  // exactly at the edge of the fill. The radius shrinks by the same 0.5 to keep the corners
  // parallel.
  p.drawRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), 13.5, 13.5);
}

void EditorToolbar::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // The menu belongs to the window, so it does not follow the bar unless it is placed again.
  placeMenu();
}

void EditorToolbar::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // For the same reason the menu would stay on screen after the bar is hidden, with the event
  // filter still active.
  setOpen(std::nullopt);
}

void EditorToolbar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Options are applied on the first show only; hiding and showing the bar again does not repeat
  // them.
  if (!appeared_) {
    appeared_ = true;
    applySnapshotOptions();
  }
}

// Opens a picker, sets the zoom or opens a menu according to the snapshot options. The delays mean
// that, when combined, the picker comes first at 1000 ms, the menu at 1500 and the zoom at 2000.
void EditorToolbar::applySnapshotOptions() {
  const auto& options = uiSnapshotOptions();
  if (options.isEmpty()) return;
  QPointer<EditorToolbar> self(this);
  if (options.contains(QStringLiteral("picker")))
    QTimer::singleShot(1000, this, [self] {
      if (self) self->pickData();
    });
  if (options.contains(QStringLiteral("zoom"))) {
    const QString value = options.value(QStringLiteral("zoom"));
    QTimer::singleShot(2000, this, [self, value] {
      if (!self) return;
      bool number = false;
      const double percent = value.toDouble(&number);
      // "sel" zooms to the selection, a number such as "150" is taken as a percentage, and other
      // text is ignored.
      if (value == QLatin1String("sel")) CanvasZoom::zoomToSelection(self->sw_);
      else if (number) self->zoomSpring([self, percent] { Navigation::of(self->sw_).zoomToPercent(percent); });
    });
  }
  if (options.contains(QStringLiteral("toolmenu"))) {
    const QString value = options.value(QStringLiteral("toolmenu"));
    QTimer::singleShot(1500, this, [self, value] {
      if (!self) return;
      if (value == QLatin1String("camera")) self->setOpen(ToolGroup::camera);
      else if (value == QLatin1String("text")) self->setOpen(ToolGroup::text);
      else if (value == QLatin1String("zoom")) self->setOpen(ToolGroup::zoom);
      else self->setOpen(ToolGroup::shape);
    });
  }
}

}  // namespace pellavo
