/*
 * Decodes one track's pictures on a queue of its own while the reader takes them in order. frame()
 * queues the wanted frame and a few after it, then waits until decode() has stored that one. A run
 * number ties queued work to the reader's present position, so a jump makes older work drop
 * itself.
 */
#include "editor/playback/TrackDecoder.h"

#include "output/takes/SeekableSource.h"
#include "engine/animated/AnimatedVideo.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

TrackDecoder::TrackDecoder(Plan plan) : TrackDecoder(std::move(plan), Options{}) {}

TrackDecoder::TrackDecoder(Plan plan, Options options) : plan_(std::move(plan)), options_(options) {
  // Below zero, the frame asked for would itself not be queued and frame() would wait for good.
  options_.ahead = std::max<int64_t>(0, options_.ahead);
}

TrackDecoder::~TrackDecoder() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    // Keeps a picture still being decoded from being stored, since decode() compares the run again
    // afterwards.
    ++run_;
    ready_.clear();
  }
  decoded_.notify_all();
}

PixelBufferRef TrackDecoder::frame(int64_t n) {
  std::unique_lock guard(lock_);
  for (;;) {
    if (stopping_) return nullptr;
    // With first_ 10 and queued_ 13, frames 10 to 13 go on with the run; 9 or 14 starts a new one.
    const bool onRun = queued_ >= first_ && n >= first_ && n <= queued_;
    if (!onRun) {
      // A jump: what was decoded ahead is of no use, and the source reads
      // from the new frame (seeking when it is behind or far ahead).
      ++run_;
      ready_.clear();
      queued_ = n - 1;
    }
    first_ = n;
    ready_.erase(ready_.begin(), ready_.lower_bound(n));
    queueUpTo(n + options_.ahead);
    const int run = run_;
    decoded_.wait(guard, [&] { return stopping_ || run != run_ || ready_.count(n) > 0; });
    // The run changes on another caller's jump or at the end; going round again asks anew or
    // returns null.
    if (run != run_) continue;
    return ready_.at(n);
  }
}

std::optional<Failure> TrackDecoder::broken() const {
  std::lock_guard guard(lock_);
  return broken_;
}

int TrackDecoder::held() const {
  std::lock_guard guard(lock_);
  return int(ready_.size());
}

void TrackDecoder::queueUpTo(int64_t last) {
  for (int64_t n = queued_ + 1; n <= last; ++n) queue_.async([this, run = run_, n] { decode(run, n); });
  queued_ = std::max(queued_, last);
}

void TrackDecoder::decode(int run, int64_t n) {
  {
    std::lock_guard guard(lock_);
    if (stopping_ || run != run_ || n < first_) return;
  }
  const std::optional<Pick> pick = plan_(n);
  PixelBufferRef picture = pick ? read(*pick) : nullptr;
  {
    std::lock_guard guard(lock_);
    if (source_ && source_->broken() && !broken_) broken_ = source_->broken();
    // Checked again because the reader may have moved on while the lock was free for decoding.
    if (run != run_ || n < first_) return;
    ready_[n] = std::move(picture);
  }
  decoded_.notify_all();
}

PixelBufferRef TrackDecoder::read(const Pick& pick) {
  if (file_ != pick.file) {
    // Remembered even if opening fails, so a bad file is not reopened for each frame.
    file_ = pick.file;
    source_.reset();
    const auto facts = VideoSource::open(pick.file);
    fileStart_ = facts ? facts->start : 0;
    if (auto opened = SeekableSource::open(pick.file, {}, 0, options_.threads)) source_ = std::move(*opened);
  }
  if (!source_) return nullptr;
  // Time in 90 kHz ticks, half a millisecond late so that rounding does not fall before the
  // picture: 1.0 s in a file starting at 0.5 gives 135045.
  const int64_t pts = std::llround((pick.source + 0.0005 + fileStart_) * 90000.0);
  if (pick.whole.isValid()) return source_->frameAsNv12(pts, pick.whole.width(), pick.whole.height());
  return source_->frame(pts);
}

}  // namespace pellavo
