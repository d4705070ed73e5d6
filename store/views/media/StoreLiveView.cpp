/*
 * Loads, times and paints one moving preview, and runs the shared timer that steps the strips.
 * play() may be called again and again: a call with no media at hand starts a load, the end of a
 * successful load calls the registry's schedule(), and a later play() finds the file or the cached
 * strip and starts it. From there reveal() begins the fade, tick() asks for repaints and
 * paintEvent() draws the strip, while a video shows in a child widget of its own. stop() puts the
 * shared playback state back to its start.
 */
#include "store/views/media/StoreLiveView.h"

#include "platform/media/LoopVideoView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace pellavo {

namespace {

// The caches outlive every view, so a load may finish after its view has gone.
QCoro::Task<> fetchFile(QPointer<StoreLiveView> view, StoreVideos& videos, QString address,
                        std::function<void(std::optional<QString>)> done) {
  std::optional<QString> file = co_await videos.file(address);
  // The callbacks capture the view's bare this, so they may run only while the QPointer is still
  // set.
  if (view) done(std::move(file));
}

QCoro::Task<> fetchStrip(QPointer<StoreLiveView> view, StoreFrames& frames, QString address, QString key, QSize size,
                         std::function<void(StoreFrames::StripRef)> done) {
  StoreFrames::StripRef strip = co_await frames.strip(address, key, size.width(), size.height());
  if (view) done(std::move(strip));
}

}  // namespace

// --- Clock

StoreLiveClock::StoreLiveClock(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, [this] {
    // A tick may unsubscribe its own or another entry.
    const auto entries = entries_;
    // The loop walks the copy but asks entries_ before each call, so an entry removed earlier in
    // the same round is not ticked.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
      if (entries_.contains(it.key())) it->tick();
  });
}

// One entry per object: subscribing again replaces the old rate and callback.
void StoreLiveClock::subscribe(QObject* who, int hertz, std::function<void()> tick) {
  entries_.insert(who, {hertz, std::move(tick)});
  retime();
}

// Unknown objects are ignored, so pause(), stop() and the destructor can all call this without
// checking.
void StoreLiveClock::unsubscribe(QObject* who) {
  if (entries_.remove(who)) retime();
}

bool StoreLiveClock::running() const { return timer_->isActive(); }
int StoreLiveClock::interval() const { return timer_->interval(); }

// The fastest subscriber sets the interval, and slower ones are ticked just as often. One entry at
// 15 hertz gives 1000 / 15 = 66 ms; adding one at 30 gives 33 ms.
void StoreLiveClock::retime() {
  if (entries_.isEmpty()) {
    timer_->stop();
    return;
  }
  int hertz = 1;
  for (const Entry& e : entries_) hertz = std::max(hertz, e.hertz);
  // The lower bound matters above 1000 hertz, where the integer division gives 0.
  const int interval = std::max(1, 1000 / hertz);
  // Starting a running timer again would begin its interval afresh and delay the next tick for
  // everyone.
  if (timer_->isActive() && timer_->interval() == interval) return;
  timer_->start(interval);
}

// --- View

StoreLiveView::StoreLiveView(StorePreviewCaches caches, bool lead, QWidget* parent)
    : QWidget(parent), caches_(caches), lead_(lead) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

StoreLiveView::~StoreLiveView() {
  // The QWidget destructor can no longer reach this class's hideEvent(), so both registrations
  // must end here.
  StoreLive::shared().clock().unsubscribe(this);
  StoreLive::shared().unregisterSurface(this);
}

void StoreLiveView::setAddress(const std::optional<QString>& address) {
  if (address == address_) return;
  address_ = address;
  stop();
  // stop() keeps file_ so that a later play() needs no new request; only another address makes it
  // wrong.
  file_.reset();
  // A load of the old address still running finishes and is dropped.
  StoreLive::shared().schedule();
}

void StoreLiveView::setCornerRadius(double radius) {
  radius_ = radius;
  update();
}

