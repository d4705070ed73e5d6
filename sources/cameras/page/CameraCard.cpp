/*
 * Shows one camera as a card: its picture or a placeholder with overlaid actions, then its name,
 * status, switch, chips and an optional set-up guide. The setters and the switcher's signals lead
 * to refresh(), which derives texts, visibility and the on-air ring from the camera, the hover and
 * guide flags and the switcher's state. It ends in layOutPicture(), which places the overlays by
 * hand because they are in no layout. Clicks are passed to the camera operations and the camera
 * list, or emitted as a request to the page.
 */
#include "sources/cameras/page/CameraCard.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "sources/cameras/page/CameraOperations.h"
#include "sources/cameras/page/FormatMenu.h"
#include "sources/wifi/WiFiNetworks.h"
#include "sources/wifi/WiFiSendSheet.h"
#include "studio/widgets/cameras/CameraSetupGuide.h"
#include "studio/widgets/cameras/CameraStatusChips.h"
#include "studio/widgets/Hairline.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/OnAirPill.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/StagePinButton.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/monitor/FrameView.h"
#include "studio/widgets/CardAction.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pellavo {

namespace {
constexpr double kRadius = 12;
const QColor kPictureFill = QColor::fromRgbF(0.09f, 0.09f, 0.09f);
const QColor kAccent = QColor::fromRgbF(0.04f, 0.52f, 1.0f);

// The camera kinds that a Wi-Fi password can be sent to. The context menu goes by this alone,
// while the button on the picture also needs the conditions in wifiCondition().
bool isWiFiCamera(const QString& id) { return id == QLatin1String("insta") || id == QLatin1String("pocket"); }
}  // namespace

namespace camerapage {

// The picture area: 16:9, its top corners rounded; the placeholder is painted
// here, the live picture is a monitor child.
class Picture : public QWidget {
 public:
  explicit Picture(CameraCard* card) : QWidget(card), card_(card) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // A width of 256 gives 144, and 300 gives 169 after rounding 168.75.
  int heightForWidth(int w) const override { return int(std::round(w * 9.0 / 16.0)); }
  QSize sizeHint() const override { return {256, 144}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kPictureFill);
    const CameraInfo& cam = card_->camera();
    // The live picture is a child widget over this one, so the dark fill is all that is needed
    // beneath it.
    if (cam.status.isLive()) return;
    const Placeholder place = placeholder();
    gfx::drawSymbol(p, QRectF(width() / 2.0 - 12, place.top, 24, 24), cam.symbol, QColor(255, 255, 255, int(0.34 * 255)));
    p.setFont(placeholderFont());
    p.setPen(QColor(255, 255, 255, int(0.46 * 255)));
    p.drawText(place.text, Qt::AlignHCenter | Qt::TextWordWrap, cameras::statusLine(cam));
  }

 public:
  // The placeholder's stack: symbol, status line and the Wi-Fi action, centred.
  struct Placeholder {
    double top = 0;
    QRectF text;
    double wifiTop = 0;
  };
  static constexpr double kWifiHeight = 26;
  static QFont placeholderFont() { return gfx::uiFont(11, gfx::UiWeight::medium); }
  // Shared by the painting here and by layOutPicture(), which takes the button's position from it.
  // In a picture 144 high with text 14 high and the Wi-Fi action, the stack is 24 + 7 + 14 + 37 =
  // 82: the symbol starts at 31, the text at 62, the button at 87, and it ends at 113.
  Placeholder placeholder() const {
    const bool wifi = card_->wifiActionShown();
    const QString line = cameras::statusLine(card_->camera());
    // The great height lets the wrapped text be measured without a limit; only the width
    // constrains it.
    const QRectF area(16, 0, width() - 32, 10000);
    const double textHeight = QFontMetricsF(placeholderFont()).boundingRect(area, Qt::AlignHCenter | Qt::TextWordWrap, line).height();
    const double stack = 24 + 7 + textHeight + (wifi ? 7 + 4 + kWifiHeight : 0);
    Placeholder place;
    place.top = (height() - stack) / 2;
    // The 31 is the symbol's 24 and its gap of 7, and the 11 below is the 7 + 4 counted in the
    // stack. These have to change together, or the stack is no longer centred.
    place.text = QRectF(16, place.top + 31, width() - 32, textHeight);
    place.wifiTop = place.text.bottom() + 11;
    return place;
  }

