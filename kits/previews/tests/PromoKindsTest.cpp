// The store media of scenes, backgrounds and interactions: promotional shots
// (frames counted and probed), looping store clips with their seams, and one
// encoded clip of each kind read back with the ffmpeg tools.

#include "kits/background/KitBackgroundItem.h"
#include "kits/interactions/InteractionReplay.h"
#include "kits/previews/KitSheets.h"
#include "kits/previews/KitStandin.h"
#include "kits/previews/TransitionSheets.h"
#include "kits/previews/tests/PreviewTestSupport.h"
#include "kits/scripthost/three/ThreeLayer.h"
#include "kits/shader/KitShader.h"
#include "platform/MediaClock.h"
#include "support/JsonFile.h"
#include "test/support/PictureDistance.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace pellavo {
namespace {

using interaction::InteractionReplay;

// The samples of the kits in the source tree serve as test material, so changing a sample can
// change the results here.
const QString kSamples = QStringLiteral(PELLAVO_SOURCE_DIR "/kits");

// The first `count` frames (all by default); frames are drawn in order, so a
// later frame needs the ones before it.
std::vector<QImage> drawAll(const std::vector<ClipFrame>& shot, size_t count = SIZE_MAX) {
  // A frame that gives no picture is kept as a null QImage, so an index in the result is still the
  // frame's number in the shot.
  std::vector<QImage> out;
  for (size_t i = 0; i < shot.size() && i < count; ++i) {
    auto picture = shot[i](0);
    out.push_back(picture ? *picture : QImage());
  }
  return out;
}

// The first stream as ffprobe sees it, with its frame count, and whether the
// movie header comes before the media data.
struct Probed {
  QJsonObject stream;
  QString codec;
  bool headerFirst = false;
};
// ffprobe reads a file, so the bytes go through a temporary one that disappears with `dir`. Any
// failure returns an empty result, whose codec then fails the caller's comparison.
Probed probe(const QByteArray& mp4) {
  QTemporaryDir dir;
  const QString path = dir.filePath("v.mp4");
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(mp4);
  // Closing flushes the data before the other process reads the file.
  f.close();
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                      "stream=codec_name,width,height,r_frame_rate,nb_read_frames,color_primaries,color_transfer,color_space",
                      "-of", "json", path});
  if (!p.waitForFinished(60000)) return {};
  Probed out;
  out.stream = QJsonDocument::fromJson(p.readAllStandardOutput())["streams"][0].toObject();
  out.codec = out.stream["codec_name"].toString();
  // The first occurrence of each MP4 box name in the raw bytes is enough to tell the order. With
  // moov in front, a player can start before the whole file has arrived.
  const qsizetype moov = mp4.indexOf("moov"), mdat = mp4.indexOf("mdat");
  out.headerFirst = moov >= 0 && mdat >= 0 && moov < mdat;
  return out;
}

// A scene of placeholder camera 1 with a box that enters, or moves, for `seconds`.
StudioScene movingScene(double seconds, bool entrance, bool looping = false) {
  StudioScene scene = KitPreview::testScene();
  LayerKind::Shape shape;
  shape.style.fill = RGBA{1, 0.8, 0, 1};
  Layer box = Layer::make(QStringLiteral("kutu"), shape, NRect{0.1, 0.1, 0.3, 0.3});
  LayerMotion motion;
  // Two keys move x from 0 to 0.5 over `seconds`. The same motion becomes either the entrance or
  // the layer's lasting motion, so the scenes compared below differ in nothing else.
  motion.x = std::vector<LayerMotion::Key>{{0, 0, {}}, {seconds, 0.5, {}}};
  if (looping) motion.loop = seconds;
  (entrance ? box.enter : box.motion) = motion;
  scene.layers.push_back(box);
  return scene;
}

class PromoKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    KitStandin::resetForTesting(QStringList{}, std::vector<std::shared_ptr<KitStandin>>{});
    KitPreview::resetTrackingForTesting();
  }
  void TearDown() override { KitStandin::resetForTesting(std::nullopt, std::nullopt); }
  KitPreviews previews;

  // A package "local.promo" holding these items (type, path, document) and the sample assets.
  QString package(const std::vector<std::tuple<QString, QString, QByteArray>>& items) {
    // The counter gives every call its own folder, so a second package in one test does not mix
    // with the first.
    const QString folder = dir.filePath(QString("pkg%1").arg(++packages_));
    QDir().mkpath(folder + "/assets");
    for (const char* asset : {"background/samples/assets/aurora.metal", "interactions/samples/anket.js",
                                 "interactions/samples/oy.wav", "interactions/samples/kup3d.js"})
      QFile::copy(kSamples + u'/' + QLatin1String(asset), folder + "/assets/" + QFileInfo(QLatin1String(asset)).fileName());
    QJsonArray contents;
    for (const auto& [type, path, document] : items) {
      // QFile does not create folders, so the item's own folder has to exist before the write.
      QDir().mkpath(QFileInfo(folder + u'/' + path).path());
      QFile out(folder + u'/' + path);
      // Documents are written as they come, even broken JSON: an item may be unusable while the
      // manifest that lists it is still valid.
      if (out.open(QIODevice::WriteOnly)) out.write(document);
      contents.append(QJsonObject{{"type", type}, {"path", path}, {"title", path}});
    }
    const QJsonObject manifest{
        {"kit", 1},           {"id", "local.promo"},   {"version", "1.0.0"},   {"title", "Promo"},
        {"summary", "s"},     {"author", QJsonObject{{"name", "Test"}}},       {"license", "MIT"},
        {"tags", QJsonArray{}}, {"language", "tr"},
        {"requires", QJsonObject{{"kit", 1}, {"app", "0.1.0"}, {"features", QJsonArray{}}}},
        {"contents", contents},
        {"provenance", QJsonObject{{"generator", "human"}, {"tool", "test"}, {"created", "2025-03-01T09:30:00Z"},
                                   {"updated", "2025-03-01T09:30:00Z"}}},
        {"origin", QJsonObject{{"kind", "draft"}}},
        {"integrity", QJsonObject{{"algorithm", "sha256"}, {"files", QJsonObject{}}}}};
    // The manifest is read back at once, so a mistake in it shows here and not as a puzzling
    // failure later. These are EXPECT and not ASSERT because googletest's fatal checks need a
    // function returning void.
    EXPECT_TRUE(writeJsonFile(folder + "/manifest.json", manifest).ok());
    EXPECT_TRUE(KitManifest::read(folder));
    return folder;
  }

  // A sample that cannot be opened gives an empty document, and the tests notice it when the item
  // made from it shows nothing.
  static QByteArray sample(const QString& path) {
    QFile f(kSamples + u'/' + path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Only type and path are filled in. This makes items that no manifest lists.
  static KitManifest::Item item(const QString& type, const QString& path) {
    KitManifest::Item i;
    i.type = type;
    i.path = path;
    return i;
  }
  // The only layer is a camera that comes in during the first second, so the packaged scene has an
  // entrance as well as a placeholder person.
  static QByteArray sceneDocument() {
    return R"({"kit": 1, "type": "scene", "name": {"tr": "Sohbet", "en": "Chat"},
      "layers": [{"type": "camera", "slot": 1, "frame": {"x": 0.05, "y": 0.05, "w": 0.6, "h": 0.9},
                  "enter": {"x": [{"t": 0, "v": 0.2}, {"t": 1, "v": 0}]}}]})";
  }

  QTemporaryDir dir;
  FakeMediaClock clock{5000};
  int packages_ = 0;
};

