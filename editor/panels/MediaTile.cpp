/*
 * Paints one media item and turns pointer input into selection, skimming, a file drag or a
 * callback. The constructor asks for the poster, which a callback delivers at once or later.
 * Moving over a video's picture sends times to a skimmer, whose frames cover the poster until the
 * pointer leaves. Painting tries the missing state first, then sound, then the skim frame, then
 * the poster. skimAt_ is both the pointer's place and the sign that skimming is on.
 */
#include "editor/panels/MediaTile.h"

#include "editor/panels/MediaPosters.h"
#include "editor/panels/PanelLook.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <cmath>

namespace pellavo {

using namespace panellook;

// Rounds down to whole seconds, so 59.9 gives "0:59" and 3600 gives "1:00:00". A negative,
// infinite or NaN length reads "0:00".
QString mediaDurationText(double seconds) {
  const int64_t s = std::isfinite(seconds) && seconds > 0 ? int64_t(std::floor(seconds)) : 0;
  if (s < 3600) return QString::asprintf("%lld:%02lld", (long long)(s / 60), (long long)(s % 60));
  return QString::asprintf("%lld:%02lld:%02lld", (long long)(s / 3600), (long long)((s / 60) % 60), (long long)(s % 60));
}

MediaTile::MediaTile(EditorEdit::MediaItem item, std::vector<std::pair<double, double>> used, bool selected,
                     PanelTones p, Actions actions, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), used_(std::move(used)), selected_(selected), p_(p),
      actions_(std::move(actions)) {
  // Without tracking, moves arrive only while a button is held, and hovering would not skim.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setObjectName(QStringLiteral("mediaTile"));
  // A cached poster answers inside this call, before anyone can connect to posterReady(), so a
  // creator has to look at hasPoster() as well.
  loadPoster();
}

MediaTile::~MediaTile() {
  if (skimmer_) skimmer_->cancel();
}

// In device pixels: a ratio of 2 gives 260. It does not follow the tile's width, so a resize
// leaves the wanted poster size alone.
double MediaTile::pixelSize() const { return devicePixelRatioF() * 130; }

// Picture, a gap of 5 and a name line of 15, as paintEvent() lays them out: width 120 gives 68 +
// 20 = 88.
int MediaTile::heightForWidth(int width) const { return int(std::round(width * 9.0 / 16)) + 5 + 15; }

QRectF MediaTile::pictureRect() const { return QRectF(0, 0, width(), std::round(width() * 9.0 / 16)); }

void MediaTile::loadPoster() {
  // Looked up once per tile; a file that comes back later shows only in a new tile.
  missing_ = !QFileInfo::exists(item_.path);
  setToolTip(missing_ ? localized("Dosya bulunamadı: %@", item_.path) : item_.name);
  if (missing_ || !(item_.hasVideo || item_.image.value_or(false))) return;
  // The tile may be gone before the poster is ready; the guarded pointer is then null.
  QPointer<MediaTile> self(this);
  mediaPoster(item_, pixelSize(), [self](std::optional<QImage> poster) {
    if (!self || !poster) return;
    self->poster_ = *poster;
    self->update();
    emit self->posterReady();
  });
}

void MediaTile::skimTo(double x) {
  if (!item_.hasVideo || missing_ || item_.image.value_or(false)) return;
  const double w = pictureRect().width();
  // A fraction of the picture's width, 40 of 160 being 0.25. Below a width of 1 there is no
  // division, only the clamp.
  skimAt_ = std::clamp(w >= 1 ? x / w : x, 0.0, 1.0);
  if (!skimmer_) {
    skimmer_ = new MediaSkimmer(item_.path, pixelSize(), this);
    QPointer<MediaTile> self(this);
    skimmer_->onImage = [self](const QImage& image) {
      // A late frame after the pointer left is dropped.
      if (self && self->skimAt_) self->setSkimImage(image);
    };
  }
  // Stops 0.05 s short of the end, so the right edge still asks for a time inside the video: 0.25
  // of 10.05 s wants 2.5 s. Shorter videos ask for 0.
  skimmer_->request(*skimAt_ * std::max(0.0, item_.duration - 0.05));
  update();
}

void MediaTile::endSkim() {
  // Once this is empty the skimmer's callback refuses frames, so none can cover the poster again.
  skimAt_.reset();
  skim_ = QImage();
  if (skimmer_) skimmer_->cancel();
  update();
}

void MediaTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF area = pictureRect();
  QPainterPath shape;
  shape.addRoundedRect(area, 6, 6);
  p.save();
  p.setClipPath(shape);
  const bool sound = !item_.hasVideo && !item_.image.value_or(false);
  if (missing_) {
    p.fillRect(area, QColor(0, 0, 0, 217));
    const double side = 13;
    const QPointF c = area.center();
    gfx::drawSymbol(p, QRectF(c.x() - side / 2, c.y() - 14, side, side), gfx::symbol("exclamationmark.triangle.fill"),
                    warning(p_));
    p.setFont(gfx::uiFont(10, gfx::UiWeight::medium));
    p.setPen(QColor(255, 255, 255, 204));
    p.drawText(QRectF(area.left(), c.y() + 2, area.width(), 14), Qt::AlignCenter, localized("Bulunamadı"));
  } else if (sound) {
    p.fillRect(area, buttonFill(p_));
    const double side = 18;
    gfx::drawSymbol(p, QRectF(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), gfx::symbol("waveform"),
                    muted(p_), gfx::UiWeight::medium);
  } else if (const QImage& shown = !skim_.isNull() ? skim_ : poster_; !shown.isNull()) {
    // The larger ratio fills the area both ways and the clip cuts the rest: a 100 × 100 image in
    // 160 × 90 is drawn 160 × 160.
    const double k = std::max(area.width() / shown.width(), area.height() / shown.height());
    const QSizeF drawn(shown.width() * k, shown.height() * k);
    p.drawImage(QRectF(area.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), shown);
  } else {
    p.fillRect(area, QColor(0, 0, 0, 217));
  }
  if (skimAt_) {
    const double x = area.left() + *skimAt_ * area.width();
    p.fillRect(QRectF(x + 0.5, area.top(), 1, area.height()), QColor(0, 0, 0, 102));
    p.fillRect(QRectF(x, area.top(), 1, area.height()), Qt::white);
  }
  // The badge: a still's mark, else the length.
  const bool still = item_.image.value_or(false);
  const QFont badgeFont = gfx::uiFont(9.5, gfx::UiWeight::semibold);
  const QString text = still ? QString() : mediaDurationText(item_.duration);
  const double bw = still ? 8.5 + 8 : gfx::digitTextWidth(badgeFont, text) + 8;
  const double bh = 15;
  const QRectF badge(area.right() - 4 - bw, area.bottom() - 4 - bh, bw, bh);
  QPainterPath pill;
  pill.addRoundedRect(badge, 3, 3);
  p.fillPath(pill, QColor(0, 0, 0, 140));
  if (still) {
    gfx::drawSymbol(p, QRectF(badge.center() - QPointF(4.25, 4.25), QSizeF(8.5, 8.5)), gfx::symbol("photo"), Qt::white,
                    gfx::UiWeight::semibold);
  } else {
    p.setFont(badgeFont);
    p.setPen(Qt::white);
    gfx::drawDigitText(p, badge, Qt::AlignCenter, text);
  }
  p.setPen(QPen(selected_ ? strong(p_) : hairline(p_), selected_ ? 2 : 1));
  p.setBrush(Qt::NoBrush);
  // Inset by half the pen's width; on the edge itself the clip would cut away the outer half of
  // the line.
  p.drawRoundedRect(selected_ ? area.adjusted(1, 1, -1, -1) : area.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  // The used strip lies over the border, so a selected tile still shows it.
  for (const auto& [lower, upper] : used_) {
    // Ranges are fractions of the picture's width: 0.25 to 0.5 of 160 starts at 40 and is 40 wide.
    // At least 2 wide, so a short use still shows.
    const double x = area.left() + lower * area.width();
    p.fillRect(QRectF(x, area.bottom() - 2, std::max(2.0, (upper - lower) * area.width()), 2), QColor(255, 255, 255, 230));
  }
  p.restore();
  const QFont nameFont = gfx::uiFont(11);
  p.setFont(nameFont);
  p.setPen(selected_ ? strong(p_) : muted(p_));
  const QRectF name(0, area.bottom() + 5, width(), 15);
  p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(nameFont).elidedText(item_.name, Qt::ElideMiddle, name.width()));
}

