// Lens tracking with the real vision networks on the fixture portrait, and the
// reference glasses drawn on it at three amounts (written as a PNG strip).
// Skipped when the models are not installed.

#include "kits/lens/KitLensItem.h"
#include "kits/lens/KitLensService.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/vision/VisionNet.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SharedCI.h"
#include "engine/renderer/SceneRenderer.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>

namespace pellavo {
namespace {

// The glasses lens is run with real tracking on still photographs, at three depths: applied
// directly to a tracked result, through the lens service, and through the scene renderer on a
// camera layer. bufferOf loads a photograph as an opaque BGRA buffer, or null if it cannot be
// read, and glasses reads the lens document. The direct test tracks one picture in a single call.
// The other two call repeatedly and drain the tracker in between, then count changed pixels. The
// last test checks only the body points.
PixelBufferRef bufferOf(const QString& path) {
  const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return nullptr;
  auto b = PixelBuffer::make(image.width(), image.height(), PixelFormat::bgra);
  for (int y = 0; y < image.height(); ++y) std::memcpy(b->row(y), image.constScanLine(y), size_t(image.width()) * 4);
  b->setOpaque(true);
  return b;
}

// Both files must be there, since a lens on the face needs the detector and the landmarks. The
// tests skip without them, so a computer with no models does not report a failure.
bool modelsThere() {
  return QFile::exists(VisionNet::modelPath(QStringLiteral("blazeface_128.onnx"))) &&
         QFile::exists(VisionNet::modelPath(QStringLiteral("FaceLandmarks.onnx")));
}

// The resolver joins any name to the fixture folder without checking that the file exists; a
// missing one shows up as an issue in the report. Issues are recorded without stopping, and the
// caller still has to check the item.
std::optional<KitLensItem> glasses() {
  QFile doc(QStringLiteral(PELLAVO_LENS_FIXTURES "/glasses.json"));
  if (!doc.open(QIODevice::ReadOnly)) return std::nullopt;
  auto report = std::make_shared<KitReport>();
  auto item = KitLensItem::parse(QJsonDocument::fromJson(doc.readAll()).object(), QStringLiteral("kit:fixture/gozluk"),
                                 [](const QString& name) -> std::optional<QString> {
                                   return QStringLiteral(PELLAVO_LENS_FIXTURES "/") + name;
                                 },
                                 report);
  EXPECT_TRUE(report->issues.empty()) << report->summary().toStdString();
  return item;
}

TEST(LensModels, PortraitLocksWithEyesOnTheEyesAndWearsTheGlasses) {
  if (!modelsThere()) GTEST_SKIP() << "vision models not installed";
  const auto picture = bufferOf(QStringLiteral(PELLAVO_LENS_FIXTURES "/portrait.jpg"));
  ASSERT_TRUE(picture);
  const auto item = glasses();
  ASSERT_TRUE(item);
  ASSERT_TRUE(item->wants().face);
  // Works on a single picture and returns the finished result, so this test needs neither a
  // tracker nor repeated frames.
  const LensTrack::Result r = LensTrack::still(picture, item->wants(), {});
  ASSERT_TRUE(r.locked) << r.more.faceOn << " " << r.more.face.x << "," << r.more.face.y << " " << r.more.faceSize.x;
  EXPECT_EQ(r.more.faceOn, 1.f);
  // The eyes of the portrait (measured on the picture, uv).
  struct Box {
    float x0, y0, x1, y1;
  };
  // Positions are shares of the picture's width and height, with y growing downwards. eyeL is the
  // eye on the left of the picture, with the smaller x.
  const Box left{0.39f, 0.44f, 0.46f, 0.53f}, right{0.53f, 0.45f, 0.60f, 0.54f};
  auto inside = [](KitMore::Point p, Box b) { return p.x > b.x0 && p.x < b.x1 && p.y > b.y0 && p.y < b.y1; };
  EXPECT_TRUE(inside(r.more.eyeL, left)) << r.more.eyeL.x << "," << r.more.eyeL.y;
  EXPECT_TRUE(inside(r.more.eyeR, right)) << r.more.eyeR.x << "," << r.more.eyeR.y;

  const Picture cam = Picture::fromBuffer(picture);
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  const RectF e = cam.extent();
  QImage strip(int(e.width()) * 3, int(e.height()), QImage::Format_RGB32);
  QPainter painter(&strip);
  const double amounts[] = {0, 0.5, 1};
  // The frames are kept beside the strip because the pixel checks below need each amount on its
  // own.
  QImage frames[3];
  for (int k = 0; k < 3; ++k) {
    frames[k] = renderer->renderImage(item->apply(cam, r, std::nullopt, {}, 1.0, amounts[k]), e);
    painter.drawImage(k * int(e.width()), 0, frames[k]);
  }
  // Painting has to be finished before the strip is saved.
  painter.end();
  strip.save(QStringLiteral("lens_glasses_strip.png"));
  // Between the eyes the bridge darkens the picture at full strength only.
  const int bx = int((r.more.eyeL.x + r.more.eyeR.x) / 2 * e.width());
  const int by = int((r.more.eyeL.y + r.more.eyeR.y) / 2 * e.height());
  // At amount 0 the pixel must equal the plain camera exactly, with no allowance for rounding.
  EXPECT_EQ(frames[0].pixel(bx, by), renderer->renderImage(cam, e).pixel(bx, by));
  EXPECT_LT(qGray(frames[2].pixel(bx, by)), 40);
}

TEST(LensModels, CameraLayerWearsTheGlassesThroughTheService) {
  if (!modelsThere()) GTEST_SKIP() << "vision models not installed";
  const auto picture = bufferOf(QStringLiteral(PELLAVO_LENS_FIXTURES "/portrait.jpg"));
  auto item = glasses();
  ASSERT_TRUE(item);
  // The item is moved into shared, constant storage, since the service's lookup returns shared
  // pointers and may be asked many times.
  auto shared = std::make_shared<const KitLensItem>(std::move(*item));
  KitLensService service([shared](const QString& ref) {
    return ref == QLatin1String("kit:fixture/gozluk") ? shared : nullptr;
  });
  const Picture cam = Picture::fromBuffer(picture).translated(100, 50);  // the renderer may place it anywhere
  // A reference the lookup does not know gives no picture at all, not the unchanged camera.
  EXPECT_FALSE(service.apply(QStringLiteral("kit:fixture/other"), cam, std::nullopt, QStringLiteral("cam-a"), picture,
                             1, 1));
  const std::shared_ptr<LensTrack> tracker = service.tracker(QStringLiteral("cam-a"));
  std::optional<Picture> out;
  // Picture, time and amount are the same in every round. What can change between calls is the
  // tracker, drained after each one, and the last round's picture is the one checked.
  for (int k = 0; k < 6; ++k) {
    out = service.apply(QStringLiteral("kit:fixture/gozluk"), cam, std::nullopt, QStringLiteral("cam-a"), picture, 1, 1);
    tracker->drain();
  }
  ASSERT_TRUE(out);
  // The camera was moved by 100 and 50; the lens must leave the picture in that place and at that
  // size.
  EXPECT_EQ(out->extent(), cam.extent());
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  const QImage lensed = renderer->renderImage(*out, cam.extent());
  const QImage plain = renderer->renderImage(cam, cam.extent());
  int changed = 0;
  // Looks at every fourth pixel in both directions, one in sixteen, so more than 50 hits stand for
  // roughly 800 changed pixels.
  for (int y = 0; y < plain.height(); y += 4)
    for (int x = 0; x < plain.width(); x += 4) changed += lensed.pixel(x, y) != plain.pixel(x, y) ? 1 : 0;
  EXPECT_GT(changed, 50);  // the glasses are on
  // Shows that face tracking really ran for this camera key.
  EXPECT_GT(tracker->lastFaceMs(), 0);
}

TEST(LensModels, SceneRendererDrawsTheLensOnTheCameraLayer) {
  if (!modelsThere()) GTEST_SKIP() << "vision models not installed";
  const auto picture = bufferOf(QStringLiteral(PELLAVO_LENS_FIXTURES "/portrait.jpg"));
  auto item = glasses();
  ASSERT_TRUE(item);
  auto shared = std::make_shared<const KitLensItem>(std::move(*item));
  FrameStore store;
  RendererServices services = RendererServices::defaults();
  // The renderer is given a plain pointer, so the store has to outlive it; being declared first,
  // it is destroyed last.
  services.frames = &store;
  // Every reference gets the glasses, so this test depends on the renderer asking for a lens, not
  // on which one it names.
  const auto lenses = std::make_shared<KitLensService>([shared](const QString&) { return shared; });
  services.lenses = lenses;
  SceneRenderer renderer(services);
  const QString id = QStringLiteral("av:lens-test");
  store.put(picture, id);
  Layer layer = Layer::make(QStringLiteral("camera"), LayerKind::Source{id}, {0, 0, 1, 1});
  const RectF rect(0, 0, 640, 360);
  // Drawn before the lens is set on the layer, as the picture to compare with.
  const auto plain = renderer.layerContent(layer, rect, 1, 1);
  layer.lens = LensSettings{QStringLiteral("kit:fixture/gozluk"), 1};
  // The tracker is found by the id of the layer's source, the same id the frame was stored under.
  // Another id would drain a tracker the layer does not use.
  const std::shared_ptr<LensTrack> tracker = lenses->tracker(id);
  std::optional<Picture> lensed;
  for (int k = 0; k < 6; ++k) {
    lensed = renderer.layerContent(layer, rect, 1, 2 + k * 0.05);  // past the renderer's 1/30 s cache
    tracker->drain();
  }
  ASSERT_TRUE(plain && lensed);
  const auto ctx = SharedCI::shared().context(SharedCI::Space::srgb);
  const QImage a = ctx->renderImage(*plain, rect), b = ctx->renderImage(*lensed, rect);
  int changed = 0;
  for (int y = 0; y < a.height(); y += 4)
    for (int x = 0; x < a.width(); x += 4) changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  EXPECT_GT(changed, 50);
}

TEST(LensModels, BodyFixtureGivesTheUpperBody) {
  if (!QFile::exists(VisionNet::modelPath(QStringLiteral("pose_landmark_lite.onnx")))) {
    GTEST_SKIP() << "pose model not installed";
  }
  const auto picture = bufferOf(QStringLiteral(PELLAVO_LENS_FIXTURES "/body.jpg"));
  ASSERT_TRUE(picture);
  // Only the third want is set, so the pose model checked above is the one that matters and the
  // face models may be absent.
  const LensTrack::Result r = LensTrack::still(picture, {false, false, true}, {});
  EXPECT_EQ(r.bodyOn, 1.f);
  int joints = 0;
  // Points 170 to 184 are fifteen body joints, and a fourth value above 0 counts one as found.
  // Eight are enough, since an upper body does not show them all.
  for (int j = 170; j < 185; ++j) joints += r.points[size_t(j)][3] > 0 ? 1 : 0;
  EXPECT_GE(joints, 8);
  // The nose above the neck, the shoulders either side of it (the person's
  // left on the picture's right).
  EXPECT_LT(r.points[170][1], r.points[171][1]);
  EXPECT_GT(r.points[172][0], r.points[173][0]);
}

}  // namespace
}  // namespace pellavo
