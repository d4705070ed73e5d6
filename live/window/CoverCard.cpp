#include "live/window/CoverCard.h"

#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "live/window/LiveWindowLinks.h"
#include "live/window/PlatformAvatar.h"
#include "live/window/SmallButton.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "support/InputFile.h"
#include "support/Localized.h"

#include <QDragEnterEvent>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pellavo {
namespace {

constexpr double kGap = 10, kPreview = 40, kNote = 30;

std::optional<QImage> readPicture(const QString& path) {
  if (!checkInputFile(path).ok()) return std::nullopt;  // a pipe dropped here would hold the window
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return image;
}

}  // namespace

CoverCard::CoverCard(LiveCenter& lc, const LiveWindowServices& links, QWidget* parent)
    : QWidget(parent), lc_(lc), links_(links) {
  setAcceptDrops(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  auto* chooseButton = new SmallButton(localized("Seç…"), QString(), this);
  connect(chooseButton, &QAbstractButton::clicked, this, &CoverCard::choose);
  chooseButton_ = chooseButton;
  auto* grabButton = new SmallButton(localized("Ekrandan Al"), QString(), this);
  connect(grabButton, &QAbstractButton::clicked, this, &CoverCard::grab);
  grabButton_ = grabButton;
  avatar_ = new PlatformAvatar(avatarFacts(lc_.destinations().account(Platform::youtube)), 26, false, false, this);
  connect(&lc_, &LiveCenter::detailsChanged, this, &CoverCard::reload);
  connect(&lc_, &LiveCenter::changed, this, &CoverCard::refresh);
  for (PlatformAccount* a : lc_.destinations().accounts()) connect(a, &PlatformAccount::changed, this, &CoverCard::refresh);
  reload();
}

bool CoverCard::offer(const QString& path) {
  if (!readPicture(path)) return false;
  lc_.setThumbnailPath(path);
  reload();
  return true;
}

void CoverCard::choose() {
  if (!links_.chooseCover) return;
  if (const auto path = links_.chooseCover(this)) offer(*path);
}

void CoverCard::grab() {
  if (links_.grabCover) links_.grabCover();
  reload();
}

void CoverCard::remove() {
  lc_.setThumbnailPath(std::nullopt);
  reload();
}

void CoverCard::reload() {
  const std::optional<QString> path = lc_.thumbnailPath();
  if (path != loadedPath_) {
    loadedPath_ = path;
    image_ = path ? readPicture(*path) : std::nullopt;
  }
  refresh();
}

void CoverCard::refresh() {
  avatar_->setFacts(avatarFacts(lc_.destinations().account(Platform::youtube)));
  chooseButton_->setVisible(!image_);
  grabButton_->setVisible(!image_);
  resizeEvent(nullptr);
  updateGeometry();
  update();
}

QString CoverCard::channelName() const {
  const PlatformAccount& youtube = lc_.destinations().account(Platform::youtube);
  if (youtube.token()) return youtube.displayName().value_or(QStringLiteral("YouTube"));
  for (const PlatformAccount* a : lc_.destinations().accounts())
    if (a->enabled()) return a->displayName().value_or(QStringLiteral("Pellavo"));
  return QStringLiteral("Pellavo");
}

QString CoverCard::channelLine() const { return localized("%@ · canlı yayında", channelName()); }

QString CoverCard::previewTitle() const {
  return lc_.title().isEmpty() ? localized("Yayın başlığı burada görünür") : lc_.title();
}

int CoverCard::heightForWidth(int width) const {
  return int(std::ceil(width * 9.0 / 16 + kGap + kPreview + kGap + kNote));
}

QSize CoverCard::sizeHint() const { return {292, heightForWidth(292)}; }

QRectF CoverCard::frameRect() const { return {0, 0, double(width()), width() * 9.0 / 16}; }
QRectF CoverCard::menuRect() const {
  const QRectF f = frameRect();
  return {f.right() - 6 - 26, f.top() + 6, 26, 26};
}

void CoverCard::resizeEvent(QResizeEvent*) {
  const QRectF f = frameRect();
  const int y = int(f.center().y() + 18);
  const int w = chooseButton_->width() + 6 + grabButton_->width();
  chooseButton_->move(int(f.center().x() - w / 2.0), y);
  grabButton_->move(chooseButton_->x() + chooseButton_->width() + 6, y);
  avatar_->move(0, int(f.bottom() + kGap));
}

void CoverCard::mousePressEvent(QMouseEvent* event) {
  if (image_ && menuRect().contains(event->position())) {
    openMenu(mapToGlobal(menuRect().bottomLeft().toPoint()));
    return;
  }
  QWidget::mousePressEvent(event);
}

void CoverCard::openMenu(const QPoint& at) {
  QMenu menu(this);
  menu.addAction(localized("Başka Görsel Seç…"), this, &CoverCard::choose);
  menu.addAction(localized("Ekrandaki Kareyi Kullan"), this, &CoverCard::grab);
  menu.addSeparator();
  menu.addAction(localized("Kapağı Kaldır"), this, &CoverCard::remove);
  menu.exec(at);
}

void CoverCard::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) {
      dropping_ = true;
      update();
      event->acceptProposedAction();
      return;
    }
}

