// The viewer draws the picture the export writes: a take's scene with a test
// card, a name tag and a chat layer with the take's chat, drawn by the
// viewer's renderer at the viewer's size and taken from the exported file at
// three times, agree, text included.

#include "chat/overlay/ChatLayerDrawing.h"
#include "editor/render/testing/DrawnEditor.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/EditorOperations.h"
#include "editor/document/EditorSnapshot.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/export/EditorExport.h"
#include "editor/model/TitlePreset.h"
#include "editor/render/EditorRenderer.h"
#include "engine/sceneedits/NewLayers.h"
#include "engine/sceneedits/testing/NewcomerScene.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/draw/CaptionLayerDrawing.h"
#include "support/Localized.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "platform/picture/PictureRenderer.h"
#include "support/JsonFile.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <cmath>

namespace pellavo {
namespace {

using mediatest::runTool;

QImage imageOf(const PixelBufferRef& buffer) {
  if (!buffer) return {};
  PictureRenderer ctx(WorkingSpace::srgb);
  return ctx.renderImage(Picture::fromBuffer(buffer), RectF{0, 0, double(buffer->width()), double(buffer->height())})
      .convertToFormat(QImage::Format_RGB32);
}

// The mean difference of two pictures inside `area`, 0 to 255.
double meanDifference(const QImage& a, const QImage& b, QRect area) {
  double sum = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q))) / 3.0;
    }
  return sum / (area.width() * area.height());
}

// The share of the pixels inside `area` whose colour differs by more than
// `by` in a channel: scaling and encoding move a colour by a few steps and
// leave text edges where they were; a word set elsewhere or wider lights
// whole strokes of them.
double strayShare(const QImage& a, const QImage& b, QRect area, int by) {
  int64_t stray = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) > by)
        ++stray;
    }
  return double(stray) / (double(area.width()) * area.height());
}

TEST(EditorViewerMatch, TheViewerDrawsWhatTheExportWrites) {
  editortest::DrawnEditor drawn;
  const ChatLibrary looks;
  drawn.scenes.makeChat = [&looks] { return std::make_unique<ChatLayerDrawing>(ChatLayerSources{.looks = &looks}); };
  QTemporaryDir dir;
  // A test card as a picture layer, and the studio's own name tag over it.
  QImage card(QSize(640, 360), QImage::Format_RGB32);
  for (int x = 0; x < 640; ++x)
    for (int y = 0; y < 360; ++y) card.setPixel(x, y, qRgb((x / 80) % 2 ? 230 : 30, (x * 255) / 640, (y * 255) / 360));
  const QString cardFile = dir.filePath("kart.png");
  ASSERT_TRUE(card.save(cardFile));
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("Akşam");
  scene.layers = {Layer::make(QStringLiteral("Kart"), LayerKind::Image{cardFile}, NRect{0, 0, 1, 1})};
  const newlayers::NameTag tag = newlayers::nameTag(QStringLiteral("Ayşe Yılmaz"), QStringLiteral("Evening Bread Show"));
  scene.layers.insert(scene.layers.end(), tag.layers.begin(), tag.layers.end());
  scene.groups = {tag.group};
  scene.layers.push_back(Layer::make(QStringLiteral("Sohbet"), LayerKind::Chat{ChatBox{}}, NRect{0.62, 0.05, 0.34, 0.6}));
  const QString take = dir.filePath("Kayıt");
  QDir().mkpath(take);
  TakeFormat::Chat first{QStringLiteral("yt:1"), QStringLiteral("youtube"), QStringLiteral("Ayşe"),
                         QStringLiteral("Ekmeğin kabuğu nasıl böyle çıtır oluyor?"), QStringLiteral("chat")};
  first.at = 100.4;
  TakeFormat::Chat second{QStringLiteral("tw:2"), QStringLiteral("twitch"), QStringLiteral("mehmet_k"),
                          QStringLiteral("Tarifi yayından sonra paylaşır mısınız?"), QStringLiteral("chat")};
  second.at = 101.0;
  TakeFormat::Line chat;
  chat.k = "chat";
  chat.t = 101.0;
  chat.chat = std::vector<TakeFormat::Chat>{first, second};
  editortest::writeSceneTake(take, scene, 4, {chat});
  auto document = EditorDocument::open(take, drawn.libraries);
  ASSERT_TRUE(document);

  EditorExport model;
  const QString out = dir.filePath("cikti.mp4");
  model.start(*document, out, ExportJob::Codec::h264, QSize(1920, 1080));
  ASSERT_TRUE(test::waitUntil([&] { return !model.running(); }));
  ASSERT_TRUE(model.finished()) << model.failure().value_or("").toStdString();

  // The viewer's renderer at a viewer's size.
  constexpr int kW = 800, kH = 450;
  EditorRenderer viewer(document->reader(), document->snapshot(), true);
  // The name tag's box, where a wrapped or clipped title shows.
  const NRect box = tag.layers.front().frame;
  const QRect tagArea(int(box.x * kW), int(box.y * kH), int(box.w * kW), int(box.h * kH));
  const QRect chatArea(int(0.62 * kW), int(0.05 * kH), int(0.34 * kW), int(0.6 * kH));
  for (const double t : {0.2, 1.5, 3.5}) {
    SCOPED_TRACE(t);
    const QString png = dir.filePath(QStringLiteral("kare-%1.png").arg(t));
    ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(t), "-i", out, "-vf",
                                   QStringLiteral("scale=%1:%2:flags=area:in_color_matrix=auto:in_range=auto").arg(kW).arg(kH),
                                   "-frames:v", "1", png}));
    const QImage exported = QImage(png).convertToFormat(QImage::Format_RGB32);
    const QImage shown = imageOf(viewer.renderFrame(t, kW, kH));
    ASSERT_EQ(shown.size(), exported.size());
    if (const QString keep = qEnvironmentVariable("PELLAVO_SNAPSHOTS"); !keep.isEmpty()) {
      shown.save(QDir(keep).filePath(QStringLiteral("viewer-%1.png").arg(t)));
      exported.save(QDir(keep).filePath(QStringLiteral("export-%1.png").arg(t)));
      QFile::copy(QDir(take).filePath("log.jsonl"), QDir(keep).filePath("viewer-match-log.jsonl"));
    }
    EXPECT_LT(meanDifference(shown, exported, QRect(0, 0, kW, kH)), 6) << "the whole picture";
    EXPECT_LT(meanDifference(shown, exported, tagArea), 10) << "the name tag";
    EXPECT_LT(meanDifference(shown, exported, chatArea), 10) << "the chat";
  }
}