void MediaTile::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  press_ = e->position().toPoint();
  if (actions_.select) actions_.select(e->modifiers().testFlag(Qt::ControlModifier));
}

void MediaTile::mouseMoveEvent(QMouseEvent* e) {
  const QPointF at = e->position();
  if (press_ && (e->buttons() & Qt::LeftButton)) {
    if ((at.toPoint() - *press_).manhattanLength() < 4) return;
    // Cleared before exec(), which blocks until the drop and may swallow the release; a press left
    // behind would start a second drag.
    press_.reset();
    endSkim();
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(item_.path)});
    drag->setMimeData(mime);
    if (!poster_.isNull()) drag->setPixmap(QPixmap::fromImage(poster_.scaledToWidth(96, Qt::SmoothTransformation)));
    drag->exec(Qt::CopyAction);
    return;
  }
  if (pictureRect().contains(at)) skimTo(at.x());
  else if (skimAt_) endSkim();
}

void MediaTile::mouseReleaseEvent(QMouseEvent*) { press_.reset(); }

// Qt sends the second press here instead of to mousePressEvent(), so select has already run for
// the first click and is not called twice.
void MediaTile::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && actions_.open) actions_.open();
}

void MediaTile::contextMenuEvent(QContextMenuEvent* e) {
  if (actions_.menu) actions_.menu(e->globalPos());
}

void MediaTile::leaveEvent(QEvent*) { endSkim(); }

}  // namespace pellavo
