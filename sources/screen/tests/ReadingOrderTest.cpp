// Reading order, joined fragments and boxes of character ranges.

#include "sources/screen/tests/ScannerLines.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

using SecretScanner::Line;
using test::monoLine;

TEST(ReadingOrder, EmptyGivesEmpty) { EXPECT_TRUE(SecretScanner::joinRows({}).empty()); }

TEST(ReadingOrder, GapsBetweenFragments) {
  const double cell = 0.01;
  const struct {
    double gapCells;
    std::vector<QString> expected;
  } cases[] = {
      {0.5, {QStringLiteral("abcdef")}},
      {2, {QStringLiteral("abc def")}},
      {9, {QStringLiteral("abc"), QStringLiteral("def")}},
  };
  for (const auto& c : cases) {
    const Line left = monoLine(QStringLiteral("abc"), 0.1, 0.5, cell);
    const Line right = monoLine(QStringLiteral("def"), left.box.maxX() + c.gapCells * cell, 0.5, cell);
    // Given right to left: the row still reads left to right.
    const std::vector<Line> rows = SecretScanner::joinRows({right, left});
    std::vector<QString> texts;
    for (const Line& l : rows) texts.push_back(l.text);
    EXPECT_EQ(texts, c.expected) << c.gapCells;
  }
}

TEST(ReadingOrder, RowsNeedMoreThanTheOverlapLimit) {
  // Two boxes of height h whose overlap is exactly 0.55 × h, as the rule computes it.
  Line a = monoLine(QStringLiteral("upper"), 0.1, 0.5, 0.01, 0.02);
  const double h = a.box.height();
  double bottom = a.box.maxY() - 0.55 * h;
  auto overlapAt = [&](double minY) { return a.box.maxY() - std::max(a.box.minY(), minY); };
  // The nearest representable bottom whose overlap does not pass the limit.
  while (overlapAt(bottom) > 0.55 * h) bottom = std::nextafter(bottom, 1.0);
  ASSERT_NEAR(overlapAt(bottom), 0.55 * h, 1e-15);
  Line b = a;
  b.text = QStringLiteral("lower");
  b.box = RectF::fromEdges(0.2, bottom, 0.25, bottom + 2 * h);  // the smaller height is a's
  EXPECT_EQ(SecretScanner::joinRows({a, b}).size(), 2u);
  b.box = RectF::fromEdges(0.16, bottom - 1e-6, 0.21, bottom + 2 * h);
  EXPECT_EQ(SecretScanner::joinRows({a, b}).size(), 1u);
}

TEST(ReadingOrder, TopToBottomAndOnlyTheFirstLineOfARowCounts) {
  const Line top = monoLine(QStringLiteral("top"), 0.1, 0.80);
  const Line first = monoLine(QStringLiteral("first"), 0.1, 0.50);
  const Line second = monoLine(QStringLiteral("second"), 0.5, 0.488);  // overlaps `first` enough
  const Line third = monoLine(QStringLiteral("third"), 0.7, 0.476);    // overlaps only `second`
  const std::vector<Line> rows = SecretScanner::joinRows({third, second, first, top});
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].text, QStringLiteral("top"));
  EXPECT_EQ(rows[1].text, QStringLiteral("first"));
  EXPECT_EQ(rows[2].text, QStringLiteral("second"));
  EXPECT_EQ(rows[3].text, QStringLiteral("third"));
}

TEST(ReadingOrder, EqualMiddlesKeepLeftToRight) {
  const Line a = monoLine(QStringLiteral("left"), 0.1, 0.5);
  const Line b = monoLine(QStringLiteral("right"), 0.6, 0.5);
  const std::vector<Line> rows = SecretScanner::joinRows({b, a});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text, QStringLiteral("left"));
}

TEST(ReadingOrder, CompositePartSpansFragmentsAndSkipsTheSpace) {
  const double cell = 0.01;
  const Line left = monoLine(QStringLiteral("abc"), 0.1, 0.5, cell);
  const Line right = monoLine(QStringLiteral("def"), 0.15, 0.5, cell);  // 2 cells apart: one space
  const std::vector<Line> rows = SecretScanner::joinRows({left, right});
  ASSERT_EQ(rows.size(), 1u);
  const Line& joined = rows[0];
  ASSERT_EQ(joined.text, QStringLiteral("abc def"));
  const std::optional<RectF> span = joined.part(2, 5);  // "c d"
  ASSERT_TRUE(span);
  EXPECT_NEAR(span->minX(), 0.12, 1e-12);
  EXPECT_NEAR(span->maxX(), 0.16, 1e-12);
  EXPECT_FALSE(joined.part(3, 4));  // only the inserted space
}

// A word box service over fixed word boxes, for the range boxes of a recognised line.
struct Words {
  std::vector<std::pair<std::pair<int, int>, RectF>> boxes;
  std::optional<RectF> operator()(int a, int b) const {
    std::optional<RectF> box;
    for (const auto& [range, r] : boxes)
      if (range.first < b && range.second > a) box = box ? box->united(r) : r;
    return box;
  }
};

TEST(ReadingOrder, PartBoxTrimsInsideWords) {
  // "xx abcdefghij yy": the middle word spans 0.2 … 0.7.
  const QString text = QStringLiteral("xx abcdefghij yy");
  const RectF lineBox(0.05, 0.5, 0.8, 0.02);
  const Words words{{{{0, 2}, RectF(0.08, 0.5, 0.1, 0.02)},
                     {{3, 13}, RectF(0.2, 0.5, 0.5, 0.02)},
                     {{14, 16}, RectF(0.72, 0.5, 0.1, 0.02)}}};
  const std::optional<RectF> box = SecretScanner::partBox(text, lineBox, words, 6, 9);  // characters 3 … 5 of the word
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->minX(), 0.32, 1e-12);
  EXPECT_NEAR(box->maxX(), 0.53, 1e-12);
  EXPECT_FALSE(SecretScanner::partBox(text, lineBox, words, 4, 4));
  EXPECT_FALSE(SecretScanner::partBox(text, lineBox, words, 10, 17));
  // Inside the first word: first widened to the line's left edge, then trimmed.
  const std::optional<RectF> first = SecretScanner::partBox(text, lineBox, words, 1, 2);
  ASSERT_TRUE(first);
  EXPECT_NEAR(first->minX(), 0.08 + 0.4 * 0.05, 1e-12);
  EXPECT_NEAR(first->maxX(), 0.18, 1e-12);
}

}  // namespace
}  // namespace pellavo
