/*
 * Reads path text in one pass into move, line, curve and close elements with absolute coordinates.
 * parseSVGPath takes a command letter, or carries on without one when a number comes next, pulls
 * the operands from the scanner in text order and updates the Reader. The Reader holds the current
 * point, subpath start and last control point that relative and smooth commands depend on. Arcs
 * become cubic curves. A byte that begins neither a command nor a number ends the reading with the
 * elements built so far, and toPainterPath hands a finished list to Qt.
 */
#include "engine/model/SvgPath.h"

#include <QPainterPath>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace pellavo {

namespace {

// Commas count as blanks, so "10,,20" reads like "10 20".
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

struct Reader {
  VectorPath path;
  double cx = 0, cy = 0;  // current point
  double sx = 0, sy = 0;  // subpath start
  double lx = 0, ly = 0;  // last control point
  bool straight = true;   // the previous command drew no curve

  // The zeroed control point is a filler: S and T look at it only while `straight` is false.
  void endStraight(double x, double y) {
    cx = x;
    cy = y;
    lx = ly = 0;
    straight = true;
  }
  void endCurve(double x, double y, double controlX, double controlY) {
    cx = x;
    cy = y;
    lx = controlX;
    ly = controlY;
    straight = false;
  }

  void arc(double rx, double ry, double degrees, bool large, bool sweep, double x, double y);
};

// Sums and reflections of finite numbers can still overflow; such a coordinate
// reads as 0 like an out-of-range number, so the path never holds NaN or infinity.
double finite(double v) { return std::isfinite(v) ? v : 0; }

bool allFinite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Converts the end-point form of an arc into at most four cubic curves. Values
// that overflow on the way (huge radii or coordinates) give a straight line
// instead, so no NaN reaches the segment count or the path.
void Reader::arc(double rx, double ry, double degrees, bool large, bool sweep, double x, double y) {
  // The radii are divisors further down, so a zero one has to leave here.
  if (rx == 0 || ry == 0 || (x == cx && y == cy)) {
    path.elements.push_back(PathElement::line(x, y));
    return endStraight(x, y);
  }
  rx = std::abs(rx);
  ry = std::abs(ry);
  const double phi = degrees * std::numbers::pi / 180;
  const double cosPhi = std::cos(phi);
  const double sinPhi = std::sin(phi);
  const double dx = (cx - x) / 2;
  const double dy = (cy - y) / 2;
  // Half the chord, turned into the ellipse's own axes.
  const double x1 = cosPhi * dx + sinPhi * dy;
  const double y1 = cosPhi * dy - sinPhi * dx;
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  // Radii too short to span the end points grow until they just do: radius 1 for a chord of length
  // 4 gives lambda 4 and radius 2.
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double rx2 = rx * rx;
  const double ry2 = ry * ry;
  const double d = rx2 * y1 * y1 + ry2 * x1 * x1;
  const double ratio = d != 0 ? (rx2 * ry2 - d) / d : 0;
  // Rounding can push the ratio just below zero when the radii barely fit; the clamp then puts the
  // centre on the middle of the chord.
  double c = std::sqrt(std::max(0.0, ratio));
  // Two ellipses pass through both end points; the flags choose the centre by the sign of c.
  if (large == sweep) c = -c;
  const double ccx = c * rx * y1 / ry;
  const double ccy = -c * ry * x1 / rx;
  const double centreX = cosPhi * ccx - sinPhi * ccy + (cx + x) / 2;
  const double centreY = sinPhi * ccx + cosPhi * ccy + (cy + y) / 2;
  const double ux = (x1 - ccx) / rx;
  const double uy = (y1 - ccy) / ry;
  const double vx = (-x1 - ccx) / rx;
  const double vy = (-y1 - ccy) / ry;
  const double theta = std::atan2(uy, ux);
  double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  // atan2 gives the shorter turn, so a turn against the sweep flag goes the other way round: -90
  // degrees becomes 270.
  if (sweep && delta < 0) delta += 2 * std::numbers::pi;
  if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;

  std::vector<PathElement> curves;
  // std::max would quietly turn a NaN ratio into 0, so every step is checked.
  if (allFinite({lambda, rx, ry, rx2 * ry2, d, ratio, cosPhi, sinPhi, centreX, centreY, theta, delta})) {
    // |delta| stays below 2 pi, so four quarter turns always suffice.
    const double quarters = std::clamp(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 0.001), 1.0, 4.0);
    const int n = static_cast<int>(quarters);
    const double step = delta / n;
    // Length of the control arms on the unit circle, about 0.5523 for a quarter turn.
    const double t = 4.0 / 3.0 * std::tan(step / 4);
    // Maps a unit circle point to the path: scale by the radii, rotate, then shift to the centre.
    auto point = [&](double p, double q) {
      return PathPoint{centreX + rx * p * cosPhi - ry * q * sinPhi, centreY + rx * p * sinPhi + ry * q * cosPhi};
    };
    double a = theta;
    for (int i = 0; i < n; ++i) {
      const double b = a + step;
      const PathPoint c1 = point(std::cos(a) - t * std::sin(a), std::sin(a) + t * std::cos(a));
      const PathPoint c2 = point(std::cos(b) + t * std::sin(b), std::sin(b) - t * std::cos(b));
      const PathPoint end = point(std::cos(b), std::sin(b));
      // One bad point discards the whole arc, which is why the pieces gather in `curves` before
      // any of them reaches the path.
      if (!allFinite({c1.x, c1.y, c2.x, c2.y, end.x, end.y})) {
        curves.clear();
        break;
      }
      curves.push_back(PathElement::cubic(c1.x, c1.y, c2.x, c2.y, end.x, end.y));
      a = b;
    }
  }
  if (curves.empty()) curves.push_back(PathElement::line(x, y));
  path.elements.insert(path.elements.end(), curves.begin(), curves.end());
  // Sets the exact end point from the text, so rounding in the last curve does not shift the
  // commands that follow.
  endStraight(x, y);
}

}  // namespace

