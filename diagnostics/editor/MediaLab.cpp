// `--medialab OUT [MEDIA…]`: how responsive a new project's editor window
// stays while media are imported, appended, played and sought. A 5 ms timer
// notes the longest time it came late; every phase reports it.

#include "diagnostics/editor/EditorWindowLab.h"

#include "diagnostics/editor/EditorLab.h"
#include "editor/panels/EditorEffects.h"
#include "diagnostics/replay/Capture.h"
#include "editor/document/EditorDocument.h"
#include "editor/player/EditorPlayer.h"
#include "editor/window/EditorView.h"
#include "editor/window/VideoEditorWindows.h"
#include "studio/widgets/Appearance.h"
#include "support/Defaults.h"

#include <QDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace pellavo::EditorWindowLab {

using ReplayLab::print;
using ReplayLab::runLoopFor;

namespace {

// In seconds; must match the timer's interval below, because it is subtracted from every gap.
constexpr double kPeriod = 0.005;

// The longest time the timer came late since the last reset, in seconds.
class StallTracker {
 public:
  // Only prepares the timer. Ticks need a running event loop, so a stall shows up in the first
  // tick after it, and longestMs read before that tick misses it.
  StallTracker() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(std::chrono::milliseconds(5));
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const double now = monotonicNow();
      longest_ = std::max(longest_, now - last_ - kPeriod);
      last_ = now;
    });
  }
  // The reset comes first: last_ starts at 0, and the first gap would otherwise be the whole
  // reading of the clock.
  void start() {
    reset();
    timer_.start();
  }
  void stop() { timer_.stop(); }
  void reset() {
    longest_ = 0;
    last_ = monotonicNow();
  }
  double longestMs() const { return longest_ * 1000; }

 private:
  QTimer timer_;
  double longest_ = 0;
  double last_ = 0;
};

// Pumps in `slice` steps while `waiting` holds and `limit` seconds have not passed since `t0`.
template <typename Waiting>
void pumpWhile(Waiting waiting, double t0, double limit, double slice) {
  while (waiting() && monotonicNow() - t0 < limit) runLoopFor(slice);
}

}  // namespace

// Everything after OUT that does not begin with a dash is taken as media: `--medialab out a.mp4 -x
// b.mov` gives a.mp4 and b.mov. A value following another flag is therefore taken too.
std::optional<int> mediaLabFlags(const CommandLine& line, EditorEffects& effects, const EditorLibraries& libraries,
                                 Defaults& settings) {
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--medialab"));
  if (at < 0 || at + 1 >= args.size()) return std::nullopt;
  QStringList media;
  for (qsizetype i = at + 2; i < args.size(); ++i)
    if (!args[i].startsWith(QLatin1Char('-'))) media << args[i];
  return mediaLab(args[at + 1], media, effects, libraries, settings);
}