 private:
  CameraCard* card_;
};

// Over the picture: the hover shade and the page colour outside the rounded top corners.
class Shade : public QWidget {
 public:
  explicit Shade(CameraCard* card, QWidget* parent) : QWidget(parent), card_(card) {
    // The shade covers the whole picture, so without this it would take the clicks meant for what
    // lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    if (card_->hovered() && card_->camera().status.isLive()) {
      // The gradient runs from clear at the middle to dark at the bottom edge, behind the action
      // buttons, and the upper half stays untouched.
      QLinearGradient shade(box.center().x(), box.center().y(), box.center().x(), box.bottom());
      shade.setColorAt(0, QColor(0, 0, 0, 0));
      shade.setColorAt(1, QColor(0, 0, 0, int(0.62 * 255)));
      p.fillRect(QRectF(box.left(), box.center().y(), box.width(), box.height() / 2), shade);
    }
    QPainterPath outside;
    outside.addRect(box);
    QPainterPath inside;
    // The rounded box reaches one radius below the widget, which puts its lower corners out of
    // sight. Only the two top corners are left over for the page colour, which hides the square
    // corners of the live picture.
    inside.addRoundedRect(box.adjusted(0, 0, 0, kRadius), kRadius, kRadius);
    p.fillPath(outside.subtracted(inside), Palette::window.of(this));
  }

 private:
  CameraCard* card_;
};

// The red ring of a camera on air, over the whole card.
class Ring : public QWidget {
 public:
  explicit Ring(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  // The ring's opacity from 0 to 1, set step by step by the animation in refresh().
  double amount = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (amount <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    look::strokeInside(p, rect(), kRadius, withOpacity(Palette::live(), amount), 2);
  }
};

// A mini on/off switch tinted with the accent colour.
class MiniSwitch : public QAbstractButton {
 public:
  explicit MiniSwitch(QWidget* parent) : QAbstractButton(parent) {
    // A checkable button flips its own state before clicked is emitted, so the handler receives
    // the new state.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override { return {28, 17}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const QRectF track = QRectF(0, 1, 26, 15);
    p.setOpacity(isEnabled() ? 1 : 0.45);
    look::fillRounded(p, track, 7.5, isChecked() ? kAccent : Palette::track.in(a));
    // The knob is 13 wide and keeps 1 from the track's edge on either side: it spans 1 to 14 when
    // off and 12 to 25 when on, in a track 26 wide.
    const QRectF knob(isChecked() ? track.right() - 14 : track.left() + 1, track.top() + 1, 13, 13);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(knob);
  }
};

// "Kurulum" / "Gizle".
class GuideButton : public PressButton {
 public:
  explicit GuideButton(QWidget* parent) : PressButton(0.95, parent) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(localized("Bu kamera nasıl bağlanır?"));
  }
  QSize sizeHint() const override {
    // The width follows the text, so changing the text calls for updateGeometry(), as refresh()
    // does.
    return {int(std::ceil(QFontMetricsF(gfx::uiFont(11, gfx::UiWeight::medium)).horizontalAdvance(text()) + 18)), 22};
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    look::fillRounded(p, box, look::capsuleRadius(box), Palette::primary(a, 0.06 / 0.85));
    p.setFont(gfx::uiFont(11, gfx::UiWeight::medium));
    p.setPen(Palette::secondary(a));
    p.drawText(box, Qt::AlignCenter, text());
  }
};

}  // namespace camerapage



