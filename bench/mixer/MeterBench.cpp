// The mixer page with 16 source strips and the master over the real mix,
// against a private sound server: 10 s with the page hidden, then 10 s shown.
// Prints the main thread's time per meter tick (the engine's refresh, the
// meter clock and the repaints it asks for), meter repaints per second, and
// how long the program output's audio callback takes.

#include "audio/devices/tests/PulseDaemon.h"
#include "engine/frames/FrameStore.h"
#include "audio/engine/AudioCenter.h"
#include "audio/mix/AudioMix.h"
#include "bench/BenchFigures.h"
#include "studio/widgets/MeterLEDs.h"
#include "studio/mixer/AVSyncCenter.h"
#include "studio/mixer/AppSource.h"
#include "studio/mixer/AudioCenterView.h"
#include "engine/switcher/SwitcherTimers.h"
#include "support/Defaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

using namespace pellavo;

namespace {

class NoApps final : public AppSource {
 public:
  std::vector<ListedApp> apps() override { return {}; }
};

// Pushes a tone whose loudness wanders, at real-time pace, as a source would.
class Feeder {
 public:
  Feeder(std::shared_ptr<AudioInput> input, double hz, double phase)
      : thread_([this, input, hz, phase] {
          std::vector<float> block(2 * 480);
          int64_t frame = 0;
          auto next = std::chrono::steady_clock::now();
          while (!stop_) {
            const double level = 0.05 + 0.45 * (1 + std::sin(phase + frame / 48000.0 * 1.7));
            for (int i = 0; i < 480; ++i) {
              const float v = float(level * std::sin(2 * M_PI * hz * double(frame + i) / 48000.0));
              block[2 * i] = block[2 * i + 1] = v;
            }
            frame += 480;
            input->processor.process(block.data(), 480);
            input->ring.write(block.data(), 480);
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
          }
        }) {}
  ~Feeder() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Durations of the audio callback, written by the audio thread only.
struct CallbackTimes {
  static constexpr int kMax = 1 << 16;
  std::vector<double> us = std::vector<double>(kMax);
  std::atomic<int> count{0};
  void add(double v) {
    const int i = count.load(std::memory_order_relaxed);
    if (i < kMax) {
      us[size_t(i)] = v;
      count.store(i + 1, std::memory_order_release);
    }
  }
};

template <class T>
std::shared_ptr<T> unowned(T& object) {
  return std::shared_ptr<T>(std::shared_ptr<T>{}, &object);  // the engine outlives the bench's closure
}

void spin(double seconds) {
  QEventLoop loop;
  QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QString why;
  auto daemon = PulseDaemon::start(&why);
  if (!daemon) {
    std::fprintf(stderr, "no sound server: %s\n", qPrintable(why));
    return 1;
  }
  daemon->loadModule(QStringLiteral("module-null-sink"), QStringLiteral("sink_name=PellavoAudio_UID rate=48000 channels=2"));
  // The bench's own engine, left to the process's end as the studio leaves its own.
  AudioCenter& ac = *new AudioCenter(Defaults::shared());
  ac.startWhenReady();
  QElapsedTimer wait;
  wait.start();
  while (!(ac.started() && ac.program().state().running) && wait.elapsed() < 10000) spin(0.05);
  if (!ac.program().state().running) {
    std::fprintf(stderr, "the program output did not start\n");
    return 1;
  }

  std::vector<std::unique_ptr<Feeder>> feeders;
  for (int i = 0; i < 16; ++i) {
    auto input = std::make_shared<AudioInput>();
    ac.addSourceAudio(QStringLiteral("bench:%1").arg(i), QStringLiteral("Kaynak %1").arg(i + 1), input);
    feeders.push_back(std::make_unique<Feeder>(input, 220.0 + 40 * i, i * 0.7));
  }

  auto times = std::make_shared<CallbackTimes>();
  RenderFn inner = AudioMix::renderOnDevice(unowned(ac.mixState()), unowned(ac.master()), false, unowned(ac.monitorRing()));
  ac.program().setRender([inner, times](float* out, int64_t frames) {
    const auto t0 = std::chrono::steady_clock::now();
    inner(out, frames);
    times->add(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  });

  // Main-thread time of one meter tick: from the engine's refresh until the
  // repaints it asked for are done.
  QElapsedTimer tickClock;
  std::vector<double> tickMs;
  bool measuring = false;
  QObject::connect(&ac, &AudioCenter::metersTicked, [&] { tickClock.start(); });
  QtSwitcherTimers timers;
  NoApps apps;
  FrameStore frames;
  AVSyncCenter sync(ac, Defaults::shared(), frames);
  AudioCenterView view(ac, sync, timers, apps);  // ties the meter clock to the engine's tick
  QObject::connect(&ac, &AudioCenter::metersTicked, [&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    if (measuring) tickMs.push_back(double(tickClock.nsecsElapsed()) / 1e6);
  });
  view.resize(16 * 165 + 190, 880);
  const auto meters = view.findChildren<MeterLEDs*>();

  for (const bool shown : {false, true}) {
    view.setVisible(shown);
    spin(0.5);
    int repaints = 0;
    for (const MeterLEDs* m : meters) repaints -= m->repaintsAsked();
    tickMs.clear();
    const int firstCallback = times->count.load();
    measuring = true;
    spin(10);
    measuring = false;
    for (const MeterLEDs* m : meters) repaints += m->repaintsAsked();
    const int lastCallback = times->count.load(std::memory_order_acquire);
    const std::vector<double> callbacks(times->us.begin() + firstCallback, times->us.begin() + lastCallback);
    std::printf("page %-6s  ticks %4zu  main ms/tick p50 %.3f p99 %.3f  meter repaints/s %.1f  "
                "callbacks %d  µs p50 %.1f p99 %.1f max %.1f\n",
                shown ? "shown" : "hidden", tickMs.size(), percentile(tickMs, 0.5), percentile(tickMs, 0.99),
                repaints / 10.0, lastCallback - firstCallback, percentile(callbacks, 0.5),
                percentile(callbacks, 0.99), callbacks.empty() ? 0.0 : *std::max_element(callbacks.begin(), callbacks.end()));
    std::fflush(stdout);
  }
  view.hide();
  feeders.clear();
  return 0;
}
