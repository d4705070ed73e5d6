/*
 * Computes the outline of the studio mark's strokes and holds the table of platform marks. A
 * stroke is built as a list of points whose length does not depend on the progress, then turned
 * into a closed path. The platform marks are parsed from SVG path data on the first lookup and
 * shared from then on. Their colours stay text until brandHexColor turns them into a QColor.
 */
#include "studio/widgets/BrandMark.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellavo {

// Both strokes share one shape: a quarter ring from the left (angle π) up to the top (3π/2),
// continued by a straight tail that narrows to a tip on the right. The plain stroke grows from the
// tip back into the ring; the mirrored one grows from the ring's far end towards the tip and is
// turned round at the end.
std::vector<QPointF> markArcPointList(bool mirrored, int count, QPointF center, double s, double progress) {
  // The interpolations below divide by count - 1, so 1 would divide by zero.
  count = std::max(count, 2);
  const double pi = std::numbers::pi;
  const double cx = center.x(), cy = center.y();
  const double hx = cx + 0.41 * s;
  const double R = s, r = 0.65 * s, m = 0.825 * s;
  // The ring's length is measured along its middle radius m, so ring and tail can share one drawn
  // length d. With s = 100 the ring A is about 129.6 and the tail T is 26; progress 0.5 gives d ≈
  // 77.8, which is the whole tail and 51.8 of the ring, or 51.8 / 82.5 ≈ 0.63 rad (36°).
  const double A = pi * m / 2, T = 0.26 * s;
  const double d = (A + T) * std::clamp(progress, 0.0, 1.0);
  const auto at = [&](double theta, double rho) { return QPointF(hx + rho * std::cos(theta), cy + rho * std::sin(theta)); };
  // The tail's lower side is a straight line from the ring's inner edge (cy - r at hx) to the
  // outer edge (cy - R at hx + T), where the width reaches zero.
  const auto lowerEdge = [&](double x) { return cy - r - (x - hx) * (R - r) / T; };
  const QPointF tip(hx + T, cy - R);

  std::vector<QPointF> points;
  points.reserve(2 * count + 3);
  if (!mirrored) {
    // Still inside the tail. The corner points are repeated count times so that the list has the
    // same 2·count + 3 points as in the ring branch.
    if (d <= T) {
      const double e = hx + T - d;
      points.push_back(tip);
      points.emplace_back(e, cy - R);
      for (int i = 0; i < count; ++i) points.emplace_back(e, cy - R);
      for (int i = 0; i < count; ++i) points.emplace_back(e, lowerEdge(e));
      points.emplace_back(e, lowerEdge(e));
    } else {
      const double start = 3 * pi / 2;
      // What is left of d after the tail becomes an angle; at full progress (d - T) / m is A / m =
      // π/2, so the stroke ends at exactly π.
      const double thetaS = start - (d - T) / m;
      points.push_back(tip);
      points.emplace_back(hx, cy - R);
      for (int i = 0; i < count; ++i) points.push_back(at(start + i * (thetaS - start) / (count - 1), R));
      for (int i = 0; i < count; ++i) points.push_back(at(thetaS + i * (start - thetaS) / (count - 1), r));
      points.emplace_back(hx, cy - r);
    }
    return points;
  }
  // Ring only: out along the outer radius to thetaE, then back along the inner one to the start,
  // so the points follow the outline in order and can be joined as they are.
  if (d <= A) {
    const double thetaE = pi + d / m;
    for (int i = 0; i < count; ++i) points.push_back(at(pi + i * (thetaE - pi) / (count - 1), R));
    points.push_back(at(thetaE, R));
    points.push_back(at(thetaE, r));
    for (int i = 0; i < count; ++i) points.push_back(at(thetaE + i * (pi - thetaE) / (count - 1), r));
  } else {
    // The ring is complete and the tail ends at E. At full progress E is hx + T, and its two end
    // points meet in the tip.
    const double E = hx + (d - A);
    for (int i = 0; i < count; ++i) points.push_back(at(pi + i * (pi / 2) / (count - 1), R));
    points.emplace_back(E, cy - R);
    points.emplace_back(E, lowerEdge(E));
    for (int i = 0; i < count; ++i) points.push_back(at(3 * pi / 2 - i * (pi / 2) / (count - 1), r));
  }
  // A half turn about the centre, (x, y) → (2·cx - x, 2·cy - y). It keeps the order of the points.
  for (QPointF& p : points) p = QPointF(2 * cx - p.x(), 2 * cy - p.y());
  return points;
}

