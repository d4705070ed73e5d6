#pragma once
// The typography of every text a scene draws, and the fill of a shape layer.
// The renderer keys its text pictures on these values, so every field that
// changes the drawing is a field here.

#include "engine/model/EnumText.h"
#include "engine/model/Geometry.h"

#include <QString>

#include <optional>

namespace pellavo {

struct TextStyle {
  enum class Weight { regular, medium, semibold, bold, heavy };
  // Serves for the horizontal `align` and for `vertical` (leading = top).
  enum class Align { leading, center, trailing };

  double size = 64;  // pixels of the 1920 x 1080 design canvas
  Weight weight = Weight::semibold;
  RGBA color = kOpaqueWhite;
  Align align = Align::leading;
  std::optional<QString> font;  // family; none is the interface font
  bool shadow = true;
  bool uppercase = false;
  Align vertical = Align::center;
  // true: the frame keeps its width and the text wraps; absent and false both
  // let the frame follow the text, yet they are different values.
  std::optional<bool> fixedWidth;

  bool operator==(const TextStyle&) const = default;
};

struct ShapeStyle {
  RGBA fill;
  std::optional<RGBA> fill2;  // present: a left-to-right gradient from fill to fill2

  bool operator==(const ShapeStyle&) const = default;
};

template <>
struct EnumText<TextStyle::Weight> {
  static constexpr const char* typeName = "Weight";
  static constexpr std::array<const char*, 5> names = {"regular", "medium", "semibold", "bold", "heavy"};
};
template <>
struct EnumText<TextStyle::Align> {
  static constexpr const char* typeName = "Align";
  static constexpr std::array<const char*, 3> names = {"leading", "center", "trailing"};
};

}  // namespace pellavo
