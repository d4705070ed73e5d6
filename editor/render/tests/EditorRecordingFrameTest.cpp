// A take recorded by the studio's own Take from a moving test picture, drawn
// again through the editor: the frames of its recording clips match the
// take's own redraw, and four frames are kept as pictures for the eye when
// PELLAVO_SNAPSHOTS names a folder.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/render/testing/DrawnEditor.h"
#include "editor/model/TitlePreset.h"
#include "editor/render/EditorRenderer.h"
#include "output/takes/Take.h"
#include "output/takes/TakeReader.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/model/SceneJson.h"
#include "engine/recording/TakeRender.h"
#include "test/support/WaitUntil.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace pellavo {
namespace {

// Each test starts from a short take that the fixture records afresh, half in a scene with a
// camera and half in one without. The first test draws the take's folder through the editor and
// through the take's own redraw, and compares pixels. The second works on a copy of the document's
// snapshot: it adds a transition, then an overlay and a title, then the tall format, and builds a
// new EditorRenderer after each change. The image helpers turn buffers into sRGB images before
// pixels are read.
PixelBufferRef pattern(int i) {
  auto p = PixelBuffer::make(320, 180, PixelFormat::bgra);
  for (int y = 0; y < 180; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(p->row(y));
    for (int x = 0; x < 320; ++x)
      row[x] = 0xFF000000u | uint32_t(((x / 40 + i) % 2) ? 0xE0 : 0x30) << 16 | uint32_t((y * 255) / 179) << 8 | 0x60;
  }
  p->setOpaque(true);
  return p;
}

// The camera layer leaves a tenth of the frame free on each side. Its id has to be the one SetUp
// starts the take with, or the layer would have no recorded source behind it.
StudioScene sceneOf(const QString& name, bool camera) {
  StudioScene s;
  s.id = QUuid::createUuid();
  s.name = name;
  s.background.color = RGBA{0.1, 0.2, 0.6, 1};
  if (camera) {
    Layer cam;
    cam.id = QUuid::createUuid();
    cam.kind = LayerKind::Source{QStringLiteral("cam-1")};
    cam.frame = NRect{0.1, 0.1, 0.8, 0.8};
    s.layers.push_back(cam);
  }
  return s;
}

// Both sides of a comparison go through this one conversion, so a difference in pixels comes from
// the frames themselves.
QImage recordingImage(const PixelBufferRef& buffer) {
  PictureRenderer ctx(WorkingSpace::srgb);
  return ctx.renderImage(Picture::fromBuffer(buffer), RectF{0, 0, double(buffer->width()), double(buffer->height())})
      .convertToFormat(QImage::Format_RGB32);
}

// The largest difference in one channel of one pixel, so that a single stray pixel is not averaged
// away. The size comes from a; b must be at least as large.
int maxDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q))});
    }
  return worst;
}

void keep(const QImage& image, const char* name) {
  if (!qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS")) return;
  image.save(qEnvironmentVariable("PELLAVO_SNAPSHOTS") + QLatin1Char('/') + QLatin1String(name) + ".png");
}

class RecordedTake : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = dir.filePath(QStringLiteral("Kayıt 2026-05-01 10.00"));
    auto take = Take::init(folder, QStringLiteral("Kayıt"), false, {640, 360}, true);
    ASSERT_TRUE(take);
    take->start({{QStringLiteral("cam-1"), QStringLiteral("Kamera")}});
    // Sixty frames 1/30 s apart run from 500.0 to about 501.97. Each picture goes in before the
    // program frame that names it by serial; from n = 30 on the program is scene b and names no
    // source.
    for (int n = 0; n < 60; ++n) {
      const double t = 500.0 + n / 30.0;
      // The stripes swap light and dark red every six frames, so a redraw that picks a picture 0.2
      // s off differs widely.
      const auto picture = pattern(n / 6);
      take->handleSourceFrame(QStringLiteral("cam-1"), picture, t);
      TakeProgramFrame f;
      f.time = t;
      f.state.program = toJson(n < 30 ? a : b);
      if (n < 30) f.sources = {{QStringLiteral("cam-1"), picture->serial()}};
      take->handleProgramFrame(f);
    }
    // The take reports its end through a callback, so SetUp waits for the flag before a test opens
    // the folder.
    std::atomic<bool> done{false};
    take->stop(500.0, [&](const Result<QString>&) { done = true; });
    ASSERT_TRUE(test::waitUntil([&] { return done.load(); }));
  }

  FakeMediaClock clock{500.0};
  // What the take and its edit draw with: the studio's drawn content.
  const editortest::DrawnEditor drawn;
  const StudioScene a = sceneOf("A", true), b = sceneOf("B", false);
  QTemporaryDir dir;
  QString folder;
};

