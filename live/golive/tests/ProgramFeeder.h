#pragma once
// Stands in for the compositor while a test or benchmark is live: 30 times a
// second it hands the shared live output's encoder a wide picture (and a tall
// one while the encoder has a tall rendition), and writes a tone into the
// live-audio tap every 10 ms. The pictures change every frame so the encoder
// has real work to do.

#include "audio/tap/LiveAudioTap.h"
#include "output/encoder/LiveEncoder.h"
#include "output/encoder/LiveOutput.h"
#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "platform/picture/PixelBuffer.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace pellavo::test {

class ProgramFeeder {
 public:
  ProgramFeeder()
      : wide_(PixelBufferPool::create(1920, 1080, PixelFormat::bgra)),
        tall_(PixelBufferPool::create(1080, 1920, PixelFormat::bgra)) {
    videoTimer_ = video_.every(1.0 / 30, [this] { tick(); });
    audioTimer_ = audio_.every(0.01, [this] {
      for (int i = 0; i < 480; ++i) {
        const float v = 0.2f * static_cast<float>(std::sin(phase_));
        tone_[2 * i] = tone_[2 * i + 1] = v;
        phase_ += 2 * M_PI * 440 / 48000;
      }
      LiveAudioTap::shared().write(tone_.data(), 480);
    });
  }
  ~ProgramFeeder() {
    video_.cancel(videoTimer_);
    audio_.cancel(audioTimer_);
    video_.sync([] {});
    audio_.sync([] {});
  }

 private:
  void paint(PixelBuffer& b) {
    // A bar that moves, over a background whose shade changes.
    const int bar = (frame_ * 16) % b.width();
    for (int y = 0; y < b.height(); ++y) {
      uint8_t* row = b.row(y);
      std::memset(row, (frame_ + y / 8) & 0xff, static_cast<size_t>(b.width()) * 4);
      for (int x = bar; x < std::min(b.width(), bar + 40); ++x) std::memset(row + 4 * x, 0xff, 4);
    }
  }
  void tick() {
    ++frame_;
    std::shared_ptr<LiveEncoder> encoder = LiveOutput::shared().encoder();
    if (!encoder) return;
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

  std::shared_ptr<PixelBufferPool> wide_;
  std::shared_ptr<PixelBufferPool> tall_;
  std::vector<float> tone_ = std::vector<float>(960);
  double phase_ = 0;
  int frame_ = 0;
  SerialQueue video_{"test-program"};
  SerialQueue audio_{"test-tone"};
  SerialQueue::TimerId videoTimer_ = 0;
  SerialQueue::TimerId audioTimer_ = 0;
};

}  // namespace pellavo::test
