/*
 * Generates small videos with ffmpeg and checks how they are read: frame counts, progress to frame
 * index, authoring problems, alpha, live decoding, and a matte that drives a compiled shader. The
 * videos go into one temporary folder shared by the suite, so a test that asks for a name made
 * earlier gets the existing file. Where a test must know which frame came back, identify() reads
 * it from the picture's grey. frame() returns the requested frame directly, while liveFrame()
 * gives what the decoder has ready, so the live tests poll or call settle() first.
 */
#include "kits/shader/KitShader.h"
#include "kits/transition/KitTransitionCompiler.h"
#include "kits/transition/KitTransitionItem.h"
#include "kits/transition/KitTransitionVideoFile.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "test/support/WaitUntil.h"

#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Videos made by the ffmpeg tool; grey level 8 × frame number, so a decoded
// picture tells which frame it is.
class KitTransitionVideoTest : public ::testing::Test {
 protected:
  // The folder lives from before the first test until after the last one, which lets tests reuse
  // each other's videos.
  static void SetUpTestSuite() { dir_ = new QTemporaryDir; }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // The file name is the cache key: an existing file is returned without looking at args, so
  // different arguments need a different name. A failed run is recorded as a non-fatal failure and
  // the path is still returned, leaving the caller's check on open() to end the test.
  static QString make(const QString& name, const QStringList& args) {
    const QString path = dir_->filePath(name);
    if (QFile::exists(path)) return path;
    QProcess ffmpeg;
    // The output path has to come last, after the options that apply to it. With "-v error" the
    // error stream holds just the messages worth printing on failure.
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args + QStringList{path});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
      ADD_FAILURE() << "ffmpeg: " << ffmpeg.readAllStandardError().toStdString();
    }
    return path;
  }
  // `frames` frames of 32 × 16 at 30 per second, numbered by their grey level.
  static QString numbered(int frames) {
    // Quantiser 0 keeps the luma exact and chroma 128 keeps it neutral. Frame 30 gets 16 + 210 =
    // 226, and the levels stay within video white (235) up to frame 31, so a longer numbered video
    // would need a smaller step.
    return make(QStringLiteral("n%1.mp4").arg(frames),
                {"-f", "lavfi", "-i",
                 QStringLiteral("nullsrc=s=32x16:r=30,geq=lum='16+N*7':cb=128:cr=128,trim=end_frame=%1").arg(frames),
                 "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"});
  }

  // The frame number a picture shows and the x of its origin.
  static std::pair<int, double> identify(const std::optional<Picture>& picture) {
    // -1 matches no frame number, so a missing picture fails the comparison instead of passing as
    // frame 0.
    if (!picture) return {-1, 0};
    // Rendering the picture's own extent keeps the shifted origin out of the pixels; the shift is
    // returned separately as minX.
    const RectF e = picture->extent();
    PictureRenderer renderer;
    const QImage image = renderer.renderImage(*picture, e);
    // Frame 15 has luma 121, which renders as grey 122; 122 × 219 / 255 / 7 is 14.97 and rounds to
    // 15. Neighbouring frames lie about 8 grey levels apart, so an error of a few levels does no
    // harm.
    const int grey = qGreen(image.pixel(image.width() / 2, image.height() / 2));
    // Video range: luma 16 + 7N comes out as 7N × 255 / 219.
    return {static_cast<int>(std::lround(grey * 219.0 / 255.0 / 7.0)), e.minX()};
  }

  static QTemporaryDir* dir_;
};
QTemporaryDir* KitTransitionVideoTest::dir_ = nullptr;

TEST_F(KitTransitionVideoTest, FrameCountsIndexesAndOrigins) {
  auto v31 = KitTransitionVideoFile::open(numbered(31));
  auto v30 = KitTransitionVideoFile::open(numbered(30));
  ASSERT_TRUE(v31 && v30);
  EXPECT_EQ(v31->frameCount(), 31);
  EXPECT_EQ(v30->frameCount(), 30);
  struct Case {
    KitTransitionVideoFile* video;
    double progress;
    int index;
  };
  // The index is progress × (count - 1), rounded and clamped. With 30 frames 0.5 gives 14.5, which
  // rounds up to 15; -0.2 ends at frame 0 and 1.3 at the last frame, 30 or 29.
  const Case cases[] = {{v31.get(), 0.5, 15}, {v30.get(), 0.5, 15}, {v31.get(), -0.2, 0},
                        {v31.get(), 1.3, 30}, {v30.get(), 1.3, 29}, {v31.get(), 0.1, 3}};
  for (const Case& c : cases) EXPECT_EQ(c.video->frameIndex(c.progress), c.index) << c.progress;

  // The x origin carries the position in the video: -65536 × index / (count - 1). Frame 15 of 0 to
  // 30 therefore sits at -32768, and the last frame at -65536.
  EXPECT_EQ(identify(v31->frame(0)), std::make_pair(0, 0.0));
  EXPECT_EQ(identify(v31->frame(0.5)), std::make_pair(15, -32768.0));
  EXPECT_EQ(identify(v31->frame(0.9)), std::make_pair(27, -65536.0 * 27 / 30));
  EXPECT_EQ(identify(v31->frame(0.1)).first, 3) << "going back reads again from the first frame";
  EXPECT_EQ(identify(v31->frame(1)), std::make_pair(30, -65536.0));
  EXPECT_EQ(identify(v31->frame(0.5)).first, 15) << "after the last frame a new reader opens";
  EXPECT_EQ(v31->problem(), std::nullopt);
}

