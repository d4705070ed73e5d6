// A video file on a take's scene shows, at one moment of the take, the one
// picture that was on air then: in the editor's viewer, in the edit's export
// and in a short made from the take. The clip's pictures carry their number
// as a colour; the take's log holds the picture on air at every frame, begun
// before the take, held through a stall of the decoder and looping at its end.

#include "editor/render/testing/DrawnEditor.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/export/EditorExport.h"
#include "editor/render/EditorRenderer.h"
#include "output/takes/TakeReader.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "platform/picture/PictureRenderer.h"
#include "shorts/making/ShortWriters.h"
#include "support/JsonFile.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

using mediatest::runTool;

constexpr int kClipFrames = 120;  // 4 s at 30 a second
constexpr double kTakeStart = 100;

// The number a counting clip's picture tells in the middle of the frame.
int numberOf(const QImage& image) {
  if (image.isNull()) return -1;
  const QRect middle(image.width() / 2 - 8, image.height() / 2 - 8, 16, 16);
  double r = 0, g = 0, b = 0;
  for (int y = middle.top(); y <= middle.bottom(); ++y)
    for (int x = middle.left(); x <= middle.right(); ++x) {
      r += qRed(image.pixel(x, y));
      g += qGreen(image.pixel(x, y));
      b += qBlue(image.pixel(x, y));
    }
  return mediatest::countedPicture(r / 256, g / 256, b / 256);
}

// Apart on the loop of the clip's pictures.
int apart(int a, int b) {
  const int d = std::abs(a - b) % kClipFrames;
  return std::min(d, kClipFrames - d);
}

QImage imageOf(const PixelBufferRef& buffer) {
  if (!buffer) return {};
  PictureRenderer ctx(WorkingSpace::srgb);
  return ctx.renderImage(Picture::fromBuffer(buffer), RectF{0, 0, double(buffer->width()), double(buffer->height())})
      .convertToFormat(QImage::Format_RGB32);
}

QImage exportedFrame(const QString& movie, double t, const QString& png) {
  if (!runTool("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(t, 'f', 4), "-i", movie, "-frames:v", "1", png})
           .has_value())
    return {};
  return QImage(png).convertToFormat(QImage::Format_RGB32);
}

bool exportTo(EditorDocument& document, const QString& out, QSize size) {
  EditorExport model;
  model.start(document, out, ExportJob::Codec::h264, size);
  if (!test::waitUntil([&] { return !model.running(); }, 120)) return false;
  return model.finished().has_value();
}

// The clip's picture on air at frame i of the take: it began 1.5 s before the
// take, stood still for twelve frames from frame 60 on (a decoder late on a
// busy machine), and counts on over its loop, as the live player gives it.
int onAir(int i) {
  const int shown = i < 60 ? i : i < 72 ? 59 : i - 12;
  return 45 + shown;
}

TEST(ShortClipClock, TheViewerTheExportAndTheShortShowTheClipPictureThatWasOnAir) {
  const editortest::DrawnEditor drawn;
  QTemporaryDir dir;
  const QString clip = dir.filePath("sayaç.mp4");
  ASSERT_TRUE(mediatest::makeCountingVideo(clip, kClipFrames, 320, 180, 30));
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("Klip");
  scene.layers = {Layer::make(QStringLiteral("Sayaç"), LayerKind::Image{clip}, NRect{0, 0, 1, 1})};

  const QString take = dir.filePath("Kayıt");
  QDir().mkpath(take);
  std::vector<TakeFormat::Line> frames;
  for (int i = 1; i <= 150; ++i) {  // the fixture's own line holds the first
    TakeFormat::Line f;
    f.k = "frame";
    f.s = 0;
    f.t = kTakeStart + i / 30.0;
    f.clip = std::map<QString, double>{{clip, onAir(i) / 30.0}};
    frames.push_back(f);
  }
  editortest::writeSceneTake(take, scene, 0, frames);
  auto manifest = TakeFormat::Manifest::fromJson(*readJsonFile(QDir(take).filePath("take.json")));
  ASSERT_TRUE(manifest);
  manifest->clockStart = kTakeStart;
  ASSERT_TRUE(writeJsonFile(QDir(take).filePath("take.json"), manifest->toJson()));
  auto document = EditorDocument::open(take, drawn.libraries);
  ASSERT_TRUE(document);

  const QString edit = dir.filePath("kurgu.mp4");
  ASSERT_TRUE(exportTo(*document, edit, QSize(640, 360)));

  auto reader = TakeReader::open(take, false);
  ASSERT_TRUE(reader);
  shorts::TakeShort request;
  request.recordingFolder = take;
  request.clockStart = kTakeStart;
  request.candidate.id = QUuid::createUuid();
  request.candidate.title = "Sayaç";
  request.candidate.start = 0.5;
  request.candidate.end = 4.8;
  request.coldOpen = false;
  request.language = "tr";
  request.captionPreset = "classic";
  const QString shortFolder = shorts::writeTakeShort(request, reader->get());
  auto made = EditorDocument::open(shortFolder, drawn.libraries);
  ASSERT_TRUE(made);
  made->operations().prepareShort();  // as its window does on opening
  const QString tall = dir.filePath("kisa.mp4");
  ASSERT_TRUE(exportTo(*made, tall, QSize(540, 960)));
  // The short's time of a take time, through its clips of the take.
  const auto shortTime = [&](double takeTime) -> std::optional<double> {
    for (const EditorSnapshot::Clip& c : made->snapshot()->clips)
      if (!c.media && c.a <= takeTime && takeTime < c.b) return c.ds + (takeTime - c.a) * (c.de - c.ds) / (c.b - c.a);
    return std::nullopt;
  };

  EditorRenderer viewer(document->reader(), document->snapshot(), true);
  // Plain play, the stall, and a round of the loop later.
  for (const int i : {30, 66, 105}) {
    SCOPED_TRACE(i);
    const double t = i / 30.0;
    const int expected = onAir(i) % kClipFrames;
    const QImage shown = imageOf(viewer.renderFrame(t + 0.005, 640, 360));
    const QImage exported = exportedFrame(edit, t + 0.005, dir.filePath(QStringLiteral("kurgu-%1.png").arg(i)));
    const std::optional<double> inShort = shortTime(t + 0.005);
    ASSERT_TRUE(inShort);
    const QImage fromShort = exportedFrame(tall, *inShort, dir.filePath(QStringLiteral("kisa-%1.png").arg(i)));
    if (const QString keep = qEnvironmentVariable("PELLAVO_SNAPSHOTS"); !keep.isEmpty()) {
      shown.save(QDir(keep).filePath(QStringLiteral("clip-viewer-%1.png").arg(i)));
      exported.save(QDir(keep).filePath(QStringLiteral("clip-export-%1.png").arg(i)));
      fromShort.save(QDir(keep).filePath(QStringLiteral("clip-short-%1.png").arg(i)));
    }
    EXPECT_LE(apart(numberOf(shown), expected), 1) << "viewer " << numberOf(shown) << " on air " << expected;
    EXPECT_LE(apart(numberOf(exported), expected), 1) << "export " << numberOf(exported) << " on air " << expected;
    EXPECT_LE(apart(numberOf(fromShort), expected), 1) << "short " << numberOf(fromShort) << " on air " << expected;
  }
}

}  // namespace
}  // namespace pellavo
