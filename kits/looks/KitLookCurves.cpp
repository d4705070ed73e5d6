// The grade steps that carry more than a formula: monotone tone curves and
// the two vectorscope qualifiers (one hue range; all hues squeezed towards a
// line).

#include "kits/looks/KitLook.h"
#include "kits/looks/KitLookStepKit.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace pellavo {

using namespace lookstep;

// Degrees run counter-clockwise from the +cb axis, the same angle atan2(cr, cb) gives in hueStep.
// Pure red shows it: toScope puts it near cb −0.115, cr 0.5, which is about 103°.
const std::vector<std::pair<QString, float>>& KitLook::hueNames() {
  static const std::vector<std::pair<QString, float>> names{
      {"red", 103},   {"skin", 124}, {"orange", 138}, {"yellow", 175}, {"green", 230},
      {"cyan", 283},  {"teal", 304}, {"blue", 355},   {"magenta", 50}};
  return names;
}

// The result is in radians. A string in "color" wins and "angle" is then not read; any other kind
// of "color" value is passed over. An unknown name reports an error and returns 0, so callers
// still build a step and the report carries the failure.
float KitLook::hueAngle(KitObject& object, bool angleRequired) {
  const QJsonValue color = object.dict().value(QStringLiteral("color"));
  if (color.isString()) {
    object.markUsed(QStringLiteral("color"));
    for (const auto& [name, degrees] : hueNames())
      if (name == color.toString()) return degrees * kPi / 180;
    QStringList sorted;
    for (const auto& row : hueNames()) sorted << row.first;
    sorted.sort();
    KitObject::error(object.report(), object.childPath(QStringLiteral("color")),
                     QStringLiteral("one of ") + sorted.join(QStringLiteral(", ")) +
                         QStringLiteral("; or give \"angle\" in vectorscope degrees"));
    return 0;
  }
  // The fallback of 124 is the same angle as "skin".
  const double degrees = object.number(QStringLiteral("angle"), angleRequired, 0, 360).value_or(124);
  return float(degrees) * kPi / 180;
}

