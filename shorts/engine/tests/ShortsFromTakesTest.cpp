// Shorts made from recordings as a user meets them: a take whose camera was
// recorded, under a name tag and a picture of the scene, and a take that kept
// only its program picture, with a camera label at the left edge and the live
// captions burnt in. Each is made by the controller, prepared and exported as
// the editor does; its frames have a picture in every row, the scene's name
// tag where the take recorded its sources, no text box of the scene cut by
// the frame where a window can help it, and an opening title that shares no
// word with the speech. The shorts panel's player shows the take's preview as the export
// draws it.

#include "shorts/engine/ShortsCenter.h"

#include "editor/render/testing/DrawnEditor.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/export/EditorExport.h"
#include "editor/render/EditorRendererServices.h"
#include "engine/sceneedits/NewLayers.h"
#include "engine/vertical/AutoFramer.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "shorts/captions/ShortCaptions.h"
#include "editor/playback/CompositionPlayer.h"
#include "shorts/preview/ShortPreviewModel.h"
#include "engine/frames/FrameStore.h"
#include "shorts/preview/player/ShortPreviewPlayer.h"
#include "support/Defaults.h"
#include "support/JsonFile.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using namespace pellavo;
using namespace pellavo::shorts;
using mediatest::runTool;

namespace {

constexpr double kSeconds = 4.2;
constexpr QRgb kMagenta = qRgb(255, 0, 255);  // the plate of a text box, and nothing else
constexpr QRgb kCyan = qRgb(0, 255, 255);     // the burnt-in captions' plate

class NoFaces : public FaceFinder {
 public:
  std::vector<VerticalLayout::Face> find(const PixelBuffer&) override { return {}; }
};

// The short's captions burnt in by the export, as the studio draws them.
class Burned final : public EditorRendererServices::CaptionDrawer {
 public:
  Burned(const std::vector<SilenceCut::Span>& words, const std::optional<QString>& language,
         const EditorEdit::CaptionStyle& style)
      : captions_(words, language, style) {}
  std::optional<Picture> drawPhrase(double time, double width, double height) override {
    return captions_.drawPhrase(time, width, height);
  }

 private:
  ShortCaptions captions_;
};

const QString kSaid = QStringLiteral("bugün ekmeğin kabuğu neden böyle çıtır oluyor onu anlatacağım");

std::vector<SilenceCut::Span> saidWords() {
  std::vector<SilenceCut::Span> out;
  double t = 0.3;
  for (const QString& w : kSaid.split(QLatin1Char(' '))) {
    SilenceCut::Span s;
    s.start = t;
    s.end = t + 0.35;
    s.text = w;
    out.push_back(s);
    t += 0.42;
  }
  return out;
}

// A camera-like picture with light in every part of it: no row of its own is dark.
QImage cameraPicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixel(x, y, qRgb(60 + (x * 100) / size.width(), 120 + ((x / 40 + y / 40) % 2) * 60,
                                90 + (y * 120) / size.height()));
  return image;
}

