/*
 * Draws the store's item icons, their fanned cluster, creator avatars, star ratings and item
 * boxes. The picture views share one path: the constructor calls load, a coroutine waits for the
 * loader, and its answer stores the image, schedules a repaint and emits pictureChanged. Painting
 * only reads that state, so it can happen before, between or after answers. The cluster keeps its
 * icons hidden, grabs them into its own painting and repaints on their signal, while the stars
 * load nothing.
 */
#include "store/views/StoreArt.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "store/views/StoreRoute.h"
#include "store/views/media/StoreLiveView.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/TintLabel.h"
#include "support/Localized.h"
#include "support/Paths.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace pellavo {

namespace {

constexpr int kPictureSide = 800;

QColor grey(double level) { return QColor::fromRgbF(float(level), float(level), float(level)); }

// A free coroutine that takes everything by value, because it can still be waiting after load has
// returned and references to the caller's arguments would dangle. The QPointer turns null if the
// view is deleted meanwhile, and then done, which captures the raw view, must not run.
QCoro::Task<> answer(QPointer<StorePictureView> view, StorePictureLoader loader, std::optional<QString> address,
                     bool sheet, bool square, std::function<void(std::optional<QImage>)> done) {
  std::optional<QImage> picture;
  // With an empty loader nothing is awaited and done still runs, so the view counts as answered
  // and shows the missing-picture sign.
  if (loader) picture = co_await loader(std::move(address), sheet, square, kPictureSide);
  if (view) done(std::move(picture));
}

}  // namespace

bool storeCoverIsSheet(const StoreCenter::Item& item) {
  if (item.contents.empty()) return false;
  // Only the first content decides; a transition further down the list does not make the cover a
  // sheet.
  const QString& type = item.contents.front().type;
  return type == QLatin1String("moment") || type == QLatin1String("transition");
}

void StorePictureView::load(const std::optional<QString>& address, bool sheet, bool square) {
  // A view without an address has a key_ equal to it from the start, so the answered_ test is what
  // lets its first load through. Only the address is compared: changing just sheet or square does
  // not load again.
  if (key_ == address && answered_ > 0) return;
  key_ = address;
  // Loading A and then B numbers them 1 and 2; if A answers late, 1 no longer matches generation_
  // and its picture is dropped without being counted in answered_.
  const int generation = ++generation_;
  // The earlier picture stays until this one answers; a later load wins.
  (void)answer(QPointer<StorePictureView>(this), pictures_, address, sheet, square,
               [this, generation](std::optional<QImage> p) {
                 if (generation != generation_) return;
                 ++answered_;
                 // An empty answer also replaces the earlier picture, so a failed load for a new
                 // address does not leave the old cover standing.
                 picture_ = std::move(p);
                 update();
                 emit pictureChanged();
               });
}

void StorePictureView::paintPicture(QPainter& p, const QRectF& box) const {
  if (!picture_ || picture_->isNull()) return;
  // Scales until the box is covered: an 800 × 400 picture in a 100 × 100 box becomes 200 × 100 and
  // starts at x = -50. Nothing is clipped here, so callers set their clip first.
  const QSizeF size = QSizeF(picture_->size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
  const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                      size.height());
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, *picture_);
  p.restore();
}

void StorePictureView::paintPictureWell(QPainter& p, const QRectF& box) const {
  if (picture_ && !picture_->isNull()) {
    // Shows through wherever the picture is transparent.
    p.fillRect(box, grey(0.12));
    paintPicture(p, box);
    return;
  }
  const Appearance a = appearanceOf(this);
  // Still waiting for the first answer. A view with no address skips this state and gets the sign
  // at once, and so does one whose earlier load answered with nothing, even while a new load runs.
  if (answered_ == 0 && key_) {
    p.fillRect(box, Palette::primary(a, 0.1 / 0.85));
    return;
  }
  paintMissingPicture(p, box, a);
}

void paintMissingPicture(QPainter& p, const QRectF& box, Appearance a) {
  p.fillRect(box, Palette::primary(a, 0.1 / 0.85));
  // Thirty percent of the shorter side, at most 40: a side of 80 gives 24, and one of 200 gives 40
  // instead of 60.
  const double side = std::min(std::min(box.width(), box.height()) * 0.3, 40.0);
  gfx::drawSymbol(p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), gfx::symbol("photo"),
                  Palette::secondary(a));
}

// --- Icon

std::optional<QString> storePreviewAddress(const StoreCenter::Item& item) {
  // Contents without a preview are passed over, so the result may come from a later content than
  // the first.
  for (const StoreCenter::Content& c : item.contents)
    if (c.previewVideo) return c.previewVideo;
  return item.video;
}

