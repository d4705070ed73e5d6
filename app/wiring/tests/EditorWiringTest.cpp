// The editors as the studio wires them: a kit transition between two clips
// runs its own kernel, a held moment holds for the length the edit gives it,
// and the edit's captions are burned into its frames.

#include "app/wiring/EditorWiring.h"
#include "app/wiring/ScreensWiring.h"
#include "guests/model/GuestCenter.h"
#include "live/pageview/PageViewScene.h"

#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "onair/three/ThreeHost.h"
#include "onair/three/views/ThreePicker.h"
#include "speech/captions/CaptionDemo.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/whisper/WhisperModel.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/EditorSnapshot.h"
#include "editor/export/EditorExport.h"
#include "editor/render/EditorRenderer.h"
#include "editor/render/EditorRendererServices.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/lens/LensLibrary.h"
#include "kits/library/ItemSettings.h"
#include "kits/looks/LookLibrary.h"
#include "kits/page/PageLibrary.h"
#include "kits/transition/TransitionLibrary.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/content/DrawnContent.h"
#include "engine/sceneedits/EditorServices.h"
#include "studio/sceneeditor/shell/SceneEditorServices.h"
#include "engine/vertical/VerticalOutput.h"
#include "support/Defaults.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWidget>

#include <tuple>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

QImage imageOf(const PixelBufferRef& buffer) {
  if (!buffer) return {};
  PictureRenderer ctx(WorkingSpace::srgb);
  return ctx.renderImage(Picture::fromBuffer(buffer), RectF{0, 0, double(buffer->width()), double(buffer->height())});
}

EditorEdit::MediaItem colourPicture(const QString& dir, const char* name, QColor colour) {
  QImage image(QSize(320, 180), QImage::Format_RGB32);
  image.fill(colour);
  const QString path = dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  image.save(path);
  return EditorEdit::MediaItem{QUuid::createUuid(), path, name, 3600, 320, 180, 30, true, false, std::nullopt, true};
}

EditorSnapshot::Clip mediaClip(const EditorEdit::MediaItem& item, double ds, double de) {
  EditorSnapshot::Clip c;
  c.id = QUuid::createUuid();
  c.media = item.id;
  c.ds = ds;
  c.de = de;
  c.b = de - ds;
  return c;
}

// Each test runs once without the studio's wiring (the editors' own
// defaults) and once with it; only the wired run may show the service.
class EditorWiring : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    installRendererContent(scenes_);
    if (GetParam()) wire(vertical_);
  }
  bool wired() const { return GetParam(); }
  // The editor wiring over `vertical`'s tall layout style.
  void wire(VerticalOutput& vertical) {
    // The scene editor's guest names come from no guest centre here.
    static const std::unique_ptr<GuestCenter> noGuests;
    wireEditor(moments_, captions_, captionSamples_, vertical, noGuests,
               {transitions_, lenses_, backgrounds_, pages_, itemSettings_, looks_, pageOnAir_}, libraries, threeStore_, threeHost_,
               screens_, renderer, sceneEditor, sceneEdits);
    // What the renderer wiring gives the editor's renderers to draw layers with.
    renderer.scenes = &scenes_;
  }
  QTemporaryDir dir;
  // The kit items installed for the editors: none but the transitions a test adds.
  QTemporaryDir kitsRoot_;
  TransitionLibrary transitions_{kitsRoot_.path()};
  LensLibrary lenses_{kitsRoot_.path()};
  BackgroundLibrary backgrounds_{kitsRoot_.path()};
  PageLibrary pages_{kitsRoot_.path()};
  PageScene pageOnAir_;
  LookLibrary looks_{kitsRoot_.path()};
  MomentLibrary momentKits_{kitsRoot_.path()};
  ItemSettings itemSettings_{Defaults::shared(), false};
  // What the editor's documents ask of those kits, which the wiring fills.
  EditorLibraries libraries;
  // The store the 3D picker's button opens: none here.
  three::ThreeStoreLink threeStore_;
  interaction::InteractionLibrary interactions_{kitsRoot_.path()};
  three::ThreeHost threeHost_{interactions_};  // where the editor's replays and 3D picker find their items
  // The studio's screens, none made: no screen sources and no captures.
  StudioScreens screens_;
  // What the editor's renderers draw layers and kit pieces with, which the wiring fills.
  RendererServices scenes_ = RendererServices::defaults();
  EditorRendererServices renderer;
  // What the scene editor reaches above it, which the wiring fills.
  SceneEditorServices sceneEditor;
  // What the switcher's editing commands and the scene editors ask above them, which the wiring fills.
  EditorServices sceneEdits;

 private:
  static MomentCenter::Services momentLinks(MomentLibrary& library) {
    MomentCenter::Services links;
    links.library = &library;
    return links;
  }
  // The scene editor follows its revision, and the moments come from its library.
  MomentCenter moments_{momentLinks(momentKits_)};
  // Its running shows the canvas's caption layers something to draw.
  CaptionFeed captionFeed_;
  CaptionDemo captionSamples_{captionFeed_};
  VerticalOutput vertical_{Defaults::shared()};
  // A caption layer added in the scene editor turns these on.
  WhisperModel speechModel_{WhisperModel::studioOptions(Defaults::shared())};
  Captions captions_{captionFeed_, speechModel_};
};

