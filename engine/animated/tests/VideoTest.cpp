#include "platform/MediaClock.h"
#include "platform/media/Demuxer.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "engine/animated/AnimatedMedia.h"
#include "engine/animated/AnimatedVideo.h"
#include "platform/media/Decoder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <future>
#include <vector>

namespace pellavo {
namespace {

// Frames made by the ffmpeg tool, losslessly, whose grey level counts them:
// luma 16 + 5 × frame number; a key frame every seventh, so that seeks land between them.
bool makeCounter(const QString& path, double seconds, int fps, int width = 64, int height = 64) {
  return mediatest::runTool(
             "ffmpeg",
             {"-v", "error", "-y", "-f", "lavfi", "-i",
              QStringLiteral("nullsrc=s=%1x%2:r=%3:d=%4").arg(width).arg(height).arg(fps).arg(seconds), "-vf",
              "geq=lum='16+5*N':cb=128:cr=128", "-c:v", "libx264", "-qp", "0", "-g", "7", "-pix_fmt", "yuv420p", path})
      .has_value();
}

// The frame number a counter picture shows.
int frameNumber(const std::optional<Picture>& picture) {
  if (!picture) return -1;
  const PixelBufferRef buffer = picture->buffer();
  if (!buffer) return -2;
  const int x = buffer->width() / 2, y = buffer->height() / 2;
  if (buffer->format() == PixelFormat::bgra) {
    const double grey = buffer->row(y)[4 * x + 1];
    return int(std::lround((grey * 219.0 / 255.0) / 5.0));
  }
  const int luma = buffer->plane(0)[y * buffer->bytesPerRow(0) + x];
  return int(std::lround((luma - 16) / 5.0));
}

class Videos : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new QTemporaryDir();
    ASSERT_TRUE(makeCounter(dir->filePath("eight.mp4"), 8, 5));
    ASSERT_TRUE(makeCounter(dir->filePath("two.mov"), 2, 5));
  }
  static void TearDownTestSuite() { delete dir; }
  void TearDown() override { VideoSwitches::setForTesting(std::nullopt); }
  static QString file(const char* name) { return dir->filePath(name); }
  static QTemporaryDir* dir;
};
QTemporaryDir* Videos::dir = nullptr;

// A live clip's 4:2:0 pictures tell where they differ from the few decoded
// before them; a reader that redraws only there must find every other byte
// as it was. On the ffmpeg tool's moving test pattern, whose bars stand still.
TEST(VideoChanges, APictureTellsEveryPlaceItDiffersFromTheOnesBefore) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pattern.mp4");
  ASSERT_TRUE(mediatest::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                            "testsrc2=size=320x180:rate=30:duration=1", "-c:v", "libx264", "-preset",
                                            "ultrafast", "-pix_fmt", "yuv420p", path})
                  .has_value());
  const auto source = VideoSource::open(path);
  ASSERT_TRUE(source);
  ASSERT_EQ(source->pictureFormat(), PixelFormat::nv12Video);
  auto pass = VideoPass::open(path, *source, 1, 0, true);
  ASSERT_TRUE(pass);
  // An export's reader pays no compare.
  auto exact = VideoPass::open(path, *source, 1);
  ASSERT_TRUE(exact);
  for (int i = 0; i < 2; ++i) {
    VideoFrame frame;
    ASSERT_EQ(exact->next(frame), VideoPass::Step::frame);
    ASSERT_TRUE(frame.picture);
    EXPECT_FALSE(frame.picture->changes());
  }
  std::vector<PixelBufferRef> pictures;
  bool stillSeen = false;
  for (int i = 0; i < 14; ++i) {
    VideoFrame frame;
    ASSERT_EQ(pass->next(frame), VideoPass::Step::frame);
    PixelBufferRef picture = frame.picture ? frame.picture : frame.pending ? frame.pending->picture() : nullptr;
    ASSERT_TRUE(picture);
    if (!pictures.empty()) {
      SCOPED_TRACE(i);
      const auto& changes = picture->changes();
      ASSERT_TRUE(changes);
      ASSERT_FALSE(changes->since.empty());
      EXPECT_EQ(changes->since.front().first, pictures.back()->serial());
      for (const auto& [serial, flags] : changes->since) {
        const uint64_t wanted = serial;
        const auto earlier = std::find_if(pictures.begin(), pictures.end(),
                                          [wanted](const PixelBufferRef& p) { return p->serial() == wanted; });
        ASSERT_NE(earlier, pictures.end()) << "a picture the decoder made before";
        const auto differing = changedTiles(**earlier, *picture, changes->tile);
        ASSERT_TRUE(differing);
        ASSERT_EQ(differing->size(), flags.size());
        for (size_t t = 0; t < flags.size(); ++t)
          ASSERT_TRUE(flags[t] || !(*differing)[t]) << "tile " << t << " differs but is not told";
        if (serial == pictures.back()->serial())
          stillSeen = stillSeen || std::find(flags.begin(), flags.end(), 0) != flags.end();
      }
    }
    pictures.push_back(std::move(picture));
  }
  EXPECT_TRUE(stillSeen) << "the still bars are told as still";
}