void SVGPathScanner::skipSeparators() {
  while (!atEnd() && isSeparator(bytes_[pos_])) ++pos_;
}

// Marks off the longest run shaped like a number, then converts just that run. A second sign or
// dot ends it, so "10-5" gives 10 and -5, and "1.5.5" gives 1.5 and .5.
double SVGPathScanner::number() {
  skipSeparators();
  const qsizetype start = pos_;
  // Reads as '\0' past the end, so the lookahead needs no bounds checks of its own.
  auto at = [this](qsizetype i) { return i < bytes_.size() ? bytes_[i] : '\0'; };
  qsizetype i = pos_;
  if (at(i) == '+' || at(i) == '-') ++i;
  while (isDigit(at(i))) ++i;
  if (at(i) == '.') {
    ++i;
    while (isDigit(at(i))) ++i;
  }
  // An "e" belongs to the number only before a sign or digit; the step of 2 covers both
  // characters.
  if ((at(i) == 'e' || at(i) == 'E') && (at(i + 1) == '+' || at(i + 1) == '-' || isDigit(at(i + 1)))) {
    i += 2;
    while (isDigit(at(i))) ++i;
  }
  if (i == start) {
    // Stepping over the byte guarantees progress, so a caller that keeps asking for numbers
    // reaches the end.
    advance();
    return 0;
  }
  pos_ = i;
  const char* first = bytes_.data() + start;
  const char* last = bytes_.data() + i;
  if (*first == '+') ++first;  // from_chars takes no plus sign
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // Out of range (1e999, 1e-999) and partial conversions ("1e+", "-") read as 0.
  if (error != std::errc() || end != last || !std::isfinite(value)) return 0;
  return value;
}

// Takes a single byte because flags may be written without separators: "0110 10" after the
// rotation means flags 0 and 1, then the point 10, 10.
bool SVGPathScanner::flag() {
  skipSeparators();
  if (atEnd()) return false;
  const char c = peek();
  advance();
  return c == '1';
}

