/*
 * Checks the rendering of camera transitions, from single frames up to sheets, clips and an
 * encoded video, against two camera pictures taken before each fixture test. Many tests swap the
 * shader for a fake kernel that returns a flat colour and records its arguments, so they can tell
 * both what was shown and what the shader was given. Pictures are shrunk to 96 × 54 and compared
 * with a tolerance. The package tests instead write a shader and item documents to a temporary
 * folder and go through the registered kind, which has to be registered before they look it up.
 */
#include "kits/previews/TransitionSheets.h"

#include "kits/previews/KitStandin.h"
#include "kits/previews/tests/PreviewTestSupport.h"
#include "platform/MediaClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

// A picture reduced to 96 × 54 for comparisons.
QImage small(const Picture& picture) {
  // 1920 × 0.05 = 96 and 1080 × 0.05 = 54, so a full-size picture fills the rectangle exactly.
  // Extending the edge pixels first keeps the scaling filter from mixing in transparency at the
  // border.
  const RectF rect{0, 0, 96, 54};
  return KitPreview::bitmap(picture.clampedToExtent().lanczosScaled(0.05, 1).cropped(rect), rect);
}
QImage small(const QImage& image) { return small(Picture::fromImage(image)); }

// Sizes are compared first, so differingShare only sees images of equal size. A share below 1 %
// may differ by more than the tolerance.
bool same(const QImage& a, const QImage& b, int tolerance = 3) {
  return a.size() == b.size() && previewtest::differingShare(a, b, tolerance) < 0.01;
}

// A kernel that answers every call with a flat colour of its own and keeps
// what it was given.
struct FakeKernel {
  struct Call {
    double progress = 0;
    QImage from, prev;
    std::vector<std::vector<float>> vectors;
  };
  std::vector<Call> calls;
  // The second argument is the number of calls recorded so far, 0 for the first. A test can
  // replace the function to make each output recognisable.
  std::function<PictureColor(const Call&, int)> color = [](const Call&, int) { return PictureColor{0.9, 0.05, 0.05, 1}; };

  // The kernel captures this FakeKernel by pointer, so the FakeKernel has to outlive every use of
  // the shader and stay at the same address.
  std::shared_ptr<KitTransition> shader(bool feedback = false) {
    auto s = std::make_shared<KitTransition>();
    s->feedback = feedback;
    s->kernel = [this](const KitKernelCall& call) {
      Call c;
      std::vector<Picture> pictures;
      for (const KitArgument& a : call.arguments) {
        if (const auto* p = std::get_if<Picture>(&a)) pictures.push_back(*p);
        if (const auto* v = std::get_if<std::vector<float>>(&a)) c.vectors.push_back(*v);
      }
      for (const KitArgument& a : call.arguments)
        if (const auto* f = std::get_if<float>(&a)) {
          // Only the first float is taken as the progress; without the break a later float would
          // overwrite it.
          c.progress = *f;
          break;
        }
      // The first picture is the one being left and the third is the previous output; at() throws
      // if the call carries fewer than three.
      c.from = small(pictures.at(0));
      c.prev = small(pictures.at(2));
      // Asked before push_back, so calls.size() is the zero-based number of this call.
      const PictureColor out = color(c, static_cast<int>(calls.size()));
      calls.push_back(std::move(c));
      return Picture::color(out).cropped(call.extent);
    };
    return s;
  }
};

KitTransitionItem itemWith(std::shared_ptr<const KitTransition> shader, double seconds) {
  KitTransitionItem item;
  item.seconds = seconds;
  item.shader = std::move(shader);
  return item;
}

class TransitionSheets : public ::testing::Test {
 protected:
  void SetUp() override {
    // Empty lists are set here and nullopt in TearDown, so these settings end with the test. The
    // reset comes before cameraFrames, whose pictures the tests compare with.
    KitStandin::resetForTesting(QStringList{}, std::vector<std::shared_ptr<KitStandin>>{});
    const auto [one, two] = KitStandin::cameraFrames(previews, 0);
    camera1 = small(one);
    camera2 = small(two);
    // If the two cameras looked alike, the checks of which one is shown would pass without meaning
    // anything.
    ASSERT_FALSE(same(camera1, camera2));
  }
  void TearDown() override { KitStandin::resetForTesting(std::nullopt, std::nullopt); }

