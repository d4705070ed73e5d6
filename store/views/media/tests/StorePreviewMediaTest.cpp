// The preview media against a local clip server: digest names, which
// addresses are fetched, one download for simultaneous callers, the size
// limit and failed replies leaving no file, and strips decoded at the shown
// size (shape, count, never above the source) shared by one build.

#include "store/views/media/StorePreviewMedia.h"

#include "platform/media/tests/MediaTestFiles.h"
#include "net/api/tests/LocalHttpServer.h"
#include "test/support/FinishTask.h"
#include "test/support/OversizedServer.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo::test {

namespace {

using testing::CannedReply;
using testing::LocalHttpServer;

QByteArray clip(const QTemporaryDir& dir, double seconds, int width, int height, int fps) {
  const QString path = dir.filePath(QStringLiteral("kaynak-%1x%2-%3.mp4").arg(width).arg(height).arg(fps));
  if (!mediatest::makeTestVideo(path, seconds, width, height, fps)) return {};
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

class StorePreviewMediaTest : public ::testing::Test {
 protected:
  QString address(const char* path) const { return server.url(QString::fromLatin1(path)).toString(); }
  int requestsTo(const QByteArray& path) const {
    int n = 0;
    for (const auto& r : server.requests()) n += r.path == path;
    return n;
  }
  QStringList files() const { return QDir(cache.path()).entryList(QDir::Files); }

  QTemporaryDir sources;
  QTemporaryDir cache;
  LocalHttpServer server;
  StoreVideos videos{cache.path()};
  StoreFrames frames{videos};
};

}  // namespace

TEST(StorePreviewNames, DigestAndFileNames) {
  EXPECT_EQ(shortDigest(""), "e3b0c44298fc1c149afbf4c8996fb924");
  EXPECT_EQ(shortDigest("abc"), "ba7816bf8f01cfea414140de5dae2223");
  const QString mov = "https://example.com/a/klip.mov?x=1";
  EXPECT_EQ(StoreVideos::fileName(mov), shortDigest(mov) + ".mov");
  const QString bare = "https://example.com/a/klip";
  EXPECT_EQ(StoreVideos::fileName(bare), shortDigest(bare) + ".mp4");
  // An extension that is not a plain word never reaches the file name.
  const QString odd = "https://example.com/a/klip.m%2F..%2Fx";
  EXPECT_EQ(StoreVideos::fileName(odd), shortDigest(odd) + ".mp4");
  EXPECT_EQ(StoreVideos::defaultFolder(), qEnvironmentVariable("XDG_CACHE_HOME") + "/Pellavo/onizleme-video");
}

TEST_F(StorePreviewMediaTest, RefusedAddressesMakeNoRequest) {
  server.route("/a.mp4", {200, "x", {}, true});
  const QString port = QString::number(server.url("/").port());
  for (const QString& refused : {QString("http://example.com/a.mp4"), QString("ftp://example.com/a.mp4"),
                                 QString("not an address"), QString("/a.mp4")}) {
    EXPECT_FALSE(finish(videos.file(refused))) << refused.toStdString();
  }
  EXPECT_TRUE(server.requests().isEmpty());
  // Plain http on this computer, with a port, is fetched.
  EXPECT_TRUE(finish(videos.file("http://localhost:" + port + "/a.mp4")));
  EXPECT_EQ(requestsTo("/a.mp4"), 1);
}

TEST_F(StorePreviewMediaTest, SimultaneousCallersShareOneDownloadAndTheFileIsKept) {
  const QByteArray body = clip(sources, 0.5, 64, 48, 30);
  ASSERT_FALSE(body.isEmpty());
  server.route("/klip.mp4", {200, body, {{"Content-Type", "video/mp4"}}, true});
  const QString url = address("/klip.mp4");
  std::optional<QString> first, second;
  bool firstDone = false, secondDone = false;
  auto one = [&]() -> QCoro::Task<> { first = co_await videos.file(url); firstDone = true; };
  auto two = [&]() -> QCoro::Task<> { second = co_await videos.file(url); secondDone = true; };
  auto a = one();
  auto b = two();
  EXPECT_TRUE(videos.downloading(url));
  ASSERT_TRUE(waitUntil([&] { return firstDone && secondDone; }));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(*first, QDir(cache.path()).filePath(StoreVideos::fileName(url)));
  EXPECT_EQ(requestsTo("/klip.mp4"), 1);
  EXPECT_FALSE(server.requests().front().hasHeader("Cookie"));
  EXPECT_FALSE(server.requests().front().hasHeader("Authorization"));
  EXPECT_EQ(files(), QStringList{StoreVideos::fileName(url)});
  // A file in the folder is whole: the next ask takes it without a request.
  EXPECT_EQ(finish(videos.file(url)), first);
  EXPECT_EQ(requestsTo("/klip.mp4"), 1);
}

TEST_F(StorePreviewMediaTest, FailedRepliesLeaveNoFileAndAreAskedAgain) {
  const struct {
    const char* path;
    CannedReply reply;
  } cases[] = {
      {"/206.mp4", {206, "abc", {}, true}},
      {"/304.mp4", {304, "", {}, true}},
      {"/404.mp4", {404, "yok", {}, true}},
      {"/bos.mp4", {200, "", {}, true}},
      {"/buyuk.mp4", {200, QByteArray(StoreVideos::kSizeLimit + 1, 'v'), {}, true}},
      {"/buyuk-uzunluksuz.mp4", {200, QByteArray(StoreVideos::kSizeLimit + 1, 'v'), {}, false}},
  };
  for (const auto& c : cases) {
    server.route(c.path, c.reply);
    EXPECT_FALSE(finish(videos.file(address(c.path)))) << c.path;
  }
  // Announced past the limit and never sent: refused without waiting for it.
  OversizedServer held(StoreVideos::kSizeLimit + 1);
  EXPECT_FALSE(finish(videos.file(held.url("/uzun.mp4"))));
  EXPECT_EQ(held.requests(), 1);
  EXPECT_TRUE(files().isEmpty()) << files().join(",").toStdString();
  EXPECT_FALSE(finish(videos.file(address("/404.mp4"))));
  EXPECT_EQ(requestsTo("/404.mp4"), 2);

  // Exactly the limit is kept.
  server.route("/tam.mp4", {200, QByteArray(StoreVideos::kSizeLimit, 'v'), {}, true});
  const auto kept = finish(videos.file(address("/tam.mp4")));
  ASSERT_TRUE(kept);
  EXPECT_EQ(QFileInfo(*kept).size(), StoreVideos::kSizeLimit);
}

TEST_F(StorePreviewMediaTest, StripsAreCutToTheShownShapeAndNeverEnlarged) {
  const QByteArray body = clip(sources, 1.0, 192, 108, 30);
  ASSERT_FALSE(body.isEmpty());
  const QString path = sources.filePath("klip.mp4");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body);
  }
  const struct {
    int width, height;
    QSize picture;
  } cases[] = {
      {20, 20, {20, 20}},      // a square from the middle
      {10, 30, {10, 30}},      // a tall cut
      {400, 225, {192, 108}},  // larger than the source: the whole picture, not enlarged
      {96, 54, {96, 54}},      // the same shape, half size
  };
  for (const auto& c : cases) {
    const auto strip = StoreFrames::make(path, c.width, c.height);
    ASSERT_TRUE(strip) << c.width << "x" << c.height;
    EXPECT_EQ(strip->images.front().size(), c.picture) << c.width << "x" << c.height;
    // One picture per 1/15 s of a one-second clip at 30 a second: every other frame.
    EXPECT_EQ(int(strip->images.size()), 15);
    EXPECT_EQ(strip->bytes, qint64(strip->images.size()) * c.picture.width() * c.picture.height() * 4);
  }
  EXPECT_FALSE(StoreFrames::make(path, 0, 10));
  EXPECT_FALSE(StoreFrames::make(sources.filePath("yok.mp4"), 10, 10));
}