VectorPath parseSVGPath(QByteArrayView utf8) {
  SVGPathScanner s(utf8);
  Reader r;
  // Data that starts with a number is read as an absolute move.
  char command = 'M';
  while (true) {
    s.skipSeparators();
    if (s.atEnd()) break;
    const char next = s.peek();
    if (isLetter(next)) {
      command = next;
      s.advance();
    } else if (isDigit(next) || next == '+' || next == '-' || next == '.') {
      // The close case consumes nothing, so going on here would add close elements forever.
      if (command == 'Z' || command == 'z') break;  // a close takes no numbers
    } else {
      break;
    }

    const bool relative = command >= 'a' && command <= 'z';
    // Taken once per command, so all points of a relative curve are measured from where it starts,
    // not from each other.
    const double ox = relative ? r.cx : 0;
    const double oy = relative ? r.cy : 0;
    auto nx = [&] { return finite(s.number() + ox); };
    auto ny = [&] { return finite(s.number() + oy); };
    switch (command) {
      case 'M':
      case 'm': {
        // Operands go into locals first, since C++ does not fix the order in which call arguments
        // are evaluated and each read moves the scanner.
        const double x = nx();
        const double y = ny();
        r.path.elements.push_back(PathElement::move(x, y));
        r.sx = x;
        r.sy = y;
        r.endStraight(x, y);
        // Further number pairs after a move are lines: "m 10 10 5 5" moves to 10, 10 and draws to
        // 15, 15.
        command = relative ? 'l' : 'L';
        break;
      }
      case 'L':
      case 'l': {
        const double x = nx();
        const double y = ny();
        r.path.elements.push_back(PathElement::line(x, y));
        r.endStraight(x, y);
        break;
      }
      case 'H':
      case 'h': {
        const double x = nx();
        r.path.elements.push_back(PathElement::line(x, r.cy));
        r.endStraight(x, r.cy);
        break;
      }
      case 'V':
      case 'v': {
        const double y = ny();
        r.path.elements.push_back(PathElement::line(r.cx, y));
        r.endStraight(r.cx, y);
        break;
      }
      case 'C':
      case 'c': {
        const double x1 = nx(), y1 = ny();
        const double x2 = nx(), y2 = ny();
        const double x = nx(), y = ny();
        r.path.elements.push_back(PathElement::cubic(x1, y1, x2, y2, x, y));
        r.endCurve(x, y, x2, y2);
        break;
      }
      case 'S':
      case 's': {
        // Mirrors the last control point through the current point: 8, 6 seen from 10, 10 becomes
        // 12, 14. With no curve before it, the current point itself serves.
        const double x1 = r.straight ? r.cx : finite(2 * r.cx - r.lx);
        const double y1 = r.straight ? r.cy : finite(2 * r.cy - r.ly);
        const double x2 = nx(), y2 = ny();
        const double x = nx(), y = ny();
        r.path.elements.push_back(PathElement::cubic(x1, y1, x2, y2, x, y));
        r.endCurve(x, y, x2, y2);
        break;
      }
      case 'Q':
      case 'q': {
        const double x1 = nx(), y1 = ny();
        const double x = nx(), y = ny();
        r.path.elements.push_back(PathElement::quad(x1, y1, x, y));
        r.endCurve(x, y, x1, y1);
        break;
      }
      case 'T':
      case 't': {
        const double x1 = r.straight ? r.cx : finite(2 * r.cx - r.lx);
        const double y1 = r.straight ? r.cy : finite(2 * r.cy - r.ly);
        const double x = nx(), y = ny();
        r.path.elements.push_back(PathElement::quad(x1, y1, x, y));
        // Stores the mirrored control point, so a chain of T commands keeps alternating: after "M0
        // 0 Q5 5 10 0", "T20 0 30 0" uses 15, -5 and then 25, 5.
        r.endCurve(x, y, x1, y1);
        break;
      }
      case 'A':
      case 'a': {
        // Radii and rotation are not positions, so they skip the relative offset; only the end
        // point gets it.
        const double rx = s.number();
        const double ry = s.number();
        const double rotation = s.number();
        const bool large = s.flag();
        const bool sweep = s.flag();
        const double x = nx();
        const double y = ny();
        r.arc(rx, ry, rotation, large, sweep, x, y);
        break;
      }
      case 'Z':
      case 'z':
        r.path.elements.push_back(PathElement::close());
        // Drawing resumes at the subpath start, which is also the origin for a relative command
        // after the close.
        r.endStraight(r.sx, r.sy);
        break;
      default:
        return r.path;  // not a path command
    }
  }
  return r.path;
}

VectorPath parseSVGPath(const QString& data) {
  // The scanner only views these bytes, so the array must outlive the parse; the returned path
  // holds plain numbers and does not refer to it.
  const QByteArray utf8 = data.toUtf8();
  return parseSVGPath(QByteArrayView(utf8));
}

// The element type decides which points are read: a line uses p1 alone, a cubic all three.
QPainterPath toPainterPath(const VectorPath& path) {
  QPainterPath out;
  for (const PathElement& e : path.elements) {
    switch (e.type) {
      case PathElement::Type::moveTo: out.moveTo(e.p1.x, e.p1.y); break;
      case PathElement::Type::lineTo: out.lineTo(e.p1.x, e.p1.y); break;
      case PathElement::Type::quadTo: out.quadTo(e.p1.x, e.p1.y, e.p2.x, e.p2.y); break;
      case PathElement::Type::cubicTo: out.cubicTo(e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.p3.x, e.p3.y); break;
      case PathElement::Type::close: out.closeSubpath(); break;
    }
  }
  return out;
}

}  // namespace pellavo
