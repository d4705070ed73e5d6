#include "output/livetest/SignalFeeder.h"

#include "audio/tap/LiveAudioTap.h"
#include "platform/MediaClock.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

SignalFeeder::SignalFeeder(std::shared_ptr<LiveEncoder> encoder, TestPicture::Options options, double interval,
                           int64_t frames)
    : encoder_(std::move(encoder)),
      picture_(options),
      pool_(PixelBufferPool::create(options.width, options.height, PixelFormat::bgra)),
      t0_(MediaClock::now()),
      interval_(interval),
      frames_(frames) {
  auto tick = [this] { videoTick(); };
  video_.async(tick);
  videoTimer_ = video_.every(interval, tick);
  auto tone = [this] { encoder_->sound()->write(tone_.next(), TestTone::kFrames); };
  audio_.async(tone);
  audioTimer_ = audio_.every(0.01, tone);
}

SignalFeeder::~SignalFeeder() {
  if (!cancelled_) cancel();
}

void SignalFeeder::cancel() {
  cancelled_ = true;
  video_.cancel(videoTimer_);
  audio_.cancel(audioTimer_);
  video_.sync([this] { videoTick(); });
  audio_.sync([] {});
}

void SignalFeeder::videoTick() {
  if (!pool_) return;
  // The timer skips a deadline it missed entirely, so a tick offers every
  // slot due since the last one; a slot is due from a quarter of a frame
  // before its time, which a tick on time always reaches.
  int64_t due = static_cast<int64_t>(std::floor((MediaClock::now() - t0_) / interval_ + 0.25));
  if (frames_ > 0) due = std::min(due, frames_ - 1);
  nextSlot_ = std::max(nextSlot_, due - kCatchUp + 1);
  for (; nextSlot_ <= due; ++nextSlot_) {
    PixelBufferRef buffer = pool_->make();
    if (!buffer) return;  // every buffer is still with the encoder: this slot waits for the next tick
    const double time = t0_ + static_cast<double>(nextSlot_) * interval_;
    if (!renderer_.render(picture_.at(time - t0_), *buffer)) continue;
    encoder_->pushVideo(buffer, time);
    offered_.fetch_add(1);
  }
}

}  // namespace pellavo
