// The reference backgrounds as a package on disk: they read, draw at the
// start, ten seconds and half an hour in, and pass their quality check.
// With PELLAVO_SNAPSHOTS set the frames are kept for the eye.

#include "kits/background/KitBackgroundCheck.h"
#include "kits/background/KitBackgroundPlayer.h"
#include "kits/shader/KitShader.h"
#include "platform/picture/PictureRenderer.h"
#include "studio/frames/SharedCI.h"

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
  for (const char* name : {"aurora", "rings", "rain"}) {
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
    EXPECT_TRUE(report.errors().empty()) << report.summary().toStdString();
  }
}

}  // namespace
}  // namespace pellavo
