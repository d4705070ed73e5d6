// Device I/O against a real PulseAudio daemon that each test starts itself.

#include "audio/devices/AudioInput.h"
#include "audio/devices/AudioOutput.h"
#include "audio/devices/PulseServer.h"
#include "audio/devices/SystemAudioTap.h"
#include "audio/devices/tests/PulseDaemon.h"
#include "audio/testing/TestSignals.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFile>

#include <mutex>
#include <vector>

namespace pellavo {
namespace {

using namespace testsignals;

using test::waitUntil;

// Returns a copy from the list the shared connection holds at this moment. That list follows the
// daemon with a delay, so tests poll this instead of asking once.
std::optional<AudioDevice> listed(const QString& uid) {
  for (const auto& d : PulseServer::shared().devices())
    if (d.uid == uid) return d;
  return std::nullopt;
}

// Gives each test its own daemon with the "desktop" sink, and players that act as other programs.
// A test's local inputs, outputs and players are destroyed before the fixture, so they go while
// their daemon is still alive.
class PulseDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    daemon_ = PulseDaemon::start(&why);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use `daemon_`
    // without checking it.
    ASSERT_TRUE(daemon_) << why.toStdString();
    PulseServer::shared().start();
    ASSERT_TRUE(PulseServer::shared().waitForAnswer(10));
    // Within one process the connection may still point at an earlier test's
    // daemon; it reconnects within a second.
    ASSERT_TRUE(waitUntil([] { return listed(QStringLiteral("desktop")).has_value(); }));
  }

  // A 1 kHz sine at -6 dBFS, played into `sink` by another program.
  std::unique_ptr<QProcess> playTone(const QString& sink, double seconds) {
    // This is the test process's own HOME, not the folder the daemon was given.
    const QString path = QString::fromUtf8(qgetenv("HOME")) + QStringLiteral("/tone.raw");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // An amplitude of 0.5 is 20 * log10(0.5), about -6 dB; 1.5 seconds make 72000 frames.
    const auto tone = sineBlock(int64_t(48000 * seconds), 1000, 0.5);
    file.write(reinterpret_cast<const char*>(tone.data()), qint64(tone.size() * sizeof(float)));
    // Closed before pacat starts, so that the player finds the whole tone on disk and not a part
    // still in the buffer.
    file.close();
    return daemon_->launch(QStringLiteral("pacat"),
                           {QStringLiteral("--playback"), QStringLiteral("--device=") + sink,
                            QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                            QStringLiteral("--channels=2"), QStringLiteral("--raw"), path});
  }

  // A sine at -6 dBFS played into "desktop" by pacat, with extra options.
  std::unique_ptr<QProcess> playSine(double hz, double seconds, const QStringList& options = {}) {
    // The frequency is part of the name because several players run at once: 400 and 2500 Hz use
    // sine400.raw and sine2500.raw and do not overwrite each other.
    const QString path = QString::fromUtf8(qgetenv("HOME")) + QStringLiteral("/sine%1.raw").arg(hz);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    const auto tone = sineBlock(int64_t(48000 * seconds), hz, 0.5);
    file.write(reinterpret_cast<const char*>(tone.data()), qint64(tone.size() * sizeof(float)));
    file.close();
    // The extra options go before the path, which stays the last argument as the file to play.
    return daemon_->launch(QStringLiteral("pacat"), QStringList{QStringLiteral("--playback"), QStringLiteral("--device=desktop"),
                                                                QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                                                                QStringLiteral("--channels=2"), QStringLiteral("--raw")}
                                                        << options << path);
  }

  std::unique_ptr<PulseDaemon> daemon_;
};

