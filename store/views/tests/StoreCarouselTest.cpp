// The icon carousel: the places of one, two and three items, the stays and
// turns of a cycle, the strips it plays from the caches it is handed, and a
// picture of the stack in the middle of a turn in dark and light.

#include "platform/gfx/WindowPng.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "store/views/StoreArt.h"
#include "store/views/tests/CachedClip.h"
#include "store/views/StoreCarousel.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

namespace pellavo::test {

TEST(StoreCarousel, PlacesOfTheStack) {
  using P = StoreIconCarousel::Place;
  const struct {
    int i, k, n;
    P at;
  } cases[] = {
      {0, 0, 1, {0, 0, 0, 25.0 / 21.0, 2}},                      // alone in front, larger
      {0, 0, 2, {0, 4, 0, 1, 2}},                                // front among others
      {1, 0, 2, {50, -8, -0.17453292519943295, 17.0 / 21.0, 1}}, // right
      {0, 1, 2, {50, -8, -0.17453292519943295, 17.0 / 21.0, 1}}, // at step 1 the first stands right
      {2, 0, 3, {-50, -8, 0.17453292519943295, 17.0 / 21.0, 0.5}},
      {0, 1, 3, {-50, -8, 0.17453292519943295, 17.0 / 21.0, 0.5}},  // the front one goes left
      {1, 1, 3, {0, 4, 0, 1, 2}},                                    // the right one comes to the front
      {2, 1, 3, {50, -8, -0.17453292519943295, 17.0 / 21.0, 1}},     // the left one goes right
      {0, 3, 3, {0, 4, 0, 1, 2}},                                    // a whole turn is the start
  };
  for (const auto& c : cases) {
    const P got = StoreIconCarousel::place(c.i, c.k, c.n);
    EXPECT_DOUBLE_EQ(got.x, c.at.x) << c.i << " " << c.k << " " << c.n;
    EXPECT_DOUBLE_EQ(got.y, c.at.y) << c.i << " " << c.k << " " << c.n;
    EXPECT_DOUBLE_EQ(got.rotation, c.at.rotation) << c.i << " " << c.k << " " << c.n;
    EXPECT_DOUBLE_EQ(got.scale, c.at.scale) << c.i << " " << c.k << " " << c.n;
    EXPECT_DOUBLE_EQ(got.depth, c.at.depth) << c.i << " " << c.k << " " << c.n;
  }
}

TEST(StoreCarousel, StaysAndTurns) {
  // Three items without strips: 3 s stays, 0.7 s turns, 11.1 s a cycle.
  const auto three = StoreIconCarousel::timeline({45, 45, 45});
  EXPECT_NEAR(three.cycle, 11.1, 1e-9);
  EXPECT_NEAR(three.starts[1] / three.cycle, 0.333333, 1e-6);
  EXPECT_NEAR(three.stays[0] / three.cycle, 0.27027, 1e-5);
  EXPECT_DOUBLE_EQ(three.turn, 0.7);
  // One item with 30 pictures: a 2 s stay, no turn.
  const auto one = StoreIconCarousel::timeline({30});
  EXPECT_DOUBLE_EQ(one.cycle, 2);
  EXPECT_DOUBLE_EQ(one.turn, 0);
  // A strip shorter than 2 s plays whole as often as it takes: 12 pictures → 0.8 s × 3.
  const auto short_ = StoreIconCarousel::timeline({12, 45});
  EXPECT_NEAR(short_.stays[0], 2.4, 1e-9);
}

TEST(StoreCarousel, PlaysStripsFromTheCachesItIsHanded) {
  QTemporaryDir dir;
  const QString clip = dir.filePath("klip.mp4");
  ASSERT_TRUE(mediatest::makeTestVideo(clip, 1.0, 320, 180, 30));
  // Known only to these caches: no other cache could answer for this address.
  const QString address = QStringLiteral("https://store.invalid/karusel.mp4");
  StoreVideos videos(dir.filePath("cache"));
  ASSERT_TRUE(test::cacheClip(videos, clip, address));
  StoreFrames frames(videos);

  std::vector<StoreCenter::Item> items(3);
  for (int i = 0; i < 3; ++i) items[size_t(i)].id = QStringLiteral("p%1").arg(i);
  items[0].video = address;
  items[2].video = address;
  StoreIconCarousel carousel(items, {}, nullptr, {videos, frames});
  carousel.play();
  // The strips are made on a worker; on a loaded machine it may finish before
  // play() returns, so only this holds at once: nothing is built without them.
  EXPECT_FALSE(carousel.built());
  ASSERT_TRUE(waitUntil([&] { return !carousel.loading(); }));
  EXPECT_EQ(carousel.strips(), 2);  // the item without a video shows its cover
  carousel.play();
  EXPECT_TRUE(carousel.built());
  EXPECT_TRUE(carousel.playing());
}

TEST(StoreCarousel, PictureInTheMiddleOfATurn) {
  const StorePictureLoader pictures = [](std::optional<QString> address, bool, bool, int) -> QCoro::Task<std::optional<QImage>> {
    QImage picture(240, 240, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv((address->section(':', 1).toInt() * 97) % 360, 170, 230));
    co_return picture;
  };
  std::vector<StoreCenter::Item> items;
  for (int i = 0; i < 3; ++i) {
    StoreCenter::Item it;
    it.id = QStringLiteral("p%1").arg(i);
    it.cover = QStringLiteral("renk:%1").arg(i);
    items.push_back(it);
  }
  const QString folder = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                        : QStringLiteral(PELLAVO_SNAPSHOT_DIR);
  QDir().mkpath(folder);
  for (Appearance a : {Appearance::dark, Appearance::light}) {
    StudioAppearance::shared().setAppearance(a);
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Palette::raised.in(a));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(190, 168);
    auto* carousel = new StoreIconCarousel(items, pictures, &window);
    carousel->move(20, 20);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    ASSERT_TRUE(waitUntil([] { return !StoreLive::shared().pending(); }));
    // Without previews it builds at once; halfway through the first turn.
    carousel->play();
    ASSERT_TRUE(carousel->built());
    carousel->pause();
    carousel->seek(3.35);
    const QString path = folder + "/magaza-karusel" + (a == Appearance::dark ? "-koyu" : "-acik") + ".png";
    ASSERT_TRUE(gfx::writeWindowPng(&window, path).ok());
  }
  StudioAppearance::shared().setAppearance(Appearance::dark);
}

}  // namespace pellavo::test