// Every seam the editor wiring owns is filled.
TEST_P(EditorWiring, ItsSeamsAreFilled) {
  if (!wired()) {
    EXPECT_EQ(libraries.unset(),
              (QStringList{"moment", "look", "lens", "transition", "page", "momentKit", "backgrounds", "momentConfig", "renderer",
                           "itemSettings"}));
    EXPECT_EQ(renderer.unset(), (QStringList{"scenes", "transition", "captions", "page", "moment", "runs"}));
    EXPECT_EQ(sceneEdits.unset().size(), 10);
    EXPECT_EQ(sceneEditor.views.unset(),
              (QStringList{"screens", "lenses", "threePicker", "layerPanel", "backgroundEditor"}));
    return;
  }
  EXPECT_EQ(libraries.unset(), QStringList{});
  EXPECT_EQ(renderer.unset(), QStringList{});
  EXPECT_EQ(sceneEdits.unset(), QStringList{});
  EXPECT_EQ(sceneEditor.views.unset(), (QStringList{"layerPanel", "backgroundEditor"}))
      << "the inspector's panels are the studio's models'";
  EXPECT_EQ(sceneEditor.canvas.unset(), QStringList{"chat"}) << "the chat's hook is the chat's";
}

// Without the studio's screens, the editor's screen seams hold none, wired
// as with their quiet defaults: a screen the editor adds is not kept, and a
// screen layer has no cards.
TEST_P(EditorWiring, WithoutTheStudiosScreensTheEditorHasNone) {
  ScreenSources& screens = *sceneEdits.screens;
  screens.add(ScreenSource{QStringLiteral("screen:deneme"), QStringLiteral("Ekran"), std::nullopt, std::nullopt});
  EXPECT_TRUE(screens.sources().empty());
  QWidget parent;
  EXPECT_EQ(sceneEditor.views.screens->cards(QStringLiteral("screen:deneme"), &parent), nullptr);
}

