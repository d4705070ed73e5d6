/*
 * Fills the invitation popover and keeps it in step with the rooms, the guest centre and the
 * account. The view holds a title and a body; rebuild() discards the body and fills it from the
 * current state: a room gives the link row, its buttons and the settings, a signed-in account
 * without a room gives the create button, and otherwise a sign-in line stands there. The connected
 * signals patch no widget, they schedule another rebuild. Whether the link is shown or was just
 * copied lives in the view and outlasts a rebuild; the pointers to the link, eye and copy widgets
 * do not.
 */
#include "guests/views/GuestInviteView.h"

#include "guests/model/GuestCenter.h"
#include "guests/views/GuestButtons.h"
#include "guests/views/GuestViewLook.h"
#include "platforms/account/AccountCenter.h"
#include "platform/gfx/QrImage.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Popover.h"
#include "studio/widgets/SwitchRow.h"
#include "support/Localized.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>

#include <QCoroTask>

namespace pellavo {

QString inviteLinkText(const QString& url, bool shown) {
  QString text = url;
  text.remove(QStringLiteral("https://"));
  text.remove(QStringLiteral("http://"));
  if (shown) return text;
  const qsizetype slash = text.indexOf(QLatin1Char('/'));
  if (slash < 0) return text;
  return text.left(slash + 1) + QString(10, QChar(0x2022));
}

// Nearest-neighbour scaling leaves no grey between dark and light modules, which smooth scaling
// would add. No image comes back when the text cannot be encoded, and the caller has to cope with
// that.
std::optional<QImage> makeQRImage(const QString& text) {
  const std::optional<QImage> code = gfx::qrImage(text);
  if (!code) return std::nullopt;
  return code->scaled(190, 190, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

namespace {

// Plain text keeps error messages and titles from being read as markup. Word wrap makes the height
// depend on the width, which fillSettings() has to reckon with. The colour is a resolved value, so
// a label keeps it until it is made again.
QLabel* inviteLabel(const QString& text, double px, QColor color, QWidget* parent, gfx::UiWeight weight = gfx::UiWeight::regular) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(gfx::uiFont(px, weight));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

// A rounded ground with a symbol and an optional text: the copy button (filled
// charcoal) and the plain eye button.
class InviteButton : public PressButton {
 public:
  InviteButton(QString symbol, QString text, bool filled, QWidget* parent)
      : PressButton(0.95, parent), symbol_(std::move(symbol)), filled_(filled) {
    setText(std::move(text));
  }
  void set(QString symbol, QString text) {
    symbol_ = std::move(symbol);
    setText(std::move(text));
    // setText() does nothing when the text is unchanged, as with the eye button, whose text stays
    // empty while its symbol changes; this call makes sure the new symbol is painted.
    update();
  }
  QSize sizeHint() const override { return filled_ ? QSize(180, 30) : QSize(22, 22); }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const QColor ink = filled_ ? QColor(Qt::white) : guestlook::secondary(this);
    if (filled_) {
      p.setPen(Qt::NoPen);
      p.setBrush(Palette::dim.of(this));
      p.drawRoundedRect(box, 7, 7);
    }
    const QFont font = gfx::uiFont(12, gfx::UiWeight::semibold);
    // The width includes the gap of 6 between symbol and text, so a button without text centres
    // its symbol alone.
    const double textW = text().isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(text()) + 6;
    const double s = 15;
    // Symbol and text are centred as one group: a text 100 wide gives textW 106 and a group of
    // 121, so the symbol starts 60.5 left of the centre and the text 21 after that.
    double x = box.center().x() - (s + textW) / 2;
    gfx::drawSymbol(p, QRectF(x, box.center().y() - s / 2, s, s), symbol_, ink, gfx::UiWeight::semibold);
    if (textW > 0) {
      p.setFont(font);
      p.setPen(ink);
      p.drawText(QRectF(x + s + 6, box.top(), textW, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
  }

 private:
  QString symbol_;
  bool filled_;
};

// A ground of primary at a small opacity behind a block.
class InviteGround : public QWidget {
 public:
  InviteGround(double opacity, double radius, QWidget* parent) : QWidget(parent), opacity_(opacity), radius_(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(guestlook::primary(this, opacity_));
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
  }

 private:
  double opacity_;
  double radius_;
};

// The hairline between two setting rows; the fixed height of 1 keeps the layout from stretching
// it.
class InviteDivider : public QWidget {
 public:
  explicit InviteDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), guestlook::primary(this, 0.07)); }
};

}  // namespace

QRView::QRView(const QString& text, const QColor& ink, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(10);
  // Without an image the popover still opens, with the hint line alone.
  if (const auto image = makeQRImage(text)) {
    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap::fromImage(*image));
    picture->setFixedSize(190, 190);
    column->addWidget(picture, 0, Qt::AlignHCenter);
  }
  column->addWidget(inviteLabel(localized("Telefonun kamerasıyla okut"), 11.5, ink, this), 0,
                    Qt::AlignHCenter);
}

GuestInviteView::GuestInviteView(GuestCenter& gc, AccountCenter* account, QWidget* parent)
    : QWidget(parent), gc_(gc), account_(account) {
  setFixedWidth(340);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  column->addWidget(inviteLabel(localized("Konuk davet et"), 14, guestlook::primary(this), this, gfx::UiWeight::semibold));
  // The part that changes has a widget of its own, so rebuild() can empty it without touching the
  // title or the view's margins.
  body_ = new QWidget(this);
  column->addWidget(body_);
  new QVBoxLayout(body_);
  // The rebuild waits for the event loop, because a signal may be the outcome of a click on a
  // button inside the body, and that button must not be taken apart while its click is still being
  // handled. With the view as context, a pending call is dropped if the view goes first.
  auto later = [this] { QTimer::singleShot(0, this, &GuestInviteView::rebuild); };
  // The loop needs signals of one and the same member type; one with other parameters needs a
  // connect of its own.
  for (auto signal : {&GuestRooms::roomsChanged, &GuestRooms::roomIDChanged, &GuestRooms::busyChanged})
    connect(&gc.rooms(), signal, this, later);
  for (auto signal : {&GuestCenter::errorChanged, &GuestCenter::onlineChanged, &GuestCenter::settingsChanged,
                      &GuestCenter::relayAvailableChanged})
    connect(&gc, signal, this, later);
  // The account may be null; the view then never offers to create a room, but still shows one that
  // exists.
  if (account) connect(account, &AccountCenter::changed, this, later);
  rebuild();
}

QString GuestInviteView::linkText() const {
  const auto room = gc_.rooms().currentRoom();
  return room ? inviteLinkText(room->url, shown_) : QString();
}

// Changes the two widgets in place, without a rebuild. Both pointers are null while no room is
// displayed; the flag flips all the same, and the next fillRoom() reads it.
void GuestInviteView::toggleShown() {
  shown_ = !shown_;
  if (link_) link_->setText(linkText());
  if (eye_) {
    // The cast holds because fillRoom() assigns nothing but an InviteButton to this pointer.
    // Symbol and tooltip name what the next click does, not the present state.
    static_cast<InviteButton*>(eye_)->set(shown_ ? gfx::symbol("eye.slash") : gfx::symbol("eye"), {});
    eye_->setToolTip(shown_ ? localized("Bağlantıyı gizle") : localized("Bağlantıyı göster"));
  }
}

// Copies the full address with its scheme, even while the row shows it masked. Without a room the
// clipboard is left as it was.
void GuestInviteView::copyLink() {
  const auto room = gc_.rooms().currentRoom();
  if (!room) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(room->url);
  // Kept in the view and not just on the button: if a rebuild falls within the 1600 ms, fillRoom()
  // gives the new copy button the check mark too.
  copied_ = true;
  ++copies_;
  if (copy_) static_cast<InviteButton*>(copy_)->set(gfx::symbol("checkmark"), localized("Kopyalandı"));
  // Each copy's own reset; the last one to run restores the label.
  QTimer::singleShot(1600, this, [this] {
    copied_ = false;
    // The pointer is read when the timer fires, so this reaches the button of the latest rebuild,
    // or none if the room has gone meanwhile.
    if (copy_) static_cast<InviteButton*>(copy_)->set(gfx::symbol("doc.on.doc"), localized("Bağlantıyı Kopyala"));
  });
}

// Replaces the link at once, without asking; askRenewal() puts the question first. Nothing is done
// on completion, as the row is refreshed by the room signals the constructor listens to.
void GuestInviteView::renew() {
  const auto room = gc_.rooms().currentRoom();
  if (!room) return;
  QCoro::connect(gc_.rooms().reset(room->id), this, [] {});
}

void GuestInviteView::openQR() {
  const auto room = gc_.rooms().currentRoom();
  // The guarded pointer turns null once the popover is destroyed, so a second click does nothing
  // while one exists and opens a new one afterwards.
  if (!room || qr_) return;
  qr_ = Popover::open(this, new QRView(room->url, guestlook::secondary(this)), Popover::Side::below);
}

// Returns at once: open() shows the question modal to its window without blocking, and the answer
// arrives in the lambda. The box frees itself on closing, so no pointer to it is kept.
void GuestInviteView::askRenewal() {
  auto* box = new QMessageBox(QMessageBox::NoIcon, localized("Bağlantı yenilensin mi?"),
                              localized("Eski bağlantı artık açılmaz. İçerideki konuklar etkilenmez."),
                              QMessageBox::NoButton, this);
  QPushButton* yes = box->addButton(localized("Yenile"), QMessageBox::AcceptRole);
  box->addButton(localized("Vazgeç"), QMessageBox::RejectRole);
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::buttonClicked, this, [this, yes](QAbstractButton* b) {
    // Comparing with the one accepting button means that any other way out of the question, such
    // as the Escape key, changes nothing.
    if (b == yes) renew();
  });
  box->open();
}