  KitTransitionFrame frame(const KitTransitionItem& item, int index, std::shared_ptr<KitPreviewLast> last = nullptr) {
    KitTransitionFrame f;
    f.index = index;
    f.fps = 10;
    f.rest = 0.8;
    f.item = std::make_shared<const KitTransitionItem>(item);
    // Without a `last` from the caller each frame starts with a fresh one, so feedback carries
    // over only where a test passes the same one to several frames.
    f.last = last ? last : std::make_shared<KitPreviewLast>();
    return f;
  }

  FakeMediaClock clock{5000};
  QImage camera1, camera2;
  KitPreviews previews;
};

TEST_F(TransitionSheets, FramesGoThereAndBackWithRests) {
  FakeKernel kernel;
  const KitTransitionItem item = itemWith(kernel.shader(), 1.0);
  EXPECT_EQ(KitPreview::transitionFrames(previews, item, QSize(480, 270), 10, 0.8).size(), 36u);  // 2 × (0.8 + 1) × 10

  enum Shows { one, two, kernelFrom1, kernelFrom2 };
  // One round is 3.6 s: rest on camera 1 until 0.8, mix until 1.8, rest on camera 2 until 2.6, mix
  // back until 3.6. Index 13 is 1.3 s, so progress is (1.3 − 0.8) / 1 = 0.5, and 31 gives (3.1 −
  // 2.6) / 1 = 0.5. The edges 18 and 26 show a camera without the kernel, and 36 and 44 wrap round
  // to the first rest.
  const struct {
    int index;  // tenths of a second
    Shows shows;
  } table[] = {{0, one}, {7, one}, {13, kernelFrom1}, {18, two}, {22, two}, {26, two}, {31, kernelFrom2},
               {36, one}, {44, one}};
  for (const auto& row : table) {
    kernel.calls.clear();
    const auto out = KitPreview::transitionFrame(previews, frame(item, row.index));
    ASSERT_TRUE(out) << row.index;
    EXPECT_EQ(out->size(), QSize(1920, 1080));
    const QImage shown = small(*out);
    switch (row.shows) {
      case one:
      case two:
        EXPECT_TRUE(kernel.calls.empty()) << row.index;
        EXPECT_TRUE(same(shown, row.shows == one ? camera1 : camera2)) << row.index;
        break;
      case kernelFrom1:
      case kernelFrom2:
        ASSERT_EQ(kernel.calls.size(), 1u) << row.index;
        EXPECT_NEAR(kernel.calls[0].progress, 0.5, 1e-5) << row.index;
        EXPECT_TRUE(same(kernel.calls[0].from, row.shows == kernelFrom1 ? camera1 : camera2)) << row.index;
        // The middle frame is the kernel's, neither camera.
        EXPECT_FALSE(same(shown, camera1));
        EXPECT_FALSE(same(shown, camera2));
        break;
    }
  }
}

TEST_F(TransitionSheets, FramesAreScaledToTheAskedSize) {
  FakeKernel kernel;
  auto frames = KitPreview::transitionFrames(previews, itemWith(kernel.shader(), 1.0), QSize(480, 270), 10, 0.8);
  const auto first = frames.at(0)();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), QSize(480, 270));
  EXPECT_TRUE(same(small(first->scaled(1920, 1080)), camera1, 8));
}

TEST_F(TransitionSheets, FeedbackGetsTheLeavingPictureFirstThenItsOwnOutput) {
  FakeKernel kernel;
  // Red rises by 0.2 with each call, so the picture handed back as `prev` tells which call made
  // it: 0.2 is the first.
  kernel.color = [](const FakeKernel::Call&, int n) { return PictureColor{0.2 + 0.2 * n, 0.6, 0.1, 1}; };
  const KitTransitionItem item = itemWith(kernel.shader(true), 1.0);
  auto last = std::make_shared<KitPreviewLast>();
  // Index 8 is the very end of the rest, progress 0, and does not reach the kernel; 9 and 10 do,
  // which makes two calls. Sharing `last` lets the second see the first one's output.
  for (int index = 8; index <= 10; ++index) ASSERT_TRUE(KitPreview::transitionFrame(previews, frame(item, index, last)));
  ASSERT_EQ(kernel.calls.size(), 2u);
  EXPECT_TRUE(same(kernel.calls[0].prev, camera1));
  const QColor previous = kernel.calls[1].prev.pixelColor(48, 27);
  EXPECT_NEAR(previous.redF(), 0.2, 0.02);
  EXPECT_NEAR(previous.greenF(), 0.6, 0.02);
  // A rest forgets it: the way back starts again from its leaving picture.
  ASSERT_TRUE(KitPreview::transitionFrame(previews, frame(item, 26, last)));
  // Index 26 is 2.6 s, progress 0 of the way back, and it empties the shared picture; otherwise
  // index 27 would get the output of the way there as `prev`.
  EXPECT_FALSE(last->image);
  ASSERT_TRUE(KitPreview::transitionFrame(previews, frame(item, 27, last)));
  EXPECT_TRUE(same(kernel.calls.back().prev, camera2));
}

