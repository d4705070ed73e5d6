// The stage layouts' placements: rows worked out by hand, and for every
// layout, guest count and flag the rules all placements keep.

#include "guests/stage/GuestLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo::test {
namespace {

using L = GuestLayout;
using R = std::optional<QRectF>;
constexpr R kNone = std::nullopt;

::testing::AssertionResult sameRect(const R& a, const R& b) {
  // Two missing rectangles count as equal; one missing against one present is a failure, so a tile
  // that should be hidden cannot pass by being ignored.
  if (!a && !b) return ::testing::AssertionSuccess();
  if (!a || !b) return ::testing::AssertionFailure() << (a ? "unexpected rectangle" : "missing rectangle");
  // The largest of the four differences decides. The hand-worked values are rounded to two
  // decimals, such as 602.67 for 1808 / 3, which is about 0.003 off and well inside the 0.01.
  const double d = std::max({std::abs(a->x() - b->x()), std::abs(a->y() - b->y()), std::abs(a->width() - b->width()),
                             std::abs(a->height() - b->height())});
  if (d < 0.01) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a->x() << ", " << a->y() << ", " << a->width() << ", " << a->height()
                                       << ") against (" << b->x() << ", " << b->y() << ", " << b->width() << ", "
                                       << b->height() << ")";
}

// guestRects has one entry per guest, in order, with kNone for a guest the layout leaves out; an
// empty vector means no guests, not hidden ones.
struct Row {
  const char* what;
  L layout;
  bool vertical;
  int guests;
  bool host;
  bool screen;
  R hostRect;
  std::vector<R> guestRects;
  R screenRect;
};

TEST(GuestLayout, PlacementsWorkedOutByHand) {
  // In grid, five tiles make rows of three and two. Each is 602.67 by 339, a 16:9 shape; two rows
  // and a gap take 698, so the first starts at 191 and the second at 191 + 339 + 20 = 550. The
  // lower two are centred, which gives x 347.33. Vertical tiles, apart from solo, lie between y
  // 120 and 1620 with a gap of 16, as in 742 + 16 + 742 = 1500.
  const Row rows[] = {
      {"side, host and one guest", L::side, false, 1, true, false, QRectF(36, 36, 914, 1008), {QRectF(970, 36, 914, 1008)}, kNone},
      {"side, host and two guests", L::side, false, 2, true, false, QRectF(36, 148.27, 602.67, 783.47),
       {QRectF(658.67, 148.27, 602.67, 783.47), QRectF(1281.33, 148.27, 602.67, 783.47)}, kNone},
      {"grid, host and two guests", L::grid, false, 2, true, false, QRectF(36, 36, 914, 494),
       {QRectF(970, 36, 914, 494), QRectF(503, 550, 914, 494)}, kNone},
      {"grid, one guest alone", L::grid, false, 1, false, false, kNone, {QRectF(36, 36, 1848, 1008)}, kNone},
      {"grid, host and four guests", L::grid, false, 4, true, false, QRectF(36, 191, 602.67, 339),
       {QRectF(658.67, 191, 602.67, 339), QRectF(1281.33, 191, 602.67, 339), QRectF(347.33, 550, 602.67, 339),
        QRectF(970, 550, 602.67, 339)},
       kNone},
      {"guestBig, host and one guest", L::guestBig, false, 1, true, false, QRectF(1464, 288, 420, 504),
       {QRectF(36, 36, 1408, 1008)}, kNone},
      {"guestBig, host and two guests", L::guestBig, false, 2, true, false, QRectF(1464, 194, 420, 336),
       {QRectF(36, 36, 1408, 1008), QRectF(1464, 550, 420, 336)}, kNone},
      {"hostBig, one guest and no host", L::hostBig, false, 1, false, false, kNone, {QRectF(0, 0, 1920, 1080)}, kNone},
      {"hostBig, two guests and no host", L::hostBig, false, 2, false, false, kNone,
       {QRectF(36, 36, 1408, 1008), QRectF(1464, 288, 420, 504)}, kNone},
      {"hostBig, host and one guest", L::hostBig, false, 1, true, false, QRectF(36, 36, 1408, 1008),
       {QRectF(1464, 288, 420, 504)}, kNone},
      {"solo with the host shown", L::solo, false, 2, true, false, kNone, {QRectF(0, 0, 1920, 1080), kNone}, kNone},
      {"speaker, host and three guests", L::speaker, false, 3, true, false, QRectF(0, 0, 1920, 1080),
       {kNone, kNone, kNone}, kNone},
      {"speaker without the host", L::speaker, false, 2, false, false, kNone, {QRectF(0, 0, 1920, 1080), kNone}, kNone},
      {"screen, host and one guest", L::screen, false, 1, true, true, QRectF(1484, 130, 400, 400),
       {QRectF(1484, 550, 400, 400)}, QRectF(36, 138.375, 1428, 803.25)},
      {"screen, host and two guests", L::screen, false, 2, true, true, QRectF(1484, 40, 400, 320),
       {QRectF(1484, 380, 400, 320), QRectF(1484, 720, 400, 320)}, QRectF(36, 138.375, 1428, 803.25)},
      {"screen alone", L::screen, false, 0, false, true, kNone, {}, QRectF(36, 138.375, 1428, 803.25)},
      {"screen without a screen is grid", L::screen, false, 1, true, false, QRectF(36, 282.94, 914, 514.13),
       {QRectF(970, 282.94, 914, 514.13)}, kNone},
      {"nobody", L::side, false, 0, false, false, kNone, {}, kNone},
      {"vertical grid, host and one guest", L::grid, true, 1, true, false, QRectF(24, 120, 1032, 742),
       {QRectF(24, 878, 1032, 742)}, kNone},
      {"vertical side, host and two guests", L::side, true, 2, true, false, QRectF(24, 120, 508, 742),
       {QRectF(548, 120, 508, 742), QRectF(286, 878, 508, 742)}, kNone},
      {"vertical guestBig, host and one guest", L::guestBig, true, 1, true, false, QRectF(24, 1066, 1032, 554),
       {QRectF(24, 120, 1032, 930)}, kNone},
      {"vertical solo", L::solo, true, 1, false, false, kNone, {QRectF(0, 0, 1080, 1920)}, kNone},
      {"vertical screen, host and one guest", L::screen, true, 1, true, true, QRectF(24, 743.5, 1032, 430.25),
       {QRectF(24, 1189.75, 1032, 430.25)}, QRectF(0, 120, 1080, 607.5)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const GuestPlaced p = row.vertical ? placeGuestsVertical(row.layout, row.guests, row.host, row.screen)
                                       : placeGuests(row.layout, row.guests, row.host, row.screen);
    EXPECT_TRUE(sameRect(p.host, row.hostRect));
    // This has to stop the test on a mismatch, because the loop below indexes guestRects by the
    // size of p.guests.
    ASSERT_EQ(p.guests.size(), row.guestRects.size());
    for (size_t i = 0; i < p.guests.size(); ++i) EXPECT_TRUE(sameRect(p.guests[i], row.guestRects[i])) << "guest " << i;
    EXPECT_TRUE(sameRect(p.screen, row.screenRect));
  }
}

// Each layout is run 40 times: two orientations, zero to four guests, with and without a host,
// with and without a screen.
TEST(GuestLayout, EveryPlacementStaysOnTheCanvasWithoutOverlaps) {
  for (bool vertical : {false, true}) {
    const QRectF canvas = vertical ? QRectF(0, 0, 1080, 1920) : QRectF(0, 0, 1920, 1080);
    for (GuestLayout layout : kGuestLayouts)
      for (int n = 0; n <= 4; ++n)
        for (bool host : {false, true})
          for (bool screen : {false, true}) {
            SCOPED_TRACE(rawValue(layout).toStdString() + " guests " + std::to_string(n) + (host ? " host" : "") +
                         (screen ? " screen" : "") + (vertical ? " vertical" : ""));
            const GuestPlaced p =
                vertical ? placeGuestsVertical(layout, n, host, screen) : placeGuests(layout, n, host, screen);
            EXPECT_EQ(p.guests.size(), size_t(n));
            // A host who was not asked for must not appear. The reverse is not demanded, since
            // solo leaves the host out even when the flag is set.
            if (!host) {
              EXPECT_FALSE(p.host);
            }
            EXPECT_EQ(p.screen.has_value(), layout == GuestLayout::screen && screen);
            std::vector<QRectF> tiles;
            if (p.host) tiles.push_back(*p.host);
            for (const R& r : p.guests)
              if (r) tiles.push_back(*r);
            if (p.screen) tiles.push_back(*p.screen);
            const bool one = layout == GuestLayout::solo || layout == GuestLayout::speaker;
            if (one) {
              EXPECT_LE(tiles.size(), 1u);
            } else {
              EXPECT_EQ(tiles.size(), size_t(n + (host ? 1 : 0)) + (p.screen ? 1 : 0)) << "everyone is shown";
            }
            for (size_t i = 0; i < tiles.size(); ++i) {
              const QRectF& a = tiles[i];
              EXPECT_GT(a.width(), 0);
              EXPECT_TRUE(canvas.adjusted(-0.001, -0.001, 0.001, 0.001).contains(a));
              // Starting at i + 1 compares each pair once. Tile a is shrunk by 0.01 on each side
              // so that neighbours whose edges touch through rounding are not taken for
              // overlapping.
              for (size_t j = i + 1; j < tiles.size(); ++j)
                EXPECT_FALSE(a.adjusted(0.01, 0.01, -0.01, -0.01).intersects(tiles[j])) << "tiles " << i << " " << j;
              // Landscape grid tiles are never taller than 16:9.
              if (!vertical && (layout == GuestLayout::grid || (layout == GuestLayout::screen && !screen))) {
                // A 16:9 tile sits right on this limit, 339 / 602.67 being 0.5625, so the 1e-9
                // absorbs rounding.
                EXPECT_LE(a.height() / a.width(), 9.0 / 16 + 1e-9);
              }
            }
          }
  }
}

TEST(GuestLayout, RawValuesAreExact) {
  for (GuestLayout layout : kGuestLayouts) {
    EXPECT_EQ(guestLayoutFromRaw(rawValue(layout)), layout);
    EXPECT_FALSE(guestLayoutTitle(layout).isEmpty());
  }
  // Reading is case-sensitive and has no default: a wrong capital, a missing one or an empty text
  // yields no layout.
  EXPECT_FALSE(guestLayoutFromRaw(QStringLiteral("Grid")));
  EXPECT_FALSE(guestLayoutFromRaw(QStringLiteral("guestbig")));
  EXPECT_FALSE(guestLayoutFromRaw(QString()));
}

}  // namespace
}  // namespace pellavo::test
