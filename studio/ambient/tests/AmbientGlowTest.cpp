/*
 * Checks the glow's arithmetic on made-up buffers and the glow's widget in a window. The
 * arithmetic tests compare sizes, alpha and colours, and hold the processor's result against the
 * graph's. The widget tests share a frame store and a feed: a test puts in a buffer or publishes
 * bytes, calls tick(), waits in settle() and then reads computations() and image(). The wait is
 * needed before a new result is read, because the work may still be running when tick() returns.
 * The last test compares painted pixels with those of a plain smooth painter.
 */
#include "studio/ambient/AmbientFeed.h"
#include "studio/ambient/AmbientGlow.h"

#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

#include <cmath>

namespace pellavo {
namespace {

// A test card: four coloured quarters on a dark ground.
PixelBufferRef card(int width, int height) {
  PixelBufferRef buffer = PixelBuffer::make(width, height, PixelFormat::bgra);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = buffer->row(y) + 4 * x;
      const bool left = x < width / 2, top = y < height / 2;
      const QColor c = top ? (left ? QColor(230, 40, 40) : QColor(40, 200, 60))
                           : (left ? QColor(40, 80, 230) : QColor(240, 200, 40));
      // The buffer is BGRA, so blue comes first.
      p[0] = uint8_t(c.blue());
      p[1] = uint8_t(c.green());
      p[2] = uint8_t(c.red());
      p[3] = 255;
    }
  }
  buffer->setOpaque(true);
  return buffer;
}

// The fill sets the alpha bytes to the grey value as well; glowFromBytes() reads only the three
// colour bytes, so this does not matter to it.
PixelBufferRef flat(int width, int height, uint8_t grey) {
  PixelBufferRef buffer = PixelBuffer::make(width, height, PixelFormat::bgra);
  for (int y = 0; y < height; ++y) std::memset(buffer->row(y), grey, static_cast<size_t>(width) * 4);
  buffer->setOpaque(true);
  return buffer;
}

