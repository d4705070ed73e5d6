#pragma once
// Named music beds: each a set of looping clips with per-sample fades. The
// owner starts, retargets and stops beds; the real-time mix adds them. The
// table has a fixed capacity so that the mix never allocates; a bed that has
// faded out stays in its slot, holding its loops, until the owner reuses the
// slot, so the mix never frees either.

#include "audio/realtime/TryLock.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace pellavo {

class BedMixer {
 public:
  static constexpr int kMaxBeds = 8;
  static constexpr int kMaxLoops = 4;

  struct Loop {
    std::vector<float> left, right;  // equal lengths
    float gain = 1.0f;
    bool fromStart = true;
    std::optional<double> attack;  // seconds
  };

  // What a bed looks like between blocks, for the owner and the tests.
  struct View {
    float target = 0;
    float down = 0;
    std::vector<float> level;
    std::vector<float> up;
    std::vector<int64_t> pos;
  };

  // A bed asked on again while it fades out rises from its current level
  // without restarting its loops. False when the table is full (the bed
  // does not play) or when `on` is false for a bed that is not playing.
  bool set(const QString& key, std::vector<Loop> loops, bool on, double fadeIn, double fadeOut);
  // Adds every bed into `left`/`right` (`stride` floats apart), n frames.
  // Real-time safe: skips the block when the owner holds the table.
  void mix(float* left, float* right, int stride, int64_t n, float volume) noexcept;

  std::optional<View> view(const QString& key);
  int playingCount();

 private:
  struct Bed {
    QString key;
    bool live = false;  // false once faded out; the owner frees `loops`
    std::shared_ptr<const std::vector<Loop>> loops;
    std::array<int64_t, kMaxLoops> pos{};
    std::array<float, kMaxLoops> level{};
    std::array<float, kMaxLoops> up{};
    float target = 0;
    float down = 0;
  };
  Bed* find(const QString& key);

  TryLock lock_;
  std::array<Bed, kMaxBeds> beds_;
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace pellavo
