/*
 * Paints up to three overlapping icons and cycles through them by time. Showing the widget
 * registers it with StoreLive, whose calls to play, pause and stop drive it. The first play
 * gathers the preview strips, from the cache or by a load that leads to a second play, then build
 * fixes the timeline. From then on the clock subscription merely asks for repaints, and paintEvent
 * works out the positions and the current picture from clock(). Covers load separately from
 * construction on and fill in until the strips are ready.
 */
#include "store/views/StoreCarousel.h"

#include "store/views/StoreArt.h"
#include "store/views/media/StoreLiveView.h"
#include "studio/widgets/Appearance.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

constexpr int kCarouselRate = 60;
// Outer side of a tile before scaling. Less the inset on both sides it leaves 84 for the picture,
// the figure stripSide multiplies by the pixel ratio.
constexpr double kRing = 89;
constexpr double kInset = 2.5;
constexpr int kCoverSide = 240;

// Parameters are taken by value because the coroutine can outlast the call that started it. The
// view is tested after the wait, as done holds a bare pointer to it.
QCoro::Task<> loadCover(QPointer<StoreIconCarousel> view, StorePictureLoader loader, StoreCenter::Item item,
                        std::function<void(const QString&, QImage)> done) {
  if (!loader) co_return;
  std::optional<QImage> picture = co_await loader(item.cover, storeCoverIsSheet(item), true, kCoverSide);
  if (view && picture && !picture->isNull()) done(item.id, std::move(*picture));
}

// Fetches the strips one after another and stops once the view is gone. The frames object is held
// by reference, so it has to outlive the loop.
QCoro::Task<> loadStrips(QPointer<StoreIconCarousel> view, StoreFrames& frames,
                         std::vector<std::pair<QString, QString>> wanted, int side,
                         std::function<void(const QString&, StoreFrames::StripRef)> got, std::function<void()> done) {
  for (const auto& [id, address] : wanted) {
    // Must be built exactly as in play(), or the strip loaded here would not be found in the cache
    // there.
    const QString key = address + QLatin1Char('#') + QString::number(side) + QLatin1Char('x') + QString::number(side);
    StoreFrames::StripRef strip = co_await frames.strip(address, key, side, side);
    if (!view) co_return;
    if (strip) got(id, std::move(strip));
  }
  if (view) done();
  // Comes after done(), which clears loading_; a play() arriving earlier would return at once.
  StoreLive::shared().schedule();
}

}  // namespace

StoreIconCarousel::Place StoreIconCarousel::place(int i, int k, int n) {
  const int m = std::min(n, 3);
  // The second modulo lifts negative remainders: item 0 at step 1 of three gives -1, then 2, the
  // left place, while item 1 moves to the front. n must be at least 1.
  const int slot = ((i - k) % m + m) % m;
  constexpr double side = 17.0 / 21.0;
  constexpr double tilt = 0.17453292519943295;
  switch (slot) {
    case 1:
      return {50, -8, -tilt, side, 1};
    case 2:
      return {-50, -8, tilt, side, 0.5};
    default:
      return n == 1 ? Place{0, 0, 0, 25.0 / 21.0, 2} : Place{0, 4, 0, 1, 2};
  }
}

// Whole runs of a strip at 15 pictures a second: 45 pictures stay 3 s, while 15 pictures last 1 s
// and so run twice. Counts of 45 and 15 give starts 0 and 3.7 and a cycle of 6.4. A single item
// has no turn. Counts must be above zero.
StoreIconCarousel::Timeline StoreIconCarousel::timeline(const std::vector<int>& pictures) {
  Timeline t;
  const int n = int(pictures.size());
  t.turn = n > 1 ? 0.7 : 0;
  for (int frames : pictures) {
    const double length = frames / 15.0;
    t.starts.push_back(t.cycle);
    t.stays.push_back(length * std::max(1.0, std::ceil(2 / length)));
    t.cycle += t.stays.back() + t.turn;
  }
  return t;
}

StoreIconCarousel::StoreIconCarousel(std::vector<StoreCenter::Item> items, const StorePictureLoader& pictures,
                                     QWidget* parent, StorePreviewCaches caches)
    : QWidget(parent), caches_(caches), items_(std::move(items)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(sizeHint());
  for (int i = 0; i < shown(); ++i) {
    (void)loadCover(QPointer<StoreIconCarousel>(this), pictures, items_[size_t(i)],
                    [this](const QString& id, QImage picture) {
                      covers_.insert(id, std::move(picture));
                      update();
                    });
  }
}