bool stillVideo(const QImage& picture, const QString& png, const QString& out) {
  if (!picture.save(png)) return false;
  return runTool("ffmpeg", {"-v", "error", "-y", "-loop", "1", "-framerate", "30", "-i", png, "-t",
                            QString::number(kSeconds), "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                            out})
      .has_value();
}

struct TakeParts {
  StudioScene scene;
  std::optional<QString> recorded;  // the source whose pictures the take kept
  QImage program;
};

// `take.json`, the log with a frame line per picture (the camera's pictures
// named when it was recorded), the program file and a microphone lane.
void writeTake(const QString& take, const TakeParts& parts) {
  QDir(take).mkpath("sources");
  ASSERT_TRUE(stillVideo(parts.program, QDir(take).filePath("program.png"), QDir(take).filePath("program.mp4")));
  if (parts.recorded)
    ASSERT_TRUE(stillVideo(cameraPicture({640, 360}), QDir(take).filePath("camera.png"),
                           QDir(take).filePath("sources/1.mov")));
  ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                 QStringLiteral("sine=frequency=220:duration=%1").arg(kSeconds), "-ac", "1", "-ar",
                                 "48000", QDir(take).filePath("mic.wav")}));
  std::vector<TakeFormat::Line> frames;
  for (int i = 1; i <= int(kSeconds * 30); ++i) {
    TakeFormat::Line f;
    f.k = "frame";
    f.s = 0;
    f.t = 100 + i / 30.0;
    if (parts.recorded) f.src = std::map<QString, std::array<int64_t, 2>>{{*parts.recorded, {0, i * 3000}}};
    frames.push_back(f);
  }
  editortest::writeSceneTake(take, parts.scene, 0, frames);
  auto manifest = TakeFormat::Manifest::fromJson(*readJsonFile(QDir(take).filePath("take.json")));
  ASSERT_TRUE(manifest);
  manifest->clockStart = 100;
  manifest->program = TakeFormat::Manifest::Program{QStringLiteral("program.mp4"), 100, 0};
  manifest->audio = {{"mic", "Mikrofon", "mic", "mic.wav", 100.0}};
  if (parts.recorded)
    manifest->sources = {{*parts.recorded, "Kamera", "camera",
                          {{"sources/1.mov", 640, 360, "h264", {}, int64_t(kSeconds * 30), 0, 0}}}};
  ASSERT_TRUE(writeJsonFile(QDir(take).filePath("take.json"), manifest->toJson()));
}

// A box of the scene drawn in the program picture as it was on air.
void paintBox(QImage& program, const NRect& r, QRgb plate, const QString& text) {
  QPainter p(&program);
  const QRectF box(r.x * program.width(), r.y * program.height(), r.w * program.width(), r.h * program.height());
  p.fillRect(box, QColor(plate));
  p.setPen(Qt::black);
  QFont font = p.font();
  font.setPixelSize(int(box.height() * 0.5));
  p.setFont(font);
  p.drawText(box, Qt::AlignCenter, text);
}

// A take of a talk over the camera, with the studio's name tag (its plate in
// magenta) and a picture of the scene beside it; the camera was recorded.
TakeParts nameTagTake(const QString& folder) {
  TakeParts parts;
  parts.recorded = QStringLiteral("kamera.1");
  StudioScene& s = parts.scene;
  s.id = QUuid::createUuid();
  s.name = QStringLiteral("Sohbet");
  const QString card = QDir(folder).filePath("kart.png");
  QImage picture(QSize(480, 360), QImage::Format_RGB32);
  picture.fill(qRgb(200, 170, 90));
  (void)picture.save(card);
  s.layers = {Layer::make("Kamera", LayerKind::Source{"kamera.1"}, {0, 0, 1, 1}),
              Layer::make("Tarif", LayerKind::Image{card}, {0.5, 0.08, 0.46, 0.76})};
  newlayers::NameTag tag = newlayers::nameTag(QStringLiteral("Ayşe Yılmaz"), QStringLiteral("Ekmek Ustası"));
  for (Layer& l : tag.layers)
    if (auto* shape = l.kind.as<LayerKind::Shape>()) shape->style.fill = RGBA{1, 0, 1, 1};
  s.layers.insert(s.layers.end(), tag.layers.begin(), tag.layers.end());
  s.groups = {tag.group};
  s.layers.push_back(Layer::make("Altyazı", LayerKind::Caption{}, {0.12, 0.8, 0.76, 0.14}));
  parts.program = cameraPicture({1920, 1080});
  for (const Layer& l : tag.layers)
    if (l.kind.is<LayerKind::Shape>()) paintBox(parts.program, l.frame, kMagenta, QString());
  return parts;
}

