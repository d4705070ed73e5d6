#pragma once
// A ring of interleaved stereo frames between one writer thread and one reader
// thread. The writer never waits for the reader: an overrun drops the oldest
// frames. The reader never waits for the writer: a shortfall reads as silence,
// and a reader that has fallen far behind jumps to the newest sound.

#include "audio/dsp/SpinLock.h"

#include <cstdint>
#include <vector>

namespace pellavo {

class AudioRing {
 public:
  // Capacity is seconds × rate frames (at least one).
  AudioRing(double seconds, double rate);
  AudioRing(const AudioRing&) = delete;
  AudioRing& operator=(const AudioRing&) = delete;

  // Appends n frames (2n samples).
  void write(const float* samples, int64_t n);
  // Fills exactly n frames of `into`, leaving `keep` frames in the ring as a
  // latency cushion; what is missing is silence.
  void read(float* into, int64_t n, int64_t keep);
  // Drops everything waiting.
  void clear();

  int64_t capacity() const { return cap_; }
  // Frames waiting to be read.
  int64_t available() const;

 private:
  void copyOut(float* into, int64_t from, int64_t count) const;

  std::vector<float> buf_;
  int64_t cap_;
  int64_t w_ = 0;  // frames ever written
  int64_t r_ = 0;  // frames ever consumed
  mutable SpinLock lock_;
};

}  // namespace pellavo
