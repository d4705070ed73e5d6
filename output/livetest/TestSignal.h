#pragma once
// The self-test's generated signal: a test picture with a moving square (and,
// in the basic run, a sweeping bar or a busy noise background), laid out on a
// 2560×1440 canvas and drawn at the size asked for, and a 440 Hz tone in
// blocks of 480 stereo frames.

#include "platform/picture/Picture.h"
#include "platform/picture/PixelBuffer.h"

#include <utility>
#include <vector>

namespace pellavo {

class TestPicture {
 public:
  static constexpr int kWidth = 2560;
  static constexpr int kHeight = 1440;

  struct Options {
    bool bar = true;    // the white bar that sweeps across once per second
    bool busy = false;  // moving noise instead of the plain background (hard to encode)
    // The size drawn: the canvas scaled to it.
    int width = kWidth;
    int height = kHeight;
  };

  // The size to draw for renditions of these sizes: the largest landscape
  // one, never above the canvas, so that no rendition is reduced from a
  // bigger picture than it needs; the canvas when one is portrait or none is given.
  static std::pair<int, int> drawnSize(const std::vector<std::pair<int, int>>& renditions);

  explicit TestPicture(Options options);
  // The picture at `t` seconds since the run's start.
  Picture at(double t) const;

 private:
  Options options_;
  PixelBufferRef noise_;  // one tile of random pixels, repeated
};

class TestTone {
 public:
  static constexpr int kFrames = 480;
  // The next block: 480 interleaved stereo frames, both channels 0.2·sin(phase).
  const float* next();

 private:
  double phase_ = 0;
  std::vector<float> block_ = std::vector<float>(2 * kFrames);
};

}  // namespace pellavo