// A take that kept its program picture alone: the camera's label at the left
// edge (magenta) and the live captions (cyan) burnt in.
TakeParts labelTake() {
  TakeParts parts;
  StudioScene& s = parts.scene;
  s.id = QUuid::createUuid();
  s.name = QStringLiteral("Kamera");
  const NRect label{0.015, 0.05, 0.2, 0.08}, captions{0.12, 0.8, 0.76, 0.14};
  s.layers = {Layer::make("Kamera", LayerKind::Source{"kamera.1"}, {0, 0, 1, 1}),
              Layer::make("Etiket", LayerKind::Text{"KAMERA 1", TextStyle{}}, label),
              Layer::make("Altyazı", LayerKind::Caption{}, captions)};
  parts.program = cameraPicture({1920, 1080});
  paintBox(parts.program, label, kMagenta, QStringLiteral("KAMERA 1"));
  paintBox(parts.program, captions, kCyan, QStringLiteral("BUGÜN EKMEĞİN KABUĞU"));
  return parts;
}

// A take of a shared screen alone, recorded, with a clock in its corner: the
// screen's picture sits in the upright frame with room above and below.
TakeParts screenTake() {
  TakeParts parts;
  parts.recorded = QStringLiteral("screen:1");
  StudioScene& s = parts.scene;
  s.id = QUuid::createUuid();
  s.name = QStringLiteral("Ekran");
  s.layers = {Layer::make("Ekran", LayerKind::Source{"screen:1"}, {0.05, 0.05, 0.9, 0.9}),
              Layer::make("Saat", LayerKind::Clock{"HH:mm", TextStyle{}}, {0.85, 0.02, 0.12, 0.06})};
  parts.program = cameraPicture({1920, 1080});
  return parts;
}

// A program picture with a ticker across it at mid height as well: no upright
// window leaves it whole or clear of it.
TakeParts tickerTake() {
  TakeParts parts = labelTake();
  const NRect ticker{0.05, 0.45, 0.9, 0.08};
  parts.scene.layers.push_back(Layer::make("Haber", LayerKind::Text{"SON DAKİKA", TextStyle{}}, ticker));
  paintBox(parts.program, ticker, kMagenta, QStringLiteral("SON DAKİKA"));
  return parts;
}

bool near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
}

// Where a plate's colour shows: its bounding box, or none.
std::optional<QRect> plateIn(const QImage& image, QRgb plate) {
  QRect found;
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (near(image.pixel(x, y), plate)) {
        found = found.united(QRect(x, y, 1, 1));
        ++count;
      }
  // A few pixels of that colour where pictures blend are no plate.
  if (count < 30) return std::nullopt;
  return found;
}

