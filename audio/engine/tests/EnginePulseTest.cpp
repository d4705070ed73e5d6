// The engine against a real PulseAudio daemon that each test starts itself:
// start-up through the gate, device channels, the program and monitor
// outputs, the flapping detector and a server that does not answer.

#include "audio/devices/PulseConnection.h"
#include "audio/devices/PulseServer.h"
#include "audio/devices/tests/PulseDaemon.h"
#include "audio/testing/TestSignals.h"
#include "audio/engine/AudioCenter.h"
#include "audio/tap/LiveAudioTap.h"
#include "support/Defaults.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryFile>

#include <unistd.h>

#include <atomic>
#include <thread>

namespace pellavo {
namespace {

using namespace testsignals;

// Log lines go to standard error (a test run, started with "--gtest…"
// arguments, writes no log file): the fixture captures it in a file.
class StderrCapture {
 public:
  StderrCapture() {
    file_.open();
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(file_.handle(), STDERR_FILENO);
  }
  ~StderrCapture() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    const QByteArray all = text().toUtf8();
    ::write(STDERR_FILENO, all.constData(), size_t(all.size()));  // still shown with the test's output
  }
  QString text() const {
    QFile f(file_.fileName());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

 private:
  QTemporaryFile file_;
  int saved_ = -1;
};

StderrCapture* gLog = nullptr;
int logCount(const QString& needle) { return gLog ? int(gLog->text().count(needle)) : 0; }

// Pushes a tone into an input at real-time pace, as a camera's sound would.
class ToneFeeder {
 public:
  ToneFeeder(std::shared_ptr<AudioInput> input, double hz, double amplitude)
      : thread_([this, input, hz, amplitude] {
          std::vector<float> block(2 * 480);
          int64_t frame = 0;
          auto next = std::chrono::steady_clock::now();
          while (!stop_) {
            sine(block.data(), 480, hz, amplitude, frame);
            frame += 480;
            input->processor.process(block.data(), 480);
            input->ring.write(block.data(), 480);
            input->notifyListeners(block.data(), 480);
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
          }
        }) {}
  ~ToneFeeder() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Loads and unloads a null sink `times` times over one server connection,
// each step started from the previous one's reply: a burst of device changes
// within a few milliseconds, however busy the machine is.
bool blinkSink(int times) {
  PulseConnection connection("test-blink");
  if (!connection.ensureConnected(5)) return false;
  struct Steps {
    PulseConnection* connection;
    int left;
    bool done = false;
    static void loaded(pa_context* c, uint32_t index, void* self) {
      auto* s = static_cast<Steps*>(self);
      if (index == PA_INVALID_INDEX) return s->finish();
      pa_operation_unref(pa_context_unload_module(c, index, &Steps::unloaded, s));
    }
    static void unloaded(pa_context* c, int, void* self) {
      auto* s = static_cast<Steps*>(self);
      if (--s->left > 0) pa_operation_unref(pa_context_load_module(c, "module-null-sink", "sink_name=blip", &Steps::loaded, s));
      else s->finish();
    }
    void finish() {
      done = true;
      connection->signal();
    }
  } steps{&connection, times};
  connection.lock();
  pa_operation_unref(pa_context_load_module(connection.context(), "module-null-sink", "sink_name=blip", &Steps::loaded, &steps));
  connection.unlock();
  return connection.waitFor([&] { return steps.done; }, 5) && steps.left == 0;
}

class EnginePulse : public ::testing::Test {
 protected:
  void SetUp() override {
    capture_ = std::make_unique<StderrCapture>();
    gLog = capture_.get();
    QString why;
    daemon_ = PulseDaemon::start(&why);
    ASSERT_TRUE(daemon_) << why.toStdString();
  }

  // The test process's one engine, kept to the process's end as the studio
  // keeps its own: the audio threads may still reach it while the process exits.
  static AudioCenter& engine() {
    static AudioCenter* center = new AudioCenter(Defaults::shared());
    return *center;
  }
  AudioCenter& startEngine() {
    AudioCenter& center = engine();
    center.startWhenReady();
    EXPECT_TRUE(test::waitUntil([&] { return center.started(); }));
    return center;
  }

