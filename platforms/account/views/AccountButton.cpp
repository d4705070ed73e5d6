/*
 * Shows the signed-in user as a capsule with a menu, and opens room beside it for the updater's
 * button. AccountCenter::changed runs sync, which shows or hides the capsule and passes the user
 * on to it and its avatar; the avatar loads its picture through the process-wide cache. The update
 * button's room is worked out in placeUpdate alone, which runs again whenever the button, its
 * appearance value or the capsule changes. The menu is built anew on a click, from the user signed
 * in at that moment.
 */
#include "platforms/account/views/AccountButton.h"

#include "platforms/account/BrowserOpener.h"
#include "net/api/Api.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QMetaProperty>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {
// sizeHint and paintLabel both build on these widths; a change made in one of them alone would cut
// off the name or the dot.
constexpr double kNameWidth = 140, kCapsuleHeight = 28, kAvatar = 22;
}

// ----- AvatarCache

AvatarCache& AvatarCache::shared() {
  static AvatarCache cache;
  return cache;
}

// Failed loads are not stored, so nullopt means that no picture has been loaded for the address so
// far.
std::optional<QImage> AvatarCache::cached(const QString& address) const {
  if (images_.contains(address)) return images_.value(address);
  return std::nullopt;
}

// Yields nullopt for a missing or refused address, a failed request, an oversized body or data
// that is no image. None of these is remembered, so a later call tries again.
QCoro::Task<std::optional<QImage>> AvatarCache::image(std::optional<QString> address) {
  if (!address) co_return std::nullopt;
  const QUrl url(*address, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) co_return std::nullopt;
  const QString host = url.host().toLower();
  if (url.scheme() != QLatin1String("https") && host != QLatin1String("localhost") && host != QLatin1String("127.0.0.1"))
    co_return std::nullopt;
  if (auto hit = cached(*address)) co_return hit;
  const QString get = QStringLiteral("GET");
  auto reply = co_await API::exchange(get, url, {});
  // A body of exactly 2,097,152 bytes still passes. The size is checked before decoding.
  if (!reply || reply->status != 200 || reply->body.size() > kByteLimit) co_return std::nullopt;
  QImage picture;
  if (!picture.loadFromData(reply->body)) co_return std::nullopt;
  images_.insert(*address, picture);
  co_return picture;
}

// ----- AccountAvatar

AccountAvatar::AccountAvatar(int size, QWidget* parent) : QWidget(parent) {
  setFixedSize(size, size);
  // Clicks on the picture go through to the capsule underneath, which opens the menu.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AccountAvatar::setUser(const AccountUser& user) {
  // Compared before user_ is overwritten. An unchanged address keeps the loaded picture, and the
  // repaint is enough for a changed initial.
  const bool sameAddress = user_ && user_->avatar == user.avatar;
  user_ = user;
  update();
  if (sameAddress) return;
  // The former picture goes at once, so the initial shows until the new one has loaded.
  image_.reset();
  if (user.avatar) (void)load(*user.avatar);
}

// The address is taken by value because the coroutine frame needs its own copy across the wait;
// setUser does not wait for the task.
QCoro::Task<> AccountAvatar::load(QString address) {
  // Numbers the loads so that the latest wins: if load 1 answers after load 2 has begun, it finds
  // generation_ at 2 and drops its picture.
  const int generation = ++generation_;
  QPointer<AccountAvatar> self(this);
  auto picture = co_await AvatarCache::shared().image(address);
  // The widget may be destroyed during the wait, so self is tested before generation_ is read
  // through it.
  if (!self || generation != self->generation_) co_return;
  self->image_ = picture;
  self->update();
}

void AccountAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const Appearance a = appearanceOf(this);
  const QRectF box = rect();
  QPainterPath circle;
  circle.addEllipse(box);
  p.setClipPath(circle);
  p.fillRect(box, Palette::primary(a, 0.09 / 0.85));
  if (image_ && !image_->isNull()) {
    // Fills the circle and crops the excess: a 200 by 100 picture in a box of 22 becomes 44 by 22,
    // drawn from x = -11, so 11 is cut off at either side.
    const QSizeF fill = QSizeF(image_->size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(box.center().x() - fill.width() / 2, box.center().y() - fill.height() / 2, fill.width(), fill.height()),
                *image_);
  } else if (user_) {
    p.setFont(gfx::uiFont(0.45 * width(), gfx::UiWeight::semibold));
    p.setPen(Palette::primary(a));
    p.drawText(box, Qt::AlignCenter, user_->initial());
  }
  // The ring is drawn unclipped, as the clip would roughen its outer edge. Its inset of 0.375 is
  // half the pen's width, which keeps the stroke within the widget.
  p.setClipping(false);
  p.setPen(QPen(Palette::primary(a, 0.1 / 0.85), 0.75));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(box.adjusted(0.375, 0.375, -0.375, -0.375));
}