// Builds a cubic Hermite curve whose tangents are limited so that it never overshoots between two
// points, then samples it at 256 even positions. Needs at least two points with strictly
// increasing x, which curveStep checks first.
KitLook::CurveTable KitLook::curveTable(const std::vector<std::array<double, 2>>& points) {
  const size_t n = points.size();
  std::vector<double> x(n), y(n), d(n - 1), m(n);
  for (size_t i = 0; i < n; ++i) {
    x[i] = points[i][0];
    y[i] = points[i][1];
  }
  for (size_t i = 0; i + 1 < n; ++i) d[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
  m[0] = d[0];
  m[n - 1] = d[n - 2];
  // Where the slope changes sign or is flat the tangent is 0, so a peak or dip in the points stays
  // exactly at the point.
  for (size_t i = 1; i + 1 < n; ++i) m[i] = d[i - 1] * d[i] <= 0 ? 0 : (d[i - 1] + d[i]) / 2;
  for (size_t i = 0; i + 1 < n; ++i) {
    // A flat segment must stay flat, and the division by d[i] below would fail.
    if (d[i] == 0) {
      m[i] = m[i + 1] = 0;
      continue;
    }
    const double a = m[i] / d[i], b = m[i + 1] / d[i];
    // Keeps (a, b) within a circle of radius 3, which is enough for a monotone segment. For [0,
    // 0], [0.5, 0.1], [1, 1] the slopes are 0.2 and 1.8 and the middle tangent is 1; the first
    // segment has a = 1, b = 5, so t is about 0.588 and the tangents drop to about 0.118 and
    // 0.588. Tangents only shrink here, so segments already handled stay within the limit.
    if (a * a + b * b > 9) {
      const double t = 3 / std::sqrt(a * a + b * b);
      m[i] = t * a * d[i];
      m[i + 1] = t * b * d[i];
    }
  }
  CurveTable table{};
  for (int k = 0; k < 256; ++k) {
    const double v = k / 255.0;
    double value;
    // Before the first and after the last point the end values hold. This also bounds the search
    // below, as v is then less than the last x.
    if (v <= x[0]) {
      value = y[0];
    } else if (v >= x[n - 1]) {
      value = y[n - 1];
    } else {
      size_t i = 0;
      while (!(v <= x[i + 1])) ++i;
      const double h = x[i + 1] - x[i], t = (v - x[i]) / h;
      const double t2 = t * t, t3 = t2 * t;
      value = (2 * t3 - 3 * t2 + 1) * y[i] + (t3 - 2 * t2 + t) * h * m[i] + (-2 * t3 + 3 * t2) * y[i + 1] +
              (t3 - t2) * h * m[i + 1];
      value = std::clamp(value, 0.0, 1.0);
    }
    table[size_t(k)] = float(value);
  }
  return table;
}

// Interpolates linearly between neighbouring entries: v = 0.5 gives u = 127.5, halfway between
// entries 127 and 128. At v = 1 both indices are 255, so nothing past the table is read.
float KitLook::curveValue(const CurveTable& table, float v) {
  const float u = clamp01f(v) * 255;
  const int i = int(u);
  const int j = std::min(i, 254) + 1;
  return table[size_t(i)] + (table[size_t(j)] - table[size_t(i)]) * (u - float(i));
}

ColorStepRef KitLook::curveStep(KitObject& o) {
  const QString channel =
      o.text(QStringLiteral("channel"), false, QStringList{"rgb", "r", "g", "b", "luma"}, 500).value_or("rgb");
  const auto value = o.value(QStringLiteral("points"));
  std::vector<std::array<double, 2>> points;
  bool valid = value && value->isArray();
  if (valid) {
    for (const QJsonValue& e : value->toArray()) {
      const QJsonArray pair = e.toArray();
      if (!e.isArray() || pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble()) {
        valid = false;
        continue;
      }
      points.push_back({pair[0].toDouble(), pair[1].toDouble()});
    }
    valid = valid && points.size() >= 2 && points.size() <= 16;
    for (size_t i = 0; valid && i < points.size(); ++i) {
      const auto [x, y] = points[i];
      // The minimum gap in x keeps the divisors in curveTable away from zero.
      valid = x >= 0 && x <= 1 && y >= 0 && y <= 1 && (i == 0 || x > points[i - 1][0] + 0.001);
    }
  }
  if (!valid) {
    KitObject::error(o.report(), o.childPath(QStringLiteral("points")),
                     QStringLiteral("2 to 16 points [x, y], each 0…1, x strictly increasing, like [[0, 0], [0.25, 0.2], "
                                    "[0.75, 0.82], [1, 1]]"));
    return nullptr;
  }
  const CurveTable table = curveTable(points);
  if (channel == "r" || channel == "g" || channel == "b") {
    const int k = channel == "r" ? 0 : channel == "g" ? 1 : 2;
    return makeStep([table, k](const LookRGB& x) {
      LookRGB out = x;
      out[size_t(k)] = curveValue(table, x[size_t(k)]);
      return out;
    });
  }
  if (channel == "luma")
    return makeStep([table](const LookRGB& x) {
      const float y = lumaOf(x);
      // Dividing by a luma near zero would blow up, so near-black becomes the grey that the curve
      // gives for 0. The negated test also catches not-a-number.
      if (!(y > 0.0001f)) {
        const float k = curveValue(table, 0);
        return LookRGB{k, k, k};
      }
      // One factor for all three channels keeps their ratios. Results above 1 are limited later by
      // the step wrapper.
      const float f = curveValue(table, y) / y;
      return LookRGB{x[0] * f, x[1] * f, x[2] * f};
    });
  return makeStep([table](const LookRGB& x) {
    return LookRGB{curveValue(table, x[0]), curveValue(table, x[1]), curveValue(table, x[2])};
  });
}

ColorStepRef KitLook::hueStep(KitObject& o) {
  const float centre = hueAngle(o, true);
  const float width = float(o.number(QStringLiteral("width"), false, 5, 180).value_or(40)) * kPi / 180;
  const float saturation = float(o.number(QStringLiteral("saturation"), false, 0, 3).value_or(1));
  const float luminance = float(o.number(QStringLiteral("luminance"), false, -0.5, 0.5).value_or(0));
  const float shift = float(o.number(QStringLiteral("shift"), false, -180, 180).value_or(0)) * kPi / 180;
  return makeStep([centre, width, saturation, luminance, shift](const LookRGB& x) {
    const Scope s = toScope(x);
    const float c = std::sqrt(s.cb * s.cb + s.cr * s.cr);
    // Nearly neutral colours have no dependable hue and pass unchanged.
    if (!(c > 0.004f)) return x;
    // The angular distance, brought into 0…π wherever the centre lies (a
    // centre past 180° and a hue below −180° are more than 2π apart raw).
    float d = std::fmod(std::abs(std::atan2(s.cr, s.cb) - centre), 6.283185f);
    // The shorter way round: centre 355° and hue 10° differ by 345°, which becomes 15°.
    if (d > kPi) d = 6.283185f - d;
    const float u = smoothf((c - 0.004f) / 0.046f);
    // Full effect reaches width / 2 from the centre and fades to none at width. With the default
    // 40 that is full up to 20°, half at 30° and nothing from 40°.
    const float w = smoothf((d - width / 2) / (width / 2));
    const float k = u * (1 - w);
    const float theta = shift * k;
    const float cb = s.cb * std::cos(theta) - s.cr * std::sin(theta);
    const float cr = s.cb * std::sin(theta) + s.cr * std::cos(theta);
    const float sat = 1 + (saturation - 1) * k;
    return fromScope(s.y + luminance * k, sat * cb, sat * cr);
  });
}

// Splits the chroma into a part along the line and a part across it, scales each, and turns them
// back; luma is kept. A squash of 1 puts every hue on the line. The push is added whatever the
// chroma, so neutral greys are tinted too.
ColorStepRef KitLook::axisStep(KitObject& o) {
  const float theta = hueAngle(o, false);
  const float squash = float(o.number(QStringLiteral("squash"), false, 0, 1).value_or(0.5));
  const float gain = float(o.number(QStringLiteral("gain"), false, 0, 2).value_or(1));
  const float push = float(o.number(QStringLiteral("push"), false, -0.2, 0.2).value_or(0));
  const float cosT = std::cos(theta), sinT = std::sin(theta);
  return makeStep([cosT, sinT, squash, gain, push](const LookRGB& x) {
    const Scope s = toScope(x);
    const float along = s.cb * cosT + s.cr * sinT;
    const float across = s.cr * cosT - s.cb * sinT;
    const float a = push + gain * along, p = across * (1 - squash);
    return fromScope(s.y, a * cosT - p * sinT, a * sinT + p * cosT);
  });
}

}  // namespace pellavo