QPainterPath markArcPoints(bool mirrored, int count, QPointF center, double size, double progress) {
  const std::vector<QPointF> points = markArcPointList(mirrored, count, center, size, progress);
  QPainterPath path;
  path.moveTo(points.front());
  for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  path.closeSubpath();
  return path;
}

namespace {

// A null part colour leaves the part's colour unset, which makes drawBrandLogo fall back to the
// mark's own.
BrandMark::Mark make(double w, double h, const char* color, std::initializer_list<std::pair<const char*, const char*>> parts) {
  BrandMark::Mark mark;
  mark.size = QSizeF(w, h);
  mark.color = QString::fromLatin1(color);
  for (const auto& [data, partColor] : parts) {
    BrandMark::Part part;
    part.path = parseSVGPath(QByteArrayView(data));
    if (partColor) part.color = QString::fromLatin1(partColor);
    mark.parts.push_back(std::move(part));
  }
  return mark;
}

}  // namespace

const std::map<QString, BrandMark::Mark>& BrandMark::marks() {
  // Twitch, Kick and X: the outlines of the simple-icons package (CC0); Kick
  // narrowed to its 20.523-wide box. The YouTube body is our own path.
  static const std::map<QString, Mark> table = {
      {QStringLiteral("youtube"),
       make(29, 20, "#FF0033",
            {{"M24.6 0.6C27 1.2 28.3 3.1 28.6 5.4C29 8.4 29 11.6 28.6 14.6C28.3 16.9 27 18.8 24.6 19.4"
              "C21.2 20 7.8 20 4.4 19.4C2 18.8 0.7 16.9 0.4 14.6C0 11.6 0 8.4 0.4 5.4C0.7 3.1 2 1.2 4.4 0.6"
              "C7.8 0 21.2 0 24.6 0.6Z",
              nullptr},
             {"M19 10L11.5 5.75V14.25L19 10Z", "#FFFFFF"}})},
      {QStringLiteral("twitch"),
       make(24, 24, "#A970FF",
            {{"M11.571 4.714h1.715v5.143H11.57zm4.715 0H18v5.143h-1.714zM6 0L1.714 4.286v15.428h5.143V24"
              "l4.286-4.286h3.428L22.286 12V0zm14.571 11.143l-3.428 3.428h-3.429l-3 3v-3H6.857V1.714h13.714Z",
              nullptr}})},
      {QStringLiteral("kick"),
       make(20.523, 24, "#53FC18",
            {{"M0 0H7.696V5.333H10.261V2.667H12.827V0H20.523V8H17.957V10.667H15.392V13.333H17.957V16"
              "H20.523V24H12.827V21.333H10.261V18.667H7.696V24H0Z",
              nullptr}})},
      {QStringLiteral("x"),
       make(24, 24, "#FFFFFF",
            {{"M14.234 10.162 22.977 0h-2.072l-7.591 8.824L7.251 0H.258l9.168 13.343L.258 24H2.33l8.016-9.318"
              "L16.749 24h6.993zm-2.837 3.299-.929-1.329L3.076 1.56h3.182l5.965 8.532.929 1.329 7.754 11.09h-3.182z",
              nullptr}})},
  };
  return table;
}

// The pointer leads into the static table, so the caller does not own it and it stays valid
// between calls.
const BrandMark::Mark* BrandMark::mark(const QString& id) {
  const auto& table = marks();
  const auto found = table.find(id);
  return found == table.end() ? nullptr : &found->second;
}

QColor brandHexColor(const QString& text) {
  QString digits = text;
  while (digits.startsWith(QLatin1Char('#'))) digits.remove(0, 1);
  while (digits.endsWith(QLatin1Char('#'))) digits.chop(1);
  bool ok = false;
  const qulonglong wide = digits.toULongLong(&ok, 16);
  // Unsigned 32 bits: signs, spaces, "0x" and overflow do not read.
  const bool plainHex = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
    return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
  });
  // Only the low 24 bits are used: "80FF0033" gives the same colour as "FF0033". Short forms are
  // not expanded, so "F00" reads as 0x000F00, a green of 15 with no red.
  const uint32_t value = ok && plainHex && wide <= 0xFFFFFFFFull ? static_cast<uint32_t>(wide) : 0;
  return QColor::fromRgbF(((value >> 16) & 0xFF) / 255.0f, ((value >> 8) & 0xFF) / 255.0f, (value & 0xFF) / 255.0f);
}

}  // namespace pellavo