StoreIcon::StoreIcon(const StoreCenter::Item& item, double size, bool live, const StorePictureLoader& pictures,
                     QWidget* parent, StorePreviewCaches caches)
    : StorePictureView(pictures, parent), item_(item), size_(size), live_(live) {
  setFixedSize(sizeHint());
  load(item_.cover, storeCoverIsSheet(item_), true);
  // The layer is made only here. hasLiveLayer reads the stills-only setting anew on each call, so
  // test liveLayer_ itself before using it.
  if (hasLiveLayer()) {
    liveLayer_ = new StoreLiveVideo(caches, storePreviewAddress(item_), false, this);
    liveLayer_->view()->setCornerRadius(cornerRadius(size_));
  }
}

QSize StoreIcon::sizeHint() const {
  const int side = int(std::ceil(size_));
  return {side, side};
}

bool StoreIcon::hasLiveLayer() const { return live_ && !StoreLive::shared().stillsOnly(); }

void StoreIcon::setItem(const StoreCenter::Item& item) {
  // Has to be compared before item_ is overwritten, or no cover change would ever be seen.
  const bool coverChanged = item.cover != item_.cover;
  item_ = item;
  if (coverChanged) load(item_.cover, storeCoverIsSheet(item_), true);
  if (liveLayer_) liveLayer_->setAddress(storePreviewAddress(item_));
}

void StoreIcon::setRound(bool round) {
  round_ = round;
  // The moving view rounds its own corners, so it must get the same radius that paintEvent works
  // out: for size 60 that is 30 when round and 13.5 otherwise.
  if (liveLayer_) liveLayer_->view()->setCornerRadius(round_ ? size_ / 2 : cornerRadius(size_));
  update();
}

void StoreIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(0, 0, size_, size_);
  const double radius = round_ ? size_ / 2 : cornerRadius(size_);
  QPainterPath clip;
  clip.addRoundedRect(box, radius, radius);
  p.setClipPath(clip);
  paintPictureWell(p, box);
  // The clip is lifted before the border is stroked, so the clip's edge does not cut into the
  // line.
  p.setClipping(false);
  look::strokeInside(p, box, radius, Palette::primary(appearanceOf(this), (round_ ? 0.08 : 0.1) / 0.85), 1);
}

// --- Cluster

StoreIconCluster::StoreIconCluster(std::vector<StoreCenter::Item> items, const StorePictureLoader& pictures,
                                   QWidget* parent)
    : QWidget(parent), items_(std::move(items)) {
  if (items_.size() > 3) items_.resize(3);
  setFixedSize(sizeHint());
  // Keeps icons_ in step with items_, since paintEvent picks icons by item index. A lone icon is
  // 100 wide; otherwise the front one is 84 and those behind it 68.
  for (size_t i = 0; i < items_.size(); ++i) {
    const double side = i == 0 ? (items_.size() == 1 ? 100 : 84) : 68;
    auto* icon = new StoreIcon(items_[i], side, i == 0, pictures, this);
    icon->hide();  // drawn into the plates by the cluster itself
    // A hidden icon's own update does not redraw the cluster, so its signal has to. qOverload
    // picks the update() without arguments.
    connect(icon, &StorePictureView::pictureChanged, this, qOverload<>(&QWidget::update));
    icons_.push_back(icon);
  }
}

void StoreIconCluster::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const Appearance a = appearanceOf(this);
  const QPointF centre = QRectF(rect()).center();
  // Back to front: the third to the right, the second to the left, the first in front.
  struct Place {
    size_t index;
    double angle, dx, dy;
  };
  std::vector<Place> places;
  if (items_.size() >= 3) places.push_back({2, 10, 50, 8});
  if (items_.size() >= 2) places.push_back({1, -10, -50, 8});
  if (!items_.empty()) places.push_back({0, 0, 0, items_.size() >= 2 ? -4.0 : 0.0});
  for (const Place& place : places) {
    StoreIcon* icon = icons_[place.index];
    const double side = icon->width();
    // Leaves a rim of 2.5 on each side of the icon.
    const double plate = side + 5;
    p.save();
    // Moving before rotating keeps the offset in the cluster's upright axes and turns each plate
    // about its own centre.
    p.translate(centre + QPointF(place.dx, place.dy));
    p.rotate(place.angle);
    look::fillRounded(p, QRectF(-plate / 2, -plate / 2, plate, plate), plate * 0.225, Palette::raised.in(a));
    // Renders the hidden icon through its own paintEvent. On a dense screen the pixmap has more
    // pixels than side, so the whole of face.rect() is drawn into a target given in logical units.
    const QPixmap face = icon->grab();
    p.drawPixmap(QRectF(-side / 2, -side / 2, side, side), face, face.rect());
    p.restore();
  }
}

// --- Avatar

CreatorAvatar::CreatorAvatar(StoreCenter::Creator creator, double size, const StorePictureLoader& pictures,
                             QWidget* parent)
    : StorePictureView(pictures, parent), creator_(std::move(creator)), size_(size) {
  setFixedSize(sizeHint());
  load(creator_.avatar, false, false);
}