TEST_F(TransitionSheets, AVideoTransitionWithoutItsVideoShowsTheLeavingPicture) {
  FakeKernel kernel;
  auto shader = kernel.shader();
  shader->usesVideo = true;
  const KitTransitionItem item = itemWith(shader, 1.0);
  const auto there = KitPreview::transitionFrame(previews, frame(item, 13));
  const auto back = KitPreview::transitionFrame(previews, frame(item, 31));
  ASSERT_TRUE(there && back);
  // Indices 13 and 31 are halfway through a mix, where the kernel would run if the video were
  // there.
  EXPECT_TRUE(kernel.calls.empty());
  EXPECT_TRUE(same(small(*there), camera1));
  EXPECT_TRUE(same(small(*back), camera2));
}

TEST_F(TransitionSheets, PastFramesZoomAndShiftByTheirTrackValue) {
  auto shader = std::make_shared<KitTransition>();
  shader->extended = shader->needsPast = true;
  KitTransitionItem item = itemWith(shader, 1.0);
  item.past = {KitPastTrack{{{0, 0}}}, KitPastTrack{{{0, 1}}}, std::nullopt};
  // The tracks hold a 0, a 1 and nothing; a missing track reads as 0.
  EXPECT_EQ(item.pastValues(0.3), (std::vector<double>{0, 1, 0}));

  // A white column at the centre of a black picture.
  QImage image(1920, 1080, QImage::Format_RGBA8888_Premultiplied);
  image.fill(Qt::black);
  // The column covers x 956 to 963, narrow enough that a shift of 115 pixels clears x 960
  // completely.
  for (int y = 0; y < 1080; ++y)
    for (int x = 956; x < 964; ++x) image.setPixelColor(x, y, Qt::white);
  const RectF rect{0, 0, 1920, 1080};
  const KitMore record = KitPreview::pastFrames(KitMore{}, item, Picture::fromImage(image), 0.3, rect);
  ASSERT_EQ(record.past.size(), 3u);
  auto whiteAt = [&](int i, int x) {
    return KitPreview::bitmap(*record.past[size_t(i)], rect).pixelColor(x, 540).lightness() > 200;
  };
  EXPECT_TRUE(whiteAt(0, 960));
  // Zoomed by 3 % about the centre (still there) and moved right by 6 % of 1920.
  EXPECT_FALSE(whiteAt(1, 960));
  EXPECT_TRUE(whiteAt(1, 960 + 115));
  EXPECT_TRUE(whiteAt(2, 960));

  // The item holds the same shader object, so this change reaches it. The record keeps its three
  // places, but the entry is empty when the shader does not ask for past frames.
  shader->needsPast = false;
  EXPECT_EQ(KitPreview::pastFrames(KitMore{}, item, Picture::fromImage(image), 0.3, rect).past.size(), 3u);
  EXPECT_FALSE(KitPreview::pastFrames(KitMore{}, item, Picture::fromImage(image), 0.3, rect).past[1]);
}

TEST_F(TransitionSheets, AnExtendedShaderWithoutTrackingGetsTheNeutralRecord) {
  FakeKernel kernel;
  auto shader = kernel.shader();
  shader->extended = true;
  ASSERT_TRUE(KitPreview::transitionFrame(previews, frame(itemWith(shader, 1.0), 13)));
  ASSERT_EQ(kernel.calls.size(), 1u);
  // size, p, then six vectors a record: the third holds face and face size,
  // the second ends with faceOn.
  const auto& v = kernel.calls[0].vectors;
  // Two vectors and two records of six make 14. v[2] to v[7] are the first record, so v[3] is its
  // second vector and v[4] its third.
  ASSERT_GE(v.size(), 14u);
  EXPECT_EQ(v[4], (std::vector<float>{0.5f, 0.45f, 0.2f, 0.36f}));
  EXPECT_EQ(v[3][3], 0.f);
}