TEST_F(Videos, ExactFramesAreTheOnesOnScreenAndWrap) {
  AnimatedMedia media;
  const QString path = file("eight.mp4");
  const std::pair<double, int> asks[] = {{7.5, 37}, {9, 5}, {0, 0}, {0.39, 1}, {0.4, 2}, {15.99, 39}, {16.0, 0}};
  for (const auto& [time, number] : asks) {
    SCOPED_TRACE(time);
    EXPECT_EQ(frameNumber(media.frame(path, true, time)), number);
  }
}

TEST_F(Videos, TheSwitchesChooseThePictureFormat) {
  struct Case {
    VideoSwitches switches;
    PixelFormat format;
  };
  const Case cases[] = {{{true, true}, PixelFormat::nv12Video},
                        {{true, false}, PixelFormat::bgra},
                        {{false, true}, PixelFormat::bgra},
                        {{false, false}, PixelFormat::bgra}};
  for (const Case& c : cases) {
    VideoSwitches::setForTesting(c.switches);
    AnimatedMedia media;
    const auto picture = media.frame(file("eight.mp4"), true, 1);
    ASSERT_TRUE(picture && picture->buffer());
    EXPECT_EQ(picture->buffer()->format(), c.format);
    EXPECT_EQ(frameNumber(picture), 5);
    if (c.format == PixelFormat::nv12Video) { EXPECT_EQ(picture->buffer()->tags().matrix, ColorMatrix::bt709); }
  }
}

TEST_F(Videos, TurnedVideosStandUpright) {
  // A white square in the top-left corner of a 64 × 32 picture, then the
  // container's rotation tag; where the square must end up is where the
  // ffmpeg tool itself shows it (the tag turns counter-clockwise).
  struct Case {
    int tag;
    int width, height;
    int cornerX, cornerY;
  };
  const Case cases[] = {{0, 64, 32, 0, 0}, {90, 32, 64, 0, 63}, {180, 64, 32, 63, 31}, {270, 32, 64, 31, 0}};
  QTemporaryDir here;
  const QString plain = here.filePath("plain.mp4");
  ASSERT_TRUE(mediatest::runTool(
      "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "nullsrc=s=64x32:r=10:d=1", "-vf",
                 "geq=lum='if(lt(X,16)*lt(Y,16),235,16)':cb=128:cr=128", "-c:v", "libx264", "-qp", "0", "-pix_fmt",
                 "yuv420p", plain}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const QString path = here.filePath(QStringLiteral("turned%1.mp4").arg(c.tag));
    ASSERT_TRUE(mediatest::runTool("ffmpeg", {"-v", "error", "-y", "-i", plain, "-c", "copy", "-metadata:s:v:0",
                                              QStringLiteral("rotate=%1").arg(c.tag), path}));
    AnimatedMedia media;
    const auto picture = media.frame(path, true, 0.5);
    ASSERT_TRUE(picture && picture->buffer());
    const PixelBufferRef buffer = picture->buffer();
    ASSERT_EQ(buffer->width(), c.width);
    ASSERT_EQ(buffer->height(), c.height);
    auto grey = [&](int x, int y) {
      if (buffer->format() == PixelFormat::bgra) return int(buffer->row(y)[4 * x + 1]);
      return int(buffer->plane(0)[y * buffer->bytesPerRow(0) + x]);
    };
    EXPECT_GT(grey(c.cornerX, c.cornerY), 200);
    EXPECT_LT(grey(c.width - 1 - c.cornerX, c.height - 1 - c.cornerY), 40);
    const auto info = AnimatedMedia::videoInfo(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, c.width);
    EXPECT_EQ(info->height, c.height);
  }
}

