/*
 * Feeds one picture per tick to each open output that wants it, and ends the helper when it is no
 * longer needed. A sink's memory arrives first, then frame messages name the slot to show, and
 * each tick picks that slot, the closing still or the placeholder. The picture state belongs to
 * the queue, while the watcher count has its own lock because outputs change it from their
 * threads. The closing still must be taken before the studio is marked as gone, since that step
 * drops the memory it is copied from.
 */
#include "camera-extension/CameraCore.h"

#include "camera-extension/CameraLog.h"
#include "platform/MediaClock.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace pellavo::camera {

CameraCore::CameraCore(SerialQueue& queue, std::vector<std::unique_ptr<CameraOutput>> outputs, Services hooks,
                       double linger)
    : queue_(queue), outputs_(std::move(outputs)), hooks_(std::move(hooks)), placeholder_(makePlaceholder()),
      linger_(linger) {}

CameraCore::~CameraCore() {
  // Cancelled on the queue, where the timers' callbacks run, because those callbacks use this
  // object. An id of 0 means no timer is set.
  queue_.sync([this] {
    if (tickTimer_) queue_.cancel(tickTimer_);
    if (retryTimer_) queue_.cancel(retryTimer_);
    if (lingerTimer_) queue_.cancel(lingerTimer_);
  });
}

std::vector<uint8_t> CameraCore::makePlaceholder() {
  std::vector<uint8_t> pixels(kSlotBytes);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = pixels.data() + size_t(y) * kStride;
    const bool barRow = std::abs(y - 540) <= 2;
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t grey = barRow && std::abs(x - 960) <= 119 ? 140 : 24;
      row[x * 4 + 0] = grey;
      row[x * 4 + 1] = grey;
      row[x * 4 + 2] = grey;
      row[x * 4 + 3] = 255;
    }
  }
  return pixels;
}

void CameraCore::start() {
  // Tried once at once; the repeating timer alone would leave the outputs closed for the first
  // five seconds.
  retryOutputs();
  tickTimer_ = queue_.every(kTick, [this] { tick(); });
  retryTimer_ = queue_.every(kRetry, [this] { retryOutputs(); });
  reviewLinger();
}

void CameraCore::reviewLinger() {
  // A countdown already running is left alone, so the call on every tick does not keep pushing the
  // end back.
  const bool count = studioAway_ && !watched();
  if (!count && lingerTimer_) {
    queue_.cancel(lingerTimer_);
    lingerTimer_ = 0;
  } else if (count && !lingerTimer_) {
    lingerTimer_ = queue_.after(linger_, [this] {
      lingerTimer_ = 0;
      // Looked at again because a watcher may have come on another thread since the last tick.
      // With the id already 0, a later review can start a fresh countdown.
      if (!studioAway_ || watched()) return;
      cameraLog(QStringLiteral("[kamera] stüdyo yok, kimse izlemiyor; kapanıyor"));
      if (hooks_.exit) hooks_.exit(0);
    });
  }
}

void CameraCore::retryOutputs() {
  for (auto& output : outputs_)
    if (!output->isOpen()) output->open([this](int delta) { adjustWatchers(delta); });
  const message::Outputs now = openOutputs();
  // The flag lets the first result through even if no output opened, which would otherwise equal
  // the initial value and go unreported.
  if (reportedOnce_ && now == reported_) return;
  reportedOnce_ = true;
  reported_ = now;
  QStringList names;
  for (auto& output : outputs_)
    if (output->isOpen()) names << output->name();
  cameraLog(names.isEmpty() ? QStringLiteral("[kamera] çıkış yok (PipeWire yanıt vermiyor, v4l2loopback aygıtı yok); "
                                             "5 saniyede bir yeniden denenecek")
                            : QStringLiteral("[kamera] çıkışlar: ") + names.join(QStringLiteral(", ")));
  if (hooks_.outputs) hooks_.outputs(now);
}

message::Outputs CameraCore::openOutputs() const {
  message::Outputs out;
  for (const auto& output : outputs_) {
    if (!output->isOpen()) continue;
    if (output->name() == QLatin1String("pipewire")) out.pipewire = true;
    else out.v4l2 = true;
  }
  return out;
}

void CameraCore::tick() {
  // Watchers come and go on the outputs' threads; their count is read here.
  reviewLinger();
  // One reading of the clock serves the choice of picture and all outputs in this tick.
  const double now = MediaClock::now();
  const PictureView picture = current(now);
  for (auto& output : outputs_)
    if (output->isOpen() && output->wants(now)) output->write(picture, now);
}

PictureView CameraCore::current(double now) const {
  // The views returned here point into the still, the sink or the placeholder without copying, so
  // they hold only until that state changes. A picture taken at 10.0 is shown at 10.9 and gives
  // way to the placeholder at 11.0.
  if (studioAway_ && !closingStill_.empty()) return {closingStill_.data(), kStride};
  // A picture stamped ahead of now (a clock that went back) counts as stale.
  if (memory_ && latestSlot_ >= 0 && now >= latestTime_ && now - latestTime_ < kFresh)
    return {memory_->slot(latestSlot_), memory_->layout().stride};
  return {placeholder_.data(), kStride};
}

void CameraCore::setSink(std::shared_ptr<const SinkMemory> memory) {
  memory_ = std::move(memory);
  // A slot number means nothing in another memory, so nothing is shown from the new one until its
  // first frame.
  latestSlot_ = -1;
  // A studio feeds it again: the programs watching keep their device.
  studioAway_ = false;
  closingStill_.clear();
  reviewLinger();
}

void CameraCore::keepClosingStill() {
  // The copy is later handed out with kStride, so a sink with another row length is refused and
  // any earlier still stays.
  if (!memory_ || latestSlot_ < 0 || memory_->layout().stride != kStride) return;
  const uint8_t* picture = memory_->slot(latestSlot_);
  closingStill_.assign(picture, picture + kSlotBytes);
}

void CameraCore::studioLeft() {
  memory_.reset();
  latestSlot_ = -1;
  studioAway_ = true;
  reviewLinger();
}

bool CameraCore::takeFrame(const message::Frame& frame) {
  // Checked before anything changes: a refused frame leaves the previous picture and its time in
  // place.
  if (!memory_ || !frameInside(frame, memory_->layout(), memory_->size())) return false;
  latestSlot_ = frame.slot;
  // Freshness counts from the arrival here, not from a time in the message.
  latestTime_ = MediaClock::now();
  return true;
}

void CameraCore::handleQuit(const QByteArray& value) {
  if (value != "1") return;
  cameraLog(QStringLiteral("[kamera] kapanma istendi (yardımcı değiştirilecek)"));
  queue_.after(kQuitDelay, [this] {
    if (hooks_.exit) hooks_.exit(0);
  });
}

void CameraCore::adjustWatchers(int delta) {
  bool before = false, after = false;
  {
    std::lock_guard guard(watchLock_);
    before = watchers_ > 0;
    // Only crossings between none and some are reported: 0 to 1 calls the hook with true, 1 to 2
    // is silent.
    watchers_ = std::max(0, watchers_ + delta);
    after = watchers_ > 0;
  }
  // Called after the lock is released, so a hook that asks watched() does not block on the same
  // mutex.
  if (before != after && hooks_.clients) hooks_.clients(after);
}

bool CameraCore::watched() const {
  std::lock_guard guard(watchLock_);
  return watchers_ > 0;
}

}  // namespace pellavo::camera
