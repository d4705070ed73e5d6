// The program's sound in everything that leaves the studio: a tone on a
// microphone of a private sound server must be heard in the stream that a
// local nginx keeps and in the take's program.mp4, whatever plays the program
// locally: nothing, a monitor device, or the virtual microphone.

#include "audio/devices/tests/PulseDaemon.h"
#include "audio/engine/AudioCenter.h"
#include "output/encoder/LiveEncoder.h"
#include "output/encoder/LiveOutput.h"
#include "output/rtmp/publisher/RTMPPublisher.h"
#include "output/rtmp/testing/Peers.h"
#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "platform/picture/PixelBuffer.h"
#include "engine/recording/RecordCenter.h"
#include "support/Defaults.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace pellavo {
namespace {

using test::waitUntil;
using namespace pellavo::testing;

constexpr int kW = 640, kH = 360, kFps = 30;
const LiveEncoderSettings kSmall{kW, kH, kFps, 800, 128};

// Pictures at the output rate for the broadcast's encoder and for a
// recording's own encoder, as the frame engine hands them over.
class PictureFeed {
 public:
  // `output` holds the recording's own encoder; it outlives the feed.
  PictureFeed(std::shared_ptr<LiveEncoder> live, const LiveOutput& output) : live_(std::move(live)), output_(output) {
    timer_ = queue_.every(1.0 / kFps, [this] {
      PixelBufferRef picture = PixelBuffer::make(kW, kH, PixelFormat::bgra);
      const uint8_t shade = uint8_t(frame_++ * 4);
      for (int y = 0; y < kH; ++y) std::memset(picture->row(y), shade, size_t(kW) * 4);
      const double now = MediaClock::now();
      if (live_) live_->pushVideo(picture, now);
      if (auto own = output_.recording()) own->pushVideo(picture, now);
    });
  }
  ~PictureFeed() {
    queue_.cancel(timer_);
    queue_.sync([] {});
  }

 private:
  std::shared_ptr<LiveEncoder> live_;
  const LiveOutput& output_;
  SerialQueue queue_{"sound-test-video"};
  SerialQueue::TimerId timer_ = 0;
  int frame_ = 0;
};

// The mean level of a file's sound by the ffmpeg tool, in dB; -200 when it has none.
double meanVolume(const QString& path) {
  const auto level =
      runTool("ffmpeg", {"-v", "info", "-nostats", "-i", path, "-vn", "-af", "volumedetect", "-f", "null", "-"}, 120);
  const qsizetype at = level.err.indexOf("mean_volume:");
  if (level.exitCode != 0 || at < 0) return -200;
  return level.err.mid(at + 12).trimmed().split(' ').value(0).toDouble();
}

enum class Local { nothing, monitorDevice, virtualMic };

struct Case {
  const char* name;
  Local local;
  bool live;  // a broadcast to nginx, the recording sharing its encoder; else a recording alone
};

class ProgramSound : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!haveProgram("ffmpeg") || !NginxRtmp::available()) return;
    QString why;
    pulse_ = PulseDaemon::start(&why).release();
    ASSERT_TRUE(pulse_) << why.toStdString();
    ASSERT_TRUE(pulse_->warmUp());
    ASSERT_GE(pulse_->loadModule("module-null-sink", "sink_name=mic rate=48000"), 0);
    nginx_ = NginxRtmp::start({}, &why).release();
    ASSERT_TRUE(nginx_) << why.toStdString();
  }
  static void TearDownTestSuite() {
    delete nginx_;
    nginx_ = nullptr;
    delete pulse_;
    pulse_ = nullptr;
  }

  void SetUp() override {
    if (!pulse_ || !nginx_) GTEST_SKIP() << "ffmpeg, nginx-rtmp or PulseAudio missing";
  }

  static PulseDaemon* pulse_;
  static NginxRtmp* nginx_;
};

PulseDaemon* ProgramSound::pulse_ = nullptr;
NginxRtmp* ProgramSound::nginx_ = nullptr;