TEST_F(TransitionSheets, SheetRunsFromCameraOneToCameraTwo) {
  FakeKernel kernel;
  const auto jpeg = KitPreview::transitionSheet(previews, itemWith(kernel.shader(), 1.5));
  ASSERT_TRUE(jpeg);
  const QImage sheet = QImage::fromData(*jpeg, "JPEG");
  // Four columns of 480 and two rows of 300, each cell a 270 high picture over a 30 high caption
  // band.
  ASSERT_EQ(sheet.size(), QSize(1920, 600));
  sheet.save(QDir(previewtest::outputFolder()).filePath(QStringLiteral("transition-sheet.png")));
  EXPECT_EQ(kernel.calls.size(), 6u);  // progress 0 and 1 never reach the kernel
  const auto [one, two] = KitStandin::cameraFrames(previews, 0);
  const QImage tile1 = KitPreview::stripTile(Picture::fromImage(one));
  const QImage tile8 = KitPreview::stripTile(Picture::fromImage(two));
  auto cell = [&](int k) { return sheet.copy(480 * (k % 4), 300 * (k / 4), 480, 270).convertToFormat(tile1.format()); };
  EXPECT_LT(previewtest::differingShare(cell(0), tile1, 14), 0.03);
  EXPECT_LT(previewtest::differingShare(cell(7), tile8, 14), 0.03);
  const QColor middle = cell(3).pixelColor(240, 135);
  EXPECT_GT(middle.red(), 200);
  EXPECT_LT(middle.green(), 40);
  // Caption bands stay grey below the pictures.
  EXPECT_LT(QColor(sheet.pixel(470, 285)).lightness(), 40);
}

TEST_F(TransitionSheets, AShortFeedbackSheetRunsNineFramesAndKeepsTheFirstThatReachesEachTile) {
  FakeKernel kernel;
  // Red is twice the progress, so the red of a tile tells which frame it holds: 0.125 gives 0.25
  // and 0.25 gives 0.5.
  kernel.color = [](const FakeKernel::Call& c, int) { return PictureColor{std::min(2 * c.progress, 1.0), 0.3, 0.3, 1}; };
  const auto jpeg = KitPreview::transitionSheet(previews, itemWith(kernel.shader(true), 0.2));
  ASSERT_TRUE(jpeg);
  // n = 8 (30 × 0.2 = 6 is below 9): frames 0…8, of which 1…7 run the kernel;
  // every middle tile is a kept frame of the run.
  ASSERT_EQ(kernel.calls.size(), 7u);
  for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(kernel.calls[i].progress, (i + 1) / 8.0, 1e-6);
  const QImage sheet = QImage::fromData(*jpeg, "JPEG");
  // The expected red goes through Picture and bitmap as well instead of being worked out by hand,
  // so colour conversion there is part of the expected value.
  auto redOf = [](double p) {
    return KitPreview::bitmap(Picture::color({std::min(2 * p, 1.0), 0.3, 0.3, 1}).cropped({0, 0, 4, 4}), {0, 0, 4, 4})
        .pixelColor(1, 1)
        .red();
  };
  // Tile 0.14 shows frame 1 (0.125 ≥ 0.14 − 0.0625), tile 0.28 frame 2.
  EXPECT_NEAR(QColor(sheet.pixel(480 + 240, 135)).red(), redOf(0.125), 4);
  EXPECT_NEAR(QColor(sheet.pixel(960 + 240, 135)).red(), redOf(0.25), 4);
}

TEST_F(TransitionSheets, AVideoTransitionWithoutItsVideoShowsCameraOneOnTheMiddleTiles) {
  FakeKernel kernel;
  auto shader = kernel.shader();
  shader->usesVideo = true;
  const auto jpeg = KitPreview::transitionSheet(previews, itemWith(shader, 1.0));
  ASSERT_TRUE(jpeg);
  EXPECT_TRUE(kernel.calls.empty());
  const QImage sheet = QImage::fromData(*jpeg, "JPEG");
  const QImage tile1 = KitPreview::stripTile(Picture::fromImage(KitStandin::cameraFrames(previews, 0).first));
  for (int k = 1; k < 7; ++k) {
    const QImage cell = sheet.copy(480 * (k % 4), 300 * (k / 4), 480, 270).convertToFormat(tile1.format());
    EXPECT_LT(previewtest::differingShare(cell, tile1, 14), 0.03) << k;
  }
}

