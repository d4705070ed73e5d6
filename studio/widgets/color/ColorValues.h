#pragma once
// The colour arithmetic every colour control shares: hue/saturation/brightness,
// 8-bit channels, hex texts and the opacity percentage. Colours are compared
// only at 8-bit precision (byte-equal), never as raw doubles.

#include "engine/model/Geometry.h"

#include <QString>

#include <optional>

namespace pellavo {

// Hue as a fraction of a turn (0 red, 1/3 green, 2/3 blue, 1 red again),
// saturation and brightness, each 0...1.
struct HSB {
  double h = 0;
  double s = 0;
  double b = 0;

  // The colour with `alpha` (passed through). Inputs are not clamped.
  RGBA rgba(double alpha) const;
  // Channels are clamped to 0...1; a grey (spread ≤ 1e-5) has hue 0.
  static HSB fromRGB(double r, double g, double b);

  bool operator==(const HSB&) const = default;
};

// 0...255, half away from zero; negative and NaN give 0.
int colorByte(double channel);
// All four channels agree at 8 bits.
bool byteEqual(const RGBA& a, const RGBA& b);

// "FF7B2C": red, green, blue in upper-case digits, no "#".
QString hex6(const RGBA& color);
// "0A84FF80": red, green, blue, alpha.
QString hex8(const RGBA& color);
// Three, six or eight hexadecimal digits after trimming white space and one
// leading "#"; three digits are widened, six mean opaque. None otherwise.
std::optional<RGBA> fromHex(const QString& text);
// Alpha × 100 rounded half away from zero, unclamped, without "%".
QString alphaPercentText(double alpha);

}  // namespace pellavo