TEST_F(ProgramSound, TheMicrophoneIsInTheStreamAndTheRecordingWhateverPlaysLocally) {
  QTemporaryDir dir;
  // The test's own engine, kept to the process's end as the studio keeps its
  // own: the audio threads and the start gate may still reach it meanwhile.
  static AudioCenter* mixer = new AudioCenter(Defaults::shared());
  AudioCenter& audio = *mixer;
  audio.startWhenReady();
  ASSERT_TRUE(waitUntil([&] { return audio.started() && audio.channel("mic.monitor"); }));
  AudioChannel* mic = audio.channel("mic.monitor");
  ChannelSettings on = mic->settings();
  on.enabled = true;
  audio.changeSettings(mic, on);
  ASSERT_TRUE(waitUntil([&] { return mic->running(); }));
  // The monitor device's own sound must not come back into the program.
  if (AudioChannel* loop = audio.channel("desktop.monitor")) {
    ChannelSettings off = loop->settings();
    off.enabled = false;
    audio.changeSettings(loop, off);
  }
  const QString tone = dir.filePath("tone.wav");
  ASSERT_EQ(runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=120:sample_rate=48000",
                               "-ac", "2", tone})
                .exitCode,
            0);
  auto playing = pulse_->launch("paplay", {"--device=mic", tone});
  // The microphone's meter moves: the sound is there before anything reads the program.
  ASSERT_TRUE(waitUntil([&] { return mic->peakDb > -40; })) << mic->peakDb;

  // The virtual microphone comes last: once made it stays in the server.
  const Case cases[] = {
      {"nothing plays the program, a recording alone", Local::nothing, false},
      {"nothing plays the program, live and recording", Local::nothing, true},
      {"a monitor device, live and recording", Local::monitorDevice, true},
      {"the virtual microphone, live and recording", Local::virtualMic, true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++index;
    audio.setMonitorUIDText(c.local == Local::monitorDevice ? QStringLiteral("desktop") : QString());
    if (c.local == Local::virtualMic) {
      audio.createVirtualMic();
      ASSERT_TRUE(waitUntil([&] { return audio.virtualMicReady() && audio.program().state().running; }));
    }
    if (c.local == Local::monitorDevice) {
      ASSERT_TRUE(waitUntil([&] { return audio.monitor().state().running; }));
    }
    if (c.local == Local::nothing) {
      ASSERT_TRUE(waitUntil([&] { return audio.monitor().idle() && audio.program().idle(); }));
    }

    const QString key = QStringLiteral("sound%1").arg(index);
    std::shared_ptr<LiveEncoder> live;
    std::shared_ptr<RTMPPublisher> publisher;
    if (c.live) {
      live = LiveEncoder::create({kSmall}, audio.heldLiveTap());
      publisher = RTMPPublisher::create("test", QStringLiteral("rtmp://127.0.0.1:%1/live").arg(nginx_->rtmpPort), key,
                                        [](const RTMPPublisher::State&) {});
      ASSERT_TRUE(publisher);
      ASSERT_TRUE(live->start({{publisher}}, nullptr));
      publisher->start(1000);
    }
    LiveOutput output;  // where the feed finds a recording's own encoder
    RecordServices n;
    n.output = &output;
    n.defaultFolder = [&dir, index] { return dir.filePath(QStringLiteral("takes%1").arg(index)); };
    n.audioChannels = [&audio] { return runningMixerChannels(audio); };
    n.liveEncoder = [live] { return live; };
    n.makeEncoder = [sound = audio.heldLiveTap()](std::vector<LiveEncoderSettings>) {
      return LiveEncoder::create({kSmall}, sound);
    };
    n.attachTake = [](const std::shared_ptr<Take>&) { return std::function<void()>([] {}); };
    RecordCenter center(n, Defaults::shared());
    center.setKeepSources(false);
    {
      PictureFeed pictures(live, output);
      center.startRecording();
      ASSERT_TRUE(center.isRecording()) << center.notice().value_or("").toStdString();
      const double started = MediaClock::now();
      EXPECT_TRUE(waitUntil([&] { return MediaClock::now() - started >= 6; }));
      center.stop();
      ASSERT_TRUE(waitUntil([&] { return !center.busy(); }));
    }
    if (live) {
      live->close();
      publisher->stop();
    }
    ASSERT_TRUE(center.lastTake());
    const double recorded = meanVolume(*center.lastTake() + "/program.mp4");
    // The tone is about -21 dB; silence measures -91 dB.
    EXPECT_GT(recorded, -40) << "recording";
    std::printf("[ %s ] recording %.1f dB", c.name, recorded);
    if (c.live) {
      const double streamed = meanVolume(nginx_->recordPath(key));
      EXPECT_GT(streamed, -40) << "stream";
      std::printf(", stream %.1f dB", streamed);
    }
    std::printf("\n");
  }
  audio.setMonitorUIDText(QString());
  playing->kill();
  playing->waitForFinished(5000);
}

}  // namespace
}  // namespace pellavo