// Device pixels, rounded per side: a 100 × 60 view at scale 2 asks for 200 × 120.
QSize StoreLiveView::pixelSize() const {
  const QWindow* handle = window()->windowHandle();
  const double scale = handle && window()->isVisible() ? handle->devicePixelRatio() : 2.0;
  return {int(std::lround(width() * scale)), int(std::lround(height() * scale))};
}

QString StoreLiveView::stripKey() const {
  const QSize px = pixelSize();
  return address_.value_or(QString()) + QLatin1Char('#') + QString::number(px.width()) + QLatin1Char('x') +
         QString::number(px.height());
}

void StoreLiveView::play() {
  if (lead_) playVideo();
  else playStrip();
}

// Takes the first case that fits: resume the paused player, create one for a known file, or fetch
// the file. Only the first two set playing_.
void StoreLiveView::playVideo() {
  if (video_) {
    if (!playing_) {
      // file_ is set whenever video_ exists: the player is created from it, and setAddress()
      // deletes the player before clearing it.
      video_->play(*file_);
      playing_ = true;
    }
    return;
  }
  if (file_) {
    video_ = new LoopVideoView(LoopVideoView::Gravity::resizeAspectFill, this);
    video_->setAttribute(Qt::WA_TransparentForMouseEvents);
    video_->setGeometry(rect());
    // Clear until the first picture is ready: the still shows meanwhile.
    video_->hide();
    connect(video_, &LoopVideoView::frameShown, this, [this] { reveal(); });
    video_->play(*file_);
    playing_ = true;
    return;
  }
  if (loading_ || !address_) return;
  // Set before the call, because the load may finish without ever suspending and clear the flag at
  // once.
  loading_ = true;
  const QString asked = *address_;
  (void)fetchFile(QPointer<StoreLiveView>(this), caches_.videos, asked, [this, asked](std::optional<QString> file) {
    loading_ = false;
    emit loaded();
    if (address_ != asked) return;
    file_ = std::move(file);
    // The view may have been hidden while it waited, so it does not start itself but lets the
    // registry decide.
    if (file_) StoreLive::shared().schedule();
  });
}

void StoreLiveView::playStrip() {
  if (strip_) {
    if (!playing_) {
      stripRun_.start();
      playing_ = true;
      StoreLive::shared().clock().subscribe(this, kStripRate, [this] { tick(); });
    }
    return;
  }
  // A view that has not been laid out yet would ask for a strip of a useless size.
  if (loading_ || !address_ || width() <= 1) return;
  const QString key = stripKey();
  if (StoreFrames::StripRef hit = caches_.frames.cached(key)) {
    showStrip(std::move(hit), key);
    return;
  }
  loading_ = true;
  (void)fetchStrip(QPointer<StoreLiveView>(this), caches_.frames, *address_, key, pixelSize(),
                   [this, key](StoreFrames::StripRef strip) {
                     loading_ = false;
                     emit loaded();
                     // The view was resized or given another address during the load, so this
                     // strip no longer fits it. One that fits is not kept here either: the next
                     // play() takes it from the cache.
                     if (stripKey() != key) return;
                     if (strip) StoreLive::shared().schedule();
                   });
}

void StoreLiveView::showStrip(StoreFrames::StripRef strip, const QString& key) {
  strip_ = std::move(strip);
  shownKey_ = key;
  // A new strip starts at its first picture, and lastIndex_ of -1 makes the first tick repaint.
  stripBefore_ = 0;
  stripRun_.start();
  lastIndex_ = -1;
  playing_ = true;
  StoreLive::shared().clock().subscribe(this, kStripRate, [this] { tick(); });
  reveal();
  update();
}

void StoreLiveView::reveal() {
  // Later frameShown signals end here, so the fade starts once per playback until stop() clears
  // shown_.
  if ((!video_ && !strip_) || shown_) return;
  shown_ = true;
  fade_.start();
  if (video_) video_->show();
  update();
}

// Playing time without the pauses: 400 ms before a pause and 250 ms since resuming give 650.
qint64 StoreLiveView::stripMilliseconds() const {
  return stripBefore_ + (playing_ && stripRun_.isValid() ? stripRun_.elapsed() : 0);
}