TEST_F(PromoKinds, EachKindHasItsSeam) {
  using W = KitClipSeam::Way;
  const std::vector<std::pair<const char*, KitClipSeam>> table{
      {"scene", {W::crossfade, 18}}, {"background", {W::crossfade, 18}}, {"chat", {W::crossfade, 18}},
      {"moment", {W::fade, 14}},     {"page", {W::fade, 14}},            {"interaction", {W::fade, 14}},
      {"transition", {W::none, 0}},  {"look", {W::none, 0}},             {"lens", {W::none, 0}},
      {"alert", {W::none, 0}},       {"sticker", {W::none, 0}},
  };
  std::vector<QImage> clip;
  // Every frame has its own colour (i * 6 reaches 234 at most, so nothing overflows), which lets
  // an equal picture stand for an equal index.
  for (int i = 0; i < 40; ++i) {
    QImage frame(8, 8, QImage::Format_RGBA8888_Premultiplied);
    frame.fill(QColor(i * 6, 0, 255 - i * 6));
    clip.push_back(frame);
  }
  for (const auto& [type, seam] : table) {
    SCOPED_TRACE(type);
    EXPECT_EQ(KitPreview::clipSeam(QString::fromLatin1(type)), seam);
    const auto sealed = KitPreview::sealLoop(clip, seam);
    switch (seam.way) {
      case W::crossfade:
        // The last 18 of 40 frames are folded over the head, leaving 22. The result begins at
        // frame 22 and ends with frame 21, so the jump from its end to its start is an ordinary
        // step of the source clip.
        ASSERT_EQ(sealed.size(), clip.size() - 18);
        EXPECT_EQ(sealed[0], clip[40 - 18]) << "the head starts on the tail it folds over";
        EXPECT_EQ(sealed.back(), clip[40 - 18 - 1]);
        break;
      case W::fade:
        // The length stays and only the last 14 frames, 26 to 39, blend towards the first. Frame
        // 40 - 15 = 25 is the last one left untouched.
        ASSERT_EQ(sealed.size(), clip.size());
        EXPECT_LT(test::colourDistance(sealed.back(), clip.front()), 1) << "the last frame is the first";
        EXPECT_EQ(sealed[40 - 15], clip[40 - 15]);
        break;
      case W::none:
        EXPECT_EQ(sealed, clip);
        break;
    }
  }
  // 36 is exactly 2 * 18, the longest clip still returned as it is; the 40 frames above are just
  // over this limit.
  const std::vector<QImage> shortClip(clip.begin(), clip.begin() + 36);
  EXPECT_EQ(KitPreview::sealLoop(shortClip, {W::crossfade, 18}).size(), 36u) << "two seams' worth or less: untouched";
}