// "Bulanık" and "Kaldır" offer their quality levels whenever the bundled
// segmentation network is there, whatever else the model store holds.
TEST_P(EditorWiring, TheLayerInspectorOffersQualityWithTheBundledSegmentation) {
  const QByteArray before = qgetenv("PELLAVO_MODELS");
  for (const bool bundled : {true, false}) {
    QTemporaryDir models;
    if (bundled) {
      QFile file(models.filePath("selfie_segmentation.onnx"));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    qputenv("PELLAVO_MODELS", models.path().toLocal8Bit());
    EXPECT_EQ(sceneEdits.matte->modelAvailable(), wired() && bundled) << bundled;
  }
  if (before.isEmpty()) qunsetenv("PELLAVO_MODELS");
  else qputenv("PELLAVO_MODELS", before);
}

TEST_P(EditorWiring, TheSceneEditorsTallLayoutFollowsTheVerticalOutput) {
  // The user's "camera" style, read by the vertical output as it starts.
  (void)Defaults::shared().set("vertical.style", QStringLiteral("camera"));
  VerticalOutput camera{Defaults::shared()};
  ASSERT_EQ(camera.currentStyle(), VerticalLayout::Style::camera);
  if (wired()) wire(camera);
  EXPECT_EQ(sceneEdits.verticalStyle(),
            wired() ? VerticalLayout::Style::camera : VerticalLayout::Style::automatic);
}

TEST_P(EditorWiring, AKitTransitionBetweenTwoClipsRunsItsKernel) {
  // A kernel of pure green: a plain dissolve would mix red and blue instead.
  const QString folder = dir.filePath("installed/local.demo/r1");
  QDir().mkpath(folder + "/assets");
  QDir().mkpath(folder + "/transitions");
  QFile shader(folder + "/assets/green.metal");
  ASSERT_TRUE(shader.open(QIODevice::WriteOnly));
  shader.write("float4 transition(sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p) {\n"
               "  return float4(0.0, 1.0, 0.0, 1.0);\n}\n");
  shader.close();
  QFile document(folder + "/transitions/yesil.json");
  ASSERT_TRUE(document.open(QIODevice::WriteOnly));
  document.write(QJsonDocument(QJsonObject{{"kit", 1}, {"type", "transition"}, {"name", "Yeşil"}, {"duration", 1.0},
                                           {"shader", QJsonObject{{"asset", "green.metal"}}}})
                     .toJson());
  document.close();
  KitLibraryEntry entry;
  entry.id = TransitionLibrary::kitID("local.demo", "transitions/yesil.json");
  entry.origin = SceneOrigin{"local.demo", "1.0", "transitions/yesil.json", "r1"};
  entry.folder = folder;
  ASSERT_TRUE(transitions_.add(entry, false));

  auto snap = std::make_shared<EditorSnapshot>();
  const auto red = colourPicture(dir.path(), "kirmizi", Qt::red), blue = colourPicture(dir.path(), "mavi", Qt::blue);
  snap->media = {red, blue};
  snap->clips = {mediaClip(red, 0, 10), mediaClip(blue, 10, 20)};
  snap->clips[1].transition = EditorEdit::Transition{entry.id, 1.0, {}, {}, {}};
  snap->duration = snap->storyEnd = 20;
  snap->renderer = &renderer;
  EditorRenderer drawn(nullptr, snap, false);
  const QImage cut = imageOf(drawn.renderFrame(10.0, 320, 180));
  ASSERT_FALSE(cut.isNull());
  const QRgb p = cut.pixel(160, 90);
  if (wired()) {
    EXPECT_GT(qGreen(p), 240);
    EXPECT_LT(qRed(p) + qBlue(p), 20);
  } else {
    EXPECT_LT(qGreen(p), 20) << "the plain dissolve stands in";
  }
  // The timeline names it by its title and times it by the kit.
  const auto facts = libraries.transition ? libraries.transition(entry.id) : std::nullopt;
  EXPECT_EQ(facts.has_value(), wired());
  if (facts) {
    EXPECT_EQ(facts->title, QString::fromUtf8("Yeşil"));
  }
}

TEST_P(EditorWiring, AHeldMomentHoldsForItsLengthInTheEdit) {
  KitLibraryEntry entry;
  entry.id = "kit:local.demo/moments/parla.json";
  entry.origin = SceneOrigin{"local.demo", "1.0", "moments/parla.json", "r1"};
  entry.folder = dir.path();
  Moment moment;
  moment.title = "Parla";
  moment.duration = 1;
  moment.hold = Moment::Hold{0.2, 0.5, std::nullopt};
  moment.pose = [](double) {
    Moment::Pose p;
    p.flash = 1;
    return p;
  };
  momentKits_.installLoaded(entry, moment, false);

  // Two stills, so that the story goes on after the hold.
  const auto grey = colourPicture(dir.path(), "gri", QColor(100, 100, 100));
  const auto more = colourPicture(dir.path(), "gri2", QColor(100, 100, 100));
  const auto folder = EditorDocument::createProject("Parlama", {grey.path, more.path}, dir.path());
  ASSERT_TRUE(folder);
  auto doc = EditorDocument::open(*folder, libraries);
  ASSERT_TRUE(doc);
  doc->operations().addMoment(entry.id);
  ASSERT_EQ(doc->edit().moments.size(), 1u);
  const auto snap = doc->snapshot();
  ASSERT_TRUE(snap);
  std::vector<std::pair<QString, bool>> kinds;
  for (const auto& e : snap->events) kinds.emplace_back(e.kind, e.on);
  if (!wired()) {
    EXPECT_EQ(kinds, (std::vector<std::pair<QString, bool>>{{"fire", false}})) << "a one-shot stands in";
    return;
  }
  ASSERT_EQ(kinds, (std::vector<std::pair<QString, bool>>{{"hold", true}, {"hold", false}}));
  const double on = snap->events[0].time - snap->clockStart, off = snap->events[1].time - snap->clockStart;
  EXPECT_NEAR(off - on, doc->edit().moments[0].length.value_or(0), 1e-6);
  EXPECT_GT(off - on, moment.duration + 1) << "longer than one firing";

  EditorRenderer drawn(nullptr, snap, false);
  auto level = [&](double t) { return qGray(imageOf(drawn.renderFrame(t, 160, 90)).pixel(80, 45)); };
  const int plain = level(std::max(on - 0.5, 0.0));
  EXPECT_GT(level(off - 0.3), plain + 60) << "still held near its end";
  ASSERT_GT(snap->storyEnd, off + 1) << "room after the release";
  EXPECT_NEAR(level(off + 0.9), plain, 3) << "and released after it";
}

TEST_P(EditorWiring, TheEditsCaptionsAreBurnedIn) {
  auto snap = std::make_shared<EditorSnapshot>();
  const auto dark = colourPicture(dir.path(), "koyu", QColor(20, 20, 20));
  snap->media = {dark};
  snap->clips = {mediaClip(dark, 0, 10)};
  snap->duration = snap->storyEnd = 10;
  snap->captionMedia = dark.id;
  snap->captions = {{1.0, 1.4, "merhaba", {}, {}}, {1.45, 1.9, "dünya", {}, {}}};
  snap->captionLanguage = "tr_TR";
  snap->captionKey = captionKey(snap->captions, snap->captionStyle);
  snap->renderer = &renderer;
  EditorRenderer drawn(nullptr, snap, false);
  const auto bright = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) > 150;
    return n;
  };
  EXPECT_EQ(bright(imageOf(drawn.renderFrame(0.5, 320, 568))), 0);
  const int spoken = bright(imageOf(drawn.renderFrame(1.6, 320, 568)));
  if (wired()) {
    EXPECT_GT(spoken, 200);
  } else {
    EXPECT_EQ(spoken, 0) << "no drawer, no captions";
  }
  EXPECT_EQ(bright(imageOf(drawn.renderFrame(3.0, 320, 568))), 0);
}

