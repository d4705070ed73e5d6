#pragma once
// Stands in for the compositor while a test or benchmark is live: 30 times a
// second it hands the live encoder of `output` (which outlives it) a wide picture (and a tall
// one while the encoder has a tall rendition), and writes a tone into `sound`
// (the program sound the encoders read) every 10 ms. The pictures change every frame so the encoder
// has real work to do.

#include "platform/SerialQueue.h"
#include "platform/picture/PixelBuffer.h"

#include <memory>
#include <vector>

namespace pellavo {
class LiveAudioTap;
class LiveOutput;
}

namespace pellavo::test {

class ProgramFeeder {
 public:
  ProgramFeeder(const LiveOutput& output, std::shared_ptr<LiveAudioTap> sound);
  ~ProgramFeeder();
  ProgramFeeder(const ProgramFeeder&) = delete;
  ProgramFeeder& operator=(const ProgramFeeder&) = delete;

 private:
  void paint(PixelBuffer& b);
  void tick();

  const LiveOutput& output_;
  const std::shared_ptr<LiveAudioTap> sound_;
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
