// What latency PulseAudio gives the engine's paths, through a private daemon
// with null sinks: a click is played into a "microphone" sink, captured from
// its monitor like a microphone, mixed, and found again where the listener
// hears it. Times are taken at the capture side of both ends, so the capture
// latency of the observing inputs cancels out.
//
//   monitor, no virtual microphone: the monitor output drives the mix
//   monitor, with the virtual microphone: the program mixes on the virtual
//     microphone and the monitor plays the monitor ring
//   mix-minus: the guest's return ring, read every 10 ms as the guests'
//     audio device does

#include "audio/devices/AudioInput.h"
#include "audio/devices/AudioOutput.h"
#include "audio/devices/PulseServer.h"
#include "audio/devices/tests/PulseDaemon.h"
#include "audio/mix/AudioMix.h"
#include "platform/MediaClock.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace pellavo;

namespace {

constexpr float kThreshold = 0.3f;
constexpr int64_t kClickEvery = 24000;  // 0.5 s

// Media-clock times at which clicks show up in a block stream.
class ClickTimes {
 public:
  void scan(const float* s, int64_t n, double firstFrameTime) {
    std::lock_guard guard(lock_);
    for (int64_t i = 0; i < n; ++i) {
      const bool loud = std::fabs(s[2 * i]) > kThreshold;
      if (loud && !inClick_) times_.push_back(firstFrameTime + double(i) / 48000.0);
      inClick_ = loud;
    }
  }
  std::vector<double> times() {
    std::lock_guard guard(lock_);
    return times_;
  }

 private:
  std::mutex lock_;
  std::vector<double> times_;
  bool inClick_ = false;
};

std::optional<AudioDevice> waitFor(const QString& uid) {
  for (int i = 0; i < 500; ++i) {
    for (const auto& d : PulseServer::shared().devices())
      if (d.uid == uid) return d;
    QThread::msleep(10);
  }
  return std::nullopt;
}

// Pairs each source click with the first later click at the listener.
void report(const char* name, const std::vector<double>& from, const std::vector<double>& to) {
  std::vector<double> delays;
  for (double t : from) {
    const auto it = std::lower_bound(to.begin(), to.end(), t);
    if (it != to.end() && *it - t < 0.4) delays.push_back(*it - t);
  }
  if (delays.empty()) {
    std::printf("%-48s no clicks arrived\n", name);
    return;
  }
  std::sort(delays.begin(), delays.end());
  std::printf("%-48s median %6.1f ms  min %6.1f  max %6.1f  (%zu clicks)\n", name, delays[delays.size() / 2] * 1e3,
              delays.front() * 1e3, delays.back() * 1e3, delays.size());
}

void run(PulseDaemon& daemon, bool virtualMic) {
  const int micModule = daemon.loadModule(QStringLiteral("module-null-sink"), QStringLiteral("sink_name=mic norewinds=1"));
  const int vmModule = virtualMic ? daemon.loadModule(QStringLiteral("module-null-sink"),
                                                      QStringLiteral("sink_name=PellavoAudio_UID norewinds=1"))
                                  : -1;
  const auto micSink = waitFor(QStringLiteral("mic"));
  const auto micSource = waitFor(QStringLiteral("mic.monitor"));
  const auto desktop = waitFor(QStringLiteral("desktop"));
  const auto desktopMonitor = waitFor(QStringLiteral("desktop.monitor"));
  const auto vm = virtualMic ? waitFor(kVirtualMicUID) : std::nullopt;

  auto state = std::make_shared<MixState>();
  auto master = std::make_shared<MasterProcessor>();
  auto monitorRing = std::make_shared<AudioRing>(1, 48000);
  auto mic = std::make_shared<AudioInput>();
  mic->processor.lowCut = false;
  auto line = std::make_shared<GuestLine>();
  line->input = std::make_shared<AudioInput>();
  line->slot = 1;
  line->onAir = true;
  state->setEntries({MixState::Entry{mic, 0, false, nullptr, true}, MixState::Entry{line->input, 960, false, line, false}});

  ClickTimes atMic, atMonitor, atGuest;
  mic->setProbe([&](const float* s, int64_t n, double t) { atMic.scan(s, n, t); });
  AudioInput listener;
  listener.processor.lowCut = false;
  listener.setProbe([&](const float* s, int64_t n, double t) { atMonitor.scan(s, n, t); });

  AudioOutput clicker, program, monitor;
  int64_t frame = 0;
  clicker.setRender([&frame](float* out, int64_t n) {
    for (int64_t i = 0; i < n; ++i, ++frame) out[2 * i] = out[2 * i + 1] = frame % kClickEvery < 48 ? 0.8f : 0.0f;
  });
  if (virtualMic) {
    program.setRender(AudioMix::renderOnDevice(state, master, true, monitorRing));
    monitor.setRender(AudioMix::playMonitorRing(monitorRing, {}));
    program.start(*vm);
  } else {
    monitor.setRender(AudioMix::renderMonitor(state, master, {}));
  }
  mic->start(*micSource);
  listener.start(*desktopMonitor);
  monitor.start(*desktop);
  clicker.start(*micSink);

  // The guests' audio device: one 10 ms block from the return ring per tick.
  std::atomic<bool> stop{false};
  std::thread guestDevice([&] {
    std::vector<float> block(2 * 480);
    auto next = std::chrono::steady_clock::now();
    while (!stop) {
      line->toGuest->read(block.data(), 480, 0);
      atGuest.scan(block.data(), 480, MediaClock::now());
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
  });

  QThread::msleep(4000);
  std::printf("\n%s\n", virtualMic ? "with the virtual microphone" : "without the virtual microphone");
  std::printf("%-48s input %.1f ms, monitor output %.1f ms%s\n", "server's estimates:", mic->latency() * 1e3,
              monitor.latency() * 1e3,
              virtualMic ? QStringLiteral(", program output %1 ms").arg(program.latency() * 1e3, 0, 'f', 1).toUtf8().constData() : "");
  report("mic to monitor device", atMic.times(), atMonitor.times());
  report("mic to guest (mix-minus, 10 ms guest blocks)", atMic.times(), atGuest.times());
  stop = true;
  guestDevice.join();
  clicker.stop();
  monitor.stop();
  program.stop();
  clicker.settle();
  monitor.settle();
  program.settle();
  mic->stop();
  listener.stop();
  if (vmModule >= 0) daemon.unloadModule(vmModule);
  daemon.unloadModule(micModule);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString why;
  auto daemon = PulseDaemon::start(&why);
  if (!daemon || !daemon->warmUp()) {
    std::fprintf(stderr, "no PulseAudio daemon: %s\n", qPrintable(why));
    return 1;
  }
  PulseServer::shared().start();
  PulseServer::shared().waitForAnswer(10);
  run(*daemon, false);
  run(*daemon, true);
  return 0;
}
