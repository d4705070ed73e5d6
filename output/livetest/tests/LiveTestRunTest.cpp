// The whole output chain against peers nobody here wrote: the self-test
// publishes to nginx with the RTMP module and to the ffmpeg tool listening as
// a server, and the recordings they keep are checked with ffprobe.

#include "output/livetest/LiveTest.h"
#include "output/rtmp/testing/FlvFile.h"
#include "output/rtmp/testing/Peers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace pellavo {
namespace {

using namespace pellavo::testing;

// The checks a recording of the basic run passes.
void checkRecording(const QString& path) {
  SCOPED_TRACE(path.toStdString());
  const auto probe = runTool("ffprobe", {"-v", "error", "-show_entries",
                                         "stream=codec_name,profile,width,height,has_b_frames,sample_rate,channels",
                                         "-of", "compact", path});
  ASSERT_EQ(probe.exitCode, 0) << probe.err.constData();
  const QString out = QString::fromUtf8(probe.out);
  EXPECT_TRUE(out.contains("codec_name=h264|profile=High|width=1280|height=720|has_b_frames=0")) << out.toStdString();
  EXPECT_TRUE(out.contains("codec_name=aac|profile=LC|sample_rate=48000|channels=2")) << out.toStdString();

  const auto decode = runTool("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"}, 120);
  EXPECT_EQ(decode.exitCode, 0);
  EXPECT_TRUE(decode.err.isEmpty()) << decode.err.constData();

  const auto tags = readFlv(path);
  std::vector<uint32_t> keyframes;
  std::vector<int> keyframeIndex;
  int frame = 0;
  std::optional<uint32_t> firstVideo, firstAudio;
  for (const FlvTag& t : tags) {
    if (t.isVideoFrame()) {
      EXPECT_EQ(t.compositionTime(), 0);  // no reordering
      if (!firstVideo) firstVideo = t.timestamp;
      if (t.keyframe()) {
        keyframes.push_back(t.timestamp);
        keyframeIndex.push_back(frame);
      }
      ++frame;
    }
    if (t.isAudio() && !t.sequenceHeader() && !firstAudio) firstAudio = t.timestamp;
  }
  ASSERT_TRUE(firstVideo && firstAudio);
  EXPECT_LE(std::abs(int64_t(*firstVideo) - int64_t(*firstAudio)), 30);
  ASSERT_GE(keyframes.size(), 2u);
  // At most two seconds of frames apart; the times carry the picture timer's
  // jitter of a millisecond or two.
  for (size_t i = 1; i < keyframes.size(); ++i) {
    EXPECT_LE(keyframeIndex[i] - keyframeIndex[i - 1], 60);
    EXPECT_LE(keyframes[i] - keyframes[i - 1], 2000u + 20u);
  }
}

// Runs last five seconds: a publisher joins at the first keyframe after it
// went live (up to two seconds in), so two keyframes are sure to arrive.
class LiveTestRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveProgram("ffmpeg") || !NginxRtmp::available()) GTEST_SKIP() << "ffmpeg or nginx-rtmp missing";
  }
};

TEST_F(LiveTestRun, PublishesToNginxAndRecords) {
  QString why;
  auto nginx = NginxRtmp::start({}, &why);
  ASSERT_TRUE(nginx) << why.toStdString();
  QTemporaryDir dir;
  const QString mp4 = dir.path() + "/take.mp4";
  const auto status = liveTestFlags(CommandLine({"--livetest", QString("rtmp://127.0.0.1:%1/live").arg(nginx->rtmpPort),
                                                 "selftest", "5", mp4}));
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  checkRecording(nginx->recordPath("selftest"));
  // The recording was complete when the run ended.
  const auto probe = runTool("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", mp4});
  EXPECT_EQ(probe.exitCode, 0) << probe.err.constData();
  EXPECT_EQ(QString::fromUtf8(probe.out).split('\n', Qt::SkipEmptyParts), (QStringList{"h264", "aac"}));
}

TEST_F(LiveTestRun, PublishesToFfmpegListening) {
  QTemporaryDir dir;
  const uint16_t port = freePort();
  const QString out = dir.path() + "/out.flv";
  Tool ffmpeg;
  ASSERT_TRUE(ffmpeg.start("ffmpeg", {"-v", "error", "-listen", "1", "-i", QString("rtmp://127.0.0.1:%1/live/k").arg(port),
                                      "-c", "copy", "-f", "flv", out}));
  ASSERT_TRUE(waitForListener(port, 10));
  // The key comes from the environment, not the process arguments.
  setenv("PELLAVO_LIVETEST_KEYS", "k", 1);
  const auto status = liveTestFlags(CommandLine({"--livetest", QString("rtmp://127.0.0.1:%1/live").arg(port), "-", "5"}));
  unsetenv("PELLAVO_LIVETEST_KEYS");
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  ASSERT_TRUE(ffmpeg.waitForExit(15));
  checkRecording(out);
}

TEST_F(LiveTestRun, FailsWhenADestinationNeverGoesLive) {
  RefusingPort refusing;
  const auto status =
      liveTestFlags(CommandLine({"--livetest", QString("rtmp://127.0.0.1:%1/live").arg(refusing.port()), "k", "1"}));
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(liveTestFlags(CommandLine({"--livetest", "http://x/live", "k", "1"})), 1);  // "adres geçersiz"
  EXPECT_EQ(liveTestFlags(CommandLine({"--livetest-dyn", "a,b", "x,y"})), 1);           // three of each needed
}

}  // namespace
}  // namespace pellavo