TEST(AmbientGlowMath, SizeMarginsAndTransparentCorners) {
  const PixelBufferRef grey = flat(48, 27, 128);
  const auto glow = AmbientGlow::glowFromBytes(grey->plane(0), 48, 27, grey->bytesPerRow(0));
  ASSERT_TRUE(glow);
  EXPECT_EQ(glow->size(), QSize(89, 50));  // margins (89 − 48) / 2 = 20 and (50 − 27) / 2 = 11
  EXPECT_EQ(glow->format(), QImage::Format_RGBA8888_Premultiplied);
  // The last point is no corner: (10, 5) lies 0.76 and 0.78 of the half sizes from the centre, a
  // distance of about 1.09, so it is inside the image but outside the ellipse.
  for (QPoint corner : {QPoint(0, 0), QPoint(88, 0), QPoint(0, 49), QPoint(88, 49), QPoint(10, 5)}) {
    EXPECT_EQ(glow->pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();
  }
  // Full strength in the middle; a grey stays that grey through saturation and blur.
  const uint8_t* middle = glow->constScanLine(25) + 4 * 44;
  EXPECT_EQ(middle[3], 255);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(middle[c], 128, 1);
  // Fading towards the rim.
  EXPECT_GT(glow->constScanLine(25)[4 * 10 + 3], 0);
  // Pixel 10 of this row is about 0.764 from the centre, which gives an alpha of 0.236 / 0.58,
  // about 0.41, or a byte of 104.
  EXPECT_LT(glow->constScanLine(25)[4 * 10 + 3], 255);
  // An empty width gives no image, whatever the pointer.
  EXPECT_FALSE(AmbientGlow::glowFromBytes(grey->plane(0), 0, 27, 0));
}

TEST(AmbientGlowMath, OnlyNoticeableColourChangesCount) {
  const size_t pixels = 40;  // 120 colour bytes
  const std::vector<uint8_t> shown(pixels * 4, 100);
  // Spreads the wanted total over the colour bytes, at most 50 on each, so that 100 + 50 still
  // fits a byte: 468 becomes nine steps of 50 and one of 18. The alpha bytes are lowered
  // separately.
  auto changed = [&](int colourTotal, int alphaDelta) {
    std::vector<uint8_t> next = shown;
    for (size_t i = 0; i < next.size() && colourTotal > 0; ++i) {
      if (i % 4 == 3) continue;
      const int d = std::min(colourTotal, 50);
      next[i] = uint8_t(next[i] + d);
      colourTotal -= d;
    }
    for (size_t i = 3; i < next.size(); i += 4) next[i] = uint8_t(next[i] - alphaDelta);
    return AmbientGlow::pictureChanged(next, shown);
  };
  struct Case {
    const char* name;
    int colourTotal, alphaDelta;
    bool changed;
  };
  // With 120 colour bytes, 468 is a mean of 3.9, which whole-number division turns into 3, and 480
  // is exactly 4, the first mean that counts.
  const Case cases[] = {
      {"mean 3.9", 468, 0, false},
      {"mean 4.0", 480, 0, true},
      {"alpha alone", 0, 100, false},
      {"mean 3.9 with alpha", 468, 100, false},
      {"same", 0, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(changed(c.colourTotal, c.alphaDelta), c.changed) << c.name;
  // With nothing shown yet, or a picture one pixel shorter, the bytes are not compared at all and
  // the answer is a change.
  EXPECT_TRUE(AmbientGlow::pictureChanged(shown, {}));
  EXPECT_TRUE(AmbientGlow::pictureChanged(shown, std::vector<uint8_t>(pixels * 4 - 4, 100)));
}

// Sends one card through both ways and compares them pixel by pixel, so a constant changed in only
// one of them shows up here.
TEST(AmbientGlowMath, TheGraphVariantLooksLikeTheProcessors) {
  const PixelBufferRef source = card(320, 180);
  const auto cpu = AmbientGlow::glowFromBuffer(source, true);
  const auto graph = AmbientGlow::render(source, true);
  ASSERT_TRUE(cpu && graph);
  EXPECT_EQ(cpu->size(), QSize(89, 50));
  // The graph's area is 88.32 × 49.68, not whole pixels, so its image may be a pixel larger or
  // smaller.
  EXPECT_NEAR(graph->width(), 88, 1);
  EXPECT_NEAR(graph->height(), 50, 1);
  const QImage a = cpu->convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Both images need the same size and format before pixels can be paired. Premultiplied colour
  // also makes clear pixels equal, as their colour is zero too.
  const QImage b = graph->convertToFormat(QImage::Format_ARGB32_Premultiplied)
                       .scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double total = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      // The shifts take in alpha as well as colour, so a fade of another shape adds to the mean,
      // which is why the total is divided by four per pixel.
      for (int shift : {0, 8, 16, 24}) {
        const int d = std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
        total += d;
      }
    }
  }
  const double mean = total / (a.width() * a.height() * 4);
  // Resampled to the processor's size and sampled a little differently:
  // the same look, within a few levels on average.
  EXPECT_LT(mean, 6.0);
  EXPECT_EQ(qAlpha(b.pixel(44, 25)), 255);
  EXPECT_EQ(qAlpha(b.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(b.pixel(88, 49)), 0);

  // For a person to look at: the glow behind the card, as the stage shows it.
  QImage scene(640, 400, QImage::Format_ARGB32_Premultiplied);
  scene.fill(QColor(30, 30, 30));
  QPainter p(&scene);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF monitor(160, 110, 320, 180);
  // 0.92 is half of 1.84, so the halo shares the monitor's centre: 588.8 × 331.2 from (25.6,
  // 34.4), which fits in the 640 × 400 scene.
  const QRectF halo(monitor.center().x() - monitor.width() * 0.92, monitor.center().y() - monitor.height() * 0.92,
                    monitor.width() * 1.84, monitor.height() * 1.84);
  p.setOpacity(0.75);
  p.drawImage(halo, *cpu);
  p.setOpacity(1);
  // This image uses the buffer's memory without a copy, so the source has to live until it is
  // drawn.
  QImage front(source->row(0), 320, 180, source->bytesPerRow(0), QImage::Format_ARGB32_Premultiplied);
  p.drawImage(monitor, front);
  p.end();
  const QString folder = QDir::tempPath() + QStringLiteral("/pellavo-ambient-tests");
  QDir().mkpath(folder);
  // The saved pictures are not checked; a failed save does not fail the test.
  scene.save(folder + QStringLiteral("/glow-behind-card.png"));
  graph->save(folder + QStringLiteral("/glow-graph.png"));
  cpu->save(folder + QStringLiteral("/glow-cpu.png"));
}

// The store and the feed belong to the fixture, and each test's window is a local variable, so the
// window and the glow inside it are gone before what they read from.
class GlowView : public ::testing::Test {
 protected:
  // A timeout fails the test but returns only from this helper, so the lines after the call still
  // run.
  void settle(AmbientGlow& glow) {
    ASSERT_TRUE(test::waitUntil([&] { return !glow.busy(); }));
  }
  FakeMediaClock clock;
  FrameStore store;
  AmbientFeed feed;
};

// One view is taken through its life: shown, fed, left to go stale, hidden, shown again and
// deleted. The counts build on each other, so a step added in the middle changes the numbers after
// it.
TEST_F(GlowView, SamplesOnlyWhatChangedAndFadesStalePictures) {
  ASSERT_EQ(feed.viewers(), 0);
  QWidget window;
  window.resize(400, 300);
  auto* glow = new AmbientGlow(sourceid::program, store, &window, &feed);
  glow->setGeometry(0, 0, 400, 300);
  // The picture goes in before the window is shown, because showing takes the first sample.
  store.put(card(320, 180), sourceid::program);
  window.show();  // joins: counts as a viewer and samples at once
  EXPECT_EQ(feed.viewers(), 1);
  settle(*glow);
  EXPECT_EQ(glow->computations(), 1);  // no snapshot yet: the frame store's picture
  EXPECT_FALSE(glow->image().isNull());
  glow->tick();
  EXPECT_EQ(glow->computations(), 1) << "the same buffer does no work";

  // From here the feed has a snapshot, and the view works from that although the store still holds
  // its first picture.
  const PixelBufferRef small = card(48, 27);
  feed.publish(small->plane(0), 48, 27, small->bytesPerRow(0));
  glow->tick();
  settle(*glow);
  EXPECT_EQ(glow->computations(), 2);
  glow->tick();
  EXPECT_EQ(glow->computations(), 2) << "the same generation does no work";
  feed.publish(small->plane(0), 48, 27, small->bytesPerRow(0));
  glow->tick();
  EXPECT_EQ(glow->computations(), 2) << "a new generation with the same bytes keeps the glow";

  // Nothing new reached the store or the feed in this time, so the picture counts as stale.
  clock.advance(1.5);
  glow->tick();
  EXPECT_TRUE(glow->image().isNull()) << "a picture 1.5 s old fades out";
  store.put(card(320, 180), sourceid::program);
  // These are the bytes published before. They were skipped while their glow was showing, but now
  // there is no glow to keep.
  feed.publish(small->plane(0), 48, 27, small->bytesPerRow(0));
  glow->tick();
  settle(*glow);
  EXPECT_EQ(glow->computations(), 3) << "after fading, the same bytes glow again";
  EXPECT_FALSE(glow->image().isNull());

  window.hide();
  EXPECT_EQ(feed.viewers(), 0);
  EXPECT_FALSE(feed.ready()) << "the last viewer drops the snapshot";
  // One leave() more than there were joins must not take the count below zero.
  feed.leave();
  EXPECT_EQ(feed.viewers(), 0);
  window.show();
  EXPECT_EQ(feed.viewers(), 1);
  // Deleting the view while it is shown has to end its membership too. It also takes the view out
  // of the window's children, so the window does not delete it again.
  delete glow;
  EXPECT_EQ(feed.viewers(), 0);
}

// Both buffers hold the same grey, yet the second is computed as well: for this source a new
// buffer is enough and equal bytes do not stop it.
TEST_F(GlowView, OtherSourcesGlowEachNewBuffer) {
  QWidget window;
  auto* glow = new AmbientGlow(QStringLiteral("av:camera"), store, &window, &feed);
  store.put(flat(64, 36, 90), QStringLiteral("av:camera"));
  window.show();
  settle(*glow);
  store.put(flat(64, 36, 90), QStringLiteral("av:camera"));
  glow->tick();
  settle(*glow);
  EXPECT_EQ(glow->computations(), 2);
  EXPECT_TRUE(glow->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// The view's repaint blends a copy of the glow stretched once; on the screen
// it must look as the glow stretched by the smooth painter on every repaint
// did, at each size the view takes.
TEST_F(GlowView, PaintsTheGlowAsTheSmoothPainterStretchesIt) {
  QWidget window;
  window.resize(420, 300);
  auto* glow = new AmbientGlow(sourceid::program, store, &window, &feed);
  glow->setStrength(0.75);
  glow->setGeometry(0, 0, 400, 250);
  store.put(card(320, 180), sourceid::program);
  window.show();
  settle(*glow);
  ASSERT_FALSE(glow->image().isNull());
  // The strength is still changing during a fade, so the comparison with a fixed opacity of 0.75
  // waits for its end.
  ASSERT_TRUE(test::waitUntil([&] { return !glow->fading(); }));
  const QColor ground(30, 30, 30);
  // At each size, and wider than the window, as a glow is around a large
  // monitor: what lies inside the window is compared, all that can show.
  for (const QRect place : {QRect(0, 0, 400, 250), QRect(0, 0, 260, 170), QRect(-60, -40, 540, 380), QRect(0, 0, 400, 250)}) {
    // The first size comes back at the end, so a stretched copy left over from another size would
    // show as a difference.
    glow->setGeometry(place);
    const QSize size = place.size();
    QImage expected(size, QImage::Format_ARGB32_Premultiplied);
    expected.fill(ground);
    {
      QPainter p(&expected);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.setOpacity(0.75);
      p.drawImage(QRect(QPoint(0, 0), size), glow->image());
    }
    QImage painted(size, QImage::Format_ARGB32_Premultiplied);
    painted.fill(ground);
    // The cast reaches the widget's own render(), which AmbientGlow's function of that name hides.
    // The flags leave out the window background, so the ground stays where the glow does not
    // paint.
    static_cast<QWidget*>(glow)->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
    // The window's rectangle in the glow's coordinates. For the place (-60, -40, 540, 380) it
    // starts at (60, 40), so columns 60 to 479 and rows 40 to 339 are compared.
    const QRect shows = QRect(QPoint(0, 0), size).intersected(QRect(glow->mapFromParent(QPoint(0, 0)), window.size()));
    int worst = 0;
    for (int y = shows.top(); y <= shows.bottom(); ++y)
      for (int x = shows.left(); x <= shows.right(); ++x) {
        const QRgb a = expected.pixel(x, y), b = painted.pixel(x, y);
        // Alpha is left out, as both images start on an opaque ground.
        for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
      }
    // Only the painter's own fixed-point stepping along a row may differ.
    EXPECT_LE(worst, 1) << place.x() << "," << place.y() << " " << size.width() << "×" << size.height();
  }

  // What an opaque picture above covers is left as it was; the rest is painted as before.
  const QRect covered(60, 40, 200, 120);
  glow->setCovered(QRegion(covered));
  QImage painted(glow->size(), QImage::Format_ARGB32_Premultiplied);
  painted.fill(ground);
  static_cast<QWidget*>(glow)->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
  // Counts pixels that differ from the ground, separately under the cover and around it.
  int inside = 0, outsideLit = 0;
  for (int y = 0; y < painted.height(); ++y)
    for (int x = 0; x < painted.width(); ++x) {
      const bool ground_ = painted.pixelColor(x, y) == ground;
      if (covered.contains(x, y))
        inside += ground_ ? 0 : 1;
      else
        outsideLit += ground_ ? 0 : 1;
    }
  EXPECT_EQ(inside, 0) << "pixels painted under the cover";
  // The cover takes 24 000 pixels. The glow's ellipse fills about 78 500 of the view's 100 000, so
  // well over that number stay lit around it.
  EXPECT_GT(outsideLit, covered.width() * covered.height()) << "the glow around the cover";
}

}  // namespace
}  // namespace pellavo
