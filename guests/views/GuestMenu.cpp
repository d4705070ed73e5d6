/*
 * Fills the menu of actions on one guest and draws the line that follows a device request made
 * from it. fillGuestMenu() takes its labels and check marks from the guest as it is when the menu
 * is filled; the actions go through the centre's staging and controls, or straight to the guest's
 * peer. Choosing another microphone or camera only asks the guest. DeviceRequestLine listens to
 * the guest's request, shows its state and lets the host withdraw it while it waits.
 */
#include "guests/views/GuestMenu.h"

#include "guests/model/GuestCenter.h"
#include "guests/views/GuestChatView.h"
#include "guests/views/GuestViewLook.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "support/Localized.h"

#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace pellavo {

namespace {
// Wider than live: any kind other than backstage counts as on stage and gets the entry that takes
// the guest off.
bool menuOnStage(const Guest& g) { return g.stage().kind != GuestStage::Kind::backstage; }
}  // namespace

// The centre is captured by reference in the actions and must outlive the menu; the guest is held
// by a guarded pointer and may go earlier.
void fillGuestMenu(QMenu& menu, Guest& guest, GuestCenter& gc) {
  QPointer<Guest> g(&guest);
  // Each action re-reads the guest when chosen: it may have changed (or left) meanwhile.
  auto on = [g](auto body) {
    return [g, body] {
      if (g) body(*g);
    };
  };
  const bool live = guest.stage().kind == GuestStage::Kind::live;
  menu.addAction(menuOnStage(guest) ? localized("Yayından Al") : localized("Yayına Al"), on([&gc](Guest& x) {
    if (menuOnStage(x)) gc.staging().sendBackstage(x);
    else gc.staging().bringOnStage(x, false);
  }));
  if (live && !gc.staging().liveGuests().isEmpty()) {
    const bool featured = gc.featured() == guest.id;
    menu.addAction(featured ? localized("Öne Almayı Bırak") : localized("Öne Al"), on([&gc](Guest& x) {
      // The centre holds at most one featured guest, so featuring another replaces the first, and
      // choosing the featured one again clears it.
      gc.setFeatured(gc.featured() == x.id ? std::nullopt : std::optional<QString>(x.id));
    }));
  }
  if (guest.screenOn)
    menu.addAction(guest.screenLive ? localized("Ekranını Yayından Al") : localized("Ekranını Yayına Al"),
                   on([&gc](Guest& x) { gc.staging().setScreenLive(x, !x.screenLive); }));
  menu.addSeparator();
  menu.addAction(guest.muted() ? localized("Sesini Aç") : localized("Sustur"),
                 on([&gc](Guest& x) { gc.controls().setMuted(x, !x.muted()); }));
  // Offered only while the programme is on air and this guest is not live.
  if (!live && gc.staging().onAir())
    menu.addAction(guest.talk() ? localized("Konuşmayı Bitir") : localized("Kuliste Konuş"), on([&gc](Guest& x) {
      // The guest's flag changes first, so that the two calls after it already work with the new
      // value.
      x.setTalk(!x.talk());
      gc.syncTalk(x);
      gc.staging().updatePrivateTalk();
    }));
  // The chat opens beside what the menu came from, once the menu has gone.
  QPointer<QWidget> anchor = menu.parentWidget();
  menu.addAction(localized("Özel Mesaj…"), on([&gc, anchor](Guest& x) {
    QPointer<Guest> chosen(&x);
    if (anchor)
      QTimer::singleShot(0, anchor, [&gc, anchor, chosen] {
        // Checked again because the guest may leave between the click and the timer.
        if (anchor && chosen) openGuestChat(anchor, *chosen, gc);
      });
  }));
  menu.addAction(guest.micOn ? localized("Mikrofonunu Kapat") : localized("Mikrofonunu Açmasını İste"),
                 on([](Guest& x) {
                   // Asks for the opposite of the state at the moment of the click: with the
                   // microphone on, it sends "on" as false. micOn is not touched here, and without
                   // a peer nothing is sent.
                   if (x.peer) x.peer->send({{QStringLiteral("t"), QStringLiteral("mic")}, {QStringLiteral("on"), !x.micOn}});
                 }));
  menu.addAction(guest.camOn ? localized("Kamerasını Kapat") : localized("Kamerasını Açmasını İste"),
                 on([](Guest& x) {
                   if (x.peer) x.peer->send({{QStringLiteral("t"), QStringLiteral("cam")}, {QStringLiteral("on"), !x.camOn}});
                 }));
  QMenu* backdrop = menu.addMenu(localized("Arka Planı"));
  const std::pair<Layer::Backdrop, QString> backdrops[] = {{Layer::Backdrop::keep, localized("Olduğu Gibi")},
                                                          {Layer::Backdrop::blur, localized("Bulanık")},
                                                          {Layer::Backdrop::remove, localized("Kaldır")}};
  for (const auto& [choice, title] : backdrops) {
    const Layer::Backdrop value = choice;  // clang before 16 cannot capture a structured binding
    QAction* item = backdrop->addAction(title, on([&gc, value](Guest& x) { gc.staging().setBackdrop(x, value); }));
    item->setCheckable(true);
    // The mark shows the backdrop at the time of filling; the menu has to be filled anew to show a
    // later change.
    item->setChecked(guest.backdrop == value);
  }
  // Separates only if at least one of the two device menus follows; with a single device there is
  // nothing to change to.
  if (guest.mics.size() > 1 || guest.cams.size() > 1) menu.addSeparator();
  if (guest.mics.size() >= 2)
    fillDeviceChoices(*menu.addMenu(localized("Mikrofonunu Değiştirmesini İste")), guest, gc,
                      GuestDeviceRequest::Kind::mic, guest.mics, guest.micID);
  if (guest.cams.size() >= 2)
    fillDeviceChoices(*menu.addMenu(localized("Kamerasını Değiştirmesini İste")), guest, gc,
                      GuestDeviceRequest::Kind::cam, guest.cams, guest.camID);
  menu.addSeparator();
  menu.addAction(localized("Çıkar"), on([&gc](Guest& x) { gc.kick(&x, false); }));
  QAction* block = menu.addAction(localized("Çıkar ve Engelle"), on([&gc](Guest& x) { gc.kick(&x, true); }));
  // Destructive: drawn in the alarm colour where the style reads it.
  block->setProperty("destructive", true);
}

