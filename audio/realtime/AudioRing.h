#pragma once
// A lock-free ring of interleaved stereo frames between one writer thread and
// one reader thread (either may change over time, as long as two writes or two
// reads never overlap). Neither ever waits for the other. A write that finds
// no room is dropped, and the reader then starts again from the next write:
// everything that waited is older than the gap. A shortfall reads as silence,
// and a live reader that has fallen far behind jumps to the newest sound.

#include <atomic>
#include <cstdint>
#include <memory>

namespace pellavo {

class AudioRing {
 public:
  // Capacity is seconds × rate frames (at least one).
  AudioRing(double seconds, double rate);
  AudioRing(const AudioRing&) = delete;
  AudioRing& operator=(const AudioRing&) = delete;

  // Writer. Appends n frames (2n samples); of a block longer than the ring
  // only its newest frames can be kept.
  void write(const float* samples, int64_t n);

  // Reader, for playback. Fills exactly n frames of `into`, leaving `keep`
  // frames in the ring as a latency cushion; what is missing is silence.
  void read(float* into, int64_t n, int64_t keep);
  // Reader, for consumers that take everything in order. Fills exactly n
  // frames: the oldest waiting, then silence. Answers the frames of sound.
  int64_t take(float* into, int64_t n);
  // Reader. Moves past what an overrun or clear() dropped. The writer makes
  // room only from where the reader has moved, so a reader that waits for
  // `available()` (which already leaves the drops out) calls this first, or
  // a ring that overran before it started reading stays full for good.
  void skipDropped();

  // Any thread: the reader drops everything written so far.
  void clear();
  // Any thread: frames waiting to be read.
  int64_t available() const;
  int64_t capacity() const { return cap_; }

 private:
  // The reader's position after the drops asked for so far.
  int64_t readPosition() const;
  void dropUpTo(int64_t position);
  void copyOut(float* into, int64_t from, int64_t count) const;

  std::unique_ptr<float[]> buf_;
  const int64_t cap_;
  // Frames ever written; and where the reader must skip to, set by the writer
  // on an overrun and by clear(). The reader reads both, so they share a line.
  alignas(64) std::atomic<int64_t> w_{0};
  std::atomic<int64_t> dropTo_{0};
  // Frames ever consumed or skipped, stored by the reader only, on its own line.
  alignas(64) std::atomic<int64_t> r_{0};
};

}  // namespace pellavo
