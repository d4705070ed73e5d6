/*
 * Converts a picture to RGB, runs the face network on it and turns the corner-based boxes it
 * returns into centre-based ones.
 */
#include "engine/vertical/BlazeFaceFinder.h"

#include "platform/vision/BlazeFace.h"

namespace pellavo {

BlazeFaceFinder::BlazeFaceFinder() = default;
// Defined here because unique_ptr needs the complete BlazeFace to delete it.
BlazeFaceFinder::~BlazeFaceFinder() = default;

std::vector<VerticalLayout::Face> BlazeFaceFinder::find(const PixelBuffer& picture) {
  if (!net_) net_ = std::make_unique<BlazeFace>();
  if (!net_->available()) return {};
  const cv::Mat rgb = rgbFromBuffer(picture);
  if (rgb.empty()) return {};
  std::vector<VerticalLayout::Face> faces;
  for (const FaceBox& f : net_->detect(rgb)) {
    const cv::Rect2f& b = f.box;
    faces.push_back({b.x + b.width / 2.0, b.y + b.height / 2.0, b.width, b.height});
  }
  return faces;
}

}  // namespace pellavo