TEST_F(PulseDevices, ListsSinksAndSourcesAt48kHzAndHidesOurOwnMonitors) {
  // SetUp has waited for the sink only, and its monitor may enter the list later.
  ASSERT_TRUE(waitUntil([] { return listed(QStringLiteral("desktop.monitor")).has_value(); }));
  const auto sink = listed(QStringLiteral("desktop"));
  ASSERT_TRUE(sink);
  EXPECT_EQ(sink->outputs, 2);
  EXPECT_EQ(sink->inputs, 0);
  EXPECT_FALSE(sink->name.isEmpty());
  const auto monitor = listed(QStringLiteral("desktop.monitor"));
  ASSERT_TRUE(monitor);
  EXPECT_EQ(monitor->inputs, 2);
  EXPECT_EQ(PulseServer::shared().defaultSink(), QStringLiteral("desktop"));

  // The daemon's own listing is the reference for the sample rate. Sinks and sources print the
  // same tab-separated columns, so the two outputs can be joined and searched as one.
  QByteArray shortList;
  ASSERT_TRUE(daemon_->run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                                     QStringLiteral("sinks")}, &shortList));
  QByteArray sources;
  ASSERT_TRUE(daemon_->run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                                     QStringLiteral("sources")}, &sources));
  shortList += sources;
  for (const auto& d : PulseServer::shared().devices()) {
    // Stays false when no line names the device, so a listed device unknown to the daemon fails as
    // well. value(1) gives an empty name for lines without a second column, such as the empty one
    // at the end.
    bool at48k = false;
    for (const QByteArray& line : shortList.split('\n'))
      if (line.split('\t').value(1) == d.uid.toUtf8()) at48k = line.contains("48000Hz");
    EXPECT_TRUE(at48k) << d.uid.toStdString();
  }

  // The virtual microphone's sink is listed (routing looks for it), its
  // monitor is not a microphone; the system-sound tap's devices are not listed.
  ASSERT_GE(daemon_->loadModule(QStringLiteral("module-null-sink"),
                                QStringLiteral("sink_name=PellavoAudio_UID rate=48000 channels=2")), 0);
  ASSERT_GE(daemon_->loadModule(QStringLiteral("module-null-sink"),
                                QStringLiteral("sink_name=Pellavo.Tap.1 rate=48000 channels=2")), 0);
  // A sink loaded after them: the list that shows it was fetched after the
  // server had the other two, so it shows whatever of them will ever be listed.
  ASSERT_GE(daemon_->loadModule(QStringLiteral("module-null-sink"),
                                QStringLiteral("sink_name=marker rate=48000 channels=2")), 0);
  // Waiting for the marker is what gives the negative checks below their meaning: without it, a
  // device could be absent merely because the list is old.
  ASSERT_TRUE(waitUntil([] { return listed(QStringLiteral("marker")).has_value(); }));
  EXPECT_TRUE(listed(QStringLiteral("PellavoAudio_UID")));
  EXPECT_FALSE(listed(QStringLiteral("PellavoAudio_UID.monitor")));
  EXPECT_FALSE(listed(QStringLiteral("Pellavo.Tap.1")));
  EXPECT_FALSE(listed(QStringLiteral("Pellavo.Tap.1.monitor")));
  EXPECT_TRUE(isVirtualMic(*listed(QStringLiteral("PellavoAudio_UID"))));
}

