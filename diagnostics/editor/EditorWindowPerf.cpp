// The measuring side of `--editorwindow`: a fast tick on the main thread
// that notes every gap between its runs, the phases that drive the open
// window while it ticks, and the two open-ended loops an outside profiler
// attaches to.

#include "diagnostics/editor/EditorWindowLab.h"

#include "diagnostics/replay/Capture.h"
#include "editor/document/EditorDocument.h"
#include "editor/export/EditorExport.h"
#include "editor/player/EditorPlayer.h"
#include "editor/timeline/EditorTimelinePanel.h"
#include "editor/timeline/TimelineCanvas.h"
#include "editor/window/EditorView.h"
#include "editor/window/VideoEditorWindows.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <unistd.h>

namespace pellavo::EditorWindowLab {

using ReplayLab::print;
using ReplayLab::runLoopFor;

// Works on its own copy of the list, which it sorts so that the longest gap is last and the
// percentile is a plain index. With 20 gaps the index is floor(19 × 0.95) = 18, the second
// longest; with one gap it is 0, the gap itself. The early return for an empty list keeps size() -
// 1 from wrapping round and the mean from dividing by zero.
GapFigures gapFigures(std::vector<double> gaps) {
  GapFigures f;
  if (gaps.empty()) return f;
  std::sort(gaps.begin(), gaps.end());
  f.mean = std::accumulate(gaps.begin(), gaps.end(), 0.0) / double(gaps.size());
  f.longest = gaps.back();
  f.p95 = gaps[size_t(std::floor(double(gaps.size() - 1) * 0.95))];
  f.over50 = int(std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 50; }));
  return f;
}

namespace {

// In seconds. The timer takes whole milliseconds, so 8.33 ms is rounded to an interval of 8.
constexpr double kTick = 1.0 / 120;
// Zoom factor of one pinch step; 60 steps in a row multiply the zoom by about 33.
constexpr double kPinch = 1.06;

// What the tick has seen since the last phase line.
struct Gaps {
  double last = monotonicNow();
  std::vector<double> gaps;
  double lastHead = 0;
  int back = 0;
  double backMax = 0;
  bool wasPlaying = false;
};

// Ticks from construction to destruction, but only while the event loop runs, so phases must pump
// with runLoopFor to be measured. It keeps a reference to the window, which must outlive it.
class Meter {
 public:
  explicit Meter(EditorWindow& window) : window_(window) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(std::chrono::milliseconds(int(std::lround(kTick * 1000))));
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start();
  }
  ~Meter() { timer_.stop(); }

  // Reports everything since the previous phase or reset, then clears it, so consecutive calls
  // split the run into stretches without overlap. Call it right after the work it names.
  void phase(const QString& label) {
    const GapFigures f = gapFigures(gaps_.gaps);
    const EditorRenderEngine::Stats s = window_.player().renderStats();
    const double average = s.frames < 1 ? 0 : s.totalMs / s.frames;
    print(QString::asprintf("  %s: ana iş parçacığı en uzun %.0f ms, p95 %.0f ms, 50 ms üstü %d kez · çizim %d kare, "
                            "ort %.1f ms, en uzun %.0f ms, atlanan istek %d",
                            qPrintable(label), f.longest, f.p95, f.over50, s.frames, average, s.max, s.skipped));
    if (gaps_.back > 0)
      print(QString::asprintf("    oynatma çizgisi %d kez geri gitti (en çok %.0f ms)", gaps_.back, gaps_.backMax * 1000));
    reset();
  }

  // Restarts the clock too, so time spent before the reset is not charged to the next tick. The
  // last playhead and playing state stay, as they describe the player and not the phase.
  void reset() {
    gaps_.gaps.clear();
    gaps_.last = monotonicNow();
    gaps_.back = 0;
    gaps_.backMax = 0;
    window_.player().resetRenderStats();
  }

