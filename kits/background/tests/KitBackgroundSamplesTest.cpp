// The reference backgrounds as a package on disk: they read, draw at the
// start, ten seconds and half an hour in, and pass their quality check.
// With PELLAVO_SNAPSHOTS set the frames are kept for the eye.

#include "kits/background/KitBackgroundCheck.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/background/KitBackgroundPlayer.h"
#include "kits/shader/KitShader.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"

#include <QTemporaryDir>
#include <QImage>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

QImage imageOf(const Picture& picture, const RectF& rect) {
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  const auto buffer = renderer->renderBuffer(picture, rect);
  if (!buffer) return {};
  QImage image(buffer->width(), buffer->height(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < buffer->height(); ++y) std::memcpy(image.scanLine(y), buffer->row(y), buffer->width() * 4);
  return image;
}

TEST(KitBackgroundSamples, ReadDrawAndPassTheirCheck) {
  ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)";
  KitBackgroundItem::clearLoadCache();
  for (const char* name : {"aurora", "rings", "rain", "threads"}) {
    SCOPED_TRACE(name);
    const QString path = QStringLiteral(PELLAVO_BACKGROUND_SAMPLES "/backgrounds/") + QLatin1String(name) +
                         QStringLiteral(".json");
    const auto item = KitBackgroundItem::loadPath(path);
    ASSERT_TRUE(item);
    KitBackgroundPlayer player;
    QImage previous;
    for (double t : {0.0, 10.0, 1800.0}) {
      const SimulatedSound sound = simulatedSpectrum(true, t);
      KitBackgroundPlayer::Request r;
      r.clocked = true;
      r.rect = RectF(0, 0, 960, 540);
      r.time = t;
      r.speed = item->speed;
      r.base = item->base;
      r.accent = item->accent;
      r.spectrum = sound.spectrum;
      r.bands = sound.bands;
      r.level = sound.level;
      r.onset = sound.onset;
      const auto picture = player.render(*item, r);
      ASSERT_TRUE(picture);
      const QImage image = imageOf(*picture, r.rect);
      ASSERT_EQ(image.size(), QSize(960, 540));
      EXPECT_NE(image, previous) << "t = " << t;
      previous = image;
      if (qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS")) {
        image.save(qEnvironmentVariable("PELLAVO_SNAPSHOTS") + QStringLiteral("/background-%1-%2.png")
                                                                   .arg(QLatin1String(name))
                                                                   .arg(static_cast<int>(t)));
      }
    }
    KitReport report;
    kitBackgroundQualityCheck(*item, report);
    // The frame cost is this machine's speed while other tests run beside
    // it: the check's to judge, not the test's. Every other finding counts.
    for (const KitIssue& issue : report.errors())
      EXPECT_TRUE(issue.message.startsWith(QStringLiteral("one 1080p frame takes "))) << report.summary().toStdString();
  }
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

// What the scene renderer does with a scene background that names a kit
// document by path: it plays it, louder sound making it brighter.
TEST(KitBackgroundSamples, TheRendererPlaysABackgroundNamedByPath) {
  ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)";
  // No kit installed: the background is found by its document's path.
  const QTemporaryDir root;
  const BackgroundLibrary library(root.path());
  StudioKitBackgrounds backgrounds(std::make_shared<KitShaders>(), std::make_shared<StudioBackgroundKits>(
                                                                        [&library](const Background& b) {
                                                                          return library.resolve(b);
                                                                        }));
  Background bg;
  bg.kind = Background::Kind::animated;
  bg.color = {6.0 / 255, 18.0 / 255, 28.0 / 255, 1};
  bg.color2 = {61.0 / 255, 224.0 / 255, 160.0 / 255, 1};
  const RectF rect(0, 0, 320, 180);
  AudioBands quiet;
  EXPECT_FALSE(backgrounds.render(bg, rect, 1, quiet, false)) << "no document named";
  bg.itemPath = QStringLiteral(PELLAVO_BACKGROUND_SAMPLES "/backgrounds/aurora.json");
  const auto still = backgrounds.render(bg, rect, 1, quiet, false);
  ASSERT_TRUE(still);
  EXPECT_EQ(still->extent(), rect);
  AudioBands loud;
  loud.level = 1;
  loud.onset = 1;
  loud.b = {1, 1, 1, 1};
  const auto pulsing = backgrounds.render(bg, rect, 1, loud, false);
  ASSERT_TRUE(pulsing);
  auto brightness = [&](const Picture& p) {
    const QImage image = imageOf(p, rect);
    double sum = 0;
    for (int y = 0; y < image.height(); y += 4) {
      for (int x = 0; x < image.width(); x += 4) sum += qGreen(image.pixel(x, y));
    }
    return sum;
  };
  EXPECT_GT(brightness(*pulsing), brightness(*still) * 1.05);
}

}  // namespace
}  // namespace pellavo
