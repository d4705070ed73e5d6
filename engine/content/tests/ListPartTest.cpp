/*
 * Draws list parts through DrawnContent::listPart on a renderer fed by an in-memory table, and
 * checks what came out. Some tests count the texts newly added to the renderer's text cache,
 * others read pixels or compare with a stored picture. listOf builds the common list and each test
 * changes what it needs. The table must be filled under the same source name that listOf sets, or
 * the list has no rows to draw.
 */
#include "engine/content/tests/ContentTestSupport.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using namespace contenttest;
using rendertest::Pixels;

// With 42 for a row and 10 for spacing, vertical rows start at 0, 52, 104 and so on; the expected
// counts rest on that. The {{#}} puts the row number into the text, so no two rows share a cache
// entry.
DataList listOf(DataList::Layout layout, int64_t limit = 8) {
  DataList l;
  l.source = QStringLiteral("sıra");
  l.templateText = QStringLiteral("{{#}}. {{name}}");
  l.layout = layout;
  l.limit = limit;
  l.spacing = 10;
  l.style.size = 24;  // row height 42 at scale 1
  l.style.shadow = false;
  l.style.color = {1, 1, 1, 1};
  l.rowBackground = std::nullopt;
  return l;
}

// Rows drawn = distinct row texts laid out.
int64_t rowsDrawn(const DataList& list, int64_t sourceRows, const RectF& rect, double now = 0) {
  auto data = std::make_shared<TableData>();
  data->rows(QStringLiteral("sıra"), sourceRows);
  // A new renderer starts with an empty text cache, so the insert count belongs to this one draw.
  SceneRenderer r(servicesWith(data));
  (void)DrawnContent::listPart(r, list, rect, 1, now);
  return r.textCache.inserts();
}