  // Records `seconds` from a source with parec and returns the interleaved
  // stereo floats.
  std::vector<float> record(const QString& source, double seconds) {
    auto p = daemon_->launch(QStringLiteral("parec"),
                             {QStringLiteral("--device=") + source, QStringLiteral("--latency-msec=10"),
                              QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                              QStringLiteral("--rate=48000"), QStringLiteral("--channels=2")});
    QByteArray bytes;
    const qint64 wanted = qint64(seconds * 48000) * 8;
    QDeadlineTimer deadline(10000);
    while (bytes.size() < wanted && !deadline.hasExpired()) {
      if (p->waitForReadyRead(100)) bytes += p->readAllStandardOutput();
    }
    p->kill();
    p->waitForFinished(2000);
    std::vector<float> samples(static_cast<size_t>(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
  }

  // The amplitude of `hz` over the last 0.3 s of a recording.
  // The 1 kHz level heard on `source`. What is checked is where the program
  // goes; a recording that caught an underrun of a loaded machine is taken
  // again, up to three times.
  double heardTone(const QString& source) {
    double level = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      level = toneIn(record(source, 0.6), 1000);
      if (std::abs(level - 0.25) <= 0.03) break;
    }
    return level;
  }

  static double toneIn(const std::vector<float>& s, double hz) {
    const int64_t frames = int64_t(s.size() / 2);
    if (frames < 14400) return 0;
    return steadyTone(s.data() + 2 * (frames - 14400), 14400, hz, 0);
  }

  void TearDown() override {
    daemon_.reset();
    gLog = nullptr;
    capture_.reset();
  }

  std::unique_ptr<StderrCapture> capture_;
  std::unique_ptr<PulseDaemon> daemon_;
};

TEST_F(EnginePulse, ProgramReachesTheVirtualMicrophoneTheMonitorAndTheStream) {
  ASSERT_TRUE(daemon_->warmUp());
  const int virtualMic = daemon_->loadModule(QStringLiteral("module-null-sink"),
                                             QStringLiteral("sink_name=PellavoAudio_UID rate=48000 channels=2 norewinds=1"));
  ASSERT_GE(virtualMic, 0);
  AudioCenter& center = startEngine();
  ASSERT_TRUE(test::waitUntil([&] { return center.virtualMicReady(); }));
  for (const auto& d : center.outputDevices()) EXPECT_NE(d.uid, kVirtualMicUID);
  EXPECT_FALSE(center.channel(QStringLiteral("PellavoAudio_UID.monitor")));

  // The default input is the monitor of "desktop", where the monitor will
  // play: closed here so that the program does not hear itself.
  AudioChannel* loop = center.channel(QStringLiteral("desktop.monitor"));
  ASSERT_TRUE(loop);
  ChannelSettings off = loop->settings();
  off.enabled = false;
  center.changeSettings(loop, off);

  auto camera = std::make_shared<AudioInput>();
  center.addSourceAudio(QStringLiteral("av:test"), QStringLiteral("Kamera"), camera);
  ToneFeeder feeder(camera, 1000, 0.25);
  const int reader = center.mixState().liveTap().addReader();
  ASSERT_TRUE(test::waitUntil([&] { return center.program().state().running; }));
  EXPECT_TRUE(center.program().runsOn(kVirtualMicUID));
  EXPECT_FALSE(center.needsClock());

  EXPECT_NEAR(heardTone(kVirtualMicUID + QStringLiteral(".monitor")), 0.25, 0.03);
  std::vector<float> stream(2 * 9600);
  center.mixState().liveTap().read(reader, stream.data(), 9600);
  center.mixState().liveTap().removeReader(reader);
  EXPECT_NEAR(steadyTone(stream.data() + 2 * 4800, 4800, 1000), 0.25, 0.03);

  // A monitor device: only the monitor opens, playing the program's ring.
  center.setMonitorUIDText(QStringLiteral("desktop"));
  ASSERT_TRUE(test::waitUntil([&] { return center.monitor().state().running; }));
  EXPECT_TRUE(center.program().runsOn(kVirtualMicUID));
  EXPECT_NEAR(heardTone(QStringLiteral("desktop.monitor")), 0.25, 0.03);

  // The virtual microphone goes: the program output stops and the monitor
  // drives the mix itself.
  ASSERT_TRUE(daemon_->unloadModule(virtualMic));
  ASSERT_TRUE(test::waitUntil([&] { return !center.virtualMicReady() && center.program().idle(); }));
  EXPECT_TRUE(center.monitor().runsOn(QStringLiteral("desktop")));
  EXPECT_NEAR(heardTone(QStringLiteral("desktop.monitor")), 0.25, 0.03);
  center.removeSourceAudio(QStringLiteral("av:test"));
}

TEST_F(EnginePulse, DeviceChannelsFollowTheServer) {
  QSignalSpy gateChecks(&engine(), &AudioCenter::gateChecked);
  AudioCenter& center = startEngine();
  // First run: the default input opens, the system sound is listed last.
  AudioChannel* desktop = center.channel(QStringLiteral("desktop.monitor"));
  ASSERT_TRUE(desktop);
  EXPECT_TRUE(desktop->settings().enabled);
  EXPECT_TRUE(desktop->running());
  EXPECT_TRUE(desktop->input->processor.takesVoice());
  ASSERT_FALSE(center.channels().isEmpty());
  EXPECT_TRUE(center.channels().last()->isSystem);
  EXPECT_FALSE(center.channels().last()->running());
  EXPECT_EQ(logCount(QStringLiteral("[ses] kanal açık: ") + desktop->name()), 1);

  ChannelSettings s = desktop->settings();
  s.delayMs = 25;
  center.changeSettings(desktop, s);
  const auto entries = center.mixState().entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.front().delay, 1200);
  EXPECT_TRUE(entries.front().mic);