CameraCard::CameraCard(Switcher& sw, const CameraInfo& cam, CameraPageServices hooks, QWidget* parent)
    : CardSurface(kRadius, parent), sw_(sw), cam_(cam), hooks_(std::move(hooks)) {
  content_ = new QWidget;
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  picture_ = new camerapage::Picture(this);
  // The picture's constructor takes the card as parent and as its source of state. It then moves
  // into the content widget, whose column lays it out.
  picture_->setParent(content_);
  frame_ = new FrameView(picture_, sw.frames());
  shade_ = new camerapage::Shade(this, picture_);
  onAir_ = new OnAirPill(picture_);
  pin_ = new StagePinButton(true, picture_);
  bring_ = new CardAction(localized("Ekrana Getir"), gfx::symbol("play.fill"), true, picture_);
  make_ = new CardAction(localized("Sahne Oluştur"), gfx::symbol("plus"), false, picture_);
  wifi_ = new CardAction(localized("Kameraya Wi-Fi Gönder"), gfx::symbol("wifi"), true, picture_);
  column->addWidget(picture_);
  // The handlers read cam_ when clicked, not when connected, so they act on the camera last given
  // to setCamera().
  connect(bring_, &QAbstractButton::clicked, this, [this] { cameras::bringToScreen(sw_, cam_); });
  connect(make_, &QAbstractButton::clicked, this, [this] { cameras::makeScene(sw_, cam_); });
  connect(pin_, &QAbstractButton::clicked, this, [this] { cameras::toggleStagePin(sw_, cam_); });
  connect(wifi_, &QAbstractButton::clicked, this, &CameraCard::openWiFiSheet);

  auto* info = new QWidget;
  auto* infoColumn = new QVBoxLayout(info);
  infoColumn->setContentsMargins(10, 10, 10, 10);
  infoColumn->setSpacing(9);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(8);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  name_ = new QLabel;
  name_->setFont(gfx::uiFont(12.5, gfx::UiWeight::semibold));
  auto* statusRow = new QHBoxLayout;
  statusRow->setSpacing(6);
  dot_ = new QWidget;
  dot_->setFixedSize(7, 7);
  status_ = new QLabel;
  status_->setFont(gfx::uiFont(11));
  // A driver's detail ("USB (şarjda) · 1080p") is longer than the room beside
  // the switch; it wraps rather than losing its end.
  status_->setWordWrap(true);
  statusRow->addWidget(dot_, 0, Qt::AlignTop);
  statusRow->addWidget(status_, 1);
  texts->addWidget(name_);
  texts->addLayout(statusRow);
  nameRow->addLayout(texts, 1);
  nameRow->addSpacing(4);
  switch_ = new camerapage::MiniSwitch(info);
  guideButton_ = new camerapage::GuideButton(info);
  nameRow->addWidget(switch_, 0, Qt::AlignTop);
  nameRow->addWidget(guideButton_, 0, Qt::AlignTop);
  infoColumn->addLayout(nameRow);
  // Passes the switch's new state, true for checked. The power entry in the context menu uses the
  // same sense: it passes true for a camera that is in the off list.
  connect(switch_, &QAbstractButton::clicked, this, [this](bool on) { sw_.cameraList().setCameraOff(cam_.id, on); });
  connect(guideButton_, &QAbstractButton::clicked, this, [this] { emit toggleGuideRequested(cam_.id); });

  chipsRow_ = new QWidget;
  auto* chips = new QHBoxLayout(chipsRow_);
  chips->setContentsMargins(0, 0, 0, 0);
  chips->setSpacing(4);
  // formatNotices and defaults are dereferenced here without a check, so the page has to supply
  // both. The local address and the networks may be left out.
  format_ = new FormatMenu(cam_, *hooks_.formatNotices, *hooks_.defaults);
  chips_ = new CameraStatusChips(cam_);
  chips->addWidget(format_, 0, Qt::AlignVCenter);
  chips->addWidget(chips_, 1, Qt::AlignVCenter);
  infoColumn->addWidget(chipsRow_);
  rule_ = new Hairline;
  rule_->setFixedHeight(1);
  infoColumn->addWidget(rule_);
  column->addWidget(info);
  setContent(content_);
  // The ring is a child of the card itself rather than of the content, so that it can lie over the
  // picture and the text alike.
  ring_ = new camerapage::Ring(this);
  ring_->raise();

  // These cover the switcher state that refresh() reads. Changes to the camera's own data arrive
  // through setCamera() instead.
  connect(&sw_.program(), &ProgramPreview::programSceneIDChanged, this, &CameraCard::refresh);
  connect(&sw_.sceneList(), &SceneList::scenesChanged, this, &CameraCard::refresh);
  connect(&sw_, &Switcher::stageHiddenChanged, this, &CameraCard::refresh);
  connect(&sw_.cameraList(), &CameraList::offCamerasChanged, this, &CameraCard::refresh);
  connect(&sw_.cameraList(), &CameraList::camerasOffChanged, this, &CameraCard::refresh);
  // Has to come last, since it uses nearly all the widgets made above.
  refresh();
}