TEST_F(PulseDevices, ToneFromAnotherProgramComesBackAtItsLevel) {
  // The level is measured in a steady stretch, which needs a sink that already runs in real time.
  ASSERT_TRUE(daemon_->warmUp());
  ASSERT_TRUE(waitUntil([] { return listed(QStringLiteral("desktop.monitor")).has_value(); }));
  AudioInput input;
  std::mutex lock;
  std::vector<float> captured;
  input.setListener([&](const float* s, int64_t n) {
    std::lock_guard guard(lock);
    // `n` counts frames of two interleaved samples, hence 2 * n floats. The capture thread appends
    // here while the test thread reads, so both take the lock.
    captured.insert(captured.end(), s, s + 2 * n);
  });
  ASSERT_TRUE(input.start(*listed(QStringLiteral("desktop.monitor"))));
  EXPECT_TRUE(input.isRunning());
  auto player = playTone(QStringLiteral("desktop"), 1.5);

  // Wait for 0.6 s of sound after the tone's onset.
  int64_t onset = -1;
  ASSERT_TRUE(waitUntil(
      [&] {
        std::lock_guard guard(lock);
        const int64_t frames = int64_t(captured.size() / 2);
        // The search stops at the first sample above 0.1, and later polls keep that onset. The
        // warm-up's silence stays below the threshold, while the tone peaks at 0.5.
        for (int64_t i = 0; onset < 0 && i < frames; ++i)
          if (std::fabs(captured[2 * i]) > 0.1f) onset = i;
        return onset >= 0 && frames > onset + 28800;
      }));
  std::vector<float> copy;
  {
    // Not held while stopping: the capture thread takes it in the listener.
    std::lock_guard guard(lock);
    copy = captured;
  }
  const float* s = copy.data();
  // Skips the first 0.1 s of the tone and measures the next 0.5 s. 4800 + 24000 is the 28800
  // frames the wait above made sure of, so the range stays inside `copy`.
  const int64_t from = onset + 4800;
  const int64_t to = from + 24000;
  for (int side = 0; side < 2; ++side) {
    // A sine's RMS is its peak divided by the root of 2: 0.5 gives about 0.354, and multiplying
    // back gives 0.5, or 0 dB against the source. The allowed 0.5 dB is about 6 percent.
    const double amplitude = rms(s, from, to, side) * std::sqrt(2.0);
    EXPECT_NEAR(db(amplitude / 0.5), 0.0, 0.5) << "side " << side;
    // RMS counts whatever sound is there and this only the 1 kHz part, so the two together show
    // that the level comes from the tone.
    EXPECT_NEAR(db(goertzel(s + 2 * from, to - from, 1000, side) / 0.5), 0.0, 0.5);
  }
  EXPECT_GT(input.ring.available(), 0);
  input.stop();
  EXPECT_FALSE(input.isRunning());
  // Stopping must also empty the ring, or old sound would be heard at the next start.
  EXPECT_EQ(input.ring.available(), 0);
  player->kill();
  player->waitForFinished(2000);
}

TEST_F(PulseDevices, OutputPlaysItsClosureIntoTheSink) {
  ASSERT_TRUE(daemon_->warmUp());
  ASSERT_TRUE(waitUntil([] { return listed(QStringLiteral("desktop")).has_value(); }));
  AudioOutput output;
  // Counts frames across calls so that the sine continues from block to block without a jump. The
  // closure holds a reference to it, so the output must have stopped before it goes.
  int64_t phase = 0;
  output.setRender([&phase](float* out, int64_t n) {
    sine(out, n, 1500, 0.25, phase);
    phase += n;
  });
  EXPECT_TRUE(output.start(*listed(QStringLiteral("desktop"))));
  // start() answers before the device is open, so the state is read only after settling.
  output.settle();
  EXPECT_TRUE(output.state().running);
  EXPECT_TRUE(output.runsOn(QStringLiteral("desktop")));
  // Declared before the monitor, whose capture thread fills them until it stops.
  std::mutex lock;
  std::vector<float> got;
  AudioInput monitor;
  // Keeps the capture's own filter from changing the level that is compared below.
  monitor.processor.lowCut = false;
  monitor.setListener([&](const float* s, int64_t n) {
    std::lock_guard guard(lock);
    got.insert(got.end(), s, s + 2 * n);
  });
  ASSERT_TRUE(monitor.start(*listed(QStringLiteral("desktop.monitor"))));
  // The tone reaches the sink some time after the stream is ready, later on
  // a busy machine: measured from its onset, as it arrives.
  int64_t onset = -1;
  ASSERT_TRUE(waitUntil(
      [&] {
        std::lock_guard guard(lock);
        const int64_t frames = int64_t(got.size() / 2);
        for (int64_t i = 0; onset < 0 && i < frames; ++i)
          if (std::fabs(got[2 * i]) > 0.1f) onset = i;
        // The 4800 frames skipped and the 24000 measured must both have arrived before the copy is
        // taken.
        return onset >= 0 && frames > onset + 4800 + 24000;
      }));
  std::vector<float> copy;
  {
    std::lock_guard guard(lock);
    copy = got;
  }
  // Two floats per frame, so frame onset + 4800 begins at twice that index. The 24000 frames hold
  // 750 whole cycles of 1500 Hz.
  const float* steady = copy.data() + 2 * (onset + 4800);
  EXPECT_NEAR(steadyTone(steady, 24000, 1500, 0), 0.25, 0.03);
  EXPECT_NEAR(steadyTone(steady, 24000, 1500, 1), 0.25, 0.03);
  monitor.stop();
  output.stop();
  output.settle();
  EXPECT_TRUE(output.idle());
  EXPECT_FALSE(output.state().wanted);
}