// Lists the devices the guest has reported. The one in use stands there checked and disabled; if
// current matches no id, each entry can be asked for.
void fillDeviceChoices(QMenu& menu, Guest& guest, GuestCenter& gc, GuestDeviceRequest::Kind kind,
                       const QList<GuestDeviceChoice>& list, const QString& current) {
  menu.addSection(localized("Konuk onaylarsa değişir"));
  QPointer<Guest> g(&guest);
  for (const GuestDeviceChoice& choice : list) {
    if (choice.id == current) {
      QAction* inUse = menu.addAction(choice.label);
      inUse->setCheckable(true);
      inUse->setChecked(true);
      inUse->setEnabled(false);
      continue;
    }
    // The choice is captured by value, since the list belongs to the guest and may have changed by
    // the time of the click.
    menu.addAction(choice.label, [g, &gc, kind, choice] {
      if (g) gc.controls().askDevice(*g, kind, choice.id, choice.label);
    });
  }
}

// --- DeviceRequestLine -------------------------------------------------------

DeviceRequestLine::DeviceRequestLine(Guest& g, GuestCenter& gc, bool compact, QWidget* parent)
    : QWidget(parent), g_(&g), gc_(gc), compact_(compact) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(&g, &Guest::requestChanged, this, &DeviceRequestLine::follow);
  // Takes in a request that was already there before the line was made.
  follow();
}

// Hides the line when there is no request. Only a waiting request gets the tooltip, which tells
// the host what the guest is being asked.
void DeviceRequestLine::follow() {
  const bool has = g_ && g_->request();
  setVisible(has);
  if (has && g_->request()->state == GuestDeviceRequest::State::waiting)
    setToolTip(localized("%@'in ekranında soru çıktı: %@ ile değiştirilsin mi? Kabul ederse değişir.", g_->name(),
                         g_->request()->label));
  else setToolTip(QString());
  update();
}

