#pragma once
// The exchange through which the frame engine hands small copies of the
// program picture to the glows, while at least one glow is on screen. The
// studio's is one of its models, handed to its engine and its stage.

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {

class AmbientFeed {
 public:
  struct Snapshot {
    std::vector<uint8_t> bytes;  // BGRA, rows of width × 4 bytes
    int width = 0;
    int height = 0;
    int64_t generation = 0;
  };

  // Copies the picture (BGRA, `bytesPerRow` apart; 0 means width × 4) as
  // the newest snapshot. Nothing for an empty picture.
  void publish(const uint8_t* bgra, int width, int height, int bytesPerRow = 0);
  std::optional<Snapshot> ready() const;
  int viewers() const;
  // A glow came on screen / went away; the snapshot is dropped with the last.
  void join();
  void leave();

 private:
  mutable std::mutex lock_;
  int viewers_ = 0;
  int64_t generation_ = 0;
  std::optional<Snapshot> ready_;
};

}  // namespace pellavo