TEST_F(RecordedTake, RecordingClipFramesMatchTheTakesOwnRedraw) {
  auto document = EditorDocument::open(folder, drawn.libraries);
  ASSERT_TRUE(document);
  auto reader = TakeReader::open(folder, false);
  ASSERT_TRUE(reader.ok());
  const auto snapshot = document->snapshot();
  ASSERT_FALSE(snapshot->clips.empty());
  EditorRenderer renderer(document->reader(), snapshot, false);
  int compared = 0, worst = 0;
  renderTakeFrames(drawn.scenes, **reader, QSize(640, 360), [&](size_t i, const PixelBufferRef& recorded, double t) {
    // Samples frames 3, 10, 17 and 24 in scene A and 31 to 59 in scene B. Frame 10 is kept as a
    // picture below and must stay among the sampled ones.
    if (i % 7 != 3) return;
    const PixelBufferRef mine = renderer.renderFrame(t - document->clockStart(), 640, 360);
    ASSERT_TRUE(mine) << t;
    const QImage a = recordingImage(recorded), b = recordingImage(mine);
    worst = std::max(worst, maxDifference(a, b));
    if (i == 10) {
      keep(b, "editor-recording-clip");
      keep(a, "editor-recording-redraw");
    }
    ++compared;
  });
  // An ASSERT inside the lambda leaves only the lambda, and a redraw without frames would keep
  // worst at 0, so the count shows that frames were really compared.
  EXPECT_GT(compared, 5);
  EXPECT_LE(worst, 1);
}


// Adds the three channels, so the result runs from 0 to 765, and samples every third pixel both
// ways. The area must lie inside both images; an empty one gives 0.
double meanDifference(const QImage& a, const QImage& b, QRect area) {
  double sum = 0;
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); y += 3)
    for (int x = area.left(); x <= area.right(); x += 3) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
      ++n;
    }
  return n ? sum / n : 0;
}

TEST_F(RecordedTake, EditedRecordingDissolvesCarriesOverlaysAndTitlesAndStandsTall) {
  auto document = EditorDocument::open(folder, drawn.libraries);
  ASSERT_TRUE(document);
  auto snap = std::make_shared<EditorSnapshot>(*document->snapshot());
  ASSERT_GE(snap->clips.size(), 2u) << "scene A and scene B make two clips";
  const double cut = snap->clips[1].ds;
  snap->clips[1].transition = EditorEdit::Transition{std::nullopt, 0.6, {}, {}, {}};
  {
    EditorRenderer renderer(document->reader(), snap, false);
    // The 0.6 s transition reaches 0.3 s to each side of the cut, so 0.35 s away each scene is
    // seen alone.
    const QImage before = recordingImage(renderer.renderFrame(cut - 0.35, 640, 360));
    const QImage middle = recordingImage(renderer.renderFrame(cut, 640, 360));
    const QImage after = recordingImage(renderer.renderFrame(cut + 0.35, 640, 360));
    keep(middle, "editor-dissolve");
    const QRect camera(100, 60, 440, 240);
    const double whole = meanDifference(before, after, camera), half = meanDifference(middle, after, camera);
    EXPECT_GT(whole, 30);
    // At the cut the two scenes are mixed about equally, so the middle is about half as far from
    // the second scene as the first is. A hard cut would give a share near 0 or 1.
    EXPECT_GT(half, 0.3 * whole);
    EXPECT_LT(half, 0.7 * whole);
  }
  // Picture in picture with a title: a still picture in the top right and a lower third.
  QImage picture(320, 180, QImage::Format_RGB32);
  picture.fill(QColor(240, 150, 30));
  const QString picturePath = dir.filePath(QStringLiteral("logo.png"));
  picture.save(picturePath);
  const EditorEdit::MediaItem item{QUuid::createUuid(), picturePath, QStringLiteral("logo"), 3600, 320, 180, 30, true,
                                   false, std::nullopt, true};
  snap->media.push_back(item);
  snap->clips[1].transition.reset();
  EditorSnapshot::OverlayShow ov;
  ov.item.id = QUuid::createUuid();
  ov.item.media = item.id;
  ov.item.frame = NRect{0.66, 0.05, 0.3, 0.3};
  ov.item.radius = 12;
  ov.key = QStringLiteral("ov:") + ov.item.id.toString(QUuid::WithoutBraces);
  ov.ds = 0;
  ov.de = snap->duration;
  snap->overlays = {ov};
  EditorSnapshot::TitleShow title;
  title.item = makeTitle(TitlePreset::lowerThird, std::nullopt, 0, QSize(640, 360));
  title.item.text = QStringLiteral("Ayşe Yılmaz · konuk");
  title.ds = 0;
  title.de = snap->duration;
  snap->titles = {title};
  {
    EditorRenderer renderer(document->reader(), snap, false);
    const QImage pip = recordingImage(renderer.renderFrame(0.5, 640, 360));
    keep(pip, "editor-pip-title");
    // The middle of the overlay: 0.66 + 0.3 / 2 = 0.81 across and 0.05 + 0.3 / 2 = 0.2 down, away
    // from its rounded corners.
    const QRgb inside = pip.pixel(int(0.81 * 640), int(0.2 * 360));
    EXPECT_GT(qRed(inside), 230);
    EXPECT_NEAR(qGreen(inside), 150, 6);
  }
  // The same edit as a short: 9:16 without the chat.
  snap->vertical = EditorSnapshot::Vertical::automatic;
  snap->hideChat = true;
  snap->overlays.clear();
  {
    EditorRenderer renderer(document->reader(), snap, false);
    const PixelBufferRef tall = renderer.renderFrame(0.5, 360, 640);
    ASSERT_TRUE(tall);
    const QImage image = recordingImage(tall);
    keep(image, "editor-vertical-short");
    // The camera fills the tall picture: at its left edge there is camera, not the scene's background.
    QImage background(image.size(), QImage::Format_RGB32);
    background.fill(QColor::fromRgbF(0.1f, 0.2f, 0.6f));
    EXPECT_GT(meanDifference(image, background, QRect(0, 200, 20, 200)), 60);
  }
}

}  // namespace
}  // namespace pellavo
