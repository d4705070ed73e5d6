#pragma once
// SVG path data (the "d" attribute) read into a vector path of our own. The
// reader never fails: it reads as far as it can and returns what it built.
// Platform marks and the paths of kit canvas scripts come through here, so the
// input is outside text.

#include <QByteArrayView>
#include <QString>

#include <vector>

class QPainterPath;

namespace pellavo {

struct PathPoint {
  double x = 0;
  double y = 0;
  bool operator==(const PathPoint&) const = default;
};

struct PathElement {
  enum class Type { moveTo, lineTo, quadTo, cubicTo, close };

  Type type = Type::moveTo;
  // moveTo/lineTo: p1 is the point; quadTo: p1 control, p2 end; cubicTo: p1, p2 controls, p3 end.
  PathPoint p1;
  PathPoint p2;
  PathPoint p3;

  bool operator==(const PathElement&) const = default;

  static PathElement move(double x, double y) { return {Type::moveTo, {x, y}, {}, {}}; }
  static PathElement line(double x, double y) { return {Type::lineTo, {x, y}, {}, {}}; }
  static PathElement quad(double cx, double cy, double x, double y) { return {Type::quadTo, {cx, cy}, {x, y}, {}}; }
  static PathElement cubic(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    return {Type::cubicTo, {c1x, c1y}, {c2x, c2y}, {x, y}};
  }
  static PathElement close() { return {Type::close, {}, {}, {}}; }
};

struct VectorPath {
  std::vector<PathElement> elements;
  bool operator==(const VectorPath&) const = default;
  bool isEmpty() const { return elements.empty(); }
};

// Reads the UTF-8 bytes of the path data; only ASCII bytes mean anything.
class SVGPathScanner {
 public:
  explicit SVGPathScanner(QByteArrayView bytes) : bytes_(bytes) {}

  bool atEnd() const { return pos_ >= bytes_.size(); }
  qsizetype position() const { return pos_; }
  char peek() const { return atEnd() ? '\0' : bytes_[pos_]; }
  void advance() { if (!atEnd()) ++pos_; }
  void skipSeparators();
  // The next number; 0 when none stands there (one byte is stepped over), when
  // the text does not convert, or when it is out of range (such as 1e999).
  double number();
  // One byte after separators: true only for "1"; false at the end.
  bool flag();

 private:
  QByteArrayView bytes_;
  qsizetype pos_ = 0;
};

VectorPath parseSVGPath(QByteArrayView utf8);
VectorPath parseSVGPath(const QString& data);

QPainterPath toPainterPath(const VectorPath& path);

}  // namespace pellavo