 private:
  // The stall is the time the tick came late: its gap less its own period.
  void tick() {
    // A tick 8 ms after the last gives 8 - 8.33, held at 0; one after 60 ms gives 51.7 and counts
    // as above 50.
    const double now = monotonicNow();
    const double stall = std::max(0.0, (now - gaps_.last - kTick) * 1000);
    const double head = window_.document().playhead();
    if (stall > 100) print(QString::asprintf("  takılma: %.0f ms, oynatma çizgisi %.2f", stall, head));
    gaps_.gaps.push_back(stall);
    gaps_.last = now;
    const double rate = window_.player().rate();
    // Backward movement counts only when this tick and the previous one both saw playback, so a
    // seek made while paused, then play, is not taken for a jump. The 0.0001 s margin ignores
    // rounding.
    if (rate > 0 && gaps_.wasPlaying && head < gaps_.lastHead - 0.0001) {
      ++gaps_.back;
      gaps_.backMax = std::max(gaps_.backMax, gaps_.lastHead - head);
    }
    gaps_.lastHead = head;
    gaps_.wasPlaying = rate > 0;
  }

  EditorWindow& window_;
  Gaps gaps_;
  QTimer timer_;
};

// Prints the tile draws since the last reset and resets them, so the next call covers only what
// follows.
void tiles(const QString& label, TimelineCanvas& canvas) {
  const TimelineCanvas::TileStats& t = canvas.tileStats();
  print(QString::asprintf("    döşeme: %d çizildi, ort %.2f ms, en uzun %.1f ms (%s)", t.count,
                          t.count > 0 ? t.totalMs / t.count : 0.0, t.maxMs, qPrintable(label)));
  canvas.labResetTileStats();
}

// Times the play call alone, in milliseconds: how long it holds the main thread, not how long the
// first picture takes.
double playTimed(EditorPlayer& player) {
  const double t0 = monotonicNow();
  player.play(1.0);
  return (monotonicNow() - t0) * 1000;
}

// Zooms in `each` times, then out as often by the inverse factor, so the zoom returns to where it
// began unless the canvas limits it on the way. The pump after each step lets the canvas draw it.
void pinchSteps(TimelineCanvas& canvas, int each) {
  for (double factor : {kPinch, 1 / kPinch})
    for (int i = 0; i < each; ++i) {
      canvas.labZoomAtCentre(factor);
      runLoopFor(1.0 / 60);
    }
}

// Reports the first two seconds apart from the rest. The clock starts after them, hence the 2
// added to the printed duration, and the wait gives up after 300 further seconds.
void exportUnderLoad(Meter& meter, EditorWindow& window) {
  EditorExport exporter;
  const QString file = QDir(QDir::tempPath()).filePath(QStringLiteral("pellavo-perf-export.mp4"));
  exporter.start(window.document(), file, ExportJob::Codec::h264, QSize(1920, 1080));
  runLoopFor(2);
  meter.phase(QStringLiteral("dışa aktarmanın ilk 2 sn'si"));
  const double t0 = monotonicNow();
  while (exporter.running() && monotonicNow() - t0 < 300) runLoopFor(0.2);
  const QString result = exporter.finished() ? QStringLiteral("tamam") : exporter.failure().value_or(QStringLiteral("?"));
  meter.phase(QString::asprintf("dışa aktarma (%s, %.0f sn)", qPrintable(result), monotonicNow() - t0 + 2));
  QFile::remove(file);
}

}  // namespace

