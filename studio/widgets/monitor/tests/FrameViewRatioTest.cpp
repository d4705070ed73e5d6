// A monitor on a screen of ratio 2, as on a high-density display and in the
// snapshot run: every picture fills the view whole, the first and those after
// it, which are drawn into the image the one before them left.

#include "studio/widgets/monitor/FrameView.h"

#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"

#include <gtest/gtest.h>

#include <QImage>

namespace pellavo {
namespace {

// Read before the application object is made, in main.
const bool kTwice = qputenv("QT_SCALE_FACTOR", "2");

// A picture of four colours, one a quarter: red, green / blue, white.
PixelBufferRef quarters(int w, int h, bool opaque) {
  auto buffer = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(buffer->row(y));
    for (int x = 0; x < w; ++x)
      row[x] = y < h / 2 ? (x < w / 2 ? 0xffff0000u : 0xff00ff00u) : (x < w / 2 ? 0xff0000ffu : 0xffffffffu);
  }
  buffer->setOpaque(opaque);
  return buffer;
}

TEST(FrameViewRatioTest, EveryPictureFillsTheViewOnADenseScreen) {
  ASSERT_TRUE(kTwice);
  FakeMediaClock clock{1000.0};
  FrameStore store;
  FrameView view(nullptr, store);
  view.resize(160, 90);
  view.setSourceID(sourceid::program);
  view.show();
  ASSERT_EQ(view.devicePixelRatioF(), 2.0);
  // Opaque pictures and pictures with transparency are scaled on two paths.
  for (bool opaque : {true, true, false, false}) {
    SCOPED_TRACE(opaque ? "opaque" : "with transparency");
    store.put(quarters(320, 180, opaque), sourceid::program);
    view.refresh();
    const QImage shot = view.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(320, 180));
    const auto at = [&](double x, double y) { return shot.pixel(int(x * shot.width()), int(y * shot.height())) & 0xffffffu; };
    EXPECT_EQ(at(0.25, 0.25), 0xff0000u);
    EXPECT_EQ(at(0.75, 0.25), 0x00ff00u);
    EXPECT_EQ(at(0.25, 0.75), 0x0000ffu);
    EXPECT_EQ(at(0.75, 0.75), 0xffffffu);
  }
}

}  // namespace
}  // namespace pellavo
