/*
 * Draws a set of store items as an endless tilted wall of covers and turns pointer input into
 * opening one item or the whole collection. layoutFor() sizes a plane big enough for the tilted
 * view, rowOffset() slides each row by the drift clock, and plane() maps the result onto the
 * widget. paintEvent() and hit() both work from these, so what is drawn and what is clicked agree.
 * play(), pause() and the hover handlers change the clock's rate through retime(), while covers
 * arrive asynchronously and are kept by item id.
 */
#include "store/views/StoreWall.h"

#include "store/views/StoreArt.h"
#include "store/views/media/StoreLiveView.h"
#include "support/Localized.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>
#include <numbers>

namespace pellavo {

namespace {

constexpr int kWallRate = 60;
constexpr int kPictureSide = 200;

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// Takes its arguments by value because the coroutine can outlive the loop iteration that starts
// it. The done callback holds a bare pointer to the view, so it runs only if the QPointer still
// finds the view alive after the wait.
QCoro::Task<> loadPicture(QPointer<StoreWallView> view, StorePictureLoader loader, StoreCenter::Item item,
                          std::function<void(const QString&, QImage)> done) {
  if (!loader) co_return;
  std::optional<QImage> picture = co_await loader(item.cover, storeCoverIsSheet(item), true, kPictureSide);
  if (view && picture && !picture->isNull()) done(item.id, std::move(*picture));
}

}  // namespace

// Turned by the tilt, the view fits a box of w·cos + h·sin by h·cos + w·sin; two pitches are added
// to each side as margin. The period is a whole number of item runs at least as wide as the plane,
// and a row covers the plane at any shift of up to one period. For 800 × 400 and 5 items the plane
// is about 1077 wide, so 3 runs give a period of 1530, with 27 tiles per row and 9 rows.
StoreWallView::Layout StoreWallView::layoutFor(double w, double h, int n) {
  Layout l;
  if (n <= 0 || w <= 1 || h <= 1) return l;
  const double c = std::cos(radians(kTilt));
  const double s = std::sin(radians(kTilt));
  l.rows = int(std::ceil((h * c + w * s + 2 * kPitch) / kPitch)) + 1;
  l.width = w * c + h * s + 2 * kPitch;
  const int k = int(std::ceil(l.width / (n * kPitch)));
  const int m = k >= 2 ? k : 1;
  l.period = n * m * kPitch;
  l.tilesPerRow = int(std::ceil((l.width + l.period) / kPitch)) + 1;
  return l;
}

double StoreWallView::speed(int row) {
  static constexpr double speeds[] = {18, 23, 15, 21, 17, 24};
  return speeds[row % 6];
}

// Spreads the starting points so that neighbouring rows don't line up: rows 0 to 3 begin at 0,
// 0.37, 0.74 and 0.11.
double StoreWallView::phase(int row) { return double((37 * row) % 100) / 100; }

StoreWallView::StoreWallView(std::vector<StoreCenter::Item> items, std::function<void(const StoreCenter::Item&)> open,
                             std::function<void()> openCollection, const StorePictureLoader& pictures, QWidget* parent)
    : QWidget(parent),
      loader_(pictures),
      items_(std::move(items)),
      open_(std::move(open)),
      openCollection_(std::move(openCollection)) {
  setMouseTracking(true);
  setCursor(Qt::ArrowCursor);
  QStringList titles;
  for (const StoreCenter::Item& i : items_) titles << i.title;
  setAccessibleName(localized("Koleksiyondaki paketler: %@", titles.join(QStringLiteral(", "))));
  loadImages();
}

// The clock callback captures this, so the subscription has to end before the object does.
StoreWallView::~StoreWallView() {
  StoreLive::shared().clock().unsubscribe(this);
  StoreLive::shared().unregisterSurface(this);
}

void StoreWallView::loadImages() {
  for (const StoreCenter::Item& item : items_) {
    if (images_.contains(item.id)) continue;
    (void)loadPicture(QPointer<StoreWallView>(this), loader_, item, [this](const QString& id, QImage picture) {
      images_.insert(id, std::move(picture));
      update();
    });
  }
}

double StoreWallView::clock() const {
  return before_ + (running_.isValid() ? running_.elapsed() / 1000.0 * runningRate_ : 0);
}

void StoreWallView::retime(double rate) {
  // The drift goes on from where it stands, at the new rate: no jump.
  before_ = clock();
  // Changed only after clock() has been read, since clock() counts the running stretch at the old
  // rate. 10 s of drift followed by 4 s at 0.3 are banked as 11.2 s.
  runningRate_ = rate;
  if (rate > 0) {
    running_.start();
    StoreLive::shared().clock().subscribe(this, kWallRate, [this] { update(); });
  } else {
    running_.invalidate();
    StoreLive::shared().clock().unsubscribe(this);
  }
}

void StoreWallView::play() {
  if (playing_) return;
  playing_ = true;
  retime(rate());
}

void StoreWallView::pause() {
  if (!playing_) return;
  playing_ = false;
  retime(0);
}

void StoreWallView::hoverBegan() {
  hovering_ = true;
  if (playing_) retime(rate());
}

void StoreWallView::hoverEnded() {
  hovering_ = false;
  if (playing_) retime(rate());
  light(std::nullopt);
}

const StoreWallView::Layout& StoreWallView::layout() const {
  if (laidFor_ != size()) {
    laidFor_ = size();
    layout_ = layoutFor(width(), height(), int(items_.size()));
  }
  return layout_;
}

// Reads layout_ as it stands, so layout() must have run for the current size first. The result
// stays between minus one period and 0, so a row never starts to the right of the plane's edge.
// Row 0 with a period of 1530 at 18 points per second takes 85 s a cycle; at 17 s it is a fifth
// through, at −1224.
double StoreWallView::rowOffset(int row) const {
  if (layout_.period <= 0) return 0;
  const double cycle = layout_.period / speed(row);
  const double progress = std::fmod(clock() / cycle + phase(row), 1.0);
  // Even rows move towards +x, odd ones towards −x; a whole period looks like its start.
  return row % 2 == 0 ? -layout_.period + layout_.period * progress : -layout_.period * progress;
}

QTransform StoreWallView::plane() const {
  layout();
  // The plane's centre on the view's centre, turned 14° counter-clockwise.
  QTransform t;
  t.translate(width() / 2.0, height() / 2.0);
  t.rotate(-kTilt);
  t.translate(-layout_.width / 2, -layout_.rows * kPitch / 2);
  return t;
}

// Maps the point back into the plane and rejects the gaps between tiles. The 7 centres an 88 wide
// tile in its 102 pitch; a plane y of 200 falls in row 1, 91 past the tile's top, and so counts as
// a gap.
std::optional<std::tuple<int, int, int>> StoreWallView::hit(QPointF point) const {
  if (items_.empty() || layout().rows == 0) return std::nullopt;
  bool invertible = false;
  const QPointF p = plane().inverted(&invertible).map(point);
  if (!invertible) return std::nullopt;
  const int row = int(std::floor((p.y() - 7) / kPitch));
  if (row < 0 || row >= layout_.rows || p.y() - 7 - row * kPitch > kTile) return std::nullopt;
  const double x = p.x() - rowOffset(row);
  const int tile = int(std::floor(x / kPitch));
  if (tile < 0 || tile >= layout_.tilesPerRow || x - tile * kPitch > kTile) return std::nullopt;
  const int n = int(items_.size());
  // Must stay the same formula as in paintEvent(), or a click opens another item than the one
  // shown. With 5 items, row 3 starts at item 1, so its tile 4 shows item 0.
  return std::make_tuple(row, tile, ((2 * row) % n + tile) % n);
}

std::optional<int> StoreWallView::tileAt(QPointF point) const {
  const auto h = hit(point);
  if (!h) return std::nullopt;
  return std::get<2>(*h);
}

void StoreWallView::light(std::optional<std::pair<int, int>> tile) {
  if (tile == lit_) return;
  lit_ = tile;
  setCursor(tile ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void StoreWallView::paintEvent(QPaintEvent*) {
  if (layout().rows == 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setTransform(plane());
  const int n = int(items_.size());
  const QRectF tileBox(0, 0, kTile, kTile);
  const double radius = 19.8;
  for (int r = 0; r < layout_.rows; ++r) {
    const double offset = rowOffset(r);
    const double y = 7 + kPitch * r;
    for (int j = 0; j < layout_.tilesPerRow; ++j) {
      const int i = ((2 * r) % n + j) % n;
      const bool isLit = lit_ && lit_->first == r && lit_->second == j;
      p.save();
      p.translate(offset + kPitch * j + kTile / 2, y + kTile / 2);
      if (isLit) p.scale(1.06, 1.06);
      p.translate(-kTile / 2, -kTile / 2);
      QPainterPath clip;
      clip.addRoundedRect(tileBox, radius, radius);
      p.fillPath(clip, QColor::fromRgbF(0.16f, 0.16f, 0.16f));
      const auto image = images_.constFind(items_[size_t(i)].id);
      if (image != images_.constEnd()) {
        p.setClipPath(clip);
        const QSizeF shown = QSizeF(image->size()).scaled(tileBox.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF((kTile - shown.width()) / 2, (kTile - shown.height()) / 2, shown.width(), shown.height()),
                    *image);
        p.setClipping(false);
      }
      p.setPen(QPen(QColor::fromRgbF(1, 1, 1, isLit ? 0.32f : 0.08f), 1));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(tileBox.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
      p.restore();
    }
  }
}

void StoreWallView::resizeEvent(QResizeEvent*) {
  // A change of a point or less keeps the rows where they are.
  if (std::abs(width() - laidFor_.width()) > 1 || std::abs(height() - laidFor_.height()) > 1) lit_.reset();
  // Comes after the comparison above, which needs the old size still in laidFor_.
  layout();
  StoreLive::shared().schedule();
}

void StoreWallView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  StoreLive::shared().registerSurface(this);
}

void StoreWallView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  pause();
  StoreLive::shared().unregisterSurface(this);
}

void StoreWallView::enterEvent(QEnterEvent*) { hoverBegan(); }
void StoreWallView::leaveEvent(QEvent*) { hoverEnded(); }

void StoreWallView::mouseMoveEvent(QMouseEvent* event) {
  const auto h = hit(event->position());
  light(h ? std::optional<std::pair<int, int>>({std::get<0>(*h), std::get<1>(*h)}) : std::nullopt);
}

// Remembers the item rather than the tile, because rows drift between press and release. A release
// over a different item opens the collection.
void StoreWallView::mousePressEvent(QMouseEvent* event) { downTile_ = tileAt(event->position()); }

void StoreWallView::mouseReleaseEvent(QMouseEvent* event) {
  if (!rect().contains(event->position().toPoint())) return;
  const std::optional<int> up = tileAt(event->position());
  if (up && downTile_ && *up == *downTile_ && *up < int(items_.size())) {
    if (open_) open_(items_[size_t(*up)]);
    return;
  }
  if (openCollection_) openCollection_();
}

}  // namespace pellavo