// Defined here, where WiFiNetworks is a complete type, which destroying ownNetworks_ requires.
CameraCard::~CameraCard() = default;

void CameraCard::setCamera(const CameraInfo& cam) {
  // An unchanged camera stops here, which spares the restyling and layout that refresh() does.
  if (cam == cam_) return;
  cam_ = cam;
  // The format menu and the chips were each constructed with a camera, so they are told of the new
  // one separately.
  format_->setCamera(cam_);
  chips_->setCamera(cam_);
  refresh();
}

void CameraCard::setGuideOpen(bool open) {
  if (open == guideOpen_) return;
  guideOpen_ = open;
  refresh();
}

void CameraCard::setHovered(bool hover) {
  if (hover == hover_) return;
  hover_ = hover;
  refresh();
}

void CameraCard::enterEvent(QEnterEvent* event) {
  setHovered(true);
  CardSurface::enterEvent(event);
}

void CameraCard::leaveEvent(QEvent* event) {
  setHovered(false);
  CardSurface::leaveEvent(event);
}

// Also read by the placeholder through wifiActionShown(), so the space left in the stack and the
// button's visibility follow the same condition.
bool CameraCard::wifiCondition() const { return !cam_.status.isLive() && cam_.needsNetwork && isWiFiCamera(cam_.id); }

// Works everything out from the current state rather than from what changed, so any signal can
// lead here and repeated calls end in the same result.
void CameraCard::refresh() {
  const bool live = cam_.status.isLive();
  const bool onAir = cameras::isOnAir(sw_, cam_);
  const bool hidden = cameras::hiddenOnStage(sw_, cam_);
  name_->setText(cam_.name);
  name_->setToolTip(cam_.name);
  status_->setText(cameras::statusLine(cam_));
  const Appearance a = appearanceOf(this);
  name_->setStyleSheet(QStringLiteral("color: %1").arg(Palette::primary(a).name(QColor::HexArgb)));
  status_->setStyleSheet(QStringLiteral("color: %1").arg(Palette::secondary(a).name(QColor::HexArgb)));
  const QColor dot = cameras::dotColor(cameras::statusDot(cam_), Palette::primary(a, 1 / 0.85));
  dot_->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px").arg(dot.name(QColor::HexArgb)));

  frame_->setSourceID(live ? cam_.id : QString());
  // Hiding the frame view uncovers the placeholder that the picture paints when the camera is not
  // live.
  frame_->setVisible(live);
  bring_->setVisible(live && hover_ && !cameras::ownSceneOnProgram(sw_, cam_));
  make_->setVisible(live && hover_);
  pin_->setOn(!hidden);
  // A camera hidden on the stage keeps its pin in view without hovering, so that state can be seen
  // at a glance.
  pin_->setVisible(live && (hover_ || hidden));
  onAir_->setVisible(onAir);
  wifi_->setVisible(wifiCondition());

  const bool off = sw_.cameraList().offCameras().contains(cam_.id);
  // The check mark shows this camera's own setting even while all cameras are off. In that case
  // the switch is only disabled, and its tooltip names the main switch first.
  switch_->setChecked(!off);
  switch_->setEnabled(!sw_.cameraList().camerasOff());
  switch_->setToolTip(sw_.cameraList().camerasOff() ? localized("Bütün kameralar kapalı (üstteki anahtar)")
                      : off            ? localized("Bu kamerayı aç")
                                       : localized("Bu kamerayı kapat: görüntüsü hiçbir yere gitmez"));
  switch_->setAccessibleName(off ? localized("Kamerayı Aç") : localized("Kamerayı Kapat"));
  guideButton_->setText(guideOpen_ ? localized("Gizle") : localized("Kurulum"));
  guideButton_->updateGeometry();

  // A camera that is not live but reports a battery still gets the row, then without the format
  // menu, which needs a live camera with options.
  chipsRow_->setVisible(live || cam_.battery.has_value());
  format_->setVisible(live && !cam_.formatOptions.empty());

  rule_->setVisible(guideOpen_);
  // The guide exists only while it is open. It is created on the first refresh after opening and
  // deleted on closing, and the pointer is cleared so that the next opening builds a new one.
  if (guideOpen_ && !guide_) {
    const std::optional<QString> ip = hooks_.localAddress ? hooks_.localAddress() : std::nullopt;
    guide_ = new CameraSetupInlineGuide(cam_, CameraSetupInlineGuide::shownIP(ip), hooks_.streamKey);
    // The cast holds because the rule sits in the info widget, whose layout is the QVBoxLayout
    // made in the constructor. Appending puts the guide right below the rule.
    static_cast<QVBoxLayout*>(rule_->parentWidget()->layout())->addWidget(guide_);
  } else if (!guideOpen_ && guide_) {
    delete guide_;
    guide_ = nullptr;
  }

  auto* ring = static_cast<camerapage::Ring*>(ring_);
  const double target = onAir ? 1 : 0;
  // The animation starts from the amount now shown, so a camera that leaves the air halfway
  // through the fade goes back from there without a jump. With the target already reached nothing
  // is started.
  if (ring->amount != target)
    animate(ring_, "ring", ring->amount, target, StudioMotion::snappy, [ring](const QVariant& v) {
      ring->amount = v.toDouble();
      ring->update();
    });
  // Runs after the visibility changes above, because the placement depends on whether the first
  // action is shown.
  layOutPicture();
  updateGeometry();
  picture_->update();
  shade_->update();
}

