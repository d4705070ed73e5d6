// The whole output chain against peers nobody here wrote: the self-test
// publishes to nginx with the RTMP module and to the ffmpeg tool listening as
// a server, and the recordings they keep are checked with ffprobe.

#include "output/livetest/LiveTest.h"
#include "output/rtmp/testing/FlvFile.h"
#include "output/rtmp/testing/Peers.h"
#include "output/settings/OutputSettings.h"
#include "support/Defaults.h"
#include "test/support/TurkishTexts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <mutex>

namespace pellavo {
namespace {

using namespace pellavo::testing;

static auto* const turkish = ::testing::AddGlobalTestEnvironment(new TurkishTexts);

// The lines a run prints, kept for the checks; `onLine` sees each as it comes.
class Lines {
 public:
  explicit Lines(std::function<void(const QString&)> onLine = {}) : onLine_(std::move(onLine)) {}
  LinePrinter printer() {
    return [this](const QString& line) {
      {
        std::lock_guard guard(lock_);
        lines_ << line;
      }
      if (onLine_) onLine_(line);
    };
  }
  QStringList all() {
    std::lock_guard guard(lock_);
    return lines_;
  }

 private:
  std::function<void(const QString&)> onLine_;
  std::mutex lock_;
  QStringList lines_;
};

const QString kLive = QStringLiteral("durum 0: yayında");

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

  // Passthrough: the times are the pictures' own, a live stream's, and the null
  // muxer's frame-rate grid would call two jittered neighbours a repeated time.
  const auto decode =
      runTool("ffmpeg", {"-v", "error", "-i", path, "-fps_mode", "passthrough", "-f", "null", "-"}, 120);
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
  // Sound and picture start together: the first sound is the one of the first
  // picture's moment, at most an AAC frame (1024 samples, 21.3 ms) after it,
  // however long the publish waited for its confirmation.
  EXPECT_GE(*firstAudio, *firstVideo);
  EXPECT_LE(*firstAudio, *firstVideo + 22);
  ASSERT_GE(keyframes.size(), 2u);
  // At most two seconds of frames apart. The times are the pictures' capture
  // times: a millisecond or two of timer jitter on a quiet machine, but a
  // picture drawn a frame or two late on a loaded one, which is not what this
  // guards against (the frame count above is exact).
  for (size_t i = 1; i < keyframes.size(); ++i) {
    EXPECT_LE(keyframeIndex[i] - keyframeIndex[i - 1], 60);
    EXPECT_LE(keyframes[i] - keyframes[i - 1], 2000u + 100u);
  }
}

// Runs last five seconds: a publisher joins at the first keyframe after it
// went live (up to two seconds in), so two keyframes are sure to arrive.
class LiveTestRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveProgram("ffmpeg") || !NginxRtmp::available()) GTEST_SKIP() << "ffmpeg or nginx-rtmp missing";
  }
  // The store the run's destinations read, on a file of its own.
  QTemporaryDir home;
  Defaults settings{home.filePath("defaults.json"), {}};
};

TEST_F(LiveTestRun, PublishesToNginxAndRecords) {
  QString why;
  auto nginx = NginxRtmp::start({}, &why);
  ASSERT_TRUE(nginx) << why.toStdString();
  QTemporaryDir dir;
  const QString mp4 = dir.path() + "/take.mp4";
  Lines lines;
  const auto status = liveTestFlags(
      CommandLine({"--livetest", QString("rtmp://127.0.0.1:%1/live").arg(nginx->rtmpPort), "selftest", "5", mp4}),
      settings, lines.printer());
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  const QStringList all = lines.all();
  EXPECT_EQ(all.count(kLive), 1) << all.join('\n').toStdString();
  checkRecording(nginx->recordPath("selftest"));
  // The recording was complete when the run ended.
  const auto probe = runTool("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", mp4});
  EXPECT_EQ(probe.exitCode, 0) << probe.err.constData();
  EXPECT_EQ(QString::fromUtf8(probe.out).split('\n', Qt::SkipEmptyParts), (QStringList{"h264", "aac"}));

  // The server has the program from its first second: at most the last
  // second, still on its way when the run ended, may be missing. And what
  // never left is what the summary calls dropped.
  const auto packets = runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                                           "stream=nb_read_packets", "-of", "csv=p=0", mp4});
  ASSERT_EQ(packets.exitCode, 0) << packets.err.constData();
  const int recorded = QString::fromUtf8(packets.out).trimmed().toInt();
  int received = 0;
  for (const FlvTag& t : readFlv(nginx->recordPath("selftest"))) received += t.isVideoFrame() ? 1 : 0;
  const QStringList summary = all.filter(QRegularExpression("^çıkış 0: \\d+ kbps · atılan \\d+$"));
  const QStringList encodedLine = all.filter(QRegularExpression("^kodlanan kare \\d+ "));
  ASSERT_EQ(summary.size(), 1) << all.join('\n').toStdString();
  ASSERT_EQ(encodedLine.size(), 1) << all.join('\n').toStdString();
  const int dropped = summary.front().section(' ', -1).toInt();
  const int encoded = encodedLine.front().section(' ', 2, 2).toInt();
  EXPECT_GE(received, recorded - OutputRate::fps()) << received << " of " << recorded;
  EXPECT_LE(received, recorded);
  EXPECT_GE(received + dropped, encoded - OutputRate::fps()) << received << " + " << dropped << " of " << encoded;
  EXPECT_LE(received + dropped, encoded) << received << " + " << dropped << " of " << encoded;
}