// How many modules of `module` with `argument` the daemon has loaded.
int modulesLoaded(const PulseDaemon& daemon, const QString& module, const QString& argument) {
  QByteArray list;
  if (!daemon.run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}, &list))
    return -1;
  int n = 0;
  for (const QByteArray& line : list.split('\n'))
    if (line.contains(module.toUtf8()) && line.contains(argument.toUtf8())) ++n;
  return n;
}

TEST_F(PulseDevices, VirtualMicIsCreatedOnceAndAgainAfterTheServerRestarts) {
  // True only when no creation is under way and exactly one sink and one remapped source exist. A
  // half-finished creation does not pass, and neither does a duplicate, which would count 2.
  const auto createdOnce = [](const PulseDaemon& daemon) {
    return !PulseServer::shared().creatingVirtualMic() &&
           modulesLoaded(daemon, "module-null-sink", "sink_name=" + kVirtualMicUID) == 1 &&
           modulesLoaded(daemon, "module-remap-source", "source_name=" + kVirtualMicSource) == 1;
  };
  PulseServer::shared().createVirtualMic();
  // The second request comes right after the first, possibly while that one is still being carried
  // out, and must not load the modules twice.
  PulseServer::shared().createVirtualMic();
  ASSERT_TRUE(waitUntil([&] { return createdOnce(*daemon_) && listed(kVirtualMicSource).has_value(); }));
  const auto source = listed(kVirtualMicSource);
  EXPECT_EQ(source->name, QStringLiteral("Pellavo"));
  EXPECT_EQ(source->inputs, 2);
  EXPECT_TRUE(isVirtualMic(*source)) << "never offered as an input channel";
  // This time the modules already exist and must be recognised, not loaded again.
  PulseServer::shared().createVirtualMic();
  ASSERT_TRUE(waitUntil([&] { return createdOnce(*daemon_); }));

  // Sound played into the virtual microphone's sink reaches a program that
  // records from the source.
  AudioOutput output;
  int64_t phase = 0;
  output.setRender([&phase](float* out, int64_t n) {
    sine(out, n, 1500, 0.25, phase);
    phase += n;
  });
  // Sound goes in at the sink and is recorded from the separate remapped source, so this covers
  // the link between the two modules.
  ASSERT_TRUE(output.start(*listed(kVirtualMicUID)));
  auto recorder = daemon_->launch(QStringLiteral("parec"),
                                  {"--device=" + kVirtualMicSource, QStringLiteral("--format=float32le"),
                                   QStringLiteral("--rate=48000"), QStringLiteral("--channels=2"), QStringLiteral("--raw")});
  QByteArray bytes;
  int64_t onset = -1;
  // A frame is 8 bytes, and the division leaves out a frame that has arrived only in part: 20
  // bytes count as 2 frames.
  const auto frames = [&] { return int64_t(bytes.size() / int(2 * sizeof(float))); };
  ASSERT_TRUE(waitUntil(
      [&] {
        // No event loop runs here, so this call is what lets QProcess read its pipe. It also paces
        // the polling.
        recorder->waitForReadyRead(50);
        bytes += recorder->readAllStandardOutput();
        // Taken anew in each round, because appending may move the array's memory.
        const auto* s = reinterpret_cast<const float*>(bytes.constData());
        for (int64_t i = 0; onset < 0 && i < frames(); ++i)
          if (std::fabs(s[2 * i]) > 0.1f) onset = i;
        return onset >= 0 && frames() > onset + 4800 + 24000;
      }));
  const auto* steady = reinterpret_cast<const float*>(bytes.constData()) + 2 * (onset + 4800);
  EXPECT_NEAR(steadyTone(steady, 24000, 1500, 0), 0.25, 0.03);
  EXPECT_NEAR(steadyTone(steady, 24000, 1500, 1), 0.25, 0.03);
  recorder->kill();
  recorder->waitForFinished(2000);
  output.stop();
  output.settle();

  // A restarted server has none of it; the connection comes back and makes it again.
  daemon_.reset();
  // The old daemon is gone before the new one starts, and that order matters: its destructor
  // removes PULSE_SERVER, which start() sets. Assigning over a living daemon would start the new
  // one first and then delete its address.
  QString why;
  daemon_ = PulseDaemon::start(&why);
  ASSERT_TRUE(daemon_) << why.toStdString();
  // createVirtualMic() is not called again here: the earlier request has to outlast the lost
  // connection.
  EXPECT_TRUE(waitUntil([&] { return createdOnce(*daemon_); }));
}