TEST_F(KitTransitionVideoTest, ProblemsOfTheAuthoringCheck) {
  const QString twoFrames = numbered(2);
  // One frame more than the limit allows.
  const QString tooLong = make("long.mp4", {"-f", "lavfi", "-i", "color=c=gray:s=16x16:r=30,trim=end_frame=361", "-c:v",
                                            "libx264", "-pix_fmt", "yuv420p"});
  // The odd width comes from cropping 4098 to 4097 in rgb24, which has no subsampled chroma; H.264
  // in yuv420p would not take an odd size, hence PNG in a mov.
  const QString wide = make("wide.mov", {"-f", "lavfi", "-i", "color=c=gray:s=4098x2304:r=30,format=rgb24,crop=4097:2304:0:0,trim=end_frame=2", "-c:v",
                                         "png"});
  // 0.03 s is shorter than one frame at 30 per second (0.033 s), so a single frame is written.
  const QString onePicture = make("short.mp4", {"-f", "lavfi", "-i", "color=c=gray:s=16x16:r=30", "-t", "0.03",
                                                "-c:v", "libx264", "-pix_fmt", "yuv420p"});
  struct Case {
    QString path;
    std::optional<QString> problem;
  };
  const Case cases[] = {
      {twoFrames, std::nullopt},
      {tooLong, QStringLiteral("the video has 361 frames; at most 360")},
      {wide, QStringLiteral("the video is 4097×2304; at most 4096 on each side")},
      {onePicture, QStringLiteral("the video has one frame; a transition video needs at least two")},
  };
  // A video that breaks a rule still opens and reports it through problem(); open() comes back
  // empty for the missing file below.
  for (const Case& c : cases) {
    auto video = KitTransitionVideoFile::open(c.path);
    ASSERT_TRUE(video) << c.path.toStdString();
    EXPECT_EQ(video->problem(), c.problem) << c.path.toStdString();
  }
  EXPECT_FALSE(KitTransitionVideoFile::open(dir_->filePath("missing.mov")));
}

TEST_F(KitTransitionVideoTest, AlphaOfProResSurvives) {
  const QString path = make("alpha.mov", {"-f", "lavfi", "-i", "color=c=white@0.5:s=32x16:r=30,format=yuva444p10le,trim=end_frame=4",
                                          "-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le"});
  auto video = KitTransitionVideoFile::open(path);
  ASSERT_TRUE(video);
  const auto picture = video->frame(0.5);
  ASSERT_TRUE(picture);
  PictureRenderer renderer;
  auto buffer = renderer.renderBuffer(*picture, picture->extent());
  ASSERT_TRUE(buffer);
  // Byte 3 of pixel 16 in row 8 is the alpha at the centre. Half opacity is 127.5 of 255, and the
  // tolerance covers rounding and the lossy codec.
  EXPECT_NEAR(buffer->row(8)[16 * 4 + 3], 128, 3) << "the alpha channel reaches the picture";
}

TEST_F(KitTransitionVideoTest, LiveSideDecodesAheadAndNeverWaits) {
  FakeMediaClock clock;
  auto video = KitTransitionVideoFile::open(numbered(31));
  ASSERT_TRUE(video);
  const double take = 1;
  EXPECT_FALSE(video->liveFrame(0, take)) << "nothing is decoded before the first call";
  // The first call returned nothing but set the decoder going, so the test polls until a frame is
  // ready and then repeats the call.
  ASSERT_TRUE(test::waitUntil([&] { return video->liveState().readyCount > 0; }));
  EXPECT_EQ(identify(video->liveFrame(0, take)).first, 0);

  // The same progress twice leaves the estimate alone; a step back moves neither it nor the wanted frame.
  video->settle();
  EXPECT_EQ(identify(video->liveFrame(0.1, take)).first >= 0, true);
  const auto afterStep = video->liveState();
  // From progress 0 to 0.1 is a step of 3 frames. The new step weighs 0.4 and the old estimate of
  // 1 weighs 0.6, giving 1.8.
  EXPECT_NEAR(afterStep.stride, 0.4 * 3 + 0.6 * 1, 1e-9);
  video->liveFrame(0.1, take);
  EXPECT_EQ(video->liveState().stride, afterStep.stride);
  video->liveFrame(0.05, take);
  EXPECT_EQ(video->liveState().stride, afterStep.stride);
  EXPECT_EQ(video->liveState().want, 3);

  // Play the take through, letting the decoder catch up between frames.
  for (int i = 0; i <= 30; ++i) {
    video->liveFrame(i / 30.0, take);
    video->settle();
  }
  const auto last = video->liveFrame(1, take);
  EXPECT_EQ(identify(last).first, 30);
  EXPECT_EQ(identify(video->liveFrame(0.2, take)).first, 30) << "a finished take holds its last frame";

  // The four cached first frames start the next take at once.
  const auto next = video->liveFrame(0, 2);
  EXPECT_EQ(identify(next), std::make_pair(0, 0.0)) << "no wait for the decoder on the next switch";
  // The cache of first frames outlives the change of take number, which is what let take 2 show
  // frame 0 straight away.
  EXPECT_EQ(video->liveState().headCount, 4);
  video->settle();

  // Idle for more than half a second: priming rewinds a side that is not at frame 0.
  video->liveFrame(0.5, 2);
  video->settle();
  // The fake clock moves past the half second without a real wait.
  clock.advance(0.6);
  video->primeIfIdle();
  EXPECT_EQ(video->liveState().firstReady, 0);
  // Reset while the decoder is idle: nothing is left to show.
  video->settle();
  video->reset();
  video->settle();
  // Unlike a new take, reset() also drops the cached first frames, so take 3 starts with no
  // picture.
  EXPECT_EQ(video->liveState().headCount, 0);
  EXPECT_FALSE(video->liveFrame(0, 3)) << "after a reset nothing is ready";
}