// A take whose test pattern was on air from the start, while its source file
// begins 1.3 s in (the pictures before went while the file opened): the
// first second shows the pattern's first recorded picture, in the viewer and
// the export alike, not the empty background.
TEST(EditorViewerMatch, ASourceRecordedFromLaterShowsItsFirstPictureBefore) {
  const editortest::DrawnEditor drawn;
  QTemporaryDir dir;
  const QString take = dir.filePath("Kayıt");
  QDir(take).mkpath("sources");
  const QString pattern = QStringLiteral("test.desen");
  ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "smptebars=size=640x360:rate=30:duration=2.7",
                                 "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                 QDir(take).filePath("sources/1.mov")}));
  constexpr int64_t kStart = 117000;  // 1.3 s
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("Desen");
  scene.layers = {Layer::make(QStringLiteral("Test Deseni"), LayerKind::Source{pattern}, NRect{0, 0, 1, 1})};
  std::vector<TakeFormat::Line> frames;
  for (int i = 1; i <= 120; ++i) {  // the fixture's own line holds the first
    TakeFormat::Line f;
    f.k = "frame";
    f.s = 0;
    f.t = 100 + i / 30.0;
    if (const int64_t pts = i * 3000; pts >= kStart) f.src = std::map<QString, std::array<int64_t, 2>>{{pattern, {0, pts}}};
    frames.push_back(f);
  }
  editortest::writeSceneTake(take, scene, 0, frames);
  // The manifest names the source's one file and where it begins.
  auto manifest = TakeFormat::Manifest::fromJson(*readJsonFile(QDir(take).filePath("take.json")));
  ASSERT_TRUE(manifest);
  manifest->clockStart = 100;
  manifest->sources = {{pattern, QStringLiteral("Test Deseni"), QStringLiteral("camera"),
                        {{QStringLiteral("sources/1.mov"), 640, 360, QStringLiteral("h264"), {}, 81, 0, kStart}}}};
  ASSERT_TRUE(writeJsonFile(QDir(take).filePath("take.json"), manifest->toJson()));
  auto document = EditorDocument::open(take, drawn.libraries);
  ASSERT_TRUE(document);
  EditorExport model;
  const QString out = dir.filePath("cikti.mp4");
  model.start(*document, out, ExportJob::Codec::h264, QSize(640, 360));
  ASSERT_TRUE(test::waitUntil([&] { return !model.running(); }));
  ASSERT_TRUE(model.finished()) << model.failure().value_or("").toStdString();

  const QString firstPng = dir.filePath("ilk.png");
  ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-i", QDir(take).filePath("sources/1.mov"), "-frames:v", "1", firstPng}));
  const QImage first = QImage(firstPng).convertToFormat(QImage::Format_RGB32);
  EditorRenderer viewer(document->reader(), document->snapshot(), true);
  for (const double t : {0.2, 0.9}) {
    SCOPED_TRACE(t);
    const QString png = dir.filePath(QStringLiteral("kare-%1.png").arg(t));
    ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(t), "-i", out, "-frames:v", "1", png}));
    const QImage exported = QImage(png).convertToFormat(QImage::Format_RGB32);
    EXPECT_LT(meanDifference(exported, first, QRect(0, 0, 640, 360)), 8) << "the pattern's first picture";
    EXPECT_LT(meanDifference(imageOf(viewer.renderFrame(t, 640, 360)), exported, QRect(0, 0, 640, 360)), 6) << "in the viewer too";
  }
}

