// Fixture scenes drawn through the renderer against pictures a person has
// looked at. PELLAVO_UPDATE_GOLDEN=1 writes the pictures afresh.

#include "engine/renderer/tests/RendererTestSupport.h"

#include "engine/model/SceneJson.h"
#include "engine/renderer/tools/FixtureSources.h"
#include "engine/frames/FrameStore.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <cmath>
#include <cstdlib>

namespace pellavo {
namespace {

using namespace rendertest;

constexpr int kWidth = 960;
constexpr int kHeight = 540;

// The member initialiser runs before the constructor body, so `saved` holds the folder from before
// the change. The destructor puts it back even when an ASSERT leaves the test early.
struct CurrentFolder {
  QString saved = QDir::currentPath();
  explicit CurrentFolder(const QString& folder) { QDir::setCurrent(folder); }
  ~CurrentFolder() { QDir::setCurrent(saved); }
};

// A file that cannot be decoded marks the test as failed but still yields an empty scene, since
// EXPECT does not stop the run. Only the first scene of the list is used, and front() needs the
// list to have one.
StudioScene readScene(const QString& name) {
  QFile file(QStringLiteral(PELLAVO_RENDERER_FIXTURES "/") + name + QStringLiteral(".json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  auto scenes = decodeScenes(file.readAll());
  EXPECT_TRUE(scenes) << name.toStdString();
  return scenes ? scenes.value().front() : StudioScene{};
}

QImage toImage(const Picture& picture) { return PictureRenderer().renderImage(picture, RectF(0, 0, kWidth, kHeight)); }

// Share of pixels whose channels differ by more than `tolerance` levels.
double differingShare(const QImage& a, const QImage& b, int tolerance) {
  if (a.size() != b.size()) return 1;
  // Both pictures get the same four-byte layout, so 4 * i + c addresses the same channel in each.
  const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int64_t differing = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const uint8_t*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const uint8_t*>(y.constScanLine(row));
    for (int i = 0; i < x.width(); ++i) {
      for (int c = 0; c < 4; ++c) {
        if (std::abs(int(p[4 * i + c]) - int(q[4 * i + c])) > tolerance) {
          ++differing;
          // One channel over the tolerance is enough; leaving here counts the pixel once and keeps
          // the share at 1 or below.
          break;
        }
      }
    }
  }
  return double(differing) / (double(x.width()) * x.height());
}

class Golden : public ::testing::TestWithParam<const char*> {};

TEST_P(Golden, FixtureSceneMatchesItsPicture) {
  FakeMediaClock clock;
  const QString name = QString::fromLatin1(GetParam());
  const StudioScene scene = readScene(name);
  CurrentFolder folder(QStringLiteral(PELLAVO_RENDERER_FIXTURES));
  // The renderer gets a bare pointer to the store, so the store is declared first and destroyed
  // after it.
  FrameStore store;
  putFixtureSources(scene, store);
  SceneRenderer renderer{RendererServices{.frames = &store}};
  const QImage first = toImage(renderer.render(scene, false, kWidth, kHeight, 10));
  const QString goldenPath = QStringLiteral(PELLAVO_RENDERER_FIXTURES "/golden/") + name + QStringLiteral(".png");
  // An update run carries on into the comparison below, so the picture just written must also load
  // and match.
  if (std::getenv("PELLAVO_UPDATE_GOLDEN")) {
    QDir().mkpath(QStringLiteral(PELLAVO_RENDERER_FIXTURES "/golden"));
    ASSERT_TRUE(first.convertToFormat(QImage::Format_RGB32).save(goldenPath));
  }
  const QImage golden(goldenPath);
  ASSERT_FALSE(golden.isNull()) << "missing " << goldenPath.toStdString();
  first.save(outputFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
  // At 960 x 540 there are 518,400 pixels, so at most 1036 of them may be off by more than 3
  // levels.
  EXPECT_LT(differingShare(first.convertToFormat(QImage::Format_RGB32), golden, 3), 0.002);

  // Later frames come from baked pieces: the same picture, give or take the
  // edges of a fitted still whose baked extent is rounded out to whole pixels.
  QImage previous;
  for (int i = 1; i <= 3; ++i) {
    clock.advance(0.1);
    const QImage later = toImage(renderer.render(scene, false, kWidth, kHeight, 10 + 0.1 * i));
    EXPECT_LT(differingShare(later, first, 6), 0.01) << "frame " << i;
    // By the third pass `previous` is the second later frame, and the two must agree in every
    // byte.
    if (i == 3) { EXPECT_EQ(differingShare(later, previous, 0), 0) << "the steady state does not drift"; }
    previous = later;
  }
  // Without a bake the loop above would have compared directly drawn frames and shown nothing
  // about baked pieces.
  EXPECT_GT(renderer.bakes, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, Golden, ::testing::Values("lower-third", "picture-in-picture", "full-screen-image"),
                         [](const auto& info) {
                           // GoogleTest allows no hyphens in test names, so "lower-third" runs as
                           // "lowerthird".
                           QString n = QString::fromLatin1(info.param);
                           return n.remove(QLatin1Char('-')).toStdString();
                         });

}  // namespace
}  // namespace pellavo