TEST_F(LiveTestRun, PublishesToFfmpegListening) {
  QTemporaryDir dir;
  const uint16_t port = freePort();
  const QString out = dir.path() + "/out.flv";
  Tool ffmpeg;
  ASSERT_TRUE(ffmpeg.start("ffmpeg", {"-v", "error", "-listen", "1", "-i", QString("rtmp://127.0.0.1:%1/live/k").arg(port),
                                      "-c", "copy", "-f", "flv", out}));
  ASSERT_TRUE(ffmpeg.waitForListening(port)) << ffmpeg.errorOutput().constData();
  // The key comes from the environment, not the process arguments.
  setenv("PELLAVO_LIVETEST_KEYS", "k", 1);
  const auto status =
      liveTestFlags(CommandLine({"--livetest", QString("rtmp://127.0.0.1:%1/live").arg(port), "-", "5"}), settings);
  unsetenv("PELLAVO_LIVETEST_KEYS");
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  ASSERT_TRUE(ffmpeg.waitForExit(15));
  checkRecording(out);
}

TEST_F(LiveTestRun, FailsWhenADestinationNeverGoesLive) {
  RefusingPort refusing;
  Lines lines;
  const auto status = liveTestFlags(
      CommandLine({"--livetest", QString("rtmp://127.0.0.1:%1/live").arg(refusing.port()), "k", "1"}), settings, lines.printer());
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 1);
  EXPECT_TRUE(lines.all().contains("yayında bitmedi: test0"));
  EXPECT_EQ(liveTestFlags(CommandLine({"--livetest", "http://x/live", "k", "1"}), settings), 1);
  EXPECT_EQ(liveTestFlags(CommandLine({"--livetest-dyn", "a,b", "x,y"}), settings), 1);  // three of each needed
}

// nginx with "deny publish all" confirms the publish and closes the
// connection at once: the run must neither say "live" nor end well.
TEST_F(LiveTestRun, AWithdrawnPublishIsNeverLive) {
  QString why;
  auto nginx = NginxRtmp::start({.denyPublish = true}, &why);
  ASSERT_TRUE(nginx) << why.toStdString();
  Lines lines;
  const auto status = liveTestFlags(
      CommandLine({"--livetest", QString("rtmp://127.0.0.1:%1/live").arg(nginx->rtmpPort), "k", "3"}), settings, lines.printer());
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 1);
  const QStringList all = lines.all();
  EXPECT_FALSE(all.contains(kLive)) << all.join('\n').toStdString();
  EXPECT_TRUE(all.contains("durum 0: sunucu yayını onaylayıp hemen kapattı; yeniden denenecek")) << all.join('\n').toStdString();
  EXPECT_TRUE(all.contains("yayında bitmedi: test0"));
}

TEST_F(LiveTestRun, AServerThatDiesForGoodFailsTheRun) {
  QString why;
  auto nginx = NginxRtmp::start({}, &why);
  ASSERT_TRUE(nginx) << why.toStdString();
  const auto pid = static_cast<pid_t>(nginx->pid());
  ASSERT_GT(pid, 0);
  // Killed as soon as the destination shows live; nothing brings it back.
  Lines lines([pid](const QString& line) {
    if (line == kLive) ::kill(pid, SIGKILL);
  });
  const auto status = liveTestFlags(
      CommandLine({"--livetest", QString("rtmp://127.0.0.1:%1/live").arg(nginx->rtmpPort), "k", "6"}), settings, lines.printer());
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 1);
  const QStringList all = lines.all();
  EXPECT_TRUE(all.contains(kLive)) << all.join('\n').toStdString();
  EXPECT_TRUE(all.contains("yayında bitmedi: test0")) << all.join('\n').toStdString();
  // The frames of the seconds the link was down never left: they count as dropped.
  const QStringList summary = all.filter(QRegularExpression("^çıkış 0: \\d+ kbps · atılan \\d+$"));
  ASSERT_EQ(summary.size(), 1) << all.join('\n').toStdString();
  EXPECT_GT(summary.front().section(' ', -1).toInt(), 30) << summary.front().toStdString();
}

TEST_F(LiveTestRun, RefusesBadArgumentsAndAnExistingRecording) {
  QTemporaryDir dir;
  const QString existing = dir.filePath("var.mp4");
  {
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("eski");
  }
  RefusingPort refusing;
  const QString server = QString("rtmp://127.0.0.1:%1/live").arg(refusing.port());
  struct Case {
    QStringList args;
    QString line;
  };
  const std::vector<Case> cases = {
      {{"--livetest", server, "k", "1", existing}, "kayıt dosyası zaten var; üzerine yazılmaz: " + existing},
      {{"--livetest", "rtmp://127.0.0.1:0/live", "k", "1"},
       "1. sunucu adresinde port 0 olamaz"},
      {{"--livetest", server, " ", "1"}, "1. yayın anahtarı boş"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    Lines lines;
    EXPECT_EQ(liveTestFlags(CommandLine(c.args), settings, lines.printer()), 1);
    EXPECT_EQ(lines.all(), QStringList{c.line});
  }
  for (const char* seconds : {"1e30", "abc", "0", "nan"}) {
    Lines lines;
    EXPECT_EQ(liveTestFlags(CommandLine({"--livetest", server, "k", seconds}), settings, lines.printer()), 1);
    ASSERT_EQ(lines.all().size(), 1);
    EXPECT_TRUE(lines.all().front().startsWith("kullanım: --livetest")) << seconds;
  }
  QFile kept(existing);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("eski"));
}

}  // namespace
}  // namespace pellavo