TEST_F(StorePreviewMediaTest, OneBuildPerKeySharedByCallersAndKeptInMemory) {
  const QByteArray body = clip(sources, 1.0, 64, 64, 15);
  ASSERT_FALSE(body.isEmpty());
  server.route("/k.mp4", {200, body, {}, true});
  const QString url = address("/k.mp4");
  const QString key = url + "#32x32";
  StoreFrames::StripRef first, second;
  int done = 0;
  auto one = [&]() -> QCoro::Task<> { first = co_await frames.strip(url, key, 32, 32); ++done; };
  auto two = [&]() -> QCoro::Task<> { second = co_await frames.strip(url, key, 32, 32); ++done; };
  auto a = one();
  auto b = two();
  EXPECT_TRUE(frames.building(key));
  ASSERT_TRUE(waitUntil([&] { return done == 2; }));
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(int(first->images.size()), 15);  // every frame of a clip at 15 a second
  EXPECT_EQ(frames.cached(key), first);
  EXPECT_EQ(requestsTo("/k.mp4"), 1);

  // A file that is no video gives nothing, every time, without a new download.
  server.route("/bozuk.mp4", {200, "bu bir video değil", {}, true});
  const QString broken = address("/bozuk.mp4");
  EXPECT_FALSE(finish(frames.strip(broken, broken + "#8x8", 8, 8)));
  EXPECT_FALSE(finish(frames.strip(broken, broken + "#8x8", 8, 8)));
  EXPECT_EQ(requestsTo("/bozuk.mp4"), 1);
  EXPECT_FALSE(frames.cached(broken + "#8x8"));
}

}  // namespace pellavo::test