TEST_P(EditorWiring, AnExportedShortDrawsItsCaptions) {
  // A vertical short made by hand: one dark video, two spoken words.
  const QString video = dir.filePath("kisa.mp4");
  ASSERT_TRUE(mediatest::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                            "color=c=0x141414:size=360x640:rate=25:duration=3", "-c:v", "libx264",
                                            "-preset", "ultrafast", "-pix_fmt", "yuv420p", video}));
  auto snap = std::make_shared<EditorSnapshot>();
  snap->folder = dir.path();
  const EditorEdit::MediaItem item{QUuid::createUuid(), video, "kisa", 3, 360, 640, 25, true, false, std::nullopt,
                                   std::nullopt};
  snap->media = {item};
  snap->clips = {mediaClip(item, 0, 3)};
  snap->duration = snap->storyEnd = 3;
  snap->fps = 25;
  snap->captionMedia = item.id;
  snap->captions = {{1.0, 1.4, "merhaba", {}, {}}, {1.45, 1.9, "dünya", {}, {}}};
  snap->captionLanguage = "tr_TR";
  snap->captionKey = captionKey(snap->captions, snap->captionStyle);
  snap->renderer = &renderer;
  const QString out = dir.filePath("cikti.mp4");
  ExportJob job(nullptr, snap, out, QSize(360, 640), ExportJob::Codec::h264, 25);
  bool ok = false;
  EditorExport::run(job, [&](bool done, const std::optional<QString>&) { ok = done; });
  ASSERT_TRUE(ok);
  // Frames 12 (0.48 s, nothing said) and 40 (1.6 s, the second word lit).
  const auto frame = [&](int n) {
    const QString png = dir.filePath(QStringLiteral("kare-%1.png").arg(n));
    mediatest::runTool("ffmpeg", {"-v", "error", "-y", "-i", out, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(n),
                                  "-frames:v", "1", png});
    return QImage(png).convertToFormat(QImage::Format_RGB32);
  };
  const auto brightRows = [](const QImage& image) {
    int top = image.height(), bottom = -1, n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) > 150) {
          ++n;
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    return std::tuple{n, top, bottom};
  };
  const QImage quiet = frame(12), spoken = frame(40);
  ASSERT_FALSE(quiet.isNull());
  ASSERT_FALSE(spoken.isNull());
  EXPECT_EQ(std::get<0>(brightRows(quiet)), 0);
  const auto [n, top, bottom] = brightRows(spoken);
  if (!wired()) {
    EXPECT_EQ(n, 0) << "no drawer, no captions";
    return;
  }
  EXPECT_GT(n, 300);
  // On the caption line at 0.65 of the height.
  EXPECT_LT(top, 0.65 * 640);
  EXPECT_GT(bottom, 0.65 * 640);
}

INSTANTIATE_TEST_SUITE_P(EditorWiring, EditorWiring, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "wired" : "unwired"; });

}  // namespace
}  // namespace pellavo
