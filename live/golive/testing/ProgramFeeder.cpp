/*
 * Two timers on separate serial queues do the work: one paints pooled buffers and pushes them to
 * the encoder, the other fills a block of sine samples for the sound tap. The encoder is looked up
 * on every tick, so a feeder may be built before going live and simply idles while there is none.
 */
#include "live/golive/testing/ProgramFeeder.h"

#include "audio/tap/LiveAudioTap.h"
#include "output/encoder/LiveEncoder.h"
#include "output/encoder/LiveOutput.h"
#include "platform/MediaClock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pellavo::test {

ProgramFeeder::ProgramFeeder(const LiveOutput& output, std::shared_ptr<LiveAudioTap> sound)
    : output_(output),
      sound_(std::move(sound)),
      wide_(PixelBufferPool::create(1920, 1080, PixelFormat::bgra)),
      tall_(PixelBufferPool::create(1080, 1920, PixelFormat::bgra)) {
  videoTimer_ = video_.every(1.0 / 30, [this] { tick(); });
  audioTimer_ = audio_.every(0.01, [this] {
    // 480 frames at 48000 Hz fill exactly the 10 ms between ticks. The phase carries over, so the
    // sine has no jump between blocks.
    for (int i = 0; i < 480; ++i) {
      const float v = 0.2f * static_cast<float>(std::sin(phase_));
      tone_[2 * i] = tone_[2 * i + 1] = v;
      phase_ += 2 * M_PI * 440 / 48000;
    }
    sound_->write(tone_.data(), 480);
  });
}

ProgramFeeder::~ProgramFeeder() {
  video_.cancel(videoTimer_);
  audio_.cancel(audioTimer_);
  // Waits behind a tick that is already running, which still uses the members.
  video_.sync([] {});
  audio_.sync([] {});
}

void ProgramFeeder::paint(PixelBuffer& b) {
  // A bar that moves, over a background whose shade changes.
  const int bar = (frame_ * 16) % b.width();
  for (int y = 0; y < b.height(); ++y) {
    uint8_t* row = b.row(y);
    std::memset(row, (frame_ + y / 8) & 0xff, static_cast<size_t>(b.width()) * 4);
    for (int x = bar; x < std::min(b.width(), bar + 40); ++x) std::memset(row + 4 * x, 0xff, 4);
  }
}

void ProgramFeeder::tick() {
  ++frame_;
  std::shared_ptr<LiveEncoder> encoder = output_.encoder();
  if (!encoder) return;
  // Both pictures of one tick carry the same timestamp.
  const double now = MediaClock::now();
  if (PixelBufferRef b = wide_->make()) {
    paint(*b);
    encoder->pushVideo(b, now);
  }
  if (encoder->portrait()) {
    if (PixelBufferRef b = tall_->make()) {
      paint(*b);
      encoder->pushVideo(b, now);
    }
  }
}

}  // namespace pellavo::test