// The newcomer's scene recorded with its captions, and a title added in the
// editor: the viewer, seeking back and forth, draws at each instant what the
// export writes there, the take's caption of that moment set as wide and on
// as many lines, the title on as many lines and the name tag as the take had
// it.
TEST(EditorViewerMatch, TheNewcomersTakeWithCaptionsAndATitleLooksTheSameInTheViewer) {
  editortest::DrawnEditor drawn;
  CaptionFeed feed;  // never read: a replay draws the take's own captions
  drawn.scenes.makeCaption = [&feed] { return std::make_unique<CaptionLayerDrawing>(feed); };
  QTemporaryDir dir;
  const QString video = dir.filePath("ilk-video.mp4");
  ASSERT_TRUE(testing::makeNewcomerVideo(video));
  // The tests after this one in the binary draw in the language they found.
  const auto restore = qScopeGuard([was = runningLanguage()] { forTesting::setRunningLanguage(was); });
  for (const char* language : {"en", "tr"}) {
    SCOPED_TRACE(language);
    forTesting::setRunningLanguage(QString::fromLatin1(language));
    const testing::NewcomerScene made = testing::newcomerScene(video);
    const QString take = dir.filePath(QStringLiteral("Kayıt %1").arg(language));
    QDir().mkpath(take);
    // A block of words from before, then the take's own from 2.5 s on.
    const auto captionLine = [](double t, int64_t block, const QString& words) {
      CaptionSnapshot s;
      s.block = block;
      s.started = t;
      s.updated = t;
      s.segments = {words};
      s.segWords = captionWords(words).size();
      TakeFormat::Line l;
      l.k = "cap";
      l.t = t;
      l.cap = captionSnapshotJson(s);
      return l;
    };
    // The camera recorded beside the program, over the whole canvas as on air.
    QDir(take).mkpath("sources");
    ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                   "color=c=0x1e285a:size=640x360:rate=30:duration=5.5,drawbox=x=40:y=300:w=220:h=30:"
                                   "color=0xe8e8f0:t=fill",
                                   "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                   QDir(take).filePath("sources/1.mov")}));
    std::vector<TakeFormat::Line> lines;
    for (int i = 1; i <= 150; ++i) {  // the fixture's own line holds the first
      const double t = 100 + i / 30.0;
      if (i == 6) lines.push_back(captionLine(100.2, 1, QStringLiteral("and that was all we had to say about the bread last week")));
      if (i == 75) lines.push_back(captionLine(102.5, 2, QStringLiteral("Welcome back everybody")));
      TakeFormat::Line f;
      f.k = "frame";
      f.s = 0;
      f.t = t;
      f.src = std::map<QString, std::array<int64_t, 2>>{{QStringLiteral("kamera"), {0, int64_t(i) * 3000}}};
      lines.push_back(f);
    }
    editortest::writeSceneTake(take, made.scene, 0, lines);
    auto manifest = TakeFormat::Manifest::fromJson(*readJsonFile(QDir(take).filePath("take.json")));
    ASSERT_TRUE(manifest);
    manifest->clockStart = 100;
    manifest->sources = {{QStringLiteral("kamera"), localized("Kamera"), QStringLiteral("camera"),
                          {{QStringLiteral("sources/1.mov"), 640, 360, QStringLiteral("h264"), {}, 165, 0, 0}}}};
    ASSERT_TRUE(writeJsonFile(QDir(take).filePath("take.json"), manifest->toJson()));
    auto document = EditorDocument::open(take, drawn.libraries);
    ASSERT_TRUE(document);
    // The title the editor's title button makes at the playhead, given a text of the user's.
    document->setPlayhead(2.8);
    document->operations().addTitle(TitlePreset::title);
    EditorEdit edit = document->edit();
    ASSERT_EQ(edit.titles.size(), 1u);
    edit.titles[0].text = QStringLiteral("Evening Bread Show: recipes and questions");
    document->setEdit(edit);
    ASSERT_EQ(document->snapshot()->titles.size(), 1u);

    EditorExport model;
    const QString out = dir.filePath(QStringLiteral("cikti-%1.mp4").arg(language));
    model.start(*document, out, ExportJob::Codec::h264, QSize(1920, 1080));
    ASSERT_TRUE(test::waitUntil([&] { return !model.running(); }));
    ASSERT_TRUE(model.finished()) << model.failure().value_or("").toStdString();

    constexpr int kW = 800, kH = 450;
    EditorRenderer viewer(document->reader(), document->snapshot(), true);
    const QRect tagArea = testing::inPixels(made.tagFrame, QSize(kW, kH));
    const QRect titleArea(0, kH * 3 / 10, kW, kH * 3 / 10);  // the title preset's middle band
    QRect captionArea;
    for (const Layer& l : made.scene.layers)
      if (l.id == made.caption) captionArea = testing::inPixels(l.frame, QSize(kW, kH));
    for (const double t : {4.0, 1.0, 3.2, 2.0}) {
      SCOPED_TRACE(t);
      const QString png = dir.filePath(QStringLiteral("kare-%1-%2.png").arg(language).arg(t));
      ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(t), "-i", out, "-vf",
                                     QStringLiteral("scale=%1:%2:flags=area:in_color_matrix=auto:in_range=auto").arg(kW).arg(kH),
                                     "-frames:v", "1", png}));
      const QImage exported = QImage(png).convertToFormat(QImage::Format_RGB32);
      const QImage shown = imageOf(viewer.renderFrame(t, kW, kH));
      ASSERT_EQ(shown.size(), exported.size());
      if (const QString keep = qEnvironmentVariable("PELLAVO_SNAPSHOTS"); !keep.isEmpty()) {
        shown.save(QDir(keep).filePath(QStringLiteral("newcomer-viewer-%1-%2.png").arg(language).arg(t)));
        exported.save(QDir(keep).filePath(QStringLiteral("newcomer-export-%1-%2.png").arg(language).arg(t)));
      }
      EXPECT_LT(meanDifference(shown, exported, QRect(0, 0, kW, kH)), 6) << "the whole picture";
      // Scaled and encoded, the two agree to some tens of steps at a text's
      // edges; words set a few percent wider, or on other lines, leave a few
      // percent of their area far apart.
      const std::pair<const char*, QRect> areas[] = {{"the whole picture", QRect(0, 0, kW, kH)},
                                                     {"the name tag", tagArea},
                                                     {"the captions", captionArea},
                                                     {"the title", titleArea}};
      for (const auto& [name, area] : areas) EXPECT_LT(strayShare(shown, exported, area, 80), 0.002) << name;
      // A viewer asked for this moment first draws it as the one that drew
      // others just before: however long a user pauses between seeks.
      EditorRenderer fresh(document->reader(), document->snapshot(), true);
      EXPECT_EQ(strayShare(imageOf(fresh.renderFrame(t, kW, kH)), shown, QRect(0, 0, kW, kH), 2), 0) << "a first frame";
    }
  }
}

}  // namespace
}  // namespace pellavo
