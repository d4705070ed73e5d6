// 40 stage level bars shown in one window, their levels wandering as speech
// does: the main thread's time per meter tick (the clock's reads, the fills
// that moved and the repaints they ask for, painted before the next tick).

#include "studio/widgets/MeterClock.h"
#include "studio/sidepanel/StageLevel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace pellavo;

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  constexpr int kMeters = 40;
  constexpr int kTicks = 600;
  int tick = 0;
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  for (int i = 0; i < kMeters; ++i) {
    column->addWidget(new StageLevel(
        [&tick, i] { return float(-35 + 25 * std::sin(tick * 0.21 + i * 0.7) + 6 * std::sin(tick * 1.3 + i)); }, 4));
  }
  window.resize(300, kMeters * 12);
  window.show();
  QApplication::processEvents();

  std::vector<double> ms;
  QElapsedTimer frame;
  for (tick = 0; tick < kTicks; ++tick) {
    frame.start();
    MeterClock::shared().tick();
    QApplication::processEvents();  // the repaints the tick asked for
    ms.push_back(double(frame.nsecsElapsed()) / 1e6);
    // The glides of the bars run between ticks, as they do at 20 ticks a second.
    QElapsedTimer gap;
    gap.start();
    while (gap.elapsed() < 50) QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double v : ms) sum += v;
  std::printf("meters reached per tick: %d\n", MeterClock::shared().lastReached());
  std::printf("main-thread ms per meter tick with %d visible bars: mean %.3f, median %.3f, p95 %.3f\n", kMeters,
              sum / double(ms.size()), ms[ms.size() / 2], ms[size_t(double(ms.size()) * 0.95)]);
  return 0;
}
