// Moments replayed in the editor follow the faces of the edit's own frames,
// and past frames are kept only for moments that look back.

#include "editor/render/EditorRenderer.h"
#include "kits/shader/KitShader.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/vision/VisionNet.h"
#include "vision/tracking/BodyTracker.h"
#include "vision/tracking/FrameHistory.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

constexpr int kW = 640, kH = 360;

std::shared_ptr<const KitShader> shaderOf(const QString& body) {
  auto result = KitShader::compile(KitShader::extendedSignature() + QStringLiteral(" {\n") + body +
                                   QStringLiteral("\n}\n"));
  if (const auto* failure = std::get_if<QString>(&result)) {
    ADD_FAILURE() << failure->toStdString();
    return nullptr;
  }
  return std::get<std::shared_ptr<const KitShader>>(result);
}

// The test portrait on grey, `left` pixels from the left edge.
EditorEdit::MediaItem portraitAt(const QString& dir, const char* name, int left) {
  const QImage portrait(QStringLiteral(PELLAVO_VISION_TEST_DATA "/portrait.jpg"));
  QImage image(kW, kH, QImage::Format_RGB32);
  image.fill(QColor(200, 200, 205));
  {
    QPainter p(&image);
    p.drawImage(left, 52, portrait);
  }
  const QString path = dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  image.save(path);
  return EditorEdit::MediaItem{QUuid::createUuid(), path, name, 3600, kW, kH, 30, true, false, std::nullopt, true};
}

EditorSnapshot::Clip pictureClip(const EditorEdit::MediaItem& item, double ds, double de) {
  EditorSnapshot::Clip c;
  c.id = QUuid::createUuid();
  c.ds = ds;
  c.de = de;
  c.a = 0;
  c.b = de - ds;
  c.rate = 1;
  c.media = item.id;
  return c;
}

QImage trackingImage(const PixelBufferRef& buffer) {
  if (!buffer) return {};
  QImage out(buffer->width(), buffer->height(), QImage::Format_ARGB32);
  for (int y = 0; y < buffer->height(); ++y) std::memcpy(out.scanLine(y), buffer->row(y), size_t(buffer->width()) * 4);
  return out;
}

// Share of pixels equal to their right neighbour in a square about (cx, cy):
// near 1 where the picture is pixellated, low over the portrait's detail.
double flatness(const QImage& image, int cx, int cy) {
  int same = 0, all = 0;
  for (int y = cy - 20; y < cy + 20; ++y)
    for (int x = cx - 20; x < cx + 20; ++x, ++all) same += image.pixel(x, y) == image.pixel(x + 1, y);
  return double(same) / all;
}

struct MomentService {
  explicit MomentService(std::function<std::optional<Moment>(const QString&)> lookup) {
    services.moment = std::move(lookup);
  }
  EditorRendererServices services;
};

class EditorTracking : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"blazeface_128.onnx", "FaceLandmarks.onnx"})
      if (!QFile::exists(VisionNet::modelPath(QString::fromLatin1(f)))) GTEST_SKIP() << "no converted models";
    ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)";
    // The face at about 0.24 of the width for ten seconds, then at about 0.74.
    left = portraitAt(dir.path(), "sol", 32);
    right = portraitAt(dir.path(), "sag", 352);
    snap = std::make_shared<EditorSnapshot>();
    snap->duration = 20;
    snap->storyEnd = 20;
    snap->media = {left, right};
    snap->clips = {pictureClip(left, 0, 10), pictureClip(right, 10, 20)};
  }
  static MomentEngine::Event fire(const QString& id, double time, const QString& source = {}) {
    MomentEngine::Event e;
    e.kind = QStringLiteral("fire");
    e.id = id;
    e.time = time;
    e.source = source;
    return e;
  }
  QTemporaryDir dir;
  EditorEdit::MediaItem left, right;
  std::shared_ptr<EditorSnapshot> snap;
};

// A shader that paints the tracked face's x into red and whether a face is
// seen into green: the very first frame already has the face, and a cut to
// the other picture moves it, both on continuous playback and after a seek.
TEST_F(EditorTracking, AShaderThatWantsTheFaceSeesItWhereTheFrameHasIt) {
  const auto shader = shaderOf(QStringLiteral("return float4(k.face.x, k.faceOn, 0.0, 1.0);"));
  ASSERT_TRUE(shader);
  ASSERT_TRUE(shader->needsFace());
  MomentService service([&](const QString& id) -> std::optional<Moment> {
    Moment m;
    m.id = id;
    m.duration = 30;
    m.shader = shader;
    m.pose = [](double) {
      Moment::Pose p;
      p.fx = 1;
      return p;
    };
    return m;
  });
  snap->renderer = &service.services;
  snap->events = {fire(QStringLiteral("yuz"), 1)};
  EditorRenderer r(nullptr, snap, false);
  ASSERT_TRUE(r.tracker());
  struct Step {
    double t;
    double faceX;
  };
  // 2 → 9.8 → 10.2 plays on without a reset; 2 again is a seek back.
  const Step steps[] = {{2, 0.24}, {9.8, 0.24}, {10.2, 0.74}, {2, 0.24}, {12, 0.74}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.t);
    const QRgb px = trackingImage(r.renderFrame(s.t, kW, kH)).pixel(kW / 2, kH / 2);
    EXPECT_GT(qGreen(px), 240) << "a face is seen";
    EXPECT_NEAR(qRed(px) / 255.0, s.faceX, 0.05);
  }
}