TEST(List, RowLimitsAndWholeRows) {
  struct Case {
    const char* what;
    DataList list;
    int64_t sourceRows;
    RectF rect;
    int64_t rows;
  };
  DataList grid0 = listOf(DataList::Layout::grid, 8);
  grid0.columns = 0;
  DataList horizontal = listOf(DataList::Layout::horizontal, 1000);
  horizontal.spacing = 0;
  // A row is drawn only if all of it fits. A height of 100 holds two: the second ends at 94, the
  // third would end at 146. A height of 1080 holds 20 (20 × 42 + 19 × 10 = 1030, one more needs
  // 1082), and 200 holds four in the single-column grid (198).
  const Case cases[] = {
      {"limit 0 shows one row", listOf(DataList::Layout::vertical, 0), 12, RectF(0, 0, 600, 600), 1},
      {"vertical stops before a row that does not fit", listOf(DataList::Layout::vertical, 8), 12,
       RectF(0, 0, 600, 100), 2},
      {"vertical, room for all", listOf(DataList::Layout::vertical, 8), 5, RectF(0, 0, 600, 1000), 5},
      {"horizontal caps at 500", horizontal, 2000, RectF(0, 0, 1920 * 2, 200), 500},
      {"vertical 1000 over 2000 draws what fits", listOf(DataList::Layout::vertical, 1000), 2000,
       RectF(0, 0, 600, 1080), 20},
      {"grid with columns 0 is one column", grid0, 12, RectF(0, 0, 600, 200), 4},
      {"no rows, no picture", listOf(DataList::Layout::vertical), 0, RectF(0, 0, 600, 600), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(rowsDrawn(c.list, c.sourceRows, c.rect), c.rows) << c.what;

  // Here the table was given no source at all, and the result itself must be empty, not merely
  // free of texts.
  auto data = std::make_shared<TableData>();
  SceneRenderer r(servicesWith(data));
  EXPECT_FALSE(DrawnContent::listPart(r, listOf(DataList::Layout::vertical), RectF(0, 0, 10, 10), 1, 0));
}

TEST(List, RotateChangesRowAtLeastEverySecondAndDissolvesBetween) {
  DataList list = listOf(DataList::Layout::rotate);
  list.interval = 0.5;  // at least one second
  auto data = std::make_shared<TableData>();
  data->rows(QStringLiteral("sıra"), 3);
  SceneRenderer r(servicesWith(data));
  const RectF rect(0, 0, 400, 60);
  // Counts only what this call added. The renderer is kept between calls, so a row laid out
  // earlier adds nothing, and the expected counts hold only for the times in this order.
  auto shownText = [&](double now) {
    const int64_t before = r.textCache.inserts();
    (void)DrawnContent::listPart(r, list, rect, 1, now);
    return r.textCache.inserts() - before;
  };
  // Taken as it stands, an interval of 0.5 would already have moved on from row 1 at 0.5. The
  // one-second minimum puts 0.5 and 0.9 in row 1, 1.1 in row 2 and 2.5 in row 3.
  EXPECT_EQ(shownText(0.5), 1) << "row 1 alone";
  EXPECT_EQ(shownText(0.9), 0) << "still row 1";
  EXPECT_EQ(shownText(1.1), 1) << "row 2 appears, dissolving from row 1 (already laid out)";
  EXPECT_EQ(shownText(2.5), 1) << "row 3";

  // One row never dissolves: mid-phase and phase start look the same.
  auto single = std::make_shared<TableData>();
  single->rows(QStringLiteral("sıra"), 1);
  SceneRenderer s(servicesWith(single));
  const QImage early = imageOf(*DrawnContent::listPart(s, list, rect, 1, 3.05), 400, 60);
  const QImage late = imageOf(*DrawnContent::listPart(s, list, rect, 1, 3.9), 400, 60);
  EXPECT_EQ(early, late);
}

TEST(List, RowBackgroundsAndTickerLayout) {
  auto data = std::make_shared<TableData>();
  data->rows(QStringLiteral("sıra"), 3);
  SceneRenderer r(servicesWith(data));
  DataList list = listOf(DataList::Layout::vertical);
  const RectF rect(0, 0, 400, 200);
  // The cut-off for skipping a background lies between these two alphas: the fainter one must
  // leave exactly zero behind.
  for (const auto& [alpha, drawn] : {std::pair{0.0005, false}, std::pair{0.01, true}}) {
    list.rowBackground = RGBA{1, 0, 0, alpha};
    const Pixels px(*DrawnContent::listPart(r, list, rect, 1, 0), 400, 200);
    // Far right of the first row: no text there, only the background.
    EXPECT_EQ(px.atTop(395, 21)[3] > 0, drawn) << alpha;
  }
  // The loop left a background of alpha 0.01 in the list; without this reset the strip would not
  // be transparent.
  list.rowBackground = std::nullopt;
  list.layout = DataList::Layout::ticker;
  const auto strip = DrawnContent::listPart(r, list, RectF(0, 0, 1200, 50), 1, 0);
  ASSERT_TRUE(strip);
  const Pixels px(*strip, 1200, 50);
  EXPECT_EQ(px.at(1199, 1)[3], 0.0f) << "transparent strip without a row background";
}

TEST(List, GoldenList) {
  auto data = std::make_shared<TableData>();
  data->rows(QStringLiteral("sıra"), 6, QStringLiteral("İzleyici "));
  SceneRenderer r(servicesWith(data));
  DataList list = listOf(DataList::Layout::vertical, 4);
  list.rowBackground = RGBA{0.1, 0.1, 0.16, 0.85};
  list.style.size = 28;
  // The list sits 20 in from each side of the 520 × 300 image. Its background is not opaque, so
  // the blend with the image's colour is compared too.
  const auto picture = DrawnContent::listPart(r, list, RectF(20, 20, 480, 260), 1, 0);
  ASSERT_TRUE(picture);
  EXPECT_TRUE(matchesGolden(imageOf(*picture, 520, 300, QColor(60, 90, 140)), QStringLiteral("list.png")));
}

}  // namespace
}  // namespace pellavo
