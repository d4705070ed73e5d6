// The encoder against real receivers: an FLV file read back by ffprobe and ffmpeg.

#include "EncoderTestSupport.h"
#include "FlvFileSink.h"
#include "RecordingSink.h"
#include "output/encoder/LiveEncoder.h"
#include "output/recorder/LiveRecorder.h"
#include "output/settings/OutputSettings.h"
#include "platform/MediaClock.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <future>

using namespace pellavo;
using namespace pellavo::enctest;

namespace {

// Pushes `count` pictures at `fps` on the fake clock and waits for each to be encoded.
void pushFrames(LiveEncoder& encoder, FakeMediaClock& clock, int count, int fps, int w, int h,
                uint32_t patch = 0) {
  for (int i = 0; i < count; ++i) {
    const int64_t before = encoder.encodedFrames();
    encoder.pushVideo(testPicture(w, h, i, patch, w / 8, h / 8, h / 3), clock.now());
    ASSERT_TRUE(test::waitUntil([&] { return encoder.encodedFrames() > before; })) << i;
    clock.advance(1.0 / fps);
  }
}

std::vector<std::pair<double, bool>> keyframeTimes(const QString& path) {
  const QString out = mediatest::runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                     "frame=pts_time,key_frame,pict_type", "-of", "csv=p=0", path})
                          .value_or(QString());
  std::vector<std::pair<double, bool>> frames;
  for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
    const QStringList f = line.split(',');
    if (f.size() < 3) continue;
    EXPECT_TRUE(f[2] == "I" || f[2] == "P") << line.toStdString();  // never a B-frame
    frames.push_back({f[1].toDouble(), f[0] == "1"});
  }
  return frames;
}

}  // namespace

TEST(LiveEncoder, FlvReadsBackAsHighProfileBt709) {
  FakeMediaClock clock;
  QTemporaryDir dir;
  const QString path = dir.filePath("yayın.flv");
  auto sink = std::make_shared<FlvFileSink>(path);
  auto encoder = LiveEncoder::create({{640, 360, 30, 1500, 128}});
  ASSERT_TRUE(encoder->start({{sink}}, nullptr));
  // A reddish patch on a moving background.
  const uint32_t patch = 0xFFC83C28;  // R 200, G 60, B 40
  pushFrames(*encoder, clock, 150, 30, 640, 360, patch);
  encoder->close();
  sink->close();

  EXPECT_EQ(mediatest::probe(path, "v:0", "stream=codec_name"), "h264");
  EXPECT_EQ(mediatest::probe(path, "v:0", "stream=profile"), "High");
  EXPECT_EQ(mediatest::probe(path, "v:0", "stream=has_b_frames"), "0");
  EXPECT_EQ(mediatest::probe(path, "v:0", "stream=width,height"), "640\n360");
  EXPECT_EQ(mediatest::probe(path, "v:0", "stream=color_space,color_transfer,color_primaries"), "bt709\nbt709\nbt709");
  EXPECT_EQ(mediatest::probe(path, "a:0", "stream=codec_name,sample_rate,channels"), "aac\n48000\n2");
  EXPECT_EQ(mediatest::decodeErrors(path), QString());

  const auto frames = keyframeTimes(path);
  ASSERT_GE(frames.size(), 140u);
  double last = -1;
  int keys = 0;
  for (const auto& [t, key] : frames) {
    if (!key) continue;
    if (last >= 0) {
      EXPECT_LE(t - last, 2.0 + 1e-6) << t;
    }
    last = t;
    ++keys;
  }
  EXPECT_GE(keys, 3);
  EXPECT_TRUE(frames.front().second);

  // The patch decodes to its colour (BT.709 both ways).
  const QString frame = dir.filePath("kare.rgb");
  ASSERT_TRUE(mediatest::runTool("ffmpeg", {"-v", "error", "-i", path, "-vf", "select=eq(n\\,120)", "-frames:v",
                                            "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-y", frame}));
  QFile f(frame);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray rgb = f.readAll();
  ASSERT_EQ(rgb.size(), 640 * 360 * 3);
  const int at = ((80 + 60) * 640 + (80 + 60)) * 3;  // the middle of the patch
  EXPECT_NEAR(static_cast<uint8_t>(rgb[at]), 200, 8);
  EXPECT_NEAR(static_cast<uint8_t>(rgb[at + 1]), 60, 8);
  EXPECT_NEAR(static_cast<uint8_t>(rgb[at + 2]), 40, 8);
}