// Our own monitor plays 700 Hz, another program 1 kHz, and two excluded
// programs (one by binary name, one by desktop id) 400 Hz and 2.5 kHz: the
// system channel hears the 1 kHz only.
TEST_F(PulseDevices, SystemAudioHearsOtherProgramsButNeverUsOrTheExcluded) {
  ASSERT_TRUE(daemon_->warmUp());
  AudioOutput ours;
  int64_t phase = 0;
  ours.setRender([&phase](float* out, int64_t n) {
    sine(out, n, 700, 0.5, phase);
    phase += n;
  });
  // Our own stream already plays when the tap starts, so the tap must leave it out while going
  // through the existing streams.
  ASSERT_TRUE(ours.start(*listed(QStringLiteral("desktop"))));
  // pacat would normally report its own binary name; the property replaces it with the name on the
  // exclusion list. Twenty seconds keep the tone sounding while the test measures.
  auto byBinary = playSine(400, 20, {QStringLiteral("--property=application.process.binary=noisyplayer")});
  // The id differs from the excluded entry on purpose: without ".desktop" the entry is
  // org.example.Muted, and this id begins with it, as a helper process's would.
  auto byId = playSine(2500, 20, {QStringLiteral("--property=application.id=org.example.Muted.Helper")});

  SystemAudioTap tap;
  tap.input->processor.lowCut = false;
  std::mutex lock;
  std::vector<float> captured;
  tap.input->setListener([&](const float* s, int64_t n) {
    std::lock_guard guard(lock);
    captured.insert(captured.end(), s, s + 2 * n);
  });
  ASSERT_TRUE(tap.start({QStringLiteral("noisyplayer"), QStringLiteral("org.example.Muted.desktop")}));
  // The warm-up keeps another program's silence playing: that one is heard too.
  ASSERT_TRUE(waitUntil([&] { return tap.tappedCount() == 1; }));
  auto other = playSine(1000, 20);  // starts after the tap: found through the server's events
  // The silent warm-up stream and the 1 kHz player make two; our output and both excluded players
  // do not count.
  ASSERT_TRUE(waitUntil([&] { return tap.tappedCount() == 2; }));

  int64_t onset = -1;
  ASSERT_TRUE(waitUntil(
      [&] {
        std::lock_guard guard(lock);
        const int64_t frames = int64_t(captured.size() / 2);
        // Only the 1 kHz tone should pass 0.1 here. If an excluded tone got through and set the
        // onset, the level checks below would fail.
        for (int64_t i = 0; onset < 0 && i < frames; ++i)
          if (std::fabs(captured[2 * i]) > 0.1f) onset = i;
        return onset >= 0 && frames > onset + 4800 + 24000;
      }));
  std::vector<float> copy;
  {
    std::lock_guard guard(lock);
    copy = captured;
  }
  const float* steady = copy.data() + 2 * (onset + 4800);
  EXPECT_NEAR(steadyTone(steady, 24000, 1000, 0), 0.5, 0.05);
  // Each of these plays at 0.5, so the limit of 0.01 is 2 percent of the source, about -34 dB.
  // Half a second holds whole cycles of all the tones (350, 200 and 1250 here, 500 of 1 kHz), so
  // one does not blur into another's measurement.
  for (double hz : {700.0, 400.0, 2500.0}) EXPECT_LT(steadyTone(steady, 24000, hz, 0), 0.01) << hz;

  other->kill();
  other->waitForFinished(2000);
  // A player that ends must take its tap with it, leaving only the warm-up stream.
  EXPECT_TRUE(waitUntil([&] { return tap.tappedCount() == 1; }));
  tap.stop();
  tap.stop();
  EXPECT_FALSE(tap.running());
  // `tap` was declared before `lock` and `captured` and so outlives them; the listener that refers
  // to them is removed first.
  tap.input->setListener({});
  for (auto* p : {byBinary.get(), byId.get()}) {
    p->kill();
    p->waitForFinished(2000);
  }
  ours.stop();
  ours.settle();
}