void measuredPhases(EditorWindow& window) {
  EditorDocument& doc = window.document();
  EditorPlayer& player = window.player();
  Meter meter(window);
  print(QStringLiteral("ölçüm:"));
  runLoopFor(1);
  meter.phase(QStringLiteral("boşta"));

  doc.setPlayhead(0);
  print(QString::asprintf("  oynat düğmesi: %.0f ms", playTimed(player)));
  runLoopFor(6);
  player.pause();
  meter.phase(QStringLiteral("oynatma 6 sn"));
  print(QString::asprintf("  ikinci oynat: %.0f ms", playTimed(player)));
  runLoopFor(1);
  player.pause();

  for (int i = 0; i < 60; ++i) {
    // Two passes over the timeline in thirtieths: for 60 s the playhead goes 0, 2, 4 … 58 and
    // starts again.
    doc.setPlayhead(double(i % 30) * doc.duration() / 30);
    runLoopFor(0.03);
  }
  meter.phase(QStringLiteral("sarma (60 adım)"));

  // Since 7 and 12 share no factor, k = 0, 1, 2, 3 … visits thirteenths 1, 8, 3, 10 … and each of
  // the twelve once. Every jump is at least five thirteenths long, and neither the start nor the
  // end is used.
  std::vector<double> seeks;
  for (int k = 0; k < 12; ++k) {
    // Read before the seek, so that a changed count means a frame was rendered after it. A seek
    // without one enters the list as about 2000 ms.
    const int frames = player.renderStats().frames;
    const double t0 = monotonicNow();
    doc.setPlayhead(double((7 * k) % 12 + 1) * doc.duration() / 13);
    while (player.renderStats().frames == frames && monotonicNow() - t0 < 2) runLoopFor(0.002);
    seeks.push_back((monotonicNow() - t0) * 1000);
    runLoopFor(0.15);
  }
  std::sort(seeks.begin(), seeks.end());
  // With twelve values, index 6 is the upper of the two middle ones.
  print(QString::asprintf("  sarma gecikmesi (12 uzak atlama): ortanca %.0f ms, en uzun %.0f ms", seeks[6], seeks.back()));
  meter.phase(QStringLiteral("sarma gecikmesi"));

  // Each edit is undone before the next, so later phases run on the timeline as it was opened.
  for (int i = 0; i < 3; ++i) {
    doc.operations().removeRange(2.0, 3.0);
    runLoopFor(0.3);
    doc.history().undo();
    runLoopFor(0.3);
  }
  if (!doc.timeline().momentClips.empty()) {
    // A copy, so key and start stay valid while the move changes the list.
    const EditorMomentClip first = doc.timeline().momentClips.front();
    doc.operations().moveMoment(first.key, first.start + 1.0);
    runLoopFor(0.3);
    doc.history().undo();
  }
  runLoopFor(0.5);
  meter.phase(QStringLiteral("düzenleme (sil, geri al ×3, taşı)"));

  {
    TimelineCanvas* canvas = &window.view().timeline().canvas();
    canvas->labFit();
    runLoopFor(0.3);
    meter.phase(QStringLiteral("sığdır"));
    tiles(QStringLiteral("sığdır"), *canvas);
    for (double zoom : {6.0, 60.0}) {
      canvas->setZoom(zoom);
      runLoopFor(0.3);
      // Leaves the cost of the zoom change out of the scrolling figures.
      meter.reset();
      canvas->labResetTileStats();
      canvas->scrollTo(0);
      // 480 steps of 40 are 19,200 points: 3,200 s of timeline at zoom 6, 320 s at 60. A shorter
      // timeline stops at its end and the remaining steps no longer move it.
      for (int i = 0; i < 480; ++i) {
        canvas->scrollTo(canvas->visibleMinX() + 40);  // limited to the scrollable width
        runLoopFor(kTick);
      }
      meter.phase(QString::asprintf("kaydırma %.0f nk/sn yakınlıkta (480 adım)", zoom));
      tiles(QStringLiteral("kaydırma"), *canvas);
    }
    pinchSteps(*canvas, 60);
    meter.phase(QStringLiteral("sıkıştırma (120 adım)"));
    tiles(QStringLiteral("sıkıştırma"), *canvas);
  }

  // Setting the variable to any value, even 0, skips the export.
  if (!qEnvironmentVariableIsSet("PELLAVO_EDITOR_NOEXPORT")) exportUnderLoad(meter, window);
}

// The deadline is checked between rounds of 80 steps, so the loop can overrun by a round, about
// 1.3 s or more.
void pinchLoop(EditorWindow& window, double seconds) {
  TimelineCanvas* canvas = &window.view().timeline().canvas();
  print(QStringLiteral("sıkıştırma döngüsü başladı: pid %1").arg(qint64(::getpid())));
  const double deadline = monotonicNow() + seconds;
  while (monotonicNow() < deadline) pinchSteps(*canvas, 40);
}

void playLoop(EditorWindow& window, double seconds) {
  print(QStringLiteral("oynatma döngüsü başladı: pid %1").arg(qint64(::getpid())));
  const double deadline = monotonicNow() + seconds;
  // Steps of 7 modulo 13 seek to thirteenths 7, 1, 8, 2 … and reach all 13 before repeating. A
  // round takes about 2.1 s and is finished even when the deadline passes within it.
  for (int i = 7; monotonicNow() < deadline; i += 7) {
    window.player().play(1.0);
    runLoopFor(1.5);
    window.player().pause();
    runLoopFor(0.3);
    window.document().setPlayhead(double(i % 13) * window.document().duration() / 13);
    runLoopFor(0.3);
  }
}

}  // namespace pellavo::EditorWindowLab
