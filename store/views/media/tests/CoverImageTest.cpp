// The cover view: the dark base alone until a picture loads, the picture
// filling the frame, the old picture kept while a new address loads, and the
// base again when the new load fails.

#include "store/views/media/CoverImage.h"
#include "store/views/media/StoreThumbs.h"

#include "net/api/tests/LocalHttpServer.h"
#include "test/support/WaitUntil.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo::test {

namespace {

// Encodes a 160 × 90 picture of one flat colour. PNG is lossless and scaling a flat colour leaves
// it unchanged, so one sampled pixel is enough to tell which picture is showing.
QByteArray png(QColor colour) {
  QImage picture(QSize(160, 90), QImage::Format_RGB32);
  picture.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

QColor centre(QWidget& view) {
  return view.grab().toImage().pixelColor(view.width() / 2, view.height() / 2);
}

// Allows each channel to differ by up to 3 of 255, which absorbs rounding: the base's 0.09 comes
// to about 23.
bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

}  // namespace

TEST(CoverImage, ShowsItsPictureAndKeepsItUntilTheNextLoadEnds) {
  QTemporaryDir dir;
  testing::LocalHttpServer server;
  server.route("/kirmizi.png", {200, png(Qt::red), {}, true});
  server.route("/mavi.png", {200, png(Qt::blue), {}, true});
  StoreThumbs thumbs(dir.path());
  const QColor base = QColor::fromRgbF(0.09f, 0.09f, 0.09f);

  CoverImage view(nullptr, &thumbs);
  view.resize(320, 180);
  int loads = 0;
  // The signal also ends a failed load, so the count tells when each of the three addresses has
  // finished, whatever the outcome.
  QObject::connect(&view, &CoverImage::loaded, [&] { ++loads; });
  view.setAddress(server.url("/kirmizi.png").toString(), false);
  EXPECT_EQ(loads, 0);  // nothing loads before the view is shown
  view.show();
  EXPECT_TRUE(near(centre(view), base));
  ASSERT_TRUE(waitUntil([&] { return loads == 1; }));
  EXPECT_TRUE(near(centre(view), Qt::red));

  // The check right after this call runs before the wait, while the new load is still under way.
  view.setAddress(server.url("/mavi.png").toString(), false);
  EXPECT_TRUE(near(centre(view), Qt::red));
  ASSERT_TRUE(waitUntil([&] { return loads == 2; }));
  EXPECT_TRUE(near(centre(view), Qt::blue));

  // No route was registered for this path, so its load ends without a picture.
  view.setAddress(server.url("/yok.png").toString(), false);
  EXPECT_TRUE(near(centre(view), Qt::blue));
  ASSERT_TRUE(waitUntil([&] { return loads == 3; }));
  EXPECT_FALSE(view.image());
  EXPECT_TRUE(near(centre(view), base));
}

TEST(CoverImage, AViewClosedWhileItLoadsIsLeftAlone) {
  QTemporaryDir dir;
  testing::LocalHttpServer server;
  server.route("/kirmizi.png", {200, png(Qt::red), {}, true});
  StoreThumbs thumbs(dir.path());
  auto view = std::make_unique<CoverImage>(nullptr, &thumbs);
  view->setAddress(server.url("/kirmizi.png").toString(), true);
  view->show();
  // The loader outlives the view, so the load goes on after its asker is gone.
  view.reset();
  // The key must name the exact variant the view asked for, moment panel and 800 pixels, or the
  // wait never succeeds. From 160 × 90 that panel is 40 × 40 at x 120, and it is not enlarged.
  const QString key = StoreThumbs::key(server.url("/kirmizi.png").toString(), true, false, 800);
  ASSERT_TRUE(waitUntil([&] { return thumbs.holds(key); }));
}

}  // namespace pellavo::test
