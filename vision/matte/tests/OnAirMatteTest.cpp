// A camera layer whose backdrop is removed, drawn by the scene renderer with
// the hooks installPersonMatte fills: the live way (a mask computed on the
// "person-matte" queue, then shown) and the isolated way (synchronous).

#include "vision/matte/InstallPersonMatte.h"
#include "vision/matte/PersonMatte.h"

#include "platform/picture/PictureRenderer.h"
#include "engine/frames/FrameStore.h"
#include "engine/renderer/RendererServices.h"
#include "engine/renderer/SceneRenderer.h"
#include "test/support/WaitUntil.h"

#include <QImage>
#include <QPainter>
#include <QUuid>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

PixelBufferRef cameraPicture() {
  const QImage portrait(QStringLiteral(PELLAVO_VISION_TEST_DATA "/portrait.jpg"));
  QImage frame(640, 360, QImage::Format_ARGB32_Premultiplied);
  frame.fill(QColor(120, 130, 140));
  QPainter p(&frame);
  p.drawImage(QRect(200, 0, 360, 360), portrait);
  p.end();
  auto b = PixelBuffer::make(640, 360, PixelFormat::bgra);
  for (int y = 0; y < 360; ++y) std::memcpy(b->row(y), frame.constScanLine(y), 640 * 4);
  b->setOpaque(true);
  return b;
}

StudioScene sceneWith(const QString& source) {
  Layer layer = Layer::make(QStringLiteral("camera"), LayerKind::Source{source}, NRect{0, 0, 1, 1});
  layer.backdrop = Layer::Backdrop::remove;
  layer.shadow = true;
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("matte");
  scene.background.kind = Background::Kind::gradient;
  scene.background.color = RGBA{0.9, 0.3, 0.1, 1};
  scene.background.color2 = RGBA{0.1, 0.2, 0.8, 1};
  scene.layers = {layer};
  return scene;
}

TEST(OnAirMatteTest, RemovedRoomShowsTheSceneAndThePersonStays) {
  FrameStore store;
  RendererServices services = RendererServices::defaults();
  services.frames = &store;
  installPersonMatte(services);
  const struct Released {
    ~Released() { releasePersonMatte(); }
  } released;
  const QString source = QStringLiteral("av:matte-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  store.put(cameraPicture(), source);
  SceneRenderer renderer(services);
  const StudioScene scene = sceneWith(source);
  const PictureRenderer cpu(WorkingSpace::srgb, 2);
  // The live way never waits: the first picture has no mask yet.
  renderer.render(scene, false, 640, 360, 0);
  matte::PersonMatte::shared()->drain();
  const Picture shown = renderer.render(scene, false, 640, 360, 0.1);
  ASSERT_TRUE(renderer.matted.contains(scene.layers[0].id));
  const QImage image = cpu.renderImage(shown, RectF(0, 0, 640, 360));
  if (qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS"))
    image.save(qEnvironmentVariable("PELLAVO_SNAPSHOTS") + QStringLiteral("/matte-onair.png"));
  // The face is the camera's; the room's grey corner now shows the scene's gradient.
  const QColor face = image.pixelColor(380, 150);
  EXPECT_GT(face.red(), face.blue());
  const QColor corner = image.pixelColor(20, 20);
  EXPECT_NE(corner, QColor(120, 130, 140));
  EXPECT_GT(std::abs(corner.red() - corner.blue()), 40);
}

}  // namespace
}  // namespace pellavo