// ----- AccountCapsule

AccountCapsule::AccountCapsule(QWidget* parent) : PressButton(0.97, parent) {
  avatar_ = new AccountAvatar(static_cast<int>(kAvatar), this);
  // (28 - 22) / 2 = 3, the same inset as at the left.
  avatar_->move(3, static_cast<int>((kCapsuleHeight - kAvatar) / 2));
  setFixedHeight(static_cast<int>(kCapsuleHeight));
}

void AccountCapsule::setUser(const AccountUser& user) {
  user_ = user;
  avatar_->setUser(user);
  setToolTip(user.isRestricted() ? localized("Hesap kısıtlı") : localized("Pellavo hesabı"));
  // The text and user_ must both be set before sizeHint is asked for the width, since it measures
  // the one and looks for a restriction in the other.
  setText(user.displayName());
  setFixedWidth(sizeHint().width());
  update();
}

QSize AccountCapsule::sizeHint() const {
  const QFontMetricsF fm(gfx::uiFont(12, gfx::UiWeight::medium));
  // Left inset, avatar, gap, name and right inset: a name 50 wide gives 3 + 22 + 7 + 50 + 9 = 91.
  // A restricted account adds 13 for the dot and its gap, making 104.
  double w = 3 + kAvatar + 7 + std::min(kNameWidth, fm.horizontalAdvance(text())) + 9;
  if (user_ && user_->isRestricted()) w += 7 + 6;
  return {static_cast<int>(std::ceil(w)), static_cast<int>(kCapsuleHeight)};
}

void AccountCapsule::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  look::fillRounded(p, box, look::capsuleRadius(box), Palette::primary(a, 0.06 / 0.85));
  look::strokeInside(p, box, look::capsuleRadius(box), Palette::primary(a, 0.09 / 0.85), 0.75);
  const QFont font = gfx::uiFont(12, gfx::UiWeight::medium);
  const QFontMetricsF fm(font);
  const double x = 3 + kAvatar + 7;
  const double nameWidth = std::min(kNameWidth, fm.horizontalAdvance(text()));
  p.setFont(font);
  p.setPen(Palette::primary(a));
  // The extra 1 keeps a fractional text width from clipping the last letter. Eliding goes by the
  // full 140, so a name that fits is not shortened.
  p.drawText(QRectF(x, box.top(), nameWidth + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
             fm.elidedText(text(), Qt::ElideRight, kNameWidth));
  if (user_ && user_->isRestricted()) {
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::warning.in(a));
    p.drawEllipse(QRectF(x + nameWidth + 7, box.center().y() - 3, 6, 6));
  }
}

// ----- AccountButton

AccountButton::AccountButton(AccountCenter& account, QWidget* parent) : QWidget(parent), account_(&account) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);  // the update button's room holds its gap
  capsule_ = new AccountCapsule(this);
  row->addWidget(capsule_, 0, Qt::AlignVCenter);
  connect(capsule_, &QAbstractButton::clicked, this, &AccountButton::showMenu);
  connect(&account, &AccountCenter::changed, this, &AccountButton::sync);
  sync();
}

void AccountButton::setUpdateButton(QWidget* button) {
  // The slot acts as a window onto the button: placeUpdate changes the slot's width, and what lies
  // outside it is cut off.
  updateSlot_ = new QWidget(this);
  const bool shown = !button->isHidden();  // a new parent would hide it
  button->setParent(updateSlot_);
  button->setVisible(shown);
  update_ = button;
  static_cast<QHBoxLayout*>(layout())->insertWidget(0, updateSlot_, 0, Qt::AlignVCenter);
  button->installEventFilter(this);
  const QMetaObject* meta = button->metaObject();
  const QMetaProperty appearance = meta->property(meta->indexOfProperty("appearance"));
  // The slot is looked up by its name at run time, so placeUpdate must stay a slot without
  // parameters; a rename would break this connection without a compile error.
  if (appearance.isValid() && appearance.hasNotifySignal())
    connect(button, appearance.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot("placeUpdate()")));
  placeUpdate();
}

// Asks isHidden, not isVisible, so the room counts even before the window is shown.
int AccountButton::updateRoom() const { return updateSlot_ && !updateSlot_->isHidden() ? updateSlot_->width() : 0; }