int CameraCard::heightForWidth(int width) const { return content_->layout()->totalHeightForWidth(width); }

void CameraCard::resizeEvent(QResizeEvent* event) {
  CardSurface::resizeEvent(event);
  // The ring is in no layout, so it is resized by hand to the full card and raised above the
  // content again.
  ring_->setGeometry(rect());
  ring_->raise();
  layOutPicture();
}

void CameraCard::layOutPicture() {
  const QRect area = picture_->rect();
  frame_->setGeometry(area);
  shade_->setGeometry(area);
  // The order of the raises sets the stacking: the shade goes over the live picture, and the pill,
  // pin and buttons then go over the shade.
  shade_->raise();
  onAir_->move(8, 8);
  onAir_->raise();
  const QSize pin = pin_->sizeHint();
  pin_->setGeometry(area.width() - 7 - pin.width(), 7, pin.width(), pin.height());
  pin_->raise();
  QSize b = bring_->sizeHint(), m = make_->sizeHint();
  // A narrow card keeps the first action's words and shows the second by its symbol alone.
  const bool both = bring_->isVisibleTo(picture_);
  // The sum is two margins of 10, the gap of 7 and both widths. With 110 and 120 it is 257, too
  // wide for 256, so the second button shrinks. The next line measures again with the smaller
  // width, and shrinks the first only if that is still not enough.
  if (both && 10 + b.width() + 7 + m.width() + 10 > area.width()) m.setWidth(make_->symbolOnlyWidth());
  if (both && 10 + b.width() + 7 + m.width() + 10 > area.width()) b.setWidth(bring_->symbolOnlyWidth());
  int x = 10;
  const int y = area.height() - 10 - b.height();
  if (both) {
    bring_->setGeometry(x, y, b.width(), b.height());
    x += b.width() + 7;
  }
  // With the first action hidden, x is still 10 and this button takes its place at the left
  // margin.
  make_->setGeometry(x, area.height() - 10 - m.height(), m.width(), m.height());
  bring_->raise();
  make_->raise();
  const QSize w = wifi_->sizeHint();
  const int wifiTop = int(picture_->placeholder().wifiTop);
  // Follows the placeholder's stack but stays at least 4 above the bottom edge when a long status
  // text pushes the stack down. In a picture 144 high a button of 26 starts no lower than 114.
  wifi_->setGeometry((area.width() - w.width()) / 2, std::min(wifiTop, area.height() - w.height() - 4), w.width(),
                     w.height());
  wifi_->raise();
}