StoreIconCarousel::~StoreIconCarousel() {
  // Both the clock and the registry were handed this object, so both have to let go of it before
  // it is destroyed.
  StoreLive::shared().clock().unsubscribe(this);
  StoreLive::shared().unregisterSurface(this);
}

int StoreIconCarousel::stripSide() const {
  const QWindow* handle = window()->windowHandle();
  // Strips are asked for in device pixels: 126 at a ratio of 1.5. Without a visible window the
  // ratio is taken as 2.
  return handle && window()->isVisible() ? int(std::lround(84 * handle->devicePixelRatio())) : 168;
}

double StoreIconCarousel::clock() const {
  return before_ + (running_.isValid() ? running_.elapsed() / 1000.0 : 0);
}

void StoreIconCarousel::seek(double seconds) {
  before_ = seconds;
  // Restarts the running timer, since its elapsed time would otherwise be added to the new
  // position.
  if (running_.isValid()) running_.start();
  update();
}

// Needs the strips in place first, because their picture counts decide the stays. The result is
// kept until stop().
void StoreIconCarousel::build() {
  std::vector<int> pictures;
  for (int i = 0; i < shown(); ++i) {
    const auto strip = strips_.value(items_[size_t(i)].id);
    pictures.push_back(strip ? int(strip->images.size()) : 45);
  }
  timeline_ = timeline(pictures);
  built_ = true;
}

void StoreIconCarousel::play() {
  // Already built means paused or playing: a paused cycle resumes from before_, and a playing one
  // is left alone.
  if (built_) {
    if (!playing_) {
      playing_ = true;
      running_.start();
      StoreLive::shared().clock().subscribe(this, kCarouselRate, [this] { update(); });
    }
    return;
  }
  if (shown() == 0 || loading_) return;
  const int side = stripSide();
  std::vector<std::pair<QString, QString>> missing;
  for (int i = 0; i < shown(); ++i) {
    const StoreCenter::Item& item = items_[size_t(i)];
    if (strips_.contains(item.id)) continue;
    const std::optional<QString> address = storePreviewAddress(item);
    // An item without a preview address does not hold up the others; build() gives it the default
    // length.
    if (!address) continue;
    const QString key = *address + QLatin1Char('#') + QString::number(side) + QLatin1Char('x') + QString::number(side);
    if (StoreFrames::StripRef hit = caches_.frames.cached(key)) strips_.insert(item.id, hit);
    else missing.emplace_back(item.id, *address);
  }
  // loading_ is set before the load starts, because a load that finishes without waiting clears it
  // during the call.
  if (!missing.empty()) {
    // Not yet: the registry plays it again once the strips have come.
    loading_ = true;
    (void)loadStrips(
        QPointer<StoreIconCarousel>(this), caches_.frames, std::move(missing), side,
        [this](const QString& id, StoreFrames::StripRef strip) { strips_.insert(id, std::move(strip)); },
        [this] { loading_ = false; });
    return;
  }
  build();
  before_ = 0;
  playing_ = true;
  running_.start();
  StoreLive::shared().clock().subscribe(this, kCarouselRate, [this] { update(); });
}

void StoreIconCarousel::pause() {
  if (!playing_) return;
  // Read before the timer is invalidated, or the time since the last start would be lost.
  before_ = clock();
  running_.invalidate();
  playing_ = false;
  StoreLive::shared().clock().unsubscribe(this);
}

// Pausing first ends the subscription. With built_ cleared, the next play() collects the strips
// again and starts from zero.
void StoreIconCarousel::stop() {
  pause();
  strips_.clear();
  built_ = false;
  before_ = 0;
  update();
}

