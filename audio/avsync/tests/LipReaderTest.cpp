#include "audio/avsync/LipReader.h"
#include "platform/vision/VisionNet.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <mutex>

namespace pellavo {
namespace {

PixelBufferRef pictureOf(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  PixelBufferRef b = PixelBuffer::make(image.width(), image.height(), PixelFormat::bgra);
  for (int y = 0; y < image.height(); ++y) std::memcpy(b->row(y), image.constScanLine(y), size_t(image.width()) * 4);
  return b;
}

// Feeds one picture (again until the reader, which may still be finishing the
// last one, takes it) and waits for its measurement, or, for a picture without
// a face, for the kept face region to go.
std::optional<float> readOnce(LipReader& reader, const PixelBufferRef& picture, bool face) {
  std::mutex lock;
  std::optional<float> opening;
  const int before = reader.seen();
  const bool taken = test::waitUntil([&] {
    reader.feed(picture, 1.0, [&](double, float v) {
      // Still busy while the result runs: a picture now is dropped uncounted.
      reader.feed(picture, 1.1, [](double, float) {});
      EXPECT_EQ(reader.seen(), before + 1);
      std::lock_guard guard(lock);
      opening = v;
    });
    return reader.seen() == before + 1;
  });
  EXPECT_TRUE(taken);
  EXPECT_TRUE(test::waitUntil([&] {
    std::lock_guard guard(lock);
    return face ? opening.has_value() : !reader.region();
  }));
  std::lock_guard guard(lock);
  return opening;
}

TEST(LipReader, FindsTheMouthAndKeepsTheFaceRegion) {
  if (!QFile::exists(VisionNet::modelPath(QStringLiteral("blazeface_128.onnx"))) ||
      !QFile::exists(VisionNet::modelPath(QStringLiteral("FaceLandmarks.onnx"))))
    GTEST_SKIP() << "no face models in " << VisionNet::modelFolder().toStdString();
  const QImage portrait(QStringLiteral(PELLAVO_VISION_TEST_DATA "/portrait.jpg"));
  ASSERT_FALSE(portrait.isNull());
  LipReader reader;
  // The whole picture searched; then only around the face.
  const auto opening = readOnce(reader, pictureOf(portrait), true);
  ASSERT_TRUE(opening);
  EXPECT_GT(*opening, 0.0f);
  EXPECT_LT(*opening, 1.0f);
  const auto region = reader.region();
  ASSERT_TRUE(region);
  EXPECT_LT(region->w, 1.0);
  EXPECT_EQ(reader.found(), 1);
  // Lost on a black picture: the next search is whole again and the rate falls.
  QImage black(portrait.size(), QImage::Format_RGB32);
  black.fill(Qt::black);
  EXPECT_FALSE(readOnce(reader, pictureOf(black), false));
  EXPECT_FALSE(reader.region());
  EXPECT_EQ(reader.seen(), 2);
  EXPECT_DOUBLE_EQ(reader.faceRate(), 0.5);
}

}  // namespace
}  // namespace pellavo
