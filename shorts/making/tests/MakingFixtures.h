#pragma once
// Small media files made by the ffmpeg tool for the making tests, and a face
// finder that answers a fixed box.

#include "engine/vertical/AutoFramer.h"

#include <QString>

#include <atomic>
#include <optional>

namespace pellavo::shorts::test {

// A white 32 × 32 square moving right on black, 320 × 180 at 30 pictures a second.
bool makeMovingSquare(const QString& path, double seconds);
// The test portrait on the right of a grey 640 × 360 picture.
bool makeFaceVideo(const QString& path, double seconds);

class FixedFinder : public FaceFinder {
 public:
  explicit FixedFinder(std::optional<VerticalLayout::Face> face) : face_(face) {}
  std::vector<VerticalLayout::Face> find(const PixelBuffer&) override {
    ++calls;
    if (!face_) return {};
    return {*face_};
  }
  std::atomic<int> calls{0};

 private:
  std::optional<VerticalLayout::Face> face_;
};

}  // namespace pellavo::shorts::test
