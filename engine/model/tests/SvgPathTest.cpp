#include "engine/model/SvgPath.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <cmath>
#include <numbers>

using namespace pellavo;
using E = PathElement;

namespace pellavo {
void PrintTo(const PathElement& e, std::ostream* os) {
  const char* names[] = {"move", "line", "quad", "cubic", "close"};
  *os << names[static_cast<int>(e.type)] << "(" << e.p1.x << "," << e.p1.y << " " << e.p2.x << "," << e.p2.y << " "
      << e.p3.x << "," << e.p3.y << ")";
}
}  // namespace pellavo

namespace {

void expectElements(const VectorPath& got, const std::vector<PathElement>& want, double eps = 1e-9) {
  ASSERT_EQ(got.elements.size(), want.size()) << ::testing::PrintToString(got.elements);
  for (size_t i = 0; i < want.size(); ++i) {
    const PathElement& g = got.elements[i];
    const PathElement& w = want[i];
    EXPECT_EQ(g.type, w.type) << i;
    for (auto [a, b] : {std::pair{g.p1, w.p1}, std::pair{g.p2, w.p2}, std::pair{g.p3, w.p3}}) {
      EXPECT_NEAR(a.x, b.x, eps) << "element " << i << ": " << ::testing::PrintToString(g);
      EXPECT_NEAR(a.y, b.y, eps) << "element " << i << ": " << ::testing::PrintToString(g);
    }
  }
}

}  // namespace