void CoverCard::dragLeaveEvent(QDragLeaveEvent*) {
  dropping_ = false;
  update();
}

bool CoverCard::takeDrop(const QMimeData& data) {
  const QList<QUrl> urls = data.urls();
  // Only the first dropped item counts, and only a local file.
  if (urls.isEmpty() || !urls.front().isLocalFile()) return false;
  return offer(urls.front().toLocalFile());
}

void CoverCard::dropEvent(QDropEvent* event) {
  dropping_ = false;
  update();
  if (takeDrop(*event->mimeData())) event->acceptProposedAction();
}

void CoverCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const Appearance a = appearanceOf(this);
  const QRectF f = frameRect();
  QPainterPath clip;
  clip.addRoundedRect(f, 10, 10);
  if (image_) {
    p.save();
    p.setClipPath(clip);
    const QSizeF scaled = QSizeF(image_->size()).scaled(f.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(f.center().x() - scaled.width() / 2, f.center().y() - scaled.height() / 2, scaled.width(),
                       scaled.height()),
                *image_);
    p.restore();
    // "CANLI" in the bottom-left corner, the change menu in the top-right.
    QFont font = gfx::uiFont(9.5, gfx::UiWeight::bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    const QString live = localized("CANLI");
    const double w = QFontMetricsF(font).horizontalAdvance(live) + 10;
    const QRectF pill(f.left() + 7, f.bottom() - 7 - 16, w, 16);
    look::fillRounded(p, pill, 3, Palette::live());
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(pill, Qt::AlignCenter, live);
    look::fillRounded(p, menuRect(), 13, QColor(0, 0, 0, 140));
    gfx::drawSymbol(p, menuRect().adjusted(6, 6, -6, -6), gfx::symbol("ellipsis"), Qt::white, gfx::UiWeight::bold);
  } else {
    look::fillRounded(p, f, 10, Palette::primary(a, dropping_ ? 0.10 : 0.045));
    const double side = 26;
    gfx::drawSymbol(p, QRectF(f.center().x() - side / 2, f.center().y() - 44, side, side),
                    gfx::symbol("photo.badge.plus"), Palette::secondary(a), gfx::UiWeight::regular);
    p.setFont(gfx::uiFont(11.5, gfx::UiWeight::medium));
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(f.left(), f.center().y() - 14, f.width(), 20), Qt::AlignCenter, localized("Görseli buraya bırak"));
  }
  if (dropping_) {
    look::strokeInside(p, f, 10, Palette::ink.in(a), 2);
  } else if (image_) {
    look::strokeInside(p, f, 10, Palette::primary(a, 0.08), 1);
  } else {
    QPen pen(Palette::primary(a, 0.14), 1);
    pen.setDashPattern({4, 4});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(f.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }
  // The listing preview beside the channel's picture.
  const double x = 26 + 9, y = f.bottom() + kGap;
  p.setFont(gfx::uiFont(12.5, gfx::UiWeight::semibold));
  p.setPen(lc_.title().isEmpty() ? Palette::secondary(a) : Palette::primary(a));
  p.drawText(QRectF(x, y - 2, width() - x, 20), Qt::AlignLeft | Qt::AlignTop,
             QFontMetricsF(p.font()).elidedText(previewTitle(), Qt::ElideRight, width() - x));
  p.setFont(gfx::uiFont(11));
  p.setPen(Palette::secondary(a));
  p.drawText(QRectF(x, y + 18, width() - x, 18), Qt::AlignLeft | Qt::AlignTop,
             QFontMetricsF(p.font()).elidedText(channelLine(), Qt::ElideRight, width() - x));
  p.setFont(gfx::uiFont(10.5));
  p.setPen(Palette::secondary(a));
  p.drawText(QRectF(0, y + kPreview + kGap - 4, width(), kNote + 4), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             localized("Kapak YouTube'a yüklenir; Twitch, Kick ve X kapağı yayından alır."));
}

}  // namespace pellavo