TEST(LiveEncoder, SequenceHeadersOnlyWhenTheyChange) {
  FakeMediaClock clock;
  auto sink = std::make_shared<RecordingSink>();
  auto encoder = LiveEncoder::create({{320, 180, 30, 600, 128}});
  ASSERT_TRUE(encoder->start({{sink}}, nullptr));
  pushFrames(*encoder, clock, 140, 30, 320, 180);  // three keyframes or more
  encoder->close();

  const auto headers = sink->headers();
  ASSERT_EQ(headers.size(), 2u);
  // At start: sound header and metadata; at the first keyframe: the video header.
  EXPECT_FALSE(headers[0].video);
  EXPECT_EQ(headers[0].audio, LiveEncoder::aacHeader());
  EXPECT_EQ(headers[0].metadata, LiveEncoder::metadata({320, 180, 30, 600, 128}));
  ASSERT_TRUE(headers[1].video);
  EXPECT_TRUE(headers[1].video->startsWith(QByteArray("\x17\x00\x00\x00\x00\x01\x64", 7)));
  const auto video = sink->video();
  ASSERT_FALSE(video.empty());
  EXPECT_TRUE(video.front().keyframe);
  EXPECT_EQ(video.front().timestamp, 0u);
  int keys = 0;
  for (const auto& v : video) {
    EXPECT_EQ(static_cast<uint8_t>(v.packet[0]), v.keyframe ? 0x17 : 0x27);
    keys += v.keyframe;
  }
  EXPECT_GE(keys, 3);
}

TEST(LiveEncoder, PlanDefaultsAndOutputFlags) {
  OutputRate::set(60);
  auto plain = LiveEncoder::create({});
  ASSERT_EQ(plain->plan().size(), 1u);
  EXPECT_EQ(plain->settings(), (LiveEncoderSettings{1920, 1080, 60, 6000, 160}));
  OutputRate::set(30);

  FakeMediaClock clock;
  auto live = LiveEncoder::create({{320, 180, 30, 600, 128}, {180, 320, 30, 600, 128}});
  auto recording = LiveEncoder::create({{320, 180, 30, 600, 128}});
  ASSERT_TRUE(live->start({}, nullptr));
  ASSERT_TRUE(recording->start({}, nullptr));
  EXPECT_TRUE(live->portrait());
  EXPECT_FALSE(recording->portrait());
  LiveOutput output;
  output.setRecording(recording);
  EXPECT_FALSE(output.portrait());  // only the live encoder is asked
  output.setEncoder(live);
  EXPECT_TRUE(output.portrait());
  output.setEncoder(nullptr);
  output.setRecording(nullptr);
  live->close();
  EXPECT_FALSE(live->portrait());
  recording->close();
}

TEST(LiveEncoder, RecordsWithoutSinks) {
  FakeMediaClock clock;
  QTemporaryDir dir;
  const QString path = dir.filePath("kayıt.mp4");
  auto recorder = std::make_shared<LiveRecorder>(path);
  auto encoder = LiveEncoder::create({{320, 180, 30, 600, 128}});
  ASSERT_TRUE(encoder->start({}, recorder));
  // Pictures and the audio clock move together; the mix is silent, so the
  // encoder hands the recorder silence. Each step of the fake clock runs the
  // sound pull that fell due before the encoder's queue takes the picture.
  for (int i = 0; i < 90; ++i) {
    const int64_t before = encoder->encodedFrames();
    encoder->pushVideo(testPicture(320, 180, i), clock.now());
    ASSERT_TRUE(test::waitUntil([&] { return encoder->encodedFrames() > before; }));
    clock.advance(1.0 / 30);
  }
  encoder->stop();  // after the pull due at the last step
  std::promise<bool> finished;
  recorder->finish([&](const Result<void>& s) { finished.set_value(s.ok()); });
  auto done = finished.get_future();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const bool ok = done.get();
  EXPECT_TRUE(ok);
  encoder->close();
  EXPECT_EQ(mediatest::probe(path, "v:0", "stream=codec_name"), "h264");
  EXPECT_EQ(mediatest::probe(path, "a:0", "stream=codec_name"), "aac");
  EXPECT_NEAR(mediatest::probeDuration(path), 3.0, 0.05);
  // The sound keeps within the pull's 100 ms of the pictures, silence included.
  const double sound = mediatest::probe(path, "a:0", "stream=duration").toDouble();
  EXPECT_GE(sound, 2.85);
  EXPECT_LE(sound, 3.05);
  EXPECT_EQ(mediatest::decodeErrors(path), QString());
}
