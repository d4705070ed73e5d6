#include "guests/views/KnockRow.h"

#include "guests/model/GuestCenter.h"
#include "guests/views/GuestViewLook.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/PressButton.h"
#include "support/Localized.h"
#include "support/RelativeTime.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace pellavo {

class KnockButton : public PressButton {
 public:
  KnockButton(QString text, bool solid, bool stretch, QWidget* parent)
      : PressButton(0.95, parent), solid_(solid), stretch_(stretch) {
    setText(std::move(text));
  }
  QSize sizeHint() const override {
    const QFontMetricsF m(gfx::uiFont(11, gfx::UiWeight::semibold));
    return {qRound(m.horizontalAdvance(text()) + 18 + 1), 24};
  }
  bool stretch() const { return stretch_; }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override { guestlook::paintPillButton(p, this, box, solid_, 11); }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::EnabledChange) update();
    PressButton::changeEvent(event);
  }

 private:
  bool solid_;
  bool stretch_;
};

void paintKnockPicture(QPainter& p, const QRectF& box, const GuestKnock& k) {
  p.save();
  QPainterPath shape;
  shape.addRoundedRect(box, 7, 7);
  p.setClipPath(shape);
  p.fillRect(box, Qt::black);
  if (k.image && !k.image->isNull()) {
    // Scaled to fill, the overflow cut off.
    const QSizeF size = QSizeF(k.image->size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                        size.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, *k.image);
  } else if (!k.name.isEmpty()) {
    p.setFont(gfx::uiFont(18, gfx::UiWeight::semibold));
    p.setPen(QColor(255, 255, 255, 204));
    p.drawText(box, Qt::AlignCenter, appLocale().toUpper(k.name.left(1)));
  }
  const double fill = std::clamp(k.level * 2.2, 0.0, 1.0);
  if (fill > 0) p.fillRect(QRectF(box.left(), box.bottom() - 2.5, box.width() * fill, 2.5), Palette::on());
  p.restore();
}

QString knockJoinText(const GuestKnock& k) {
  if (!k.handle.isEmpty()) return QStringLiteral("@") + k.handle;
  if (k.device == QLatin1String("mobile")) return localized("Telefondan");
  return k.browser;
}

bool knockWaitIsWarning(const GuestCenter& gc) { return gc.hideIP() && !gc.relayAvailable(); }

QString knockWaitText(const GuestKnock& k, const GuestCenter& gc, const QDateTime& now) {
  if (knockWaitIsWarning(gc)) return localized("IP gizlenemiyor, içeri alınamaz");
  return localized("Kapıda · %@", relativeTime(k.at, now));
}

bool admitKnock(GuestCenter& gc, const GuestKnock& k) {
  if (gc.guests().size() >= GuestCenter::kMaxGuests) return false;
  if (!gc.door().admit(k.id, k.room, k.name, k.handle, k.device, k.browser)) return false;
  gc.door().removeKnock(k.id);
  return true;
}

namespace {
std::optional<GuestKnock> findKnock(const GuestCenter& gc, const QString& id) {
  for (const GuestKnock& k : gc.door().knocks())
    if (k.id == id) return k;
  return std::nullopt;
}
}  // namespace

void fillKnockMenu(QMenu& menu, GuestCenter& gc, const QString& id) {
  auto with = [&gc, id](auto body) {
    return [&gc, id, body] {
      if (const auto k = findKnock(gc, id)) body(*k);
    };
  };
  QAction* admit = menu.addAction(localized("İçeri Al"), with([&gc](const GuestKnock& k) { admitKnock(gc, k); }));
  admit->setEnabled(gc.guests().size() < GuestCenter::kMaxGuests);
  menu.addAction(localized("Reddet"), with([&gc](const GuestKnock& k) { gc.door().turnAway(k, false); }));
  QAction* block =
      menu.addAction(localized("Reddet ve Engelle"), with([&gc](const GuestKnock& k) { gc.door().turnAway(k, true); }));
  block->setProperty("destructive", true);
}

