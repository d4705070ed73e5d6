// The collection wall: its plane, rows and period for a size and an item
// count; the drift's rate while playing, hovered and paused, going on without
// a jump; clicks that open an item or the collection; and a picture of the
// wall with a lit tile in dark and light.

#include "platform/gfx/WindowPng.h"
#include "store/views/StoreArt.h"
#include "store/views/StoreWall.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

namespace pellavo::test {

namespace {

// Each item's index is written into its id and cover, and both are read back later: items(5) gives
// p0 to p4, so a click can be matched to the tile index, and the number after the colon picks the
// picture's colour.
std::vector<StoreCenter::Item> items(int n) {
  std::vector<StoreCenter::Item> out;
  for (int i = 0; i < n; ++i) {
    StoreCenter::Item it;
    it.id = QStringLiteral("p%1").arg(i);
    it.title = QStringLiteral("Paket %1").arg(i);
    it.cover = QStringLiteral("renk:%1").arg(i);
    out.push_back(it);
  }
  return out;
}

}  // namespace

TEST(StoreWall, PlaneRowsAndPeriod) {
  // The expected values fit a step of 102 a tile, with the period the smallest multiple of the
  // item count that spans the width. A width of 858.754 needs 9 steps: five items raise that to
  // 10, so 1020, while one item stays at 9, so 918. A row then holds the period's tiles, those
  // that span the width and one more: 10 + 9 + 1 = 20.
  const struct {
    double w, h;
    int n;
    int rows;
    double width;
    double period;
    int tiles;
  } cases[] = {
      {600, 300, 5, 8, 858.754, 1020, 20},
      {600, 300, 1, 8, 858.754, 918, 19},
      {400, 240, 12, 7, 650.179, 1224, 20},
      {2, 2, 3, 4, 206.425, 306, 7},
      {1, 200, 3, 0, 0, 0, 0},  // too thin: nothing laid out
      {600, 300, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto l = StoreWallView::layoutFor(c.w, c.h, c.n);
    EXPECT_EQ(l.rows, c.rows) << c.w << "x" << c.h << " n " << c.n;
    EXPECT_NEAR(l.width, c.width, 0.001) << c.w << "x" << c.h << " n " << c.n;
    EXPECT_EQ(l.period, c.period) << c.w << "x" << c.h << " n " << c.n;
    EXPECT_EQ(l.tilesPerRow, c.tiles) << c.w << "x" << c.h << " n " << c.n;
  }
  // Row 0 takes 56.667 s a cycle at 600 × 300 with five items, row 1 44.348 s, row 2 68 s.
  EXPECT_NEAR(1020 / StoreWallView::speed(0), 56.667, 0.001);
  // Dividing the period by the speed gives the seconds of a cycle, so the rows are expected to run
  // at 18, 23 and 15 units a second.
  EXPECT_NEAR(1020 / StoreWallView::speed(1), 44.348, 0.001);
  EXPECT_NEAR(1020 / StoreWallView::speed(2), 68, 0.001);
  EXPECT_DOUBLE_EQ(StoreWallView::phase(1), 0.37);
  EXPECT_DOUBLE_EQ(StoreWallView::phase(3), 0.11);
}

TEST(StoreWall, RateFollowsPlayHoverAndPauseWithoutAJump) {
  StoreWallView wall(items(5), {}, {}, {});
  wall.resize(600, 300);
  EXPECT_TRUE(wall.lead());
  EXPECT_EQ(wall.rate(), 0);
  wall.hoverBegan();  // entering while paused keeps it still
  EXPECT_EQ(wall.rate(), 0);
  wall.play();
  // The hover that began while paused is remembered, so play starts at the hover rate instead of
  // 1.
  EXPECT_EQ(wall.rate(), StoreWallView::kHoverRate);
  wall.hoverEnded();
  EXPECT_EQ(wall.rate(), 1);
  // The clock must first move well off zero, or a pause that reset it would go unnoticed in the
  // checks below.
  ASSERT_TRUE(waitUntil([&] { return wall.clock() > 0.05; }));
  wall.pause();
  const double held = wall.clock();
  EXPECT_EQ(wall.rate(), 0);
  // Exact equality holds only for a frozen clock, as a running one could move between the two
  // reads.
  EXPECT_EQ(wall.clock(), held);
  wall.play();
  EXPECT_GE(wall.clock(), held);
  // Resuming has to carry on from the held value; the margin of 0.05 leaves room for the time that
  // passes between play and this read.
  EXPECT_LT(wall.clock(), held + 0.05);
  wall.stop();  // out of sight it holds still, keeping its pictures
  EXPECT_FALSE(wall.playing());
}

TEST(StoreWall, ClicksOpenTheItemPressedOrTheCollection) {
  std::vector<QString> opened;
  int collections = 0;
  StoreWallView wall(items(5), [&](const StoreCenter::Item& i) { opened.push_back(i.id); }, [&] { ++collections; }, {});
  wall.resize(600, 300);
  // Find a tile and a gap along the middle line.
  std::optional<QPointF> tile, gap;
  // Scans the wall's middle height a pixel at a time and stops once both points are known. The
  // wall is never played in this test, so they stay valid for the clicks below.
  for (int x = 0; x < 600 && !(tile && gap); ++x) {
    const QPointF p(x, 150);
    if (wall.tileAt(p)) {
      if (!tile) tile = p;
    } else if (!gap) {
      gap = p;
    }
  }
  ASSERT_TRUE(tile && gap);
  const int index = *wall.tileAt(*tile);
  const auto click = [&](QPointF down, QPointF up) {
    // Events go straight to the widget, so the wall needs no visible window. The release lists no
    // held buttons, since the left one has just gone up.
    QMouseEvent press(QEvent::MouseButtonPress, down, wall.mapToGlobal(down), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&wall, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, up, wall.mapToGlobal(up), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(&wall, &release);
  };
  click(*tile, *tile);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.front(), QStringLiteral("p%1").arg(index));
  click(*tile, *gap);  // released over a gap: the collection
  EXPECT_EQ(collections, 1);
  // At x = 700 the release lies beyond the wall's width of 600, so both counts must stay as the
  // earlier clicks left them.
  click(*tile, QPointF(700, 150));  // released outside: nothing
  EXPECT_EQ(collections, 1);
  EXPECT_EQ(opened.size(), 1u);

  QMouseEvent move(QEvent::MouseMove, *tile, wall.mapToGlobal(*tile), Qt::NoButton, {}, {});
  QCoreApplication::sendEvent(&wall, &move);
  EXPECT_TRUE(wall.lit());
  QMouseEvent toGap(QEvent::MouseMove, *gap, wall.mapToGlobal(*gap), Qt::NoButton, {}, {});
  QCoreApplication::sendEvent(&wall, &toGap);
  EXPECT_FALSE(wall.lit());
}

TEST(StoreWall, PictureWithALitTile) {
  const StorePictureLoader pictures = [](std::optional<QString> address, bool, bool, int) -> QCoro::Task<std::optional<QImage>> {
    QImage picture(200, 200, QImage::Format_RGB32);
    // The index in the cover sets the hue: renk:3 gives 3 × 67 = 201, and the five items get 0,
    // 67, 134, 201 and 268, so neighbours are easy to tell apart. The address is read unchecked,
    // so each item needs a cover.
    picture.fill(QColor::fromHsv((address->section(':', 1).toInt() * 67) % 360, 160, 220));
    co_return picture;
  };
  const QString folder = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                        : QStringLiteral(PELLAVO_SNAPSHOT_DIR);
  QDir().mkpath(folder);
  for (Appearance a : {Appearance::dark, Appearance::light}) {
    StudioAppearance::shared().setAppearance(a);
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Palette::window.in(a));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(640, 340);
    // The window owns the wall and deletes it at the end of each pass, so the second appearance
    // starts with a new one.
    auto* wall = new StoreWallView(items(5), {}, {}, pictures, &window);
    wall->setGeometry(20, 20, 600, 300);
    window.show();
    // Pictures arrive asynchronously; without this wait the file could show tiles that have no
    // cover yet.
    ASSERT_TRUE(waitUntil([&] { return wall->pictures() == 5; }));
    QPointF point(0, 150);
    // Starts at the centre and goes right, so the lit tile is the first one found in the right
    // half.
    for (int x = 300; x < 600; ++x)
      if (wall->tileAt(QPointF(x, 150))) {
        point = QPointF(x, 150);
        break;
      }
    QMouseEvent move(QEvent::MouseMove, point, wall->mapToGlobal(point), Qt::NoButton, {}, {});
    QCoreApplication::sendEvent(wall, &move);
    ASSERT_TRUE(wall->lit());
    const QString path = folder + "/magaza-duvar" + (a == Appearance::dark ? "-koyu" : "-acik") + ".png";
    ASSERT_TRUE(gfx::writeWindowPng(&window, path).ok());
  }
  // The appearance is shared by the whole process, so it is set back to dark for whatever runs
  // next.
  StudioAppearance::shared().setAppearance(Appearance::dark);
}

}  // namespace pellavo::test