int StoreLiveView::pictureIndex() const {
  if (!strip_) return -1;
  // With 30 pictures, 2500 ms gives 2500 * 15 / 1000 = 37, and 37 % 30 shows picture 7. The modulo
  // relies on a strip never being empty.
  return int((stripMilliseconds() * kStripRate / 1000) % qint64(strip_->images.size()));
}

double StoreLiveView::opacity() const {
  if (!shown_) return 0;
  // pause() invalidates the timer, which means fully visible, not invisible.
  if (!fade_.isValid()) return 1;
  // Halfway, at 175 ms, t is 0.5 and the opacity already 0.75.
  const double t = std::min(1.0, fade_.elapsed() / double(kFadeMilliseconds));
  return 1 - (1 - t) * (1 - t);  // ease out
}

void StoreLiveView::tick() {
  // The extra 70 ms outlast one 66 ms tick, so a repaint still comes after the fade has ended and
  // draws the picture at full opacity.
  const bool fading = shown_ && fade_.isValid() && fade_.elapsed() < kFadeMilliseconds + 70;
  const int index = pictureIndex();
  if (index != lastIndex_ || fading) update();
}

void StoreLiveView::pause() {
  if (!playing_) return;
  if (video_) video_->pause();
  if (strip_) {
    // Must come before the timer is invalidated and playing_ is cleared, since stripMilliseconds()
    // counts the running stretch only while both hold.
    stripBefore_ = stripMilliseconds();
    stripRun_.invalidate();
    StoreLive::shared().clock().unsubscribe(this);
  }
  playing_ = false;
  // A fade cut short by the pause ends at once: the frozen picture is whole.
  fade_.invalidate();
  update();
}

// Works in any state, also when nothing plays. A running load is left alone, so loading_ stays as
// it is.
void StoreLiveView::stop() {
  if (video_) {
    video_->stop();
    delete video_;
    video_ = nullptr;
  }
  StoreLive::shared().clock().unsubscribe(this);
  strip_.reset();
  shownKey_.clear();
  stripBefore_ = 0;
  stripRun_.invalidate();
  fade_.invalidate();
  shown_ = false;
  playing_ = false;
  lastIndex_ = -1;
  update();
}

void StoreLiveView::paintEvent(QPaintEvent*) {
  if (!strip_ || !shown_) return;
  const int index = pictureIndex();
  // Remembered so that tick() repaints only when the picture changes or a fade is running.
  lastIndex_ = index;
  const QImage& picture = strip_->images[size_t(index)];
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setRenderHint(QPainter::Antialiasing);
  if (radius_ > 0) {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.setClipPath(clip);
  }
  p.setOpacity(opacity());
  // Fills the view and lets the overhang be cut: a 200 × 100 picture in a 100 × 100 view is drawn
  // at x = -50.
  const QSizeF shown = QSizeF(picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
  p.drawImage(QRectF((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(), shown.height()),
              picture);
}

void StoreLiveView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (video_) video_->setGeometry(rect());
  // A strip made for another pixel size goes; the next play() fetches the right one.
  if (strip_ && shownKey_ != stripKey()) stop();
  // A larger or smaller view may need a new strip, which only a play() from the registry fetches.
  StoreLive::shared().schedule();
}

void StoreLiveView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  StoreLive::shared().registerSurface(this);
}

void StoreLiveView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A hidden view gives up its player and its hold on the strip; file_ stays for the next show.
  stop();
  StoreLive::shared().unregisterSurface(this);
}

// --- Embedding

StoreLiveVideo::StoreLiveVideo(StorePreviewCaches caches, const std::optional<QString>& address, bool lead,
                               QWidget* parent)
    : QWidget(parent), view_(new StoreLiveView(caches, lead, this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  view_->setAddress(address);
  if (parent) {
    parent->installEventFilter(this);
    // The filter reports only later resizes, so the present size is taken here.
    setGeometry(parent->rect());
  }
}

StoreLiveVideo::~StoreLiveVideo() { view_->stop(); }

bool StoreLiveVideo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  // The event is only observed; the parent still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

void StoreLiveVideo::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // This reaches the view's resizeEvent(), which drops a strip of the wrong pixel size.
  view_->setGeometry(rect());
}

}  // namespace pellavo