  // A new device starts switched off; its settings survive unplugging.
  const int module =
      daemon_->loadModule(QStringLiteral("module-null-sink"), QStringLiteral("sink_name=usbmic rate=48000"));
  ASSERT_GE(module, 0);
  ASSERT_TRUE(test::waitUntil([&] { return center.channel(QStringLiteral("usbmic.monitor")) != nullptr; }));
  AudioChannel* usb = center.channel(QStringLiteral("usbmic.monitor"));
  EXPECT_FALSE(usb->settings().enabled);
  ChannelSettings u = usb->settings();
  u.enabled = true;
  u.gainDb = 4;
  center.changeSettings(usb, u);
  EXPECT_TRUE(usb->running());

  ASSERT_TRUE(daemon_->unloadModule(module));
  ASSERT_TRUE(test::waitUntil([&] { return !usb->available(); }));
  EXPECT_FALSE(usb->running());
  const auto& list = center.channels();
  ASSERT_GE(list.size(), 3);
  EXPECT_EQ(list[list.size() - 2], usb);  // after the present devices, before the system sound
  center.save();
  EXPECT_EQ(center.stored().value(QStringLiteral("usbmic.monitor")).gainDb, 4);

  ASSERT_GE(daemon_->loadModule(QStringLiteral("module-null-sink"), QStringLiteral("sink_name=usbmic rate=48000")), 0);
  ASSERT_TRUE(test::waitUntil([&] { return usb->available() && usb->running(); }));
  EXPECT_EQ(usb->settings().gainDb, 4);
  EXPECT_EQ(usb->input->processor.gainDb.load(), 4);