TEST_F(TransitionSheets, ItemDocumentsStayInsideTheirPackage) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath("pkg/transitions"));
  QFile inside(dir.filePath("pkg/transitions/a.json"));
  ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
  inside.write(R"({"type": "transition"})");
  inside.close();
  // Same content as the file inside, so a refusal can come only from where it lies, not from what
  // it holds.
  QFile outside(dir.filePath("b.json"));
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.write(R"({"type": "transition"})");
  outside.close();
  const QString folder = dir.filePath("pkg");
  auto read = [&](const QString& path) {
    KitManifest::Item item;
    item.type = QStringLiteral("transition");
    item.path = path;
    return kitItemDocument(item, folder).has_value();
  };
  EXPECT_TRUE(read("transitions/a.json"));
  EXPECT_FALSE(read("../b.json"));
  // Starts in a folder of the package but climbs out of it, so looking only at the start of the
  // path would not be enough.
  EXPECT_FALSE(read("transitions/../../b.json"));
  EXPECT_FALSE(read(dir.filePath("b.json")));
  EXPECT_FALSE(read("transitions/none.json"));
  EXPECT_FALSE(read(""));
}

TEST_F(TransitionSheets, CaptionsShowProgressAndTime) {
  // k counts tiles from 0 and the caption from 1. The time is the progress times the duration, so
  // the third tile of a 1.2 s transition is at 0.34 s.
  const struct {
    int k;
    double seconds;
    const char* caption;
  } table[] = {{0, 1.5, "1 · progress 0.00 · t = 0.00 s"},
               {2, 1.2, "3 · progress 0.28 · t = 0.34 s"},
               {6, 1.0, "7 · progress 0.85 · t = 0.85 s"},
               {7, 1.5, "8 · progress 1.00 · t = 1.50 s"}};
  for (const auto& row : table) EXPECT_EQ(transitionTileCaption(row.k, row.seconds), QString::fromUtf8(row.caption));
}

TEST(TransitionClips, PlanRestsAndRetimes) {
  // The expected rests follow 1.5 − seconds, held between 0.35 and 0.7: 0.9 gives 0.6, 0.5 gives
  // 0.7 instead of 1.0, and 1.2 gives 0.35 instead of 0.3. A 3 s transition is shortened to 2.55
  // s, as 2 × (2.55 + 0.35) = 5.8 is the longest clip.
  const struct {
    double seconds, rest, retimed;
    int frames;  // round(30 · 2 · (seconds + rest))
  } table[] = {{1.2, 0.35, 1.2, 93}, {0.5, 0.7, 0.5, 72}, {0.9, 0.6, 0.9, 90}, {3.0, 0.35, 2.55, 174},
               {2.55, 0.35, 2.55, 174}};
  for (const auto& row : table) {
    const KitTransitionClipPlan plan = KitPreview::transitionClipPlan(row.seconds);
    EXPECT_NEAR(plan.rest, row.rest, 1e-9) << row.seconds;
    EXPECT_NEAR(plan.seconds, row.retimed, 1e-9) << row.seconds;
    EXPECT_LE(plan.length, 5.8 + 1e-9) << row.seconds;
    EXPECT_EQ(std::lround(30 * plan.length), row.frames) << row.seconds;
  }
}

TEST_F(TransitionSheets, ClipStartsAndEndsOnCameraOne) {
  FakeKernel kernel;
  const std::vector<QImage> clip = KitPreview::transitionClip(previews, itemWith(kernel.shader(), 1.2), QSize(320, 180));
  // 2 × (1.2 + 0.35) s at 30 fps is 93 frames. The rest on camera 2 runs from 1.55 s to 1.9 s,
  // which holds frame 50.
  ASSERT_EQ(clip.size(), 93u);
  EXPECT_EQ(clip.front().size(), QSize(320, 180));
  EXPECT_TRUE(same(small(clip.front().scaled(1920, 1080)), camera1, 8));
  EXPECT_TRUE(same(small(clip[50].scaled(1920, 1080)), camera2, 8));  // 1.67 s: resting on camera 2
  EXPECT_FALSE(kernel.calls.empty());
}