// Runs the phases in a fixed order on one window, each building on the last: the imported ids are
// what gets appended, and playback and seeking need the appended clips. Returns 1 when the project
// or its window cannot be made, otherwise 0, whatever the timings.
int mediaLab(const QString& output, const QStringList& media, EditorEffects& effects,
             const EditorLibraries& libraries, Defaults& settings) {
  EditorLab::prepareRun();
  (void)QDir().mkpath(output);
  const QDir out(output);
  // Set before createProject, so that a lookup made there finds the folder under OUT.
  qputenv("PELLAVO_PROJECTS_DIR", out.filePath(QStringLiteral("projeler")).toUtf8());
  const bool light = qEnvironmentVariableIsSet("PELLAVO_EDITOR_LIGHT");
  const QString suffix = shotSuffix(light);
  StudioAppearance::shared().setAppearance(light ? Appearance::light : Appearance::dark);
  // The effects library lists what the public sees, whoever is signed in.
  effects.publicOnly = true;

  const std::optional<QString> folder = EditorDocument::createProject(QStringLiteral("Deneme"), {});
  if (!folder) {
    print(QStringLiteral("proje kurulamadı"));
    return 1;
  }
  // Holds plain pointers to the caller's effects and libraries, which must outlive the windows.
  // Alerts go to stderr, so the run needs nobody to answer them.
  VideoEditorWindows::Services hooks;
  hooks.effects = &effects;
  hooks.libraries = &libraries;
  hooks.alert = [](const QString& message, const QString& detail) {
    std::fprintf(stderr, "%s %s\n", qPrintable(message), qPrintable(detail));
  };
  // The lab's windows present into a frame store of their own.
  FrameStore frames;
  // Declared after `frames`, so it is destroyed before the store it was given.
  VideoEditorWindows windows(settings, frames, std::move(hooks));
  windows.open(*folder, QRect(80, 60, 1440, 900));
  EditorWindow* window = windows.window(*folder);
  if (!window) {
    print(QStringLiteral("açılamadı"));
    return 1;
  }
  window->view().setDark(!light);
  EditorDocument& doc = window->document();
  EditorPlayer& player = window->player();
  const auto shot = [&](const char* name) {
    windowShot(window, output, QString::fromLatin1(name) + QLatin1Char('-') + suffix);
  };

  // The tracker starts after this wait, which keeps the opening of the window out of the figures.
  runLoopFor(1.5);
  shot("bos-1440");
  StallTracker stalls;
  stalls.start();

  const double i0 = monotonicNow();
  // Shared with the callback, which may still run after the wait below has given up. An import
  // that yields no ids takes the full 30 seconds, and the run goes on with an empty list.
  auto imported = std::make_shared<std::vector<QUuid>>();
  doc.operations().importMedia(media).then([imported](const std::vector<QUuid>& ids) { *imported = ids; });
  pumpWhile([&] { return imported->empty(); }, i0, 30, 0.01);
  print(QString::asprintf("içe aktarma: %d dosya, %.0f ms · ana iş parçacığı en uzun %.0f ms durdu",
                          int(imported->size()), (monotonicNow() - i0) * 1000, stalls.longestMs()));
  runLoopFor(2);
  shot("medya-1440");

  stalls.reset();
  const double a0 = monotonicNow();
  // One past the story's end, so the media land behind whatever is there. The printed time
  // includes the 50 ms of event loop that follow, so even an instant insertion reads about 50 ms.
  doc.operations().insertMedia(*imported, doc.timeline().storyEnd + 1);
  runLoopFor(0.05);
  print(QString::asprintf("sona ekleme: %.0f ms · %d klip, %.1f sn, çıkış %d×%d", (monotonicNow() - a0) * 1000,
                          int(doc.timeline().clips.size()), doc.duration(), doc.output().width(), doc.output().height()));
  runLoopFor(2.5);
  // No reset since the insertion, so this figure covers it as well as the wait.
  print(QString::asprintf("  ekledikten sonra ana iş parçacığı en uzun %.0f ms durdu", stalls.longestMs()));

  // Five seconds in, or one second before the end if that is earlier: 20 s gives 5, 4 s gives 3.
  doc.setPlayhead(std::min(5.0, doc.duration() - 1));
  runLoopFor(1.5);
  shot("eklendi-1440");

  stalls.reset();
  player.resetRenderStats();
  // The start counts as made when the playhead leaves this exact value, checked about every 2 ms.
  // Playback that does not move it reads as about 3000 ms.
  const double p0 = doc.playhead();
  const double s0 = monotonicNow();
  player.play(1);
  pumpWhile([&] { return doc.playhead() == p0; }, s0, 3, 0.002);
  const double start = (monotonicNow() - s0) * 1000;
  runLoopFor(2);
  player.pause();
  print(QString::asprintf("oynatma: %.2f → %.2f sn, %d kare çizildi · başlaması %.0f ms · en uzun durma %.0f ms", p0,
                          doc.playhead(), player.renderStats().frames, start, stalls.longestMs()));

  QStringList starts;
  for (int k = 1; k <= 4; ++k) {
    // Fifths of the duration less 3 s, which leaves room to play after the last seek: 23 s gives
    // 4, 8, 12 and 16.
    doc.setPlayhead(k / 5.0 * std::max(doc.duration() - 3, 1.0));
    runLoopFor(0.6);
    // Read only after the 0.6 s wait, so that a late effect of the seek is not taken for the start
    // of playback.
    const double b = doc.playhead();
    const double s1 = monotonicNow();
    player.play(1);
    pumpWhile([&] { return doc.playhead() == b; }, s1, 3, 0.002);
    starts << QString::asprintf("%.0f ms", (monotonicNow() - s1) * 1000);
    runLoopFor(0.4);
    player.pause();
    runLoopFor(0.2);
  }
  print(QStringLiteral("sardıktan sonra oynatmanın başlaması: ") + starts.join(QStringLiteral(" · ")));

  double longestSeek = 0;
  for (int i = 0; i < 12; ++i) {
    // Twelfths of the duration less 1 s: 13 s gives 0, 1, 2 … 11. Only the setPlayhead call is
    // timed; work it leaves for later shows in the stall figure, which has been running since
    // before the first playback.
    const double target = i / 12.0 * std::max(doc.duration() - 1, 1.0);
    const double q0 = monotonicNow();
    doc.setPlayhead(target);
    longestSeek = std::max(longestSeek, (monotonicNow() - q0) * 1000);
    runLoopFor(0.15);
  }
  print(QString::asprintf("sarma (ana iş parçacığı): en uzun %.1f ms · en uzun durma %.0f ms", longestSeek,
                          stalls.longestMs()));

  window->setGeometry(80, 60, 1040, 700);
  window->repaint();
  runLoopFor(1.5);
  shot("eklendi-1040");
  stalls.stop();
  // `doc`, `player` and `shot` refer to this window and must not be used from here on. It goes
  // while `windows` and `frames` still exist, and the last pump gives events posted by the
  // teardown time to run.
  window->close();
  delete window;
  runLoopFor(0.1);
  return 0;
}

}  // namespace pellavo::EditorWindowLab