KnockRow::KnockRow(GuestCenter& gc, QString id, double thumb, bool stacked, QWidget* parent)
    : QWidget(parent), gc_(gc), id_(std::move(id)), thumb_(thumb), stacked_(stacked) {
  reject_ = new KnockButton(localized("Reddet"), false, stacked, this);
  admit_ = new KnockButton(localized("İçeri Al"), true, stacked, this);
  reject_->setToolTip(localized("Kapıdan geri döner; isterse yeniden çalabilir"));
  connect(reject_, &QAbstractButton::clicked, this, [this] {
    if (const auto k = knock()) gc_.door().turnAway(*k, false);
  });
  connect(admit_, &QAbstractButton::clicked, this, [this] {
    if (const auto k = knock()) admitKnock(gc_, *k);
  });
  connect(&gc, &GuestCenter::guestsChanged, this, &KnockRow::follow);
  connect(&gc.door(), &GuestDoor::knocksChanged, this, qOverload<>(&QWidget::update));
  connect(&gc, &GuestCenter::settingsChanged, this, qOverload<>(&QWidget::update));
  connect(&gc, &GuestCenter::relayAvailableChanged, this, qOverload<>(&QWidget::update));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  follow();
}

std::optional<GuestKnock> KnockRow::knock() const { return findKnock(gc_, id_); }
QAbstractButton* KnockRow::admitButton() const { return admit_; }
QAbstractButton* KnockRow::rejectButton() const { return reject_; }

void KnockRow::follow() {
  const bool room = gc_.guests().size() < GuestCenter::kMaxGuests;
  admit_->setEnabled(room);
  admit_->setToolTip(room ? localized("Kulise alınır; yayına sen çıkarırsın")
                          : localized("En çok %lld konuk alınır", GuestCenter::kMaxGuests));
}

QSize KnockRow::sizeHint() const {
  const int picture = qRound(thumb_ * 9 / 16);
  if (stacked_) return {240, std::max(picture, 44) + 8 + 24};
  return {352, std::max(picture, 44)};
}

QSize KnockRow::minimumSizeHint() const { return {160, sizeHint().height()}; }

QRectF KnockRow::pictureRect() const {
  const double h = thumb_ * 9 / 16;
  const double line = std::max(h, 44.0);
  return {0, (line - h) / 2, thumb_, h};
}

void KnockRow::resizeEvent(QResizeEvent*) {
  const QSize rs = reject_->sizeHint(), as = admit_->sizeHint();
  if (stacked_) {
    const int top = height() - 24;
    const int half = (width() - 6) / 2;
    reject_->setGeometry(0, top, half, 24);
    admit_->setGeometry(width() - half, top, half, 24);
  } else {
    const int y = (height() - 24) / 2;
    admit_->setGeometry(width() - as.width(), y, as.width(), 24);
    reject_->setGeometry(admit_->x() - 6 - rs.width(), y, rs.width(), 24);
  }
}

void KnockRow::paintEvent(QPaintEvent*) {
  const auto k = knock();
  if (!k) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF picture = pictureRect();
  paintKnockPicture(p, picture, *k);
  const double left = picture.right() + 10;
  const double right = stacked_ ? width() : reject_->x() - 10;
  const double w = std::max(0.0, right - left);
  const QFont nameFont = gfx::uiFont(12, gfx::UiWeight::semibold);
  const QFont joinFont = gfx::uiFont(10.5);
  const QFont waitFont = gfx::uiFont(10);
  const double h1 = QFontMetricsF(nameFont).height(), h2 = QFontMetricsF(joinFont).height(),
               h3 = QFontMetricsF(waitFont).height();
  double y = picture.center().y() - (h1 + h2 + h3 + 4) / 2;
  auto line = [&](const QFont& font, const QColor& color, const QString& text, double h) {
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(left, y, w, h), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(text, Qt::ElideRight, w));
    y += h + 2;
  };
  line(nameFont, guestlook::primary(this), k->name, h1);
  line(joinFont, guestlook::secondary(this), knockJoinText(*k), h2);
  line(waitFont, knockWaitIsWarning(gc_) ? guestlook::yellow(this) : guestlook::secondary(this),
       knockWaitText(*k, gc_, gc_.wallNow()), h3);
}

void KnockRow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  fillKnockMenu(menu, gc_, id_);
  menu.exec(event->globalPos());
}

}  // namespace pellavo