// A package of one mixing transition, through the kind's registry entry. The
// mix is short: each of its frames runs the kernel at 1920 × 1080, while the
// rests on either camera only copy a camera picture.
class TransitionPackage : public TransitionSheets {
 protected:
  void SetUp() override {
    // This override replaces the base SetUp, so the base has to be called for the camera pictures.
    TransitionSheets::SetUp();
    ASSERT_TRUE(dir.isValid());
    previews.kinds["transition"] = transitionPreviews(previews);
    write("assets/mix.metal",
          "float4 transition(sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p) {\n"
          "  return mix(FROM(uv), TO(uv), progress);\n}\n");
    write("transitions/mix.json",
          R"({"kit": 1, "type": "transition", "name": "Mix", "duration": 0.4, "shader": {"asset": "mix.metal"}})");
    // Two ways to be wrong beside a missing file: text that is not JSON, and a valid document of
    // another type.
    write("transitions/broken.json", "{ not json");
    write("transitions/other.json", R"({"kit": 1, "type": "look", "name": "Other"})");
  }
  void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(dir.filePath(path)).path());
    QFile file(dir.filePath(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  static KitManifest::Item item(const QString& path, const QString& type = QStringLiteral("transition")) {
    KitManifest::Item i;
    i.type = type;
    i.path = path;
    return i;
  }
  QTemporaryDir dir;
};

TEST_F(TransitionPackage, PromoShotGoesThereAndBack) {
  const KitPreviewKind& kind = *previews.kind(QStringLiteral("transition"));
  ASSERT_TRUE(kind.promo);
  std::vector<ClipFrame> shot = kind.promo(item("transitions/mix.json"), dir.path(), "local.t", true, 960, 540, 24);
  ASSERT_EQ(shot.size(), 58u);  // 2 × (0.4 + 0.8) s at 24 fps
  std::vector<QImage> frames;
  for (const ClipFrame& frame : shot) {
    auto picture = frame(0);
    ASSERT_TRUE(picture);
    frames.push_back(std::move(*picture));
  }
  EXPECT_EQ(frames[0].size(), QSize(960, 540));
  // Second 1.0 is frame 24, (1.0 − 0.8) / 0.4 = 0.5 of the mix; second 1.6 is frame 38, inside the
  // rest on camera 2 from 1.2 s to 2.0 s.
  auto at = [&](double seconds) { return small(frames.at(size_t(std::lround(seconds * 24))).scaled(1920, 1080)); };
  EXPECT_TRUE(same(at(0), camera1, 8));
  EXPECT_FALSE(same(at(1.0), camera1, 8));  // halfway through the mix
  EXPECT_FALSE(same(at(1.0), camera2, 8));
  EXPECT_TRUE(same(at(1.6), camera2, 8));  // resting on camera 2 before the way back
}

TEST_F(TransitionPackage, BadItemsGiveNoFrames) {
  const KitPreviewKind& kind = *previews.kind(QStringLiteral("transition"));
  for (const char* path : {"transitions/none.json", "transitions/broken.json", "transitions/other.json", "../mix.json"}) {
    EXPECT_TRUE(kind.promo(item(path), dir.path(), "local.t", false, 960, 540, 24).empty()) << path;
    EXPECT_TRUE(kind.frames(item(path), dir.path(), "local.t", 320, 180).empty()) << path;
  }
  // The good item goes through the same kind, which shows that the empty results came from the bad
  // items.
  const std::vector<QImage> clip = kind.frames(item("transitions/mix.json"), dir.path(), "local.t", 320, 180);
  ASSERT_EQ(clip.size(), 66u);  // 2 × (0.4 + 0.7) s at 30 fps
  EXPECT_EQ(clip.front().size(), QSize(320, 180));
  EXPECT_TRUE(same(small(clip.front().scaled(1920, 1080)), camera1, 8));
}

// One encoded store clip of a transition: H.264 at 30 fps under the size limit.
TEST_F(TransitionPackage, StoreClipIsEncoded) {
  const auto video = KitPreview::itemVideo(previews, item("transitions/mix.json"), dir.path(), "local.t");
  ASSERT_TRUE(video);
  EXPECT_LE(video->size(), KitPreview::kItemVideoLimit);
  // avc1 is the MP4 sample entry type of H.264; indexOf gives -1 when it is absent.
  EXPECT_GT(video->indexOf("avc1"), 0);
}

}  // namespace
}  // namespace pellavo