QSize CreatorAvatar::sizeHint() const {
  const int side = int(std::ceil(size_));
  return {side, side};
}

QString CreatorAvatar::initial(const StoreCenter::Creator& creator) {
  QString name = creator.displayName();
  name.remove(QLatin1Char('@'));
  // A creator shown as a bare "@" has nothing left here and gets no letter.
  if (name.isEmpty()) return {};
  // The locale matters: by Turkish rules "i" becomes "İ", not "I".
  return appLocale().toUpper(name.left(1));
}

void CreatorAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF box(0, 0, size_, size_);
  QPainterPath circle;
  circle.addEllipse(box);
  p.setClipPath(circle);
  if (picture() && !picture()->isNull()) {
    paintPicture(p, box);
  } else if (creator_.official.value_or(false) && !creator_.avatar) {
    // Used only when an official creator has no avatar address; one whose avatar is still loading
    // or has failed gets the letter instead. At size 40 the logo is drawn 48 wide and the circle
    // cuts off the excess.
    const QIcon icon(Paths::resourcesDir() + QStringLiteral("/pellavo.svg"));
    const double side = size_ * 1.2;
    icon.paint(&p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side).toRect());
  } else {
    p.fillRect(box, Palette::primary(a, 0.1 / 0.85));
    QFont font = gfx::uiFont(0.46 * size_, gfx::UiWeight::semibold);
    p.setFont(font);
    p.setPen(Palette::secondary(a));
    p.drawText(box, Qt::AlignCenter, initial(creator_));
  }
  p.setClipping(false);
  p.setPen(QPen(Palette::primary(a, 0.08 / 0.85), 1));
  p.setBrush(Qt::NoBrush);
  // Inset by half the pen's width, so the whole line falls inside the widget.
  p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
}

// --- Stars

StoreStars::StoreStars(std::optional<store::Rating> rating, double size, QWidget* parent)
    : QWidget(parent), rating_(std::move(rating)), size_(size) {
  // Without at least one rating the widget takes no room and gets no accessible name; sizeHint and
  // paintEvent repeat this test.
  if (rating_ && rating_->count >= 1) {
    setAccessibleName(accessibleText(*rating_, QLocale::system()));
    setFixedSize(sizeHint());
  } else {
    setFixedSize(0, 0);
  }
}

// Rounds to the nearest half star. For the last star, k = 4, an average of 4.2 gives an empty
// star, 4.25 a half and 4.75 a full one.
QString StoreStars::starSymbol(double average, int k) {
  if (average >= k + 0.75) return gfx::symbol("star.fill");
  if (average >= k + 0.25) return gfx::symbol("star.leadinghalf.filled");
  return gfx::symbol("star");
}

QString StoreStars::accessibleText(const store::Rating& rating, const QLocale& locale) {
  return localized("%@ yıldız, %lld puan", locale.toString(rating.average, 'f', 1), rating.count);
}

QSize StoreStars::sizeHint() const {
  if (!rating_ || rating_->count < 1) return {0, 0};
  const QFont font = gfx::uiFont(size_ + 1);
  const double count = gfx::digitTextWidth(font, QString::number(rating_->count));
  const double stars = 5 * gfx::symbolBoxForText(size_) + 4;
  return {int(std::ceil(stars + 3 + count)), int(std::ceil(gfx::symbolBoxForText(size_ + 1) + 2))};
}

void StoreStars::paintEvent(QPaintEvent*) {
  if (!rating_ || rating_->count < 1) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor colour = secondaryTone(this);
  const double side = gfx::symbolBoxForText(size_);
  double x = 0;
  const double y = (height() - side) / 2;
  for (int k = 0; k < 5; ++k) {
    gfx::drawSymbol(p, QRectF(x, y, side, side), starSymbol(rating_->average, k), colour);
    x += side + 1;
  }
  // The loop has added a gap after the fifth star too, so the count starts 7 past the five boxes,
  // matching the 4 + 3 that sizeHint reserves.
  x += 2;
  p.setFont(gfx::uiFont(size_ + 1));
  p.setPen(colour);
  gfx::drawDigitText(p, QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::number(rating_->count));
}

// --- Media

StoreMedia::StoreMedia(const StoreCenter::Item& item, bool play, const StorePictureLoader& pictures, QWidget* parent,
                       StorePreviewCaches caches)
    : StorePictureView(pictures, parent), item_(item), play_(play) {
  load(item_.cover, storeCoverIsSheet(item_), false);
  // The box plays the real video, outside the budget of the small previews.
  if (hasLiveLayer()) liveLayer_ = new StoreLiveVideo(caches, item_.video, true, this);
}

bool StoreMedia::hasLiveLayer() const { return play_ && !StoreLive::shared().stillsOnly(); }

void StoreMedia::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF box = rect();
  p.setClipRect(box);
  paintPictureWell(p, box);
}

}  // namespace pellavo
