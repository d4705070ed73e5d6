#include "audio/avsync/LipReader.h"
#include "platform/vision/VisionNet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <condition_variable>
#include <mutex>

namespace pellavo {
namespace {

PixelBufferRef pictureOf(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  PixelBufferRef b = PixelBuffer::make(image.width(), image.height(), PixelFormat::bgra);
  for (int y = 0; y < image.height(); ++y) std::memcpy(b->row(y), image.constScanLine(y), size_t(image.width()) * 4);
  return b;
}

// Feeds one picture and waits until the reader is free again.
std::optional<float> readOnce(LipReader& reader, const PixelBufferRef& picture) {
  std::mutex lock;
  std::condition_variable wake;
  std::optional<float> opening;
  const int before = reader.seen();
  reader.feed(picture, 1.0, [&](double, float v) {
    std::lock_guard guard(lock);
    opening = v;
  });
  EXPECT_EQ(reader.seen(), before + 1);
  // Busy until the analysis ends: a second picture meanwhile is dropped uncounted.
  reader.feed(picture, 1.1, [](double, float) {});
  for (int i = 0; i < 1000 && reader.seen() == before + 1; ++i) {
    std::unique_lock guard(lock);
    if (wake.wait_for(guard, std::chrono::milliseconds(10), [&] { return opening.has_value(); })) break;
  }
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
  const auto opening = readOnce(reader, pictureOf(portrait));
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
  EXPECT_FALSE(readOnce(reader, pictureOf(black)));
  for (int i = 0; i < 500 && reader.region(); ++i) std::this_thread::yield();
  EXPECT_FALSE(reader.region());
  EXPECT_EQ(reader.seen(), 2);
  EXPECT_DOUBLE_EQ(reader.faceRate(), 0.5);
}

}  // namespace
}  // namespace pellavo