TEST_F(KitTransitionVideoTest, TwoFrameVideosNeverFillTheHeadCache) {
  auto video = KitTransitionVideoFile::open(numbered(2));
  ASSERT_TRUE(video);
  for (double take : {1.0, 2.0}) {
    video->liveFrame(0, take);
    ASSERT_TRUE(test::waitUntil([&] {
      video->liveFrame(1, take);
      return identify(video->liveFrame(1, take)).first == 1;
    }));
    // A two-frame video cannot supply four first frames, and both takes must still reach frame 1
    // with the cache partly filled.
    EXPECT_LT(video->liveState().headCount, 4);
  }
}

TEST_F(KitTransitionVideoTest, MatteStripOfEightProgressValues) {
  ASSERT_TRUE(kitShaderDevice());
  // A paper-tear like matte: a ragged edge sweeping from left to right over 16 frames.
  const QString matte = make("tear.mp4", {"-f", "lavfi", "-i",
                                          "nullsrc=s=160x90:r=30,geq=lum='if(lt(X/W+0.08*sin(Y/4)+0.04*sin(Y/1.7),N/"
                                          "12-0.1),235,16)':cb=128:cr=128,trim=end_frame=16",
                                          "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"});
  KitTransitionItem item;
  item.seconds = 0.8;
  item.video = KitTransitionVideoFile::open(matte);
  ASSERT_TRUE(item.video);
  // The matte's red becomes m. The paper colour is weighted by m × (1 - m) × 4, which is 0 where
  // the matte is black or white and peaks at m = 0.5, so it shows along the edge.
  auto compiled = KitTransitionCompiler::compile(
      "float4 transition(sampler from, sampler to, sampler video, float2 size, float2 uv, float progress, float "
      "time, float4 p) {\n  float m = smoothstep(0.3, 0.7, VIDEO(uv).r);\n  float edge = m * (1.0 - m) * 4.0;\n"
      "  return mix(mix(FROM(uv), TO(uv), m), float4(0.96, 0.94, 0.88, 1.0), edge * 0.8);\n}\n");
  // The streamed message is evaluated only on failure, when the variant holds the error text;
  // std::get<QString> would throw on success.
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const KitTransition>>(compiled)) << std::get<QString>(compiled).toStdString();
  item.shader = std::get<std::shared_ptr<const KitTransition>>(compiled);
  const RectF rect(0, 0, 160, 90);
  const Picture from = gradientPicture({0.16, 0.10, 0.08}, {0.42, 0.30, 0.22}, {160, 90}, rect);
  const Picture to = gradientPicture({0.50, 0.62, 0.78}, {0.80, 0.84, 0.88}, {160, 90}, rect);
  const QByteArray fromBytes = renderRGBA(from, 160, 90, rect), toBytes = renderRGBA(to, 160, 90, rect);
  // Eight tiles of 160 pixels, each followed by a 4-pixel black gap.
  QImage strip(8 * 164, 90, QImage::Format_RGBA8888);
  strip.fill(Qt::black);
  QPainter painter(&strip);
  double previous = -1;
  for (int k = 0; k < 8; ++k) {
    const double progress = k / 7.0;
    const QByteArray bytes = item.renderFrame(from, to, {}, std::nullopt, progress, 160, 90, rect);
    // This QImage borrows the bytes, 640 per row (160 × 4); they stay alive until drawImage has
    // copied them.
    painter.drawImage(k * 164, 0, QImage(reinterpret_cast<const uchar*>(bytes.constData()), 160, 90, 640,
                                         QImage::Format_RGBA8888));
    // The arriving scene takes more of the picture at every step.
    const double towardsTo = pictureDifference(bytes, fromBytes) - pictureDifference(bytes, toBytes);
    EXPECT_GT(towardsTo, previous) << progress;
    previous = towardsTo;
  }
  painter.end();
  strip.save(QStringLiteral("kit_transition_strip.png"));
}

}  // namespace
}  // namespace pellavo