// Built anew for each opening, so its entries fit the camera's state at that time. The Wi-Fi entry
// is offered for a live camera too, unlike the button on the picture.
QMenu* CameraCard::buildContextMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  const bool live = cam_.status.isLive();
  if (live) {
    connect(menu->addAction(localized("Ekrana Getir")), &QAction::triggered, this,
            [this] { cameras::bringToScreen(sw_, cam_); });
    connect(menu->addAction(localized("Bu Kameradan Sahne Oluştur…")), &QAction::triggered, this,
            [this] { cameras::makeScene(sw_, cam_); });
    menu->addSeparator();
    const bool hidden = cameras::hiddenOnStage(sw_, cam_);
    connect(menu->addAction(hidden ? localized("Önizleme'de Göster") : localized("Önizleme'den Kaldır")),
            &QAction::triggered, this, [this] { cameras::toggleStagePin(sw_, cam_); });
  }
  const bool wifi = isWiFiCamera(cam_.id);
  if (wifi) {
    if (live) menu->addSeparator();
    connect(menu->addAction(localized("Kameraya Wi-Fi Gönder…")), &QAction::triggered, this, &CameraCard::openWiFiSheet);
  }
  // Added only when entries came before, so the menu does not begin with a separator.
  if (live || wifi) menu->addSeparator();
  const bool off = sw_.cameraList().offCameras().contains(cam_.id);
  QAction* power = menu->addAction(off ? localized("Kamerayı Aç") : localized("Kamerayı Kapat"));
  power->setEnabled(!sw_.cameraList().camerasOff());
  // The off list is read again when the entry is chosen, so a change made while the menu was open
  // is taken into account.
  connect(power, &QAction::triggered, this, [this] { sw_.cameraList().setCameraOff(cam_.id, sw_.cameraList().offCameras().contains(cam_.id)); });
  if (sw_.cameraList().addedCameras().contains(cam_.id)) {
    menu->addSeparator();
    // A copy of the id keeps the removal aimed at the camera the menu was opened for, even if cam_
    // is replaced meanwhile.
    const QString id = cam_.id;
    connect(menu->addAction(localized("Kameralardan Kaldır")), &QAction::triggered, this,
            [this, id] { sw_.cameraList().removeCamera(id); });
  }
  return menu;
}

void CameraCard::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = buildContextMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void CameraCard::openWiFiSheet() {
  // Without a shared store from the page, the card makes its own at the first need and keeps it
  // for later sheets.
  if (!hooks_.networks && !ownNetworks_) ownNetworks_ = std::make_unique<WiFiNetworks>(*hooks_.defaults);
  WiFiNetworks& networks = hooks_.networks ? *hooks_.networks : *ownNetworks_;
  auto* sheet = new WiFiSendSheet(cam_.name, {}, std::nullopt, networks, [] { return currentWiFiName(); }, this);
  // Fixes the receiving camera at the moment the sheet opens, whatever cam_ holds when it is
  // accepted.
  const QString id = cam_.id;
  // Sent, the password leaves the sheet: nothing keeps it in the window afterwards.
  QObject::connect(sheet, &QDialog::accepted, this, [this, sheet, id] {
    // The network name is trimmed, but the password goes as typed, since spaces can be part of it.
    sw_.cameraList().sendWiFi(sheet->ssidField()->text().trimmed(), sheet->passwordField()->text(), id);
    sheet->passwordField()->clear();
  });
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  // open() returns at once, so the result comes only through the accepted handler, and a cancelled
  // sheet sends nothing.
  sheet->open();
}

QString CameraCard::statusText() const { return status_->text(); }
// The frame view has to be shown and also report a picture; a live camera alone is not enough.
bool CameraCard::showsPicture() const { return frame_->isVisibleTo(this) && frame_->showsPicture(); }
QColor CameraCard::dotColour() const {
  return cameras::dotColor(cameras::statusDot(cam_), Palette::primary(appearanceOf(this), 1 / 0.85));
}
// Like the queries below, relative to the card: it tells whether the button would be seen if the
// card were on screen.
bool CameraCard::bringShown() const { return bring_->isVisibleTo(this); }
bool CameraCard::makeSceneShown() const { return make_->isVisibleTo(this); }
bool CameraCard::pinShown() const { return pin_->isVisibleTo(this); }
bool CameraCard::formatMenuShown() const { return format_->isVisibleTo(this); }
bool CameraCard::wifiActionShown() const { return wifiCondition(); }
bool CameraCard::switchOn() const { return switch_->isChecked(); }
bool CameraCard::switchEnabled() const { return switch_->isEnabled(); }
QString CameraCard::switchHelp() const { return switch_->toolTip(); }
QString CameraCard::guideButtonText() const { return guideButton_->text(); }

}  // namespace pellavo
