#pragma once
// Rectangles in fractions of a canvas and straight-alpha sRGB colours.

namespace pellavo {

// Origin at the top left, y grows downwards. A layer frame is measured against
// the output canvas (reference 1920 x 1080), a crop against the layer's own picture.
struct NRect {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;

  bool operator==(const NRect&) const = default;
};

// sRGB, components 0...1, alpha not premultiplied.
struct RGBA {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 0;

  bool operator==(const RGBA&) const = default;
};

inline constexpr NRect kWholeCanvas{0, 0, 1, 1};
inline constexpr RGBA kOpaqueWhite{1, 1, 1, 1};
inline constexpr RGBA kOpaqueBlack{0, 0, 0, 1};

}  // namespace pellavo
