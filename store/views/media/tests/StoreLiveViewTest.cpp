// The preview view over a local clip server in a shown window: its strip key
// from size and scale, a strip that plays, pauses on its picture and is
// rebuilt for another pixel size, an address change that drops everything,
// and a lead view whose video pauses and resumes at the same picture.

#include "store/views/media/StoreLiveView.h"

#include "platform/media/tests/MediaTestFiles.h"
#include "net/api/tests/LocalHttpServer.h"
#include "platform/media/LoopVideoView.h"
#include "studio/widgets/StudioMotion.h"
#include "test/support/WaitUntil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace pellavo::test {

namespace {

using testing::LocalHttpServer;

class StoreLiveViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wasInstant = StudioMotion::instant();
    StudioMotion::setInstant(false);
    StoreLive::shared().setPlayWhenInactive(true);
    const QString path = sources.filePath("klip.mp4");
    ASSERT_TRUE(mediatest::makeTestVideo(path, 2.0, 128, 72, 30));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    server.route("/klip.mp4", {200, file.readAll(), {}, true});
    window = std::make_unique<QWidget>();
    window->resize(400, 300);
  }
  void TearDown() override {
    window.reset();
    StoreLive::shared().refresh();
    StoreLive::shared().setPlayWhenInactive(false);
    StudioMotion::setInstant(wasInstant);
  }
  void showWindow() {
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
  }
  QString url() const { return server.url("/klip.mp4").toString(); }
  int requests() const { return int(server.requests().size()); }

  bool wasInstant = false;
  QTemporaryDir sources;
  QTemporaryDir cache;
  LocalHttpServer server;
  StoreVideos videos{cache.path()};
  StoreFrames frames{videos};
  StorePreviewCaches caches{videos, frames};
  std::unique_ptr<QWidget> window;
};

}  // namespace

TEST_F(StoreLiveViewTest, StripKeyFollowsSizeAndScale) {
  StoreLiveView loose(caches, false);
  loose.resize(320, 180);
  // Outside a shown window the key counts two pixels a point.
  EXPECT_EQ(loose.stripKey(), "#640x360");
  loose.setAddress(QString("https://example.com/a.mp4"));
  EXPECT_EQ(loose.stripKey(), "https://example.com/a.mp4#640x360");

  auto* view = new StoreLiveView(caches, false, window.get());
  view->setAddress(url());
  view->setGeometry(0, 0, 60, 40);
  showWindow();
  const double scale = window->windowHandle()->devicePixelRatio();
  EXPECT_EQ(view->stripKey(), url() + QStringLiteral("#%1x%2").arg(std::lround(60 * scale)).arg(std::lround(40 * scale)));

  // One point wide: no build starts.
  auto* thin = new StoreLiveView(caches, false, window.get());
  thin->setAddress(url());
  thin->setGeometry(100, 0, 1, 40);
  thin->show();
  thin->play();
  EXPECT_FALSE(thin->loading());
}

TEST_F(StoreLiveViewTest, StripPlaysPausesOnItsPictureAndIsRebuiltForAnotherSize) {
  auto* view = new StoreLiveView(caches, false, window.get());
  view->setAddress(url());
  view->setGeometry(0, 0, 40, 40);
  showWindow();
  ASSERT_TRUE(waitUntil([&] { return view->shown() && view->playing(); }));
  ASSERT_TRUE(view->strip());
  const QString firstKey = view->shownKey();
  EXPECT_EQ(firstKey, view->stripKey());
  EXPECT_EQ(view->strip()->images.front().size(), view->pixelSize());
  EXPECT_EQ(int(view->strip()->images.size()), 30);  // 2 s at 15 pictures a second
  EXPECT_TRUE(StoreLive::shared().clock().running());
  EXPECT_EQ(StoreLive::shared().clock().interval(), 1000 / 15);

  ASSERT_TRUE(waitUntil([&] { return view->pictureIndex() >= 2; }));
  view->pause();
  const int frozen = view->pictureIndex();
  EXPECT_FALSE(StoreLive::shared().clock().running());  // nothing else plays: the timer rests
  EXPECT_EQ(view->pictureIndex(), frozen);
  view->play();
  EXPECT_GE(view->pictureIndex(), frozen);
  EXPECT_LE(view->pictureIndex(), frozen + 1);

  // Another pixel size drops the strip; the registry's next pass builds the new one.
  view->resize(60, 40);
  EXPECT_FALSE(view->strip());
  ASSERT_TRUE(waitUntil([&] { return view->strip() && view->shownKey() == view->stripKey(); }));
  EXPECT_NE(view->shownKey(), firstKey);
  EXPECT_EQ(view->strip()->images.front().size(), view->pixelSize());
  EXPECT_EQ(requests(), 1);  // the video file was downloaded once

  // A different address hides the view at once.
  view->setAddress(std::nullopt);
  EXPECT_FALSE(view->strip());
  EXPECT_FALSE(view->shown());
  EXPECT_FALSE(StoreLive::shared().clock().running());
}

TEST_F(StoreLiveViewTest, LeadVideoPausesAndResumesAtTheSamePicture) {
  auto* view = new StoreLiveView(caches, true, window.get());
  view->setAddress(url());
  view->setGeometry(0, 0, 200, 120);
  showWindow();
  ASSERT_TRUE(waitUntil([&] { return view->video() && view->shown(); }));
  EXPECT_FALSE(view->strip());
  ASSERT_TRUE(waitUntil([&] { return view->video()->currentTime() >= 0.4; }));

  view->pause();
  EXPECT_FALSE(view->playing());
  EXPECT_TRUE(view->video()->paused());
  EXPECT_FALSE(view->video()->currentImage().isNull());  // the picture stays
  const double at = view->video()->currentTime();
  const int64_t shown = view->video()->framesShown();

  view->play();
  ASSERT_TRUE(waitUntil([&] { return view->video()->framesShown() > shown; }));
  EXPECT_NEAR(view->video()->currentTime(), at, 1.0 / 30 + 1e-3);

  // Stopped and played again: the kept file, no second download.
  view->stop();
  EXPECT_FALSE(view->video());
  EXPECT_TRUE(view->file());
  view->play();
  ASSERT_TRUE(waitUntil([&] { return view->video() && view->shown(); }));
  EXPECT_EQ(requests(), 1);
}

}  // namespace pellavo::test