// Compact shortens just the waiting and declined texts; the other two states read the same in both
// forms. Empty without a guest or a request.
QString DeviceRequestLine::text() const {
  if (!g_ || !g_->request()) return {};
  const GuestDeviceRequest& r = *g_->request();
  const bool cam = r.kind == GuestDeviceRequest::Kind::cam;
  switch (r.state) {
    case GuestDeviceRequest::State::waiting:
      if (compact_) return localized("Yanıt bekliyor");
      return cam ? localized("Kamera isteği gitti: %@ · onay bekleniyor", r.label)
                 : localized("Mikrofon isteği gitti: %@ · onay bekleniyor", r.label);
    case GuestDeviceRequest::State::accepted:
      return cam ? localized("Kamera değişti: %@", r.label) : localized("Mikrofon değişti: %@", r.label);
    case GuestDeviceRequest::State::declined:
      if (compact_) return localized("Kalsın dedi");
      return cam ? localized("Kamerası kalsın dedi") : localized("Mikrofonu kalsın dedi");
    case GuestDeviceRequest::State::failed:
      return localized("%@ açılamadı", r.label);
  }
  return {};
}

QSize DeviceRequestLine::sizeHint() const { return {120, 18}; }

// Shared by painting and clicking, so that the two cannot drift apart. At 120 × 18 it is a 16 × 16
// square at 103, 1, which ends one pixel before the right edge.
QRectF DeviceRequestLine::cancelRect() const { return {width() - 17.0, (height() - 16) / 2.0, 16, 16}; }

void DeviceRequestLine::paintEvent(QPaintEvent*) {
  if (!g_ || !g_->request()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const GuestDeviceRequest::State state = g_->request()->state;
  const double s = 12;
  const QRectF icon(0, (height() - s) / 2, s, s);
  QColor ink = guestlook::secondary(this);
  switch (state) {
    case GuestDeviceRequest::State::waiting:
      p.setPen(QPen(guestlook::secondary(this), 1.6, Qt::SolidLine, Qt::RoundCap));
      // Qt counts in sixteenths of a degree, counter-clockwise from three o'clock: the arc starts
      // at the top and runs clockwise for 270 degrees, leaving the upper left quarter open.
      p.drawArc(icon.adjusted(1, 1, -1, -1), 90 * 16, -270 * 16);
      break;
    case GuestDeviceRequest::State::accepted:
      gfx::drawSymbol(p, icon, gfx::symbol("checkmark.circle.fill"), guestlook::green(this));
      ink = guestlook::primary(this);
      break;
    case GuestDeviceRequest::State::declined:
      gfx::drawSymbol(p, icon, gfx::symbol("xmark.circle.fill"), guestlook::secondary(this));
      break;
    case GuestDeviceRequest::State::failed:
      gfx::drawSymbol(p, icon, gfx::symbol("exclamationmark.triangle.fill"), guestlook::yellow(this));
      break;
  }
  const bool waiting = state == GuestDeviceRequest::State::waiting;
  const QFont font = gfx::uiFont(10.5, gfx::UiWeight::medium);
  p.setFont(font);
  p.setPen(ink);
  // A waiting line gives up room for the cancel button: at a width of 120 the text ends at 101 and
  // has 83, otherwise it has 102.
  const double right = waiting ? cancelRect().left() - 2 : width();
  // A line narrower than the icon and the button gets an empty text box, not one of negative
  // width.
  const QRectF textBox(s + 6, 0, std::max(0.0, right - s - 6), height());
  p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetricsF(font).elidedText(text(), Qt::ElideRight, textBox.width()));
  if (waiting) {
    const QRectF c = cancelRect();
    p.setPen(Qt::NoPen);
    p.setBrush(guestlook::primary(this, 0.08));
    p.drawEllipse(c);
    gfx::drawSymbol(p, c.adjusted(4, 4, -4, -4), gfx::symbol("xmark"), guestlook::secondary(this), gfx::UiWeight::bold);
  }
}

// Withdraws the request on the press itself, and only while it waits, as the button is not drawn
// in the other states. Other presses end here too, because the event stays accepted and does not
// reach the parent.
void DeviceRequestLine::mousePressEvent(QMouseEvent* event) {
  if (g_ && g_->request() && g_->request()->state == GuestDeviceRequest::State::waiting &&
      cancelRect().contains(event->position()))
    gc_.controls().cancelDeviceRequest(*g_);
}

}  // namespace pellavo
