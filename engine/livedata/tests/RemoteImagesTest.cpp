#include "engine/livedata/RemoteImages.h"
#include "engine/livedata/testing/DataStandIn.h"

#include "test/support/WaitUntil.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace pellavo;
using pellavo::test::waitUntil;
using pellavo::testing::DataReply;
using pellavo::testing::DataStandIn;

namespace {

// Encodes a filled square in memory, so no picture files are needed.
QByteArray png(QColor color, int side = 4) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class RemoteImagesTest : public ::testing::Test {
 protected:
  // The clock reads this member through the captured `this` at each call, so assigning to it is
  // enough to move time.
  QDateTime wall = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
  std::shared_ptr<RemoteImages> images = std::make_shared<RemoteImages>([this] { return wall; });
  DataStandIn server;

  // Asks until the download of `address` has ended.
  void settle(const QString& address) {
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(waitUntil([&] { return !images->isLoading(address); }));
  }
};

}  // namespace

TEST_F(RemoteImagesTest, OneDownloadPerAddressThenCachedAndRefreshed) {
  server.reply("/a.png", {200, png(Qt::red), "image/png"});
  const QString a = server.url("/a.png");
  EXPECT_FALSE(images->image(a));
  // The first download is still running, so this second call must not start another.
  EXPECT_FALSE(images->image(a));
  EXPECT_EQ(images->downloadsStarted(), 1);
  settle(a);
  const auto picture = images->image(a);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->extent().width(), 4);
  EXPECT_EQ(server.count("/a.png"), 1);
  EXPECT_EQ(server.requests().first().headers.value("user-agent"), "Pellavo");

  // At 600 seconds the picture still counts as fresh; the one second added below makes it 601 and
  // due for a refresh.
  wall = wall.addSecs(600);
  EXPECT_TRUE(images->image(a));
  EXPECT_EQ(images->downloadsStarted(), 1);
  wall = wall.addSecs(1);
  // The old picture is served while the refresh runs, and after it fails.
  server.reply("/a.png", {500, "no", "text/plain"});
  EXPECT_TRUE(images->image(a));
  EXPECT_EQ(images->downloadsStarted(), 2);
  settle(a);
  EXPECT_TRUE(images->image(a));
  EXPECT_EQ(server.count("/a.png"), 2);
}

TEST_F(RemoteImagesTest, FailuresWaitAMinute) {
  server.reply("/page", {200, "<html></html>", "text/html"});
  const QString page = server.url("/page");
  EXPECT_FALSE(images->image(page));
  settle(page);
  // The pause ends at exactly 60 seconds: 59 starts nothing, one more starts the second download.
  wall = wall.addSecs(59);
  EXPECT_FALSE(images->image(page));
  EXPECT_EQ(images->downloadsStarted(), 1);
  wall = wall.addSecs(1);
  server.reply("/page", {404, png(Qt::blue), "image/png"});  // the status is not looked at
  EXPECT_FALSE(images->image(page));
  EXPECT_EQ(images->downloadsStarted(), 2);
  settle(page);
  EXPECT_TRUE(images->image(page));
}

TEST_F(RemoteImagesTest, OnlyWebAddressesAndBodiesUnderTheLimit) {
  for (const QString& bad : {QStringLiteral("file:///etc/hostname"), QStringLiteral("qrc:/a.png"),
                             QStringLiteral("not an address"), QString()}) {
    EXPECT_FALSE(images->image(bad));
    EXPECT_FALSE(images->isLoading(bad));
  }
  // Refused addresses never get as far as a download.
  EXPECT_EQ(images->downloadsStarted(), 0);

  // A PNG padded after its end chunk still decodes.
  QByteArray fits = png(Qt::green);
  // Padded to 24,999,999 bytes, the largest body accepted. The other body has one zero byte more
  // and the same pixels, so only its size can explain the refusal.
  fits.append(QByteArray(24'999'999 - fits.size(), '\0'));
  QByteArray tooBig = fits + '\0';
  server.reply("/fits.png", {200, fits, "image/png"});
  server.reply("/big.png", {200, tooBig, "image/png"});
  const QString a = server.url("/fits.png"), b = server.url("/big.png");
  images->image(a);
  images->image(b);
  settle(a);
  settle(b);
  EXPECT_TRUE(images->image(a));
  EXPECT_FALSE(images->image(b));
}

TEST_F(RemoteImagesTest, TrimKeepsTheNewestHundredTwenty) {
  const QByteArray picture = png(Qt::white, 1);
  for (int i = 0; i < 201; ++i) {
    const QByteArray path = "/p" + QByteArray::number(i) + ".png";
    server.reply(path, {200, picture, "image/png"});
    const QString address = server.url(path);
    images->image(address);
    settle(address);
    // Gives each picture its own time, so which ones are newest is never a tie.
    wall = wall.addSecs(1);
  }
  EXPECT_EQ(images->cached(), 120);
  const int64_t started = images->downloadsStarted();
  // Of p0 to p200 the newest 120 are p81 to p200. None is older than 600 seconds, so asking for
  // one starts no refresh and the count stays put.
  EXPECT_TRUE(images->image(server.url("/p200.png")));
  EXPECT_TRUE(images->image(server.url("/p81.png")));
  EXPECT_EQ(images->downloadsStarted(), started);
  // Comes last because asking for the dropped picture starts a download and would raise the count.
  EXPECT_FALSE(images->image(server.url("/p80.png")));
}