TEST_F(PulseDevices, OutputOnAMissingOrVanishingDeviceReportsFailure) {
  AudioOutput output;
  AudioDevice ghost;
  ghost.uid = QStringLiteral("no-such-sink");
  ghost.outputs = 2;
  // True means only that the request was accepted. That the sink does not exist shows in
  // state().failed once the output has settled.
  EXPECT_TRUE(output.start(ghost));  // answers at once
  output.settle();
  EXPECT_TRUE(output.state().failed);
  EXPECT_FALSE(output.runsOn(ghost.uid));
  EXPECT_TRUE(output.idle());

  // Loaded separately from "desktop" so that it can be removed under a running stream while the
  // daemon keeps going.
  const int module = daemon_->loadModule(QStringLiteral("module-null-sink"), QStringLiteral("sink_name=brief rate=48000"));
  ASSERT_GE(module, 0);
  ASSERT_TRUE(waitUntil([] { return listed(QStringLiteral("brief")).has_value(); }));
  EXPECT_TRUE(output.start(*listed(QStringLiteral("brief"))));
  output.settle();
  // Proves the stream really ran on the sink, so the failure below comes from losing the device
  // and not from a start that never worked.
  EXPECT_TRUE(output.runsOn(QStringLiteral("brief")));
  ASSERT_TRUE(daemon_->unloadModule(module));
  // The stream ends with its device and is not moved elsewhere.
  EXPECT_TRUE(waitUntil([&] { return output.state().failed; }));
  EXPECT_FALSE(output.runsOn(QStringLiteral("brief")));
}

TEST_F(PulseDevices, InputOnAMissingDeviceDoesNotRun) {
  AudioInput input;
  AudioDevice ghost;
  ghost.uid = QStringLiteral("no-such-source");
  ghost.inputs = 2;
  // Unlike the output, the input reports a missing device through the return value of start()
  // itself, so nothing has to settle first.
  EXPECT_FALSE(input.start(ghost));
  EXPECT_FALSE(input.isRunning());
}

}  // namespace
}  // namespace pellavo
