/*
 * Converts between RGB, HSB, bytes and hex text. colorByte is the one place where a channel is
 * rounded to 8 bits; byteEqual, hex6 and hex8 all go through it, so colours that compare equal
 * also print alike.
 */
#include "studio/widgets/color/ColorValues.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

// Splits the hue circle into six sectors and blends within one. Hue 0.25 with full saturation and
// brightness scales to 1.5: sector 1, f 0.5, q 0.5, giving (0.5, 1, 0). Hue 1 scales to 6 and
// wraps to sector 0, red.
RGBA HSB::rgba(double alpha) const {
  const double v = b;
  const double scaled = h * 6;
  const double i = std::floor(scaled);
  const double f = scaled - i;
  const double p = (1 - s) * v;
  const double q = (1 - s * f) * v;
  const double t = (1 - s * (1 - f)) * v;
  // The remainder keeps the sign of i, so a negative sector falls to the last case.
  const int64_t sector = std::isfinite(i) ? int64_t(i) % 6 : 5;
  switch (sector) {
    case 0: return {v, t, p, alpha};
    case 1: return {q, v, p, alpha};
    case 2: return {p, v, t, alpha};
    case 3: return {p, q, v, alpha};
    case 4: return {t, p, v, alpha};
    default: return {v, p, q, alpha};
  }
}

HSB HSB::fromRGB(double r, double g, double b) {
  r = std::clamp(r, 0.0, 1.0);
  g = std::clamp(g, 0.0, 1.0);
  b = std::clamp(b, 0.0, 1.0);
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double delta = max - min;
  double h = 0;
  if (delta > 0.00001) {
    if (r == max)
      h = std::fmod((g - b) / delta, 6.0);
    else if (g == max)
      h = (b - r) / delta + 2;
    else
      h = (r - g) / delta + 4;
    h /= 6;
    // When red is largest and blue exceeds green the hue is negative: (1, 0, 0.5) gives -0.5 / 6,
    // about -0.083, which becomes 0.917.
    if (h < 0) h += 1;
  }
  // Black would otherwise divide 0 by 0.
  const double s = max <= 0 ? 0 : delta / max;
  return {h, s, max};
}

int colorByte(double channel) {
  if (!(channel >= 0)) return 0;  // also NaN
  return int(std::round(std::min(channel, 1.0) * 255));
}

bool byteEqual(const RGBA& a, const RGBA& b) {
  return colorByte(a.r) == colorByte(b.r) && colorByte(a.g) == colorByte(b.g) && colorByte(a.b) == colorByte(b.b) &&
         colorByte(a.a) == colorByte(b.a);
}

QString hex6(const RGBA& c) {
  return QString::asprintf("%02X%02X%02X", colorByte(c.r), colorByte(c.g), colorByte(c.b));
}

QString hex8(const RGBA& c) {
  return QString::asprintf("%02X%02X%02X%02X", colorByte(c.r), colorByte(c.g), colorByte(c.b), colorByte(c.a));
}

std::optional<RGBA> fromHex(const QString& text) {
  QString digits = text.trimmed();
  if (digits.startsWith(QLatin1Char('#'))) digits.remove(0, 1);
  if (digits.size() != 3 && digits.size() != 6 && digits.size() != 8) return std::nullopt;
  // Characters are checked one by one because toUInt below is not asked whether it succeeded, and
  // in base 16 it would also accept a prefix such as "0x".
  for (const QChar c : digits) {
    const char16_t u = c.unicode();
    const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    if (!hex) return std::nullopt;
  }
  if (digits.size() == 3) {
    QString wide;
    // Each digit is doubled: "f80" becomes "ff8800".
    for (const QChar c : digits) wide.append(c).append(c);
    digits = wide;
  }
  const uint32_t v = digits.toUInt(nullptr, 16);
  auto channel = [](uint32_t byte) { return double(byte & 0xFF) / 255.0; };
  if (digits.size() == 8) return RGBA{channel(v >> 24), channel(v >> 16), channel(v >> 8), channel(v)};
  return RGBA{channel(v >> 16), channel(v >> 8), channel(v), 1};
}

QString alphaPercentText(double alpha) { return QString::number(int64_t(std::round(alpha * 100))); }

}  // namespace pellavo