bool AccountButton::eventFilter(QObject* watched, QEvent* event) {
  // The button shows and hides itself (also while its room is shut) and
  // changes its width with its text.
  if (watched == update_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent ||
                             event->type() == QEvent::Resize))
    placeUpdate();
  // The filter only watches; the event still reaches the button.
  return QWidget::eventFilter(watched, event);
}

void AccountButton::placeUpdate() {
  if (!update_) return;
  double t = 0;
  if (!update_->isHidden()) {
    const QVariant appearance = update_->property("appearance");
    // Without the property the room is either fully open or, for a hidden button, shut.
    t = appearance.isValid() ? std::clamp(appearance.toDouble(), 0.0, 1.0) : 1.0;
  }
  const QSize size = update_->sizeHint();
  const int gap = capsule_->isHidden() ? 0 : 8;
  const int room = static_cast<int>(std::lround((size.width() + gap) * t));
  // The button stands at its place beside the capsule; the room opening under it moves the rest.
  updateSlot_->setFixedSize(room, size.height());
  // The button keeps its distance to the slot's right edge. With a width of 100, a gap of 8 and t
  // = 0.5, the room is 54 and x is -54, so the left part is cut off; at t = 1 the room is 108 and
  // x is 0.
  update_->move(room - gap - size.width(), 0);
  updateSlot_->setVisible(room > 0);
}

void AccountButton::setReviewQueueOpener(std::function<void()> open) { openReviewQueue_ = std::move(open); }

void AccountButton::sync() {
  const auto user = account_ ? account_->signedInUser() : std::nullopt;
  // Comes before placeUpdate, which reads the capsule's hidden state to choose a gap of 0 or 8.
  capsule_->setVisible(user.has_value());
  if (user) capsule_->setUser(*user);
  placeUpdate();  // the gap goes with the capsule
}

QMenu* AccountButton::buildMenu(const AccountUser& user, QWidget* parent) {
  auto* menu = new QMenu(parent);
  // The information lines are disabled items; the style's etched shadow would
  // blur them on dark. The style sets a window's palette when polishing it.
  menu->ensurePolished();
  QPalette palette = menu->palette();
  palette.setColor(QPalette::Light, Qt::transparent);
  menu->setPalette(palette);
  auto info = [menu](const QString& text) { menu->addAction(text)->setEnabled(false); };
  // Without a name the email takes the first line and is not repeated below.
  info(user.name.isEmpty() ? user.email : user.name);
  if (!user.name.isEmpty()) info(user.email);
  if (user.isRestricted())
    info(localized("Hesap kısıtlı: %@", user.statusReason.value_or(localized("mağaza işlemleri kapalı"))));
  menu->addSeparator();
  // The actions hold a guarded pointer, so choosing one after the account centre is gone does
  // nothing.
  QPointer<AccountCenter> account = account_;
  auto site = [account](const char* path) {
    return [account, path] {
      if (account) openInBrowser(account->websitePage(QString::fromLatin1(path)));
    };
  };
  QObject::connect(menu->addAction(localized("Hesabım…")), &QAction::triggered, menu, site("tr/hesap"));
  QObject::connect(menu->addAction(localized("Geliştirici Sayfası…")), &QAction::triggered, menu, site("tr/gelistirici"));
  // The opener is copied into the connection; one set later shows up in the next menu built.
  if (isReviewer(user) && openReviewQueue_)
    QObject::connect(menu->addAction(localized("İnceleme Kuyruğu…")), &QAction::triggered, menu, openReviewQueue_);
  menu->addSeparator();
  QObject::connect(menu->addAction(localized("Çıkış Yap")), &QAction::triggered, menu, [account] {
    if (account) account->signOut();
  });
  return menu;
}

void AccountButton::showMenu() {
  const auto user = account_ ? account_->signedInUser() : std::nullopt;
  if (!user || !capsule_->isVisible()) return;
  QMenu* menu = buildMenu(*user, this);
  // Each click builds a new menu, so a closed one has to delete itself.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->adjustSize();
  // The menu's right edge lines up with the button's, 6 below it.
  const QPoint corner = capsule_->mapToGlobal(QPoint(capsule_->width() - menu->sizeHint().width(), capsule_->height() + 6));
  // With a capsule 120 wide and a menu 200 wide, the menu starts 80 to the left of the capsule, so
  // both end at the same right edge.
  menu->popup(corner);
}

}  // namespace pellavo