TEST_F(Videos, InfoPostersAndRefusals) {
  QTemporaryDir here;
  const QString sound = here.filePath("sound.mp4");
  ASSERT_TRUE(mediatest::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=d=1", "-c:a", "aac", sound}));
  const QString blink = here.filePath("blink.mp4");
  ASSERT_TRUE(makeCounter(blink, 0.04, 25));
  const QString wide = here.filePath("wide.mp4");
  ASSERT_TRUE(makeCounter(wide, 0.2, 10, 2560, 64));
  // Wider than any picture we make: refused before decoding.
  const QString huge = here.filePath("huge.mov");
  ASSERT_TRUE(mediatest::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=s=16400x2:r=5:d=0.4",
                                            "-c:v", "ffv1", huge}));

  AnimatedMedia media;
  EXPECT_FALSE(AnimatedMedia::videoInfo(sound));
  EXPECT_FALSE(media.frame(sound, true, 0));
  const auto info = AnimatedMedia::videoInfo(file("eight.mp4"));
  ASSERT_TRUE(info);
  EXPECT_NEAR(info->duration, 8, 0.01);
  EXPECT_EQ(info->width, 64);
  // A track of 0.05 s or less has information but gives no pictures.
  const auto short_ = AnimatedMedia::videoInfo(blink);
  ASSERT_TRUE(short_);
  EXPECT_LE(short_->duration, 0.05);
  EXPECT_FALSE(media.frame(blink, true, 0));
  EXPECT_FALSE(media.frame(huge, true, 0));
  EXPECT_FALSE(AnimatedMedia::videoInfo(huge));

  EXPECT_FALSE(media.poster(wide));  // loading
  media.settle();
  const auto poster = media.poster(wide);
  ASSERT_TRUE(poster && poster->buffer());
  EXPECT_EQ(poster->buffer()->width(), 1280);
  EXPECT_EQ(poster->buffer()->height(), 32);
  EXPECT_EQ(poster->buffer()->format(), PixelFormat::bgra);
  EXPECT_EQ(frameNumber(poster), 0);
  EXPECT_FALSE(media.poster(huge));
  media.settle();
  EXPECT_FALSE(media.poster(huge));
}

// The fill queued by a request has run once the video's queue is idle.
int liveFrame(AnimatedMedia& media, const QString& path, double now) {
  const int number = frameNumber(media.frame(path, false, now));
  media.liveVideo(path)->queue().sync([] {});
  return number;
}

TEST_F(Videos, LiveVideosFollowTheCallersClock) {
  FakeMediaClock clock;
  AnimatedMedia media;
  const QString path = file("two.mov");  // ten frames, 0.2 s apart
  EXPECT_EQ(liveFrame(media, path, 100), -1);  // decoding was only queued
  std::vector<int> seen;
  double now = 100;
  for (int i = 0; i < 14; ++i, now += 0.2) seen.push_back(liveFrame(media, path, now));
  // The loop goes on seamlessly past its end.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3}));
  now -= 0.2;

  // A pause, a jump ahead and time going backwards continue from the frame
  // shown, without skipping.
  for (double gap : {2.0, 0.6, -5.0}) {
    SCOPED_TRACE(gap);
    const int before = liveFrame(media, path, now);
    now += gap;
    EXPECT_EQ(liveFrame(media, path, now), before);
    now += 0.2;
    EXPECT_EQ(liveFrame(media, path, now), (before + 1) % 10);
  }
  // Small steps between frames keep the frame.
  const int held = liveFrame(media, path, now + 0.05);
  EXPECT_EQ(liveFrame(media, path, now + 0.1), held);
  EXPECT_FALSE(media.liveVideo(path)->failed());
  EXPECT_LE(media.liveVideo(path)->readyCount(), LiveVideo::kAhead);
}