void StoreIconCarousel::paintEvent(QPaintEvent*) {
  const int n = shown();
  if (n == 0) return;
  // Where the stack stands: a stay at step k, or the turn from k to k + 1.
  int step = 0;
  double within = 0;
  double turnProgress = -1;
  if (built_ && timeline_.cycle > 0) {
    // Three stays of 3 s make a cycle of 11.1, so clock 14.5 gives 3.4: step 0, 0.4 s into its
    // turn. That is 0.57 of the way, eased to about 0.63.
    const double tau = std::fmod(clock(), timeline_.cycle);
    for (int k = 0; k < n; ++k)
      if (tau >= timeline_.starts[size_t(k)]) step = k;
    within = tau - timeline_.starts[size_t(step)];
    if (within >= timeline_.stays[size_t(step)] && timeline_.turn > 0)
      turnProgress = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(
          std::min(1.0, (within - timeline_.stays[size_t(step)]) / timeline_.turn));
  }
  struct Drawn {
    int index;
    Place at;
  };
  std::vector<Drawn> tiles;
  for (int i = 0; i < n; ++i) {
    Place a = place(i, step, n);
    if (turnProgress >= 0) {
      // At the last step, step + 1 equals n, which place() wraps round to the first arrangement,
      // so the cycle closes without a jump.
      const Place b = place(i, step + 1, n);
      const double u = turnProgress;
      a = {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.rotation + (b.rotation - a.rotation) * u,
           a.scale + (b.scale - a.scale) * u, a.depth + (b.depth - a.depth) * u};
    }
    tiles.push_back({i, a});
  }
  // Depth is interpolated too, so the order changes mid-turn: with three items the incoming tile
  // passes the outgoing one at u = 0.4.
  std::stable_sort(tiles.begin(), tiles.end(), [](const Drawn& x, const Drawn& y) { return x.at.depth < y.at.depth; });

  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const bool dark = appearanceOf(this) == Appearance::dark;
  const QColor ring = dark ? QColor(0x2C, 0x2C, 0x2C) : QColor(0xFF, 0xFF, 0xFF);
  for (const Drawn& d : tiles) {
    const StoreCenter::Item& item = items_[size_t(d.index)];
    p.save();
    // Places count y upwards and rotation counter-clockwise, the painter the other way round,
    // hence both minus signs.
    p.translate(width() / 2.0 + d.at.x, height() / 2.0 - d.at.y);
    p.rotate(-d.at.rotation * 180 / M_PI);
    p.scale(d.at.scale, d.at.scale);
    const QRectF ringBox(-kRing / 2, -kRing / 2, kRing, kRing);
    QPainterPath ringPath;
    ringPath.addRoundedRect(ringBox, 20.025, 20.025);
    p.fillPath(ringPath, ring);
    const QRectF imageBox = ringBox.adjusted(kInset, kInset, -kInset, -kInset);
    QPainterPath imagePath;
    imagePath.addRoundedRect(imageBox, 18.9, 18.9);
    p.fillPath(imagePath, QColor::fromRgbF(0.12f, 0.12f, 0.12f));
    // The front item runs its strip during its stay; the others show its first picture.
    const QImage* picture = nullptr;
    const auto strip = strips_.value(item.id);
    // Strips that arrive during a load wait for built_, so covers stay until the timeline exists.
    if (strip && built_) {
      size_t frame = 0;
      // Wraps for strips that run more than once: 1.5 s into a strip of 20 pictures is 22, so
      // picture 2.
      if (d.index == step && turnProgress < 0) frame = size_t(int(within * 15) % int(strip->images.size()));
      picture = &strip->images[frame];
    } else if (const auto cover = covers_.constFind(item.id); cover != covers_.constEnd()) {
      picture = &*cover;
    }
    if (picture) {
      p.setClipPath(imagePath);
      // Fills the box and lets the clip cut the excess: a 240 by 120 picture is drawn 168 by 84.
      // Without a picture the dark fill remains.
      const QSizeF size = QSizeF(picture->size()).scaled(imageBox.size(), Qt::KeepAspectRatioByExpanding);
      p.drawImage(QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height()), *picture);
      // The outline is centred on the clip edge, so its outer half would be cut off with clipping
      // still on.
      p.setClipping(false);
    }
    p.setPen(QPen(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.18f), 1));
    p.drawPath(imagePath);
    p.restore();
  }
}

void StoreIconCarousel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  StoreLive::shared().registerSurface(this);
}

void StoreIconCarousel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Out of sight the strips are released and the clock is left before the registry forgets the
  // widget.
  stop();
  StoreLive::shared().unregisterSurface(this);
}

}  // namespace pellavo