void GuestInviteView::rebuild() {
  // A widget takes a new layout only after the old one is gone. Deleting the layout leaves the
  // widgets it arranged, so they are removed separately on the next line.
  delete body_->layout();
  // This has to run before the new widgets are added, or it would catch them too. Direct children
  // are enough, since each takes its own children with it.
  for (QWidget* child : body_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->deleteLater();
  // The old widgets still exist until the event loop deletes them, but toggleShown() and the copy
  // timer must not reach them any more. Only fillRoom() sets these again.
  link_ = nullptr;
  eye_ = copy_ = nullptr;
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(inviteLabel(
      localized("Konuğun tarayıcısında açılır; kurulum ve hesap gerekmez. Kapıyı çalar, içeri sen alırsın."), 11.5,
      guestlook::secondary(this), body_));
  // A room comes before the account: a host who has a room sees its link and settings even when
  // signed out.
  if (gc_.rooms().currentRoom()) {
    fillRoom(column);
  } else if (account_ && account_->token()) {
    auto* create = new InviteButton(QString(), localized("Davet Bağlantısı Oluştur"), true, body_);
    create->set(gc_.rooms().busy() ? gfx::symbol("hourglass") : gfx::symbol("plus"),
                localized("Davet Bağlantısı Oluştur"));
    // Disabled while the rooms are busy, so that a second click cannot ask for another room;
    // busyChanged brings the rebuild that enables it again.
    create->setEnabled(!gc_.rooms().busy());
    // The result is ignored here: the new room shows up through the room signals, which lead back
    // to rebuild() and into fillRoom().
    connect(create, &QAbstractButton::clicked, this,
            [this] { QCoro::connect(gc_.rooms().ensure(), this, [](auto) {}); });
    column->addWidget(create);
  } else {
    column->addWidget(inviteLabel(localized("Konuk davet etmek için Pellavo hesabınla giriş yap."), 12,
                                  guestlook::secondary(this), body_));
  }
  // Stands under whichever of the three contents was chosen.
  if (gc_.error()) column->addWidget(inviteLabel(*gc_.error(), 11, guestlook::yellow(this), body_));
}

// Call it only with a current room: the optional is dereferenced unchecked, and rebuild() has
// tested it just before.
void GuestInviteView::fillRoom(QVBoxLayout* column) {
  const GuestRoom room = *gc_.rooms().currentRoom();
  auto* linkRow = new InviteGround(0.06, 8, body_);
  linkRow->setFixedHeight(34);
  auto* row = new QHBoxLayout(linkRow);
  row->setContentsMargins(10, 0, 6, 0);
  row->setSpacing(8);
  link_ = new QLabel(linkText(), linkRow);
  link_->setTextFormat(Qt::PlainText);
  link_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont mono = gfx::uiFont(12.5);
  mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
  // The hint lets Qt pick another monospaced font where the named family is not installed.
  mono.setStyleHint(QFont::Monospace);
  link_->setFont(mono);
  row->addWidget(link_, 1);
  // The symbol comes from the view's flag, so a link the host has uncovered stays uncovered across
  // a rebuild.
  eye_ = new InviteButton(shown_ ? gfx::symbol("eye.slash") : gfx::symbol("eye"), {}, false, linkRow);
  eye_->setFixedSize(22, 22);
  eye_->setToolTip(shown_ ? localized("Bağlantıyı gizle") : localized("Bağlantıyı göster"));
  connect(eye_, &QAbstractButton::clicked, this, &GuestInviteView::toggleShown);
  row->addWidget(eye_);
  column->addWidget(linkRow);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  copy_ = new InviteButton(copied_ ? gfx::symbol("checkmark") : gfx::symbol("doc.on.doc"),
                           copied_ ? localized("Kopyalandı") : localized("Bağlantıyı Kopyala"), true, body_);
  copy_->setFixedHeight(30);
  connect(copy_, &QAbstractButton::clicked, this, &GuestInviteView::copyLink);
  buttons->addWidget(copy_, 1);
  auto* qr = new IconButton(gfx::symbol("qrcode"), localized("Kare kod"), 30, [this] { openQR(); }, body_);
  auto* renewButton =
      new IconButton(gfx::symbol("arrow.triangle.2.circlepath"), localized("Bağlantıyı yenile"), 30,
                     [this] { askRenewal(); }, body_);
  buttons->addWidget(qr);
  buttons->addWidget(renewButton);
  column->addLayout(buttons);

  // The line stays until the centre lists this room as online; onlineChanged then rebuilds the
  // body without it.
  if (!gc_.online().contains(room.id)) {
    auto* hint = new QHBoxLayout;
    hint->setSpacing(6);
    hint->addWidget(inviteLabel(localized("Odaya bağlanılıyor…"), 11, guestlook::secondary(this), body_));
    column->addLayout(hint);
  }
  fillSettings(column);
}

void GuestInviteView::fillSettings(QVBoxLayout* column) {
  auto* block = new InviteGround(0.05, 10, body_);
  auto* rows = new QVBoxLayout(block);
  rows->setContentsMargins(10, 0, 10, 0);
  rows->setSpacing(0);
  // Adds one row, with a divider before it unless it is the first. The control comes in without a
  // parent and is handed to the row, which then owns it. The row is returned so that the caller
  // can disable text and control together.
  auto addRow = [&](const QString& title, const QString& subtitle, QWidget* control) {
    if (rows->count()) rows->addWidget(new InviteDivider(block));
    auto* line = new QWidget(block);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 7, 0, 7);
    h->setSpacing(10);
    auto* labels = new QVBoxLayout;
    labels->setSpacing(1);
    // Wrapped labels in nested rows are given their full height for the width they get (340 less the margins,
    // the block's padding, the spacing and the control), so that no line is cut.
    const int controlWidth = control->minimumWidth() > 0 ? control->minimumWidth() : control->sizeHint().width();
    // For a switch this gives 340 - 32 - 20 - 10 - 36 = 242. The 32 are the view's side margins,
    // the 20 the block's and the 10 the spacing before the control; a change to any of them must
    // be repeated here.
    const int textWidth = 340 - 32 - 20 - 10 - controlWidth;
    // Both tuples must have the same type for the list to be deduced, hence 12.0 and not 12.
    for (const auto& [text, px, color] : {std::tuple{title, 12.0, guestlook::primary(this)},
                                          std::tuple{subtitle, 10.5, guestlook::secondary(this)}}) {
      if (text.isEmpty()) continue;
      QLabel* label = inviteLabel(text, px, color, line);
      label->setMinimumHeight(label->heightForWidth(textWidth));
      labels->addWidget(label);
    }
    h->addLayout(labels, 1);
    control->setParent(line);
    h->addWidget(control, 0, Qt::AlignVCenter);
    rows->addWidget(line);
    return line;
  };
  auto* door = new QComboBox;
  door->addItem(localized("Bana sor"));
  door->addItem(localized("Kulise al"));
  // The item order is the mapping: index 0 is ask and 1 is open, here and in the handler below.
  door->setCurrentIndex(gc_.door().mode() == GuestDoor::Mode::open ? 1 : 0);
  // activated() is emitted for the user's choice alone, so setting the index from code does not
  // write the mode back.
  connect(door, &QComboBox::activated, this,
          [this](int index) { gc_.door().setMode(index == 1 ? GuestDoor::Mode::open : GuestDoor::Mode::ask); });
  addRow(localized("Kapı"),
         gc_.door().mode() == GuestDoor::Mode::open ? localized("Bağlantısı olan kulise girer")
                                                    : localized("Gelen her konuğu sen içeri alırsın"),
         door);
  // Adds a row with a bare switch tied to one of the centre's bool setters, passed as a member
  // pointer.
  auto addSwitch = [&](const QString& title, const QString& subtitle, bool on, auto setter) {
    auto* toggle = new SwitchRow(QString());
    toggle->setCheckable(true);
    // Set before the connection is made; otherwise filling the block would already call the
    // setter, and a rebuild could set off the next one.
    toggle->setChecked(on);
    toggle->setFixedWidth(36);
    connect(toggle, &QAbstractButton::toggled, this, [this, setter](bool value) { (gc_.*setter)(value); });
    return addRow(title, subtitle, toggle);
  };
  addSwitch(localized("Ekranda adları göster"), {}, gc_.showNames(), &GuestCenter::setShowNames);
  addSwitch(localized("Konuşanı çerçeveyle belirt"),
            localized("Birden çok kişi görünürken konuşanın karesine ince beyaz çerçeve gelir"),
            gc_.highlightSpeaker(), &GuestCenter::setHighlightSpeaker);
  addSwitch(localized("İzleyici sohbetini görsünler"), {}, gc_.shareChat(), &GuestCenter::setShareChat);
  addSwitch(localized("Altyazıda konuşanın adı"),
            localized("Konuk yayındayken altyazı herkesi dinler; konuşan değişince adını yazar"), gc_.captionNames(),
            &GuestCenter::setCaptionNames);
  addSwitch(localized("Kapı sesi"), {}, gc_.sound(), &GuestCenter::setSound);
  addSwitch(localized("Konukları ayrı da kaydet"), localized("Yayın sırasında her konuk ve senin mikrofonun kendi dosyasına"),
            gc_.isolate(), &GuestCenter::setIsolate);
  // Three cases: with the relay available the cost is named, without it the text depends on
  // whether hiding is on, since guests are then kept out until the host turns it off.
  const QString ipSub =
      gc_.relayAvailable() ? localized("Bağlantı aktarma sunucusundan geçer, gecikme biraz artar")
      : gc_.hideIP()
          ? localized("Aktarma sunucusu şu an kullanılamıyor; IP adresin gizlenemediği için konuklar içeri alınmıyor. "
                      "IP adresinin konuklara görünmesini kabul ediyorsan bunu kapat.")
          : localized("Aktarma sunucusu şu an kullanılamıyor");
  QWidget* ip = addSwitch(localized("IP adresimi gizle"), ipSub, gc_.hideIP(), &GuestCenter::setHideIP);
  // Without the relay, hiding can be turned off but not on: the row is disabled only when the
  // relay is missing and the switch is already off.
  ip->setEnabled(gc_.relayAvailable() || gc_.hideIP());
  column->addWidget(block);
}

}  // namespace pellavo