// Loop after loop the clip's last picture is followed by its first, every
// picture in between shown once, by the same reader on the file it opened.
TEST_F(Videos, ALoopingClipGoesOnFromItsOwnStartWithoutOpeningAgain) {
  struct Case {
    const char* name;
    int frames;  // 0.2 s apart
  };
  // B-frames in an MP4 and in a QuickTime file, key frames every seventh.
  const Case cases[] = {{"two.mov", 10}, {"eight.mp4", 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMediaClock clock;
    AnimatedMedia media;
    const QString path = file(c.name);
    double now = 50;
    liveFrame(media, path, now);
    ASSERT_EQ(liveFrame(media, path, now), 0);
    const std::shared_ptr<LiveVideo> reader = media.liveVideo(path);
    const int opened = Demuxer::openedSoFar();
    std::vector<int> seen, expected;
    for (int i = 1; i <= 3 * c.frames + 2; ++i) {
      now += 0.2;
      seen.push_back(liveFrame(media, path, now));
      expected.push_back(i % c.frames);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Demuxer::openedSoFar(), opened);
    EXPECT_EQ(media.liveVideo(path), reader);
    EXPECT_FALSE(reader->failed());
  }
}

TEST_F(Videos, LiveRequestsNeverWaitForDecoding) {
  FakeMediaClock clock;
  AnimatedMedia media;
  const QString path = file("two.mov");
  liveFrame(media, path, 10);
  ASSERT_EQ(liveFrame(media, path, 10), 0);
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  media.liveVideo(path)->queue().async([opened] { opened.wait(); });
  // The queue is held: the requests answer from what was decoded before.
  std::vector<int> seen;
  for (int i = 1; i <= 6; ++i) seen.push_back(frameNumber(media.frame(path, false, 10 + 0.2 * i)));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 3, 3, 3}));
  gate.set_value();
  media.liveVideo(path)->queue().sync([] {});
  // The stalled clock was re-anchored: the picture goes on with frame 4.
  EXPECT_EQ(liveFrame(media, path, 10 + 1.4), 4);
}

// A clip taken off air while another plays on comes back with the picture it
// stopped on, from the same reader, and goes on from there.
TEST_F(Videos, AClipOffAirForTenSecondsResumesWhereItStopped) {
  FakeMediaClock clock;
  AnimatedMedia media;
  const QString clip = file("eight.mp4"), other = file("two.mov");
  double now = 100;
  liveFrame(media, clip, now);
  std::vector<int> seen{liveFrame(media, clip, now)};
  for (int i = 0; i < 12; ++i) {
    now += 0.2;
    clock.advance(0.2);
    seen.push_back(liveFrame(media, clip, now));
  }
  ASSERT_EQ(seen.front(), 0);
  const int stopped = seen.back();
  ASSERT_GT(stopped, 5);
  const std::shared_ptr<LiveVideo> reader = media.liveVideo(clip);

  for (int i = 0; i < 50; ++i) {
    now += 0.2;
    clock.advance(0.2);
    liveFrame(media, other, now);
  }
  EXPECT_EQ(media.liveVideo(clip), reader);
  EXPECT_EQ(liveFrame(media, clip, now), stopped);
  now += 0.2;
  clock.advance(0.2);
  EXPECT_EQ(liveFrame(media, clip, now), stopped + 1);
  EXPECT_FALSE(reader->failed());
}

// Paused clips each keep a decoder: past a few, the longest unused is closed.
// Exact readers serve exports and are dropped once unused.
TEST_F(Videos, OnlyAFewPausedClipsStayOpenAndUnusedExactReadersGo) {
  FakeMediaClock clock;
  AnimatedMedia media;
  QTemporaryDir copies;
  std::vector<QString> clips;
  for (int i = 0; i <= AnimatedMedia::kPausedVideos; ++i) {
    clips.push_back(copies.filePath(QStringLiteral("clip%1.mov").arg(i)));
    ASSERT_TRUE(QFile::copy(file("two.mov"), clips.back()));
  }
  for (const QString& clip : clips) {
    liveFrame(media, clip, clock.now());
    ASSERT_EQ(liveFrame(media, clip, clock.now()), 0);
    clock.advance(1);
  }
  media.frame(file("eight.mp4"), true, 0);
  const std::shared_ptr<LiveVideo> oldest = media.liveVideo(clips.front());
  clock.advance(AnimatedMedia::kUnusedSeconds + 0.1);
  liveFrame(media, file("eight.mp4"), clock.now());

  EXPECT_EQ(media.liveVideo(clips.front()), nullptr);
  for (size_t i = 1; i < clips.size(); ++i) EXPECT_NE(media.liveVideo(clips[i]), nullptr) << i;
  EXPECT_EQ(media.videoCount(), AnimatedMedia::kPausedVideos + 1);  // the exact reader went
  EXPECT_EQ(oldest->readyCount(), 0u);
  EXPECT_EQ(frameNumber(oldest->frame(0.4)), -1);  // closed: shows nothing, reads nothing
  EXPECT_EQ(oldest->readyCount(), 0u);
}

}  // namespace
}  // namespace pellavo