TEST(SvgPath, ReadsCommandsAsElements) {
  struct Case { const char* data; std::vector<PathElement> want; };
  const Case cases[] = {
      {"", {}},
      {"M10 10", {E::move(10, 10)}},
      {"M10 10 20 20", {E::move(10, 10), E::line(20, 20)}},
      {"m10 10 20 20", {E::move(10, 10), E::line(30, 30)}},
      {"10 10 20 20", {E::move(10, 10), E::line(20, 20)}},  // a leading number reads as M
      {"M0 0L10 10Z l5 0", {E::move(0, 0), E::line(10, 10), E::close(), E::line(5, 0)}},
      {"M0 .028h7.7v5.32h2.561v-2.66",
       {E::move(0, 0.028), E::line(7.7, 0.028), E::line(7.7, 5.348), E::line(10.261, 5.348), E::line(10.261, 2.688)}},
      {"M0 0L10", {E::move(0, 0), E::line(10, 0)}},
      {"M0 0L10 #5", {E::move(0, 0), E::line(10, 0), E::line(5, 0)}},
      {"M0 0 X 5 5", {E::move(0, 0)}},
      {"M0 0 L5 5 Z 3 3", {E::move(0, 0), E::line(5, 5), E::close()}},
      {"M1 2 H5 V7 h1 v1", {E::move(1, 2), E::line(5, 2), E::line(5, 7), E::line(6, 7), E::line(6, 8)}},
      {"M0 0C0 10 10 10 10 0S20 -10 20 0", {E::move(0, 0), E::cubic(0, 10, 10, 10, 10, 0), E::cubic(10, -10, 20, -10, 20, 0)}},
      {"M5 5S10 0 20 5", {E::move(5, 5), E::cubic(5, 5, 10, 0, 20, 5)}},  // no curve before: first control at the point
      {"M0 0Q5 5 10 0T20 0", {E::move(0, 0), E::quad(5, 5, 10, 0), E::quad(15, -5, 20, 0)}},
      {"M0 0Q5 5 10 0T20 0T30 0", {E::move(0, 0), E::quad(5, 5, 10, 0), E::quad(15, -5, 20, 0), E::quad(25, 5, 30, 0)}},
      {"M0 0C0 10 10 10 10 0T20 0", {E::move(0, 0), E::cubic(0, 10, 10, 10, 10, 0), E::quad(10, -10, 20, 0)}},
      {"M1 1c1 1 2 2 3 3q1 0 2 2", {E::move(1, 1), E::cubic(2, 2, 3, 3, 4, 4), E::quad(5, 4, 6, 6)}},
      {"M0 0A0 5 0 0 1 10 0", {E::move(0, 0), E::line(10, 0)}},
      {"M0 0A5 5 0 1 1 0 0", {E::move(0, 0), E::line(0, 0)}},
      {"M1 2 3 4z m1 1", {E::move(1, 2), E::line(3, 4), E::close(), E::move(2, 3)}},
      {"M0,0\tL1\r\n,1", {E::move(0, 0), E::line(1, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    expectElements(parseSVGPath(QString::fromLatin1(c.data)), c.want);
  }
}

TEST(SvgPath, Numbers) {
  struct Case { const char* text; std::vector<double> values; };
  const Case cases[] = {
      {"10-5", {10, -5}},
      {"-.008", {-0.008}},
      {"1e3 2E-1", {1000, 0.2}},
      {"0.5.5", {0.5, 0.5}},
      {"+3", {3}},
      {"5.", {5}},
      {"1e+", {0}},        // an exponent without digits does not convert
      {"1ez", {1, 0, 0}},  // "e" not followed by a sign or digit is not part of the number
      {"- 3", {0, 3}},     // a lone sign
      {"#", {0}},          // no number: one byte stepped over
      {"1e999", {0}},      // out of range reads as 0, never as infinity
      {"-1e999", {0}},
      {"1e-999", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SVGPathScanner s{QByteArrayView(c.text)};
    for (double want : c.values) EXPECT_DOUBLE_EQ(s.number(), want);
    EXPECT_TRUE(s.atEnd());
  }
  SVGPathScanner end{QByteArrayView("")};
  EXPECT_EQ(end.number(), 0);  // missing at the end reads as 0
}

TEST(SvgPath, Arcs) {
  // A half circle of radius 5 from (0, 0) to (10, 0): two quarter curves about (5, 0).
  const VectorPath half = parseSVGPath(QStringLiteral("M0 0A5 5 0 0 1 10 0"));
  ASSERT_EQ(half.elements.size(), 3u);
  EXPECT_EQ(half.elements[1].type, E::Type::cubicTo);
  EXPECT_EQ(half.elements[2].type, E::Type::cubicTo);
  const double t = 4.0 / 3 * std::tan(std::numbers::pi / 8);
  expectElements(half, {E::move(0, 0), E::cubic(0, -5 * t, 5 - 5 * t, -5, 5, -5), E::cubic(5 + 5 * t, -5, 10, -5 * t, 10, 0)});
  // Radii too small are scaled up to reach: the same half circle.
  expectElements(parseSVGPath(QStringLiteral("M0 0A1 1 0 0 1 10 0")), half.elements);
  // A quarter turn is one curve.
  const VectorPath quarter = parseSVGPath(QStringLiteral("M0 0A10 10 0 0 1 10 10"));
  ASSERT_EQ(quarter.elements.size(), 2u);
  EXPECT_EQ(quarter.elements[1].type, E::Type::cubicTo);
  EXPECT_NEAR(quarter.elements[1].p3.x, 10, 1e-9);
  EXPECT_NEAR(quarter.elements[1].p3.y, 10, 1e-9);
  // The large arc of the same ends: three quarters, three curves.
  EXPECT_EQ(parseSVGPath(QStringLiteral("M0 0A10 10 0 1 1 10 10")).elements.size(), 4u);
  // Flags packed without separators: "10" is large = true, sweep = false.
  const VectorPath packed = parseSVGPath(QStringLiteral("M0 0a5 5 0 10 10 0"));
  const VectorPath spaced = parseSVGPath(QStringLiteral("M0 0a5,5 0 1,0 10 0"));
  expectElements(packed, spaced.elements);
  EXPECT_GT(packed.elements[1].p1.y, 0);  // sweep false runs the other way round: below the line
  // The end point is taken exactly as read, so a following command starts there.
  const VectorPath then = parseSVGPath(QStringLiteral("M0 0A5 5 30 0 1 10 0l1 1"));
  EXPECT_EQ(then.elements.back(), E::line(11, 1));
}

// Outside data must never reach an integer conversion with NaN or an
// unbounded segment count: such arcs become a line to their end point.
TEST(SvgPath, ArcsWithValuesThatOverflowBecomeLines) {
  struct Case { const char* data; PathElement last; };
  const Case cases[] = {
      {"M0 0A1e999 5 0 0 1 10 0", E::line(10, 0)},          // radius reads as 0
      {"M0 0A5 5 1e999 0 1 10 0", E::cubic(0, 0, 0, 0, 0, 0)},  // rotation reads as 0: a normal arc
      {"M0 0A1e308 1e308 0 0 1 10 0", E::line(10, 0)},      // squares overflow
      {"M0 0A1e-320 1e-320 0 0 1 10 0", E::line(10, 0)},    // divisions overflow
      {"M1e308 0A5 5 0 0 1 -1e308 0", E::line(-1e308, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    const VectorPath p = parseSVGPath(QString::fromLatin1(c.data));
    ASSERT_GE(p.elements.size(), 2u);
    for (const PathElement& e : p.elements)
      for (const PathPoint& pt : {e.p1, e.p2, e.p3}) EXPECT_TRUE(std::isfinite(pt.x) && std::isfinite(pt.y));
    if (c.last.type == E::Type::lineTo) {
      EXPECT_EQ(p.elements.back(), c.last);
    }
    EXPECT_LE(p.elements.size(), 5u);
  }
}

// Coordinates that overflow when a relative offset is added or a control point
// reflected read as 0, like numbers out of range.
TEST(SvgPath, OverflowingCoordinatesReadAsZero) {
  struct Case { const char* data; std::vector<PathElement> want; };
  const Case cases[] = {
      {"M1e308 0l1e308 5", {E::move(1e308, 0), E::line(0, 5)}},
      {"M0 0Q-1e308 0 1e308 0T5 5", {E::move(0, 0), E::quad(-1e308, 0, 1e308, 0), E::quad(0, 0, 5, 5)}},
      {"M0 0C0 0 -1e308 1 1e308 1S1 1 2 2", {E::move(0, 0), E::cubic(0, 0, -1e308, 1, 1e308, 1), E::cubic(0, 1, 1, 1, 2, 2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    expectElements(parseSVGPath(QString::fromLatin1(c.data)), c.want, 0);
  }
}

TEST(SvgPath, PainterPathKeepsTheElements) {
  const VectorPath p = parseSVGPath(QStringLiteral("M0 0L10 0Q15 5 10 10C5 15 0 15 0 10Z l5 0"));
  const QPainterPath qp = toPainterPath(p);
  EXPECT_EQ(qp.elementAt(0).type, QPainterPath::MoveToElement);
  EXPECT_EQ(qp.elementAt(1).type, QPainterPath::LineToElement);
  EXPECT_EQ(qp.currentPosition(), QPointF(5, 0));  // after a close the next line starts at the subpath start
  EXPECT_EQ(qp.boundingRect(), QRectF(0, 0, 12.5, 13.75));
  EXPECT_TRUE(toPainterPath(VectorPath{}).isEmpty());
}