double rowMean(const QImage& image, int y) {
  double sum = 0;
  for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
  return sum / image.width();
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

QImage frameAt(const QString& video, double t, const QString& png) {
  if (!runTool("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(t), "-i", video, "-frames:v", "1", png}))
    return {};
  return QImage(png).convertToFormat(QImage::Format_RGB32);
}

class ShortsFromTakes : public ::testing::Test {
 protected:
  void SetUp() override {
    renderer_.scenes = &drawn_.scenes;
    renderer_.captions = [](const std::vector<SilenceCut::Span>& words, const std::optional<QString>& language,
                            const EditorEdit::CaptionStyle& style) {
      return std::unique_ptr<EditorRendererServices::CaptionDrawer>(std::make_unique<Burned>(words, language, style));
    };
    libraries_.renderer = &renderer_;
  }
  // The documents' renderers draw the studio's content and burn the captions in with the stand-in drawer.
  const editortest::DrawnEditor drawn_;
  EditorRendererServices renderer_;
  EditorLibraries libraries_;

  QTemporaryDir home;
  Defaults defaults{QDir(home.path()).filePath("defaults.json"), {}};

  std::unique_ptr<ShortsCenter> center(EditorDocument& doc) {
    ShortsCenter::Environment env{&defaults, [] { return std::vector<ShortEngine>{ShortEngine::device}; }, [] {},
                                  {QStringLiteral("pellavo")},  {}, {}, {}, {}};
    auto c = std::make_unique<ShortsCenter>(doc, env);
    c->openFolder = [](const QString&) {};
    c->captionLanguage = [] { return QStringLiteral("tr_TR"); };
    c->faceFinders = []() -> std::unique_ptr<FaceFinder> { return std::make_unique<NoFaces>(); };
    c->cutSilences = false;
    c->setColdOpen(false);
    c->words = saidWords();
    return c;
  }

  // The on-device finder's candidate: its hook line, title and keywords are
  // words said; with a summary (an agent's post text) it has a title too.
  static ShortFinder::Candidate candidate(bool summary = true) {
    ShortFinder::Candidate c;
    c.id = QUuid::createUuid();
    c.start = 0.2;
    c.end = 4.0;
    c.text = kSaid;
    c.title = QStringLiteral("Bugün ekmeğin kabuğu neden böyle");
    c.hookLine = QStringLiteral("Bugün ekmeğin kabuğu");
    c.keywords = {QStringLiteral("ekmeğin"), QStringLiteral("kabuğu"), QStringLiteral("çıtır")};
    if (summary) c.postText = QStringLiteral("Ev fırınının sırrı. Üç adımda.");
    return c;
  }

  // The short made and exported at 540×960; its file, or empty.
  QString makeAndExport(ShortsCenter& c, const QString& out, std::unique_ptr<EditorDocument>* shortDoc = nullptr,
                        bool summary = true) {
    const ShortFinder::Candidate chosen = candidate(summary);
    (void)c.make(chosen, false);
    if (!test::waitUntil([&] { return c.making.isEmpty(); })) return {};
    const QString folder = c.made.value(chosen.id);
    auto doc = EditorDocument::open(folder, libraries_);
    if (!doc) return {};
    doc->operations().prepareShort();
    EditorExport model;
    model.start(*doc, out, ExportJob::Codec::h264, QSize(540, 960));
    if (!test::waitUntil([&] { return !model.running(); }, 180) || !model.finished()) return {};
    if (shortDoc) *shortDoc = std::move(doc);
    return out;
  }
};

TEST_F(ShortsFromTakes, AShortHasAPictureInEveryRowKeepsTheScenesLayersAndTitlesItself) {
  struct Case {
    const char* name;
    std::function<TakeParts(const QString&)> parts;
    const char* file;
    bool tag;      // the name tag's plate is in every frame, whole
    bool cuts;     // no upright window leaves every text box whole
    bool summary;  // the candidate has a summary to title the short with
  };
  const Case cases[] = {
      {"a take with its camera recorded, under a name tag", nameTagTake, "tag", true, false, false},
      {"a take of its program alone, a camera label at the left edge", [](const QString&) { return labelTake(); },
       "label", false, false, true},
      {"a take with a shared screen recorded alone", [](const QString&) { return screenTake(); }, "screen", false,
       false, true},
      {"a program whose ticker no upright window leaves whole", [](const QString&) { return tickerTake(); }, "ticker",
       false, true, true},
  };
  const QString keep = qEnvironmentVariable("PELLAVO_SNAPSHOTS");
  const QStringList said = kSaid.split(QLatin1Char(' '));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QTemporaryDir dir;
    const QString take = dir.filePath("Kayıt");
    QDir().mkpath(take);
    writeTake(take, k.parts(dir.path()));
    auto doc = EditorDocument::open(take, libraries_);
    ASSERT_TRUE(doc);
    auto c = center(*doc);
    ASSERT_TRUE(c->isTake());
    std::unique_ptr<EditorDocument> made;
    const QString out = makeAndExport(*c, dir.filePath("kisa.mp4"), &made, k.summary);
    ASSERT_FALSE(out.isEmpty());

    // The opening title is a title, sharing no word with the speech; without
    // a summary the on-device finder's lines are all words said, and there is none.
    ASSERT_TRUE(made);
    if (!k.summary) {
      EXPECT_TRUE(made->edit().titles.empty());
    } else {
      ASSERT_EQ(made->edit().titles.size(), 1u);
      const QString title = made->edit().titles.front().text;
      EXPECT_EQ(title, QStringLiteral("Ev fırınının sırrı"));
      for (const QString& w : title.toLower().split(QLatin1Char(' '))) EXPECT_FALSE(said.contains(w)) << w.toStdString();
    }

    for (const double t : {0.5, 1.9, 3.3}) {
      SCOPED_TRACE(t);
      const QImage frame = frameAt(out, t, dir.filePath(QStringLiteral("kare-%1.png").arg(t)));
      ASSERT_EQ(frame.size(), QSize(540, 960));
      if (!keep.isEmpty())
        frame.save(QDir(keep).filePath(QStringLiteral("short-%1-%2.png").arg(k.file).arg(t)));
      int dark = 0;
      for (int y = 0; y < frame.height(); ++y)
        if (rowMean(frame, y) < 24) ++dark;
      EXPECT_EQ(dark, 0) << "rows without a picture";
      // A box cut by the frame runs into its edge; one shown whole keeps its shape.
      const auto plate = plateIn(frame, kMagenta);
      if (k.tag) EXPECT_TRUE(plate) << "the scene's name tag";
      if (plate && !k.cuts) {
        EXPECT_GT(plate->left(), 1);
        EXPECT_LT(plate->right(), frame.width() - 2);
        EXPECT_GT(plate->top(), 1);
        EXPECT_LT(plate->bottom(), frame.height() - 2);
      }
      EXPECT_FALSE(plateIn(frame, kCyan)) << "the live captions burnt in under the short's own";
    }
  }
}

TEST_F(ShortsFromTakes, ThePanelsPreviewOfATakeIsTheExportedShort) {
  FrameStore frames;
  QTemporaryDir dir;
  const QString take = dir.filePath("Kayıt");
  QDir().mkpath(take);
  writeTake(take, nameTagTake(dir.path()));
  auto doc = EditorDocument::open(take, libraries_);
  ASSERT_TRUE(doc);
  auto c = center(*doc);
  const QString out = makeAndExport(*c, dir.filePath("kisa.mp4"));
  ASSERT_FALSE(out.isEmpty());

  ShortPreviewModel preview{frames};
  QSignalSpy built(&preview, &ShortPreviewModel::buildFinished);
  c->loadPreview(preview, candidate());
  ASSERT_TRUE(built.wait(pellavo::test::kTestLimitMs));
  ASSERT_TRUE(built.takeFirst().at(0).toBool());
  ShortPreviewPlayer player(&preview);
  player.resize(540, 960);
  const QString keep = qEnvironmentVariable("PELLAVO_SNAPSHOTS");
  for (const double t : {0.6, 2.4}) {
    SCOPED_TRACE(t);
    // As the panel's scrubbing moves it, told when the picture at `t` is out.
    std::atomic<bool> presented{false};
    preview.player().seek(t, [&presented] { presented = true; });
    preview.seek(t);
    ASSERT_TRUE(test::waitUntil([&] { return presented.load() && std::abs(preview.time() - t) < 1e-9; }));
    const QImage shown = player.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage exported = frameAt(out, t, dir.filePath(QStringLiteral("kare-%1.png").arg(t)));
    ASSERT_EQ(shown.size(), exported.size());
    if (!keep.isEmpty()) {
      shown.save(QDir(keep).filePath(QStringLiteral("preview-%1.png").arg(t)));
      exported.save(QDir(keep).filePath(QStringLiteral("preview-export-%1.png").arg(t)));
    }
    const int W = shown.width(), H = shown.height();
    EXPECT_LT(meanDifference(shown, exported, QRect(0, 0, W, H)), 6) << "the preview draws the short as the export does";
    EXPECT_LT(meanDifference(shown, exported, QRect(0, H * 12 / 100, W, H * 16 / 100)), 10) << "the opening title";
    EXPECT_LT(meanDifference(shown, exported, QRect(0, H * 55 / 100, W, H * 20 / 100)), 10) << "one set of captions";
  }
}

}  // namespace
