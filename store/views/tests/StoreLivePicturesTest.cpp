// An item icon and a media box with their moving previews over the stills,
// as pictures in dark and light: the icon shows its strip's picture inside
// its rounded corners, the box its video, both only once the registry plays them.

#include "platform/gfx/WindowPng.h"
#include "platform/media/LoopVideoView.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "store/views/StoreArt.h"
#include "store/views/tests/CachedClip.h"
#include "store/views/media/StoreLiveView.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

namespace pellavo::test {

TEST(StoreLivePictures, IconAndMediaBoxWithTheirPreviews) {
  const bool wasInstant = StudioMotion::instant();
  StudioMotion::setInstant(false);
  StoreLive::shared().setPlayWhenInactive(true);
  QTemporaryDir dir;
  const QString clip = dir.filePath("klip.mp4");
  ASSERT_TRUE(mediatest::makeTestVideo(clip, 2.0, 320, 180, 30));
  // A whole file under its name is what the cache hands out, without a download.
  const QString address = QStringLiteral("https://store.invalid/klip.mp4");
  StoreVideos videos(dir.filePath("cache"));
  ASSERT_TRUE(test::cacheClip(videos, clip, address));
  StoreFrames frames(videos);
  const StorePreviewCaches caches{videos, frames};

  StoreCenter::Item item;
  item.id = "paket";
  item.title = "Paket";
  item.video = address;
  const QString folder = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                        : QStringLiteral(PELLAVO_SNAPSHOT_DIR);
  QDir().mkpath(folder);
  for (Appearance a : {Appearance::dark, Appearance::light}) {
    StudioAppearance::shared().setAppearance(a);
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Palette::window.in(a));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(24);
    auto* icon = new StoreIcon(item, 84, true, {}, &window, caches);
    auto* media = new StoreMedia(item, true, {}, &window, caches);
    media->setFixedSize(320, 180);
    row->addWidget(icon);
    row->addWidget(media);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    ASSERT_NE(icon->liveLayer(), nullptr);
    ASSERT_NE(media->liveLayer(), nullptr);
    StoreLiveView* strip = icon->liveLayer()->view();
    StoreLiveView* video = media->liveLayer()->view();
    EXPECT_FALSE(strip->lead());
    EXPECT_TRUE(video->lead());
    ASSERT_TRUE(waitUntil([&] { return strip->shown() && video->shown() && video->video(); }));
    // Past the fade, and a few pictures into the strip.
    ASSERT_TRUE(waitUntil([&] { return strip->pictureIndex() >= 6 && video->video()->framesShown() > 10; }));
    const QString path =
        folder + "/magaza-canli-onizleme" + (a == Appearance::dark ? "-koyu" : "-acik") + ".png";
    ASSERT_TRUE(gfx::writeWindowPng(&window, path).ok()) << path.toStdString();
    // The icon's corner stays the window's ground: the strip keeps the rounded shape.
    const QImage shot(path);
    ASSERT_FALSE(shot.isNull());
    const double scale = double(shot.width()) / window.width();
    const QPoint corner = (icon->mapTo(&window, QPoint(1, 1)) * scale);
    const QPoint middle = (icon->mapTo(&window, QPoint(42, 42)) * scale);
    EXPECT_EQ(shot.pixelColor(corner).rgb(), Palette::window.in(a).rgb());
    EXPECT_NE(shot.pixelColor(middle).rgb(), Palette::window.in(a).rgb());
  }
  StoreLive::shared().setPlayWhenInactive(false);
  StudioMotion::setInstant(wasInstant);
  StudioAppearance::shared().setAppearance(Appearance::dark);
}

}  // namespace pellavo::test
