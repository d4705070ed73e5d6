#include "vision/faces/CascadeFaceDetector.h"

#include "vision/faces/FaceTracker.h"
#include "platform/MediaClock.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>

namespace pellavo {
namespace {

// tests/data/drawn-face.png (160×120) was drawn for these tests with OpenCV's
// ellipse and line primitives (hair, brows, eyes, nose shadow, mouth on a
// skin-coloured oval, slightly blurred); it is our own work, with no outside
// source. The face's middle is near (80, 64) in image pixels.
PixelBufferRef drawnFace() {
  const QImage image = QImage(QStringLiteral(PELLAVO_FACES_TEST_DATA "/drawn-face.png"))
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return nullptr;
  auto buffer = PixelBuffer::make(image.width(), image.height(), PixelFormat::bgra);
  for (int y = 0; y < image.height(); ++y) std::memcpy(buffer->row(y), image.constScanLine(y), image.width() * 4);
  return buffer;
}

TEST(CascadeFaceDetector, FindsTheDrawnFace) {
  CascadeFaceDetector detector;
  ASSERT_TRUE(detector.available()) << "opencv-data is not installed";
  auto picture = drawnFace();
  ASSERT_TRUE(picture);
  auto faces = detector.faces(*picture);
  ASSERT_TRUE(faces.ok());
  ASSERT_EQ(faces.value().size(), 1u);
  const QRectF face = faces.value().front();
  // Bottom-left origin: the middle 64 rows down is 1 - 64/120 up.
  EXPECT_TRUE(face.contains(QPointF(0.5, 1.0 - 64.0 / 120))) << face.x() << " " << face.y();
  EXPECT_GT(face.width(), 0.3);
  EXPECT_LT(face.width(), 0.8);

  // A picture without a face.
  auto plain = PixelBuffer::make(320, 180, PixelFormat::nv12Full);
  std::memset(plain->plane(0), 90, plain->bytesPerRow(0) * plain->planeHeight(0));
  std::memset(plain->plane(1), 128, plain->bytesPerRow(1) * plain->planeHeight(1));
  faces = detector.faces(*plain);
  ASSERT_TRUE(faces.ok());
  EXPECT_TRUE(faces.value().empty());
}

TEST(CascadeFaceDetector, MissingCascadeMakesItUnavailable) {
  CascadeFaceDetector detector(QStringLiteral("/nonexistent/cascade.xml"));
  EXPECT_FALSE(detector.available());
  auto picture = PixelBuffer::make(16, 16, PixelFormat::bgra);
  EXPECT_FALSE(detector.faces(*picture).ok());
}

TEST(CascadeFaceDetector, TrackerFindsTheFaceThroughIt) {
  FakeMediaClock clock(1000.0);
  FaceTracker::warmup = 0;
  FaceTracker tracker(std::make_unique<CascadeFaceDetector>());
  tracker.feed(drawnFace(), 5.0);
  ASSERT_TRUE(test::waitUntil([&] { return tracker.read().face.has_value(); }));
  const auto face = *tracker.read().face;
  EXPECT_NEAR(face.center.x(), 0.5, 0.08);
  EXPECT_NEAR(face.center.y(), 1.0 - 64.0 / 120, 0.08);
  FaceTracker::warmup = 6.0;
}

}  // namespace
}  // namespace pellavo