  // The server answered at once: the watchdog finds the gate done and says nothing.
  ASSERT_TRUE(!gateChecks.isEmpty() || gateChecks.wait(AudioCenter::kGateWatchdogMs + 2000));
  ASSERT_EQ(gateChecks.size(), 1);
  EXPECT_FALSE(gateChecks.front().front().toBool());
  EXPECT_FALSE(center.serverStalled());
  EXPECT_EQ(logCount(QStringLiteral("yanıt vermiyor")), 0);
}

TEST_F(EnginePulse, BurstsRefreshOnceAndAFlappingDeviceIsReportedOnce) {
  AudioCenter& center = startEngine();
  ASSERT_TRUE(test::waitUntil([&] { return !center.refreshPending(); }));
  int refreshes = 0;
  QObject::connect(&center, &AudioCenter::refreshPendingChanged, [&] { refreshes += center.refreshPending() ? 0 : 1; });

  // Five sinks loaded and unloaded within the debounce: one refresh. The
  // server sends its events in order, so once the engine has refreshed for a
  // sink loaded after the burst, every event of the burst has arrived.
  ASSERT_TRUE(blinkSink(5));
  ASSERT_TRUE(test::waitUntil([&] { return refreshes >= 1; }));
  const int marker = daemon_->loadModule(QStringLiteral("module-null-sink"), QStringLiteral("sink_name=marker"));
  ASSERT_GE(marker, 0);
  ASSERT_TRUE(test::waitUntil(
      [&] { return center.channel(QStringLiteral("marker.monitor")) != nullptr && !center.refreshPending(); }));
  EXPECT_EQ(refreshes, 2);  // the burst's and the marker's

  // A device that comes and goes twice: four changes, one line.
  const QString line = QStringLiteral("sürekli bağlanıp kopuyor");
  const int before = logCount(line);
  int module = -1;
  for (int change = 0; change < 5; ++change) {
    const int seen = refreshes;
    if (module < 0) {
      module = daemon_->loadModule(QStringLiteral("module-null-sink"),
                                   QStringLiteral("sink_name=flaky sink_properties=device.description=Titrek"));
      ASSERT_GE(module, 0);
    } else {
      ASSERT_TRUE(daemon_->unloadModule(module));
      module = -1;
    }
    ASSERT_TRUE(test::waitUntil([&] { return refreshes > seen; }));
  }
  EXPECT_EQ(logCount(line) - before, 1);
  ASSERT_TRUE(center.unstableDevice());
  EXPECT_TRUE(center.unstableDevice()->contains(QStringLiteral("Titrek")) ||
              center.unstableDevice()->contains(QStringLiteral("flaky")));
}

TEST_F(EnginePulse, AServerThatDoesNotAnswerIsReportedAndTheEngineStartsWhenItDoes) {
  daemon_->pause();
  AudioCenter& center = engine();
  const QString stall = QStringLiteral("[ses] ses sunucusu (PulseAudio/PipeWire) yanıt vermiyor");
  QSignalSpy gateChecks(&center, &AudioCenter::gateChecked);
  QElapsedTimer clock;
  clock.start();
  center.startWhenReady();
  ASSERT_TRUE(test::waitUntil([&] { return center.serverStalled(); }));
  // The watchdog's one look at the gate says so, and not before its time (a
  // timer never fires early; a late one is the machine's load, not a fault).
  EXPECT_GE(clock.elapsed(), AudioCenter::kGateWatchdogMs - 100);
  ASSERT_EQ(gateChecks.size(), 1);
  EXPECT_TRUE(gateChecks.front().front().toBool());
  EXPECT_EQ(logCount(stall), 1);
  EXPECT_FALSE(center.started());

  daemon_->resume();
  ASSERT_TRUE(test::waitUntil([&] { return center.started(); }));
  EXPECT_FALSE(center.serverStalled());
  EXPECT_EQ(logCount(QStringLiteral("[ses] ses sunucusu yanıt verdi; ses başlatılıyor")), 1);
  EXPECT_TRUE(center.channel(QStringLiteral("desktop.monitor")));
}

// With neither the virtual microphone nor a monitor device, only the mix
// clock can run the mix: it must start as soon as someone reads the program's
// sound (a stream, a recording), even with every channel closed, and keep
// running while a channel is open after the last reader leaves.
TEST_F(EnginePulse, AReaderOfTheProgramStartsTheMixWhenNoDevicePlaysIt) {
  AudioCenter& center = startEngine();
  center.setMonitorUIDText(QString());
  ASSERT_TRUE(test::waitUntil([&] { return center.program().idle() && center.monitor().idle(); }));
  ASSERT_TRUE(center.needsClock());
  AudioChannel* loop = center.channel(QStringLiteral("desktop.monitor"));
  ASSERT_TRUE(loop);
  ChannelSettings off = loop->settings();
  off.enabled = false;
  center.changeSettings(loop, off);
  ASSERT_FALSE(center.clock().running());

  const int reader = center.mixState().liveTap().addReader();
  EXPECT_TRUE(test::waitUntil([&] { return center.clock().running(); }));
  auto camera = std::make_shared<AudioInput>();
  center.addSourceAudio(QStringLiteral("av:clock"), QStringLiteral("Kamera"), camera);
  ToneFeeder feeder(camera, 1000, 0.25);
  // Half a second of program, read as the encoder does, as it falls due.
  ASSERT_TRUE(test::waitUntil([&] { return center.mixState().liveTap().available(reader) >= 24000; }));
  std::vector<float> stream(2 * 24000);
  center.mixState().liveTap().read(reader, stream.data(), 24000);
  center.mixState().liveTap().removeReader(reader);
  EXPECT_NEAR(steadyTone(stream.data() + 2 * 12000, 12000, 1000), 0.25, 0.03);
  // The reader left; the camera's sound is still open and metered.
  QCoreApplication::processEvents();
  EXPECT_TRUE(center.clock().running());
  center.removeSourceAudio(QStringLiteral("av:clock"));
  EXPECT_FALSE(center.clock().running());
}

// A sound check before going live: nobody listens on headphones, nothing
// streams or records, yet the master meter must move with the microphone and
// fall back when it goes quiet, without any output device being opened.
TEST_F(EnginePulse, AnOpenMicrophoneIsMeteredBeforeGoingLiveWithoutAnOutputDevice) {
  const int micModule =
      daemon_->loadModule(QStringLiteral("module-null-sink"), QStringLiteral("sink_name=mic rate=48000 channels=2"));
  ASSERT_GE(micModule, 0);
  AudioCenter& center = startEngine();
  center.setMonitorUIDText(QString());
  ASSERT_TRUE(test::waitUntil([&] { return center.channel(QStringLiteral("mic.monitor")) != nullptr; }));
  ASSERT_TRUE(test::waitUntil([&] { return center.program().idle() && center.monitor().idle(); }));
  ASSERT_TRUE(center.needsClock());
  // Only the microphone is open.
  for (AudioChannel* ch : QList<AudioChannel*>(center.channels())) {
    if (!ch->running()) continue;
    ChannelSettings off = ch->settings();
    off.enabled = false;
    center.changeSettings(ch, off);
  }
  EXPECT_FALSE(center.clock().running());  // nothing open: nothing mixes
  AudioChannel* mic = center.channel(QStringLiteral("mic.monitor"));
  ChannelSettings on = mic->settings();
  on.enabled = true;
  center.changeSettings(mic, on);
  ASSERT_TRUE(mic->running());
  ASSERT_FALSE(center.mixState().liveTap().active());  // not live, not recording

  const QString path = QString::fromUtf8(qgetenv("HOME")) + QStringLiteral("/mic-tone.raw");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const auto tone = sineBlock(48000 * 30, 1000, 0.5);
  file.write(reinterpret_cast<const char*>(tone.data()), qint64(tone.size() * sizeof(float)));
  file.close();
  auto speaking = daemon_->launch(QStringLiteral("pacat"),
                                  {QStringLiteral("--playback"), QStringLiteral("--device=mic"),
                                   QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                                   QStringLiteral("--channels=2"), QStringLiteral("--raw"), path});
  // The engine's own meter timer refreshes the peak while the test waits.
  EXPECT_TRUE(test::waitUntil([&] { return center.masterPeakDb() > -20; })) << center.masterPeakDb();
  EXPECT_TRUE(center.program().idle());
  EXPECT_TRUE(center.monitor().idle());
  EXPECT_TRUE(center.guestOut().idle());

  speaking->kill();
  speaking->waitForFinished(5000);
  EXPECT_TRUE(test::waitUntil([&] { return center.masterPeakDb() < -60; })) << center.masterPeakDb();
  EXPECT_TRUE(mic->running());

  // Closing the last channel stops the mix again.
  ChannelSettings closed = on;
  closed.enabled = false;
  center.changeSettings(mic, closed);
  EXPECT_FALSE(center.clock().running());
  center.tickMeters();
  EXPECT_EQ(center.masterPeakDb(), -90);
}

}  // namespace
}  // namespace pellavo