// A moment placed in the editor carries no recorded face: it is found in the
// frame where the moment is replayed, so its mosaic sits on the face.
TEST_F(EditorTracking, AnEditorMadeMomentCoversTheFaceOfItsFrame) {
  MomentService service([](const QString& id) -> std::optional<Moment> {
    Moment m;
    m.id = id;
    m.duration = 30;
    m.pose = [](double) {
      Moment::Pose p;
      p.censor = true;
      return p;
    };
    return m;
  });
  // The same edit without the moment shows the portrait's detail there.
  snap->renderer = &service.services;
  EditorRenderer plain(nullptr, std::make_shared<EditorSnapshot>(*snap), false);
  snap->events = {fire(QStringLiteral("sansur"), 1, QStringLiteral("editor"))};
  EditorRenderer r(nullptr, snap, false);
  // The portrait's face is about (124, 110) of its 256 square, placed 52 down.
  const int y = 52 + 110;
  struct Case {
    double t;
    int faceX;
  };
  for (const Case& c : {Case{2, 32 + 124}, Case{12, 352 + 124}}) {
    SCOPED_TRACE(c.t);
    EXPECT_LT(flatness(trackingImage(plain.renderFrame(c.t, kW, kH)), c.faceX, y), 0.5);
    EXPECT_GT(flatness(trackingImage(r.renderFrame(c.t, kW, kH)), c.faceX, y), 0.8);
  }
}

// Past frames cost a copy per frame: they are kept only when a moment of the
// edit reads them, and the kept frames are the edit's own.
TEST_F(EditorTracking, PastFramesAreKeptOnlyForMomentsThatLookBack) {
  const auto past = shaderOf(QStringLiteral("return PAST1(k, uv);"));
  const auto face = shaderOf(QStringLiteral("return float4(k.face.x, 0.0, 0.0, 1.0);"));
  ASSERT_TRUE(past && face);
  ASSERT_TRUE(past->needsPast());
  ASSERT_FALSE(face->needsPast());
  MomentService service([&](const QString& id) -> std::optional<Moment> {
    if (id == QLatin1String("yok")) return std::nullopt;
    Moment m;
    m.id = id;
    m.duration = 1;
    if (id == QLatin1String("gecmis")) m.shader = past;
    if (id == QLatin1String("yuz")) m.shader = face;
    return m;
  });
  struct Case {
    const char* name;
    std::vector<QString> ids;
    bool armed;
  };
  const Case cases[] = {
      {"no moments", {}, false},
      {"a moment without a shader", {"duz"}, false},
      {"a shader that reads only the face", {"yuz"}, false},
      {"a moment not installed", {"yok"}, false},
      {"a later moment looks back", {"duz", "yok", "gecmis"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    snap->renderer = &service.services;
    snap->events.clear();
    for (size_t k = 0; k < c.ids.size(); ++k) snap->events.push_back(fire(c.ids[k], 5 + double(k)));
    EditorRenderer r(nullptr, snap, false);
    ASSERT_EQ(r.history() != nullptr, c.armed);
    if (!c.armed) continue;
    EXPECT_TRUE(r.history()->armed);
    for (double t = 0; t < 0.5; t += 1.0 / 30) r.renderFrame(t, kW, kH);
    EXPECT_GT(r.history()->count(), 4);
    const auto kept = r.history()->frame(0.3, 0.45, RectF{0, 0, kW, kH});
    ASSERT_TRUE(kept);
    const PixelBufferRef buffer = PixelBuffer::make(kW, kH, PixelFormat::bgra);
    ASSERT_TRUE(PictureRenderer(WorkingSpace::srgb).render(*kept, *buffer));
    // The portrait on the left, the grey ground on the right.
    EXPECT_NEAR(qGray(trackingImage(buffer).pixel(600, 20)), 200, 6);
    // A seek back starts the history afresh.
    r.renderFrame(0, kW, kH);
    EXPECT_LE(r.history()->count(), 1);
  }
}

}  // namespace
}  // namespace pellavo
