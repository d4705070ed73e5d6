#pragma once
// The self-test's signal on its timers: the test picture for every slot of the
// frame grid and the tone, each on a queue of its own, into a live encoder and
// the live-audio tap.

#include "output/encoder/LiveEncoder.h"
#include "output/livetest/TestSignal.h"
#include "platform/SerialQueue.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/picture/PixelBuffer.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace pellavo {

// The pictures are a steady source: one for every slot of the frame grid from
// the start, each stamped and drawn for its slot's time, as the studio's
// engine stamps its own.
class SignalFeeder {
 public:
  // The most pictures one tick hands over to catch up with slots it woke too
  // late for; a longer stall gives up the oldest, as a camera drops frames.
  static constexpr int64_t kCatchUp = 4;

  // `frames` ends the pictures after that many slots; 0 runs until cancelled.
  SignalFeeder(std::shared_ptr<LiveEncoder> encoder, TestPicture::Options options, double interval, int64_t frames = 0);
  ~SignalFeeder();
  SignalFeeder(const SignalFeeder&) = delete;
  SignalFeeder& operator=(const SignalFeeder&) = delete;

  // Stops both timers, after the pictures of the slots already due; no tick
  // runs after this returns.
  void cancel();

  double t0() const { return t0_; }
  // Pictures handed to the encoder so far.
  int64_t offered() const { return offered_.load(); }

 private:
  void videoTick();

  std::shared_ptr<LiveEncoder> encoder_;
  TestPicture picture_;
  TestTone tone_;
  std::shared_ptr<PixelBufferPool> pool_;
  PictureRenderer renderer_;
  const double t0_;
  const double interval_;
  const int64_t frames_;
  int64_t nextSlot_ = 0;  // the first frame slot without a picture
  std::atomic<int64_t> offered_{0};
  SerialQueue video_{"test-video"};
  SerialQueue audio_{"test-audio"};
  SerialQueue::TimerId videoTimer_ = 0;
  SerialQueue::TimerId audioTimer_ = 0;
  bool cancelled_ = false;
};

}  // namespace pellavo