TEST_F(PromoKinds, SceneLeadInWaitsForEntrances) {
  // The lead-in is the end of the movement plus 0.3 s: 1.2 gives 1.5 and 2 gives 2.3. A looping
  // motion never ends, so there is nothing to wait for and it counts as 0.
  const struct {
    const char* what;
    StudioScene scene;
    double lead;
  } cases[] = {
      {"no motion", KitPreview::testScene(), 0},
      {"an entrance of 1.2 s", movingScene(1.2, true), 1.5},
      {"a one-shot motion of 2 s", movingScene(2, false), 2.3},
      {"a looping motion", movingScene(2, false, true), 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(KitPreview::sceneLeadIn(c.scene), c.lead, 1e-9) << c.what;
}

TEST_F(PromoKinds, SceneShotAndClip) {
  const StudioScene scene = movingScene(4, false, true);
  // The flag picks the shorter shot, 3 s at 24 frames a second = 72; without it the shot lasts 5 s
  // = 120 frames.
  EXPECT_EQ(KitPreview::sceneShot(previews, scene, true, 960, 540, 24).size(), 72u);
  const auto shot = drawAll(KitPreview::sceneShot(previews, scene, false, 960, 540, 24));
  ASSERT_EQ(shot.size(), 120u);
  for (const QImage& frame : shot) ASSERT_EQ(frame.size(), QSize(960, 540));
  // Frame 60 is 2.5 s into a loop of 4 s, so the box cannot be back where it started.
  EXPECT_GT(test::colourDistance(shot[0], shot[60]), 0.5) << "the box moves with the shot's clock";

  const auto clip = KitPreview::sceneClip(previews, scene, 320, 180);
  // Store clips run at 30 frames a second, so 90 frames are 3 s, counted after the crossfade has
  // taken its 18.
  ASSERT_EQ(clip.size(), 90u);
  EXPECT_EQ(clip[0].size(), QSize(320, 180));
  const auto portrait = KitPreview::sceneClip(previews, scene, 180, 320);
  ASSERT_EQ(portrait.size(), 90u);
  ASSERT_EQ(portrait[40].size(), QSize(180, 320));
  // The portrait layout fills the tall frame; a letterboxed wide scene would leave its top black.
  const QImage top = portrait[40].copy(0, 0, 180, 40);
  QImage black(top.size(), top.format());
  black.fill(Qt::black);
  EXPECT_GT(test::colourDistance(top, black), 20);
}

TEST_F(PromoKinds, BackgroundShotAndClip) {
  ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)";
  KitBackgroundItem::clearLoadCache();
  const auto item = KitBackgroundItem::loadPath(kSamples + "/background/samples/backgrounds/aurora.json");
  ASSERT_TRUE(item);
  // A background's shots are 3.5 s and 7 s long, 84 and 168 frames at 24 a second.
  EXPECT_EQ(KitSheets::backgroundShot(*item, true, 960, 540, 24).size(), 84u);
  const auto frames = KitSheets::backgroundShot(*item, false, 960, 540, 24);
  ASSERT_EQ(frames.size(), 168u);
  // 101 is the smallest count that includes frame 100; the rest of the 168 would only cost time.
  const auto shot = drawAll(frames, 101);
  EXPECT_EQ(shot[0].size(), QSize(960, 540));
  EXPECT_GT(test::colourDistance(shot[0], shot[100]), 1) << "the background moves";
  const auto clip = KitSheets::backgroundClip(*item, 320, 180);
  ASSERT_EQ(clip.size(), 90u);
  EXPECT_EQ(clip[0].size(), QSize(320, 180));

  KitBackgroundItem three = *item;
  three.three = KitBackgroundThree{};  // drawn by a 3D script, which this build cannot play
  EXPECT_TRUE(KitSheets::backgroundShot(three, false, 960, 540, 24).empty());
  EXPECT_TRUE(KitSheets::backgroundClip(three, 320, 180).empty());
}

TEST_F(PromoKinds, InteractionShotPressesItsFirstActionOnce) {
  // The same poll is played with and without its actions, so the closing message can only come
  // from the press.
  QJsonObject withActions = QJsonDocument::fromJson(sample("interactions/samples/anket.json")).object();
  QJsonObject without = withActions;
  without.remove("actions");
  // A package without items still brings the assets folder, where the replay finds the sample's
  // script and sound.
  const QString folder = package({});
  const struct {
    const char* what;
    QJsonObject document;
    bool closed;
  } cases[] = {{"with actions", withActions, true}, {"without actions", without, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto replay = KitSheets::interactionReplay(c.document, folder, "local.promo");
    ASSERT_TRUE(replay);
    const auto shot = KitSheets::interactionShot(previews, replay, false, 960, 540, 24);
    ASSERT_EQ(shot.size(), 178u);  // round(24 · 7.4)
    // Drawing the frames is what runs the replay, so `said` and the poll's state mean something
    // only after this line.
    const auto frames = drawAll(shot);
    for (const QImage& frame : frames) ASSERT_EQ(frame.size(), QSize(960, 540));
    EXPECT_GT(test::colourDistance(frames[0], frames.back()), 0.1) << "the poll fills";
    // Pressing "bitir" ends the poll, which announces the leader in chat.
    EXPECT_EQ(!replay->said.isEmpty(), c.closed) << replay->said.join(u'|').toStdString();
  }
  // A new replay, because those in the loop have already been played through. Here the shot is
  // only counted: round(24 * 4.4) = 106 frames.
  const auto replay = KitSheets::interactionReplay(withActions, folder, "local.promo");
  EXPECT_EQ(KitSheets::interactionShot(previews, replay, true, 960, 540, 24).size(), 106u);
  const auto clip = KitSheets::interactionClip(previews, *KitSheets::interactionReplay(withActions, folder, "local.promo"), 320, 180);
  // Interactions get 4 s at 30 frames a second, and the fade keeps the length.
  ASSERT_EQ(clip.size(), 120u);
  EXPECT_LT(test::colourDistance(clip.back(), clip.front()), 1) << "faded back to the first frame";
  // The 14 faded frames start at 106, so frame 100 still shows the poll as it was played and must
  // lie farther from the first frame than the last one does.
  EXPECT_GT(test::colourDistance(clip[100], clip.front()), test::colourDistance(clip.back(), clip.front()));
}

// A 3D interaction's layer is drawn by its replay: the cube turns in the
// middle of its place while the camera around it runs on.
TEST_F(PromoKinds, ThreeDimensionalInteractionShotAndClipShowTheTurningCube) {
  // Skipped and not failed: the scripts are an extra download step, unlike the shader device that
  // the background tests insist on.
  if (!three::loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up (scripts/setup-three.sh)";
  const QJsonObject cube = QJsonDocument::fromJson(sample("interactions/samples/kup3d.json")).object();
  const QString folder = package({});
  const auto replay = KitSheets::interactionReplay(cube, folder, "local.promo");
  ASSERT_TRUE(replay);
  const auto frames = drawAll(KitSheets::interactionShot(previews, replay, true, 960, 540, 24));
  // The replay stores a script error instead of throwing it, so it is checked once all frames are
  // drawn and before their pixels are judged.
  EXPECT_FALSE(replay->error) << replay->error.value_or(QString()).toStdString();
  ASSERT_EQ(frames.size(), 106u);  // round(24 · 4.4)
  for (const QImage& frame : frames) ASSERT_EQ(frame.size(), QSize(960, 540));
  // Both frames get one pixel format, so that the two values read at (480, 270), the middle of 960
  // × 540, can be compared.
  const QImage first = frames.front().convertToFormat(QImage::Format_RGBA8888);
  // Frame 60 is 2.5 s into the shot, which also lies beyond the first two seconds that the cost
  // measurement leaves out.
  const QImage later = frames[60].convertToFormat(QImage::Format_RGBA8888);
  EXPECT_NE(first.pixel(480, 270), later.pixel(480, 270)) << "the cube turns";
  const QColor centre = later.pixelColor(480, 270);
  EXPECT_GT(centre.saturation(), 40) << "the cube, not the grey backdrop, fills the middle of the framed place";
  EXPECT_TRUE(replay->averageCost()) << "3D frames after the second second are measured";

  // The clip needs a replay of its own, since the one above has already run to the end of its
  // shot.
  const auto clip = KitSheets::interactionClip(previews, *KitSheets::interactionReplay(cube, folder, "local.promo"), 320, 180);
  ASSERT_EQ(clip.size(), 120u);
  EXPECT_EQ(clip[0].size(), QSize(320, 180));
  EXPECT_GT(test::colourDistance(clip[60], clip.front()), 1) << "the cube moves within the clip";
  EXPECT_LT(test::colourDistance(clip.back(), clip.front()), 1) << "faded back to the first frame";
  // Kept in the build folder for a person to look at; no check reads them. The folder must exist,
  // because save does not create it.
  QDir().mkpath(QStringLiteral(PELLAVO_BINARY_DIR "/snapshots"));
  later.save(QStringLiteral(PELLAVO_BINARY_DIR "/snapshots/three-interaction-promo.png"));
  clip[60].save(QStringLiteral(PELLAVO_BINARY_DIR "/snapshots/three-interaction-clip.png"));
}

// The kinds this area registers, as the package videos reach them.
class PromoPackages : public PromoKinds {
 protected:
  void SetUp() override {
    PromoKinds::SetUp();
    // itemVideo and storeRenders get only `previews` and an item, and find the drawing code by the
    // item's type in this table. A type left out here could not be looked up in the tests below.
    previews.kinds["scene"] = scenePreviews(previews);
    previews.kinds["transition"] = transitionPreviews(previews);
    previews.kinds["look"] = KitSheets::lookPreviews(previews);
    previews.kinds["lens"] = KitSheets::lensPreviews(previews);
    previews.kinds["background"] = KitSheets::backgroundPreviews(previews);
    previews.kinds["interaction"] = KitSheets::interactionPreviews(previews);
  }
};

TEST_F(PromoPackages, ItemsThatCannotBeShownGiveNoFrames) {
  // The documents fail at different depths: text that is no JSON, an array where an object
  // belongs, a field of the wrong type, and an object with nothing in it.
  const QString folder = package({{"scene", "scenes/bad.json", "{not json"},
                                  {"scene", "scenes/array.json", "[1, 2]"},
                                  {"scene", "scenes/wrong.json", R"({"kit": 1, "type": "scene", "layers": 5})"},
                                  {"background", "backgrounds/bad.json", "{"},
                                  {"interaction", "interactions/bad.json", "{}"}});
  const auto manifest = KitManifest::read(folder);
  ASSERT_TRUE(manifest);
  // A copy, because two items are added that the manifest does not list: one whose file is missing
  // and one whose path leads out of the package folder.
  std::vector<KitManifest::Item> items = manifest->contents;
  items.push_back(item("scene", "scenes/missing.json"));
  items.push_back(item("scene", "../outside.json"));
  for (const KitManifest::Item& i : items) {
    SCOPED_TRACE(i.path.toStdString());
    const KitPreviewKind& kind = *previews.kind(i.type);
    // All three ways to a picture are tried: the promotional shot, the frames of the store clip
    // and the encoded clip. Each must answer with an empty result, so that one bad item cannot
    // stop the others.
    EXPECT_TRUE(kind.promo(i, folder, "local.promo", false, 960, 540, 24).empty());
    EXPECT_TRUE(kind.frames(i, folder, "local.promo", 320, 180).empty());
    EXPECT_FALSE(KitPreview::itemVideo(previews, i, folder, "local.promo"));
  }
  EXPECT_FALSE(KitPreview::storeRenders(previews, folder)) << "no item gave a frame";
}

TEST_F(PromoPackages, OneEncodedClipPerKindAndAPromotionalVideo) {
  ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)";
  const QString folder = package({{"scene", "scenes/sohbet.json", sceneDocument()},
                                  {"background", "backgrounds/aurora.json", sample("background/samples/backgrounds/aurora.json")},
                                  {"interaction", "interactions/anket.json", sample("interactions/samples/anket.json")}});
  const auto manifest = KitManifest::read(folder);
  ASSERT_TRUE(manifest);
  for (const KitManifest::Item& i : manifest->contents) {
    SCOPED_TRACE(i.type.toStdString());
    const auto clip = KitPreview::itemVideo(previews, i, folder, manifest->id);
    // A fatal check, since the next lines dereference the clip.
    ASSERT_TRUE(clip);
    EXPECT_LE(clip->size(), KitPreview::kItemVideoLimit);
    const Probed p = probe(*clip);
    EXPECT_EQ(p.codec, "h264");
    EXPECT_EQ(p.stream["width"].toInt(), 320);
    // ffprobe reports the rate as a fraction and the frame count as text, hence the comparison of
    // strings.
    EXPECT_EQ(p.stream["r_frame_rate"].toString(), "30/1");
    // 4 s for the interaction and 3 s for the scene and the background, at 30 frames a second.
    EXPECT_EQ(p.stream["nb_read_frames"].toString(), i.type == u"interaction" ? "120" : "90");
    EXPECT_EQ(p.stream["color_primaries"].toString(), "bt709");
  }
  // The scene keeps the background out; scene and interaction share the video.
  const auto video = KitPreview::storeRenders(previews, folder);
  ASSERT_TRUE(video);
  const Probed p = probe(*video);
  EXPECT_EQ(p.codec, "h264");
  EXPECT_EQ(std::tuple(p.stream["width"].toInt(), p.stream["height"].toInt()), std::tuple(960, 540));
  EXPECT_EQ(p.stream["r_frame_rate"].toString(), "24/1");
  // Two items share the video, so each uses its shorter shot: 3 s of the scene and 4.4 s of the
  // interaction at 24 frames a second, 178 frames in all. The scene's entrance adds nothing to its
  // 72 frames, and the background's 84 would show up here if it were not left out.
  EXPECT_EQ(p.stream["nb_read_frames"].toString(), QString::number(72 + 106));
  EXPECT_TRUE(p.headerFirst);
}

}  // namespace
}  // namespace pellavo
