// What an idle studio costs: starts the studio in a private home on the
// offscreen platform (or a private Xvfb screen) with a set of scenes on the
// stage, lets it settle, then prints its CPU time over the measured span (as
// % of one core) beside the target, its resident memory and its thread count.
// Scene sets: "empty" (one scene with no layers: what the empty tick itself
// costs, the reference of the others), "still" (shapes and a title), "camera"
// (the same plus a camera layer whose camera sends nothing) and "first-start"
// (no scene file: the scenes a first start makes, cameras and all),
// "editor" (the still scene in a studio that first opened a short video in
// the video editor, played it with the shorts panel open and closed both: what
// a closed editor leaves running or held; its reference is the still scene),
// "captioned" (the still scene with a caption layer, live captions on) and
// "evening" (the captioned scene after an evening in one process: a
// six-second take and a stream to a private nginx-rtmp at the same time, then
// the editor with the shorts panel, whose find runs over a spoken talk, whose
// first short's preview plays and which makes that short, exported from an
// editor of its own, before every editor closes; its reference is the
// captioned scene; it also prints the resident memory before the editor
// opens, with the editor and the shorts panel open, and after they closed;
// an evening measured while an editor was still open, its steps having run
// late, says so and gives no after-closing figures),
// and the newcomer's desktop: a private sound server whose default source
// plays speech as a live microphone does, the three first-start scenes and a
// built scene of a test pattern, a playing clip and a name tag, with the
// scene strip showing; "desktop-still" has the first-start "Frame" scene on
// air, "desktop-built" the built one. The desktop sets also print the CPU of
// every busy thread by its name. With --xvfb the studio runs in its real windows on a
// private Xvfb screen under openbox, the road a user takes.
// Each set runs at each frame rate, interleaved round by round; each line
// gives the ratio to the 2 % target and to the empty scene of the same round
// and rate, and the editor's and the evening's also a fresh start's main
// thread and memory with their scene, from the same round and rate. With
// --mappings each line is followed by the resident memory's largest holders
// at the end, by mapping (a file by its name, anonymous memory, the heap),
// and its threads by name.
//
//   idle_bench [--seconds N] [--settle N] [--studio PATH] [--xvfb]
//              [--scenes empty,still,camera,first-start,editor,captioned,evening,desktop-still,desktop-built]
//              [--fps 30,60] [--rounds N] [--mappings]
//   idle_bench --write-scenes FILE     (only writes the still scene's file)
//
// The studio is build/bin/pellavo beside this program unless --studio names
// another one (an older build, for a before/after pair). Pin the whole run
// with taskset (the studio inherits the affinity): taskset -c 4,5 idle_bench

#include "bench/BenchDesktop.h"
#include "bench/BenchTool.h"
#include "engine/frames/SourceIds.h"
#include "engine/renderer/tools/FixtureSources.h"
#include "engine/sceneedits/NewLayers.h"
#include "engine/scenes/ScenesFile.h"
#include "output/rtmp/testing/Peers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

using namespace pellavo;
using namespace pellavo::bench;

namespace {

// One still scene: a colour wash, panels, a title and a logo-like badge.
StudioScene stillScene() {
  StudioScene scene = fixtureScene("still", {fixtureShape("strip", {0, 0.9, 1, 0.1}, {0, 0, 0, 0.6}),
                                             fixtureShape("panel", {0.05, 0.1, 0.55, 0.6}, {0.1, 0.12, 0.2, 0.9}, 24),
                                             fixtureShape("accent", {0.05, 0.74, 0.012, 0.13}, {0.95, 0.25, 0.25, 1}),
                                             fixtureShape("badge", {0.85, 0.05, 0.1, 0.1}, {1, 1, 1, 0.85}, 40)});
  Layer title = fixtureShape("title", {0.08, 0.74, 0.5, 0.12}, {0, 0, 0, 0});
  LayerKind::Text text;
  text.text = QStringLiteral("Birazdan başlıyoruz");
  title.kind = text;
  scene.layers.push_back(title);
  return scene;
}

// The still scene with a caption layer: live captions listen only while one is on air.
StudioScene captionedScene() {
  StudioScene scene = stillScene();
  scene.name = QStringLiteral("captioned");
  scene.layers.push_back(Layer::make(QStringLiteral("Altyazı"), LayerKind::Caption{}, {0.12, 0.74, 0.76, 0.22}));
  return scene;
}

StudioScene emptyScene() { return fixtureScene("empty", {}); }

StudioScene cameraScene() {
  StudioScene scene = stillScene();
  scene.name = QStringLiteral("camera");
  scene.layers.insert(scene.layers.begin() + 1, fixtureCamera("kamera", {0.62, 0.1, 0.33, 0.45}));
  return scene;
}

constexpr double kTargetPercent = 2;

struct Run {
  QString scenes;
  int fps = 30;
};

struct Measured {
  double cpuPercent = -1;
  double mainPercent = -1;  // the main thread's share
  double screenPercent = 0;
  long rssKiB = -1;
  long threads = -1;
  // The evening's resident memory before the editor opens and with the
  // editor and its shorts panel open (the last look before they close).
  long beforeEditorKiB = -1;
  long editorOpenKiB = -1;
  bool roundEnded = true;  // false: the evening's editor was still open when measured
  // The busy threads' shares (% of one core), busiest first: the desktop sets'.
  std::vector<std::pair<std::string, double>> threads_;
  // The resident memory's largest holders at the end (KiB), with --mappings.
  std::vector<std::pair<std::string, long>> holders;
  std::map<std::string, int> threadNames;  // how many threads of each name at the end, with --mappings
  std::vector<WorkShare> work;  // the studio's own counts over the span: the desktop sets'
  double toolPercent = -1;      // the ffmpeg tool composing the same layout: the built desktop's
};

// One studio from start to end; the figures, or an exit code when it failed.
std::variant<Measured, int> measure(const QString& studio, const Run& run, double seconds, double settle, bool xvfb,
                                    bool mappings) {
  QTemporaryDir home;
  if (!home.isValid()) {
    std::fprintf(stderr, "idle_bench: no private folder\n");
    return 2;
  }
  const QString bench = home.filePath(QStringLiteral("bench"));
  QDir().mkpath(bench);
  const bool desktop = run.scenes.startsWith(QLatin1String("desktop-"));
  std::unique_ptr<DesktopMicrophone> microphone;
  const QString clip = home.filePath(QStringLiteral("clip.mp4"));
  const StudioScene built = builtScene(clip);
  if (desktop) {
    const QString speech = home.filePath(QStringLiteral("talk.wav"));
    if (!makeTalkAndClip(speech, clip)) {
      std::fprintf(stderr, "idle_bench: the desktop's speech or clip could not be made (espeak-ng, ffmpeg)\n");
      return 2;
    }
    if (!saveScenes(desktopScenes(built, run.scenes == QLatin1String("desktop-built")),
                    bench + QStringLiteral("/scenes.json"))) {
      std::fprintf(stderr, "idle_bench: the scene file could not be written\n");
      return 2;
    }
    QString why;
    microphone = DesktopMicrophone::start(speech, &why);
    if (!microphone) {
      std::fprintf(stderr, "idle_bench: no private sound server with a microphone: %s\n", qPrintable(why));
      return 2;
    }
  }
  auto endSound = [&] { microphone.reset(); };
  if (desktop) {
    // The scene file is written above, beside the sound server's start.
  } else if (run.scenes != QLatin1String("first-start")) {
    const bool captioned = run.scenes == QLatin1String("captioned") || run.scenes == QLatin1String("evening");
    const StudioScene scene = run.scenes == QLatin1String("camera") ? cameraScene()
                              : run.scenes == QLatin1String("empty") ? emptyScene()
                              : captioned                            ? captionedScene()
                                                                     : stillScene();
    if (!saveScenes({scene}, bench + QStringLiteral("/scenes.json"))) {
      std::fprintf(stderr, "idle_bench: the scene file could not be written\n");
      return 2;
    }
  }

  QProcessEnvironment env = bench::studioEnvironment(home.path(), bench);
  env.insert(QStringLiteral("PELLAVO_FPS"), QString::number(run.fps));
  const bool evening = run.scenes == QLatin1String("evening");
  std::unique_ptr<testing::NginxRtmp> ingest;  // the stream's far end, in the evening
  if (run.scenes == QLatin1String("editor") || evening) {
    // Picture and sound for the editor's round; the evening's is a talk long
    // enough for a find (a short needs speech), spoken by espeak-ng twice over.
    const QString video = home.filePath(QStringLiteral("round.mp4"));
    const QString speech = home.filePath(QStringLiteral("talk.wav"));
    if (evening) {
      QProcess speak;
      speak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en"), QStringLiteral("-s"),
                                               QStringLiteral("150"), QStringLiteral("-w"), speech, QLatin1String(kTalk)});
      if (!speak.waitForFinished(60000) || speak.exitCode() != 0) {
        std::fprintf(stderr, "idle_bench: the evening's talk could not be spoken (espeak-ng)\n");
        return 2;
      }
    }
    const QStringList sound = evening ? QStringList{QStringLiteral("-stream_loop"), QStringLiteral("1"),
                                                    QStringLiteral("-i"), speech, QStringLiteral("-t"),
                                                    QStringLiteral("72")}
                                      : QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                    QStringLiteral("sine=frequency=440"), QStringLiteral("-t"),
                                                    QStringLiteral("8")};
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                             QStringLiteral("-i"), QStringLiteral("testsrc2=size=1280x720:rate=30")} +
                     sound +
                     QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                 QStringLiteral("ultrafast"), QStringLiteral("-c:a"), QStringLiteral("aac"), video});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
      std::fprintf(stderr, "idle_bench: the editor's video could not be made (ffmpeg)\n");
      return 2;
    }
    env.insert(QStringLiteral("PELLAVO_KEYCHAIN"), QStringLiteral("off"));
    QString options = QStringLiteral("editorround=") + video;
    if (evening) {
      QString why;
      ingest = testing::NginxRtmp::start({}, &why);
      if (!ingest) {
        std::fprintf(stderr, "idle_bench: no nginx-rtmp for the evening's stream: %s\n", qPrintable(why));
        return 2;
      }
      const QString url = QStringLiteral("rtmp://127.0.0.1:%1/live").arg(ingest->rtmpPort);
      options += QStringLiteral(";captions;record=2-8;stream=2-8;streamto=") + url +
                 QStringLiteral("|bench;editorroundat=12;editorroundfind");
    }
    env.insert(QStringLiteral("PELLAVO_UIDO"), options);
  } else if (run.scenes == QLatin1String("captioned")) {
    env.insert(QStringLiteral("PELLAVO_KEYCHAIN"), QStringLiteral("off"));
    env.insert(QStringLiteral("PELLAVO_UIDO"), QStringLiteral("captions"));
  }

  QProcess screen, manager;
  if (xvfb) {
    // -displayfd writes the display number the server took once it is ready.
    screen.setProgram(QStringLiteral("Xvfb"));
    screen.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1920x1200x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    screen.start();
    if (!screen.waitForReadyRead(10000)) {
      std::fprintf(stderr, "idle_bench: Xvfb did not start\n");
      return 2;
    }
    const QString display = QString::fromLatin1(screen.readLine()).trimmed();
    env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A window manager as a desktop has: it maps, focuses and frames the windows.
    manager.setProcessEnvironment(env);
    manager.start(QStringLiteral("openbox"), {});
    if (!manager.waitForStarted(10000)) {
      std::fprintf(stderr, "idle_bench: openbox did not start\n");
      return 2;
    }
  } else {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  }
  auto endScreen = [&] {
    endSound();
    if (!xvfb) return;
    manager.terminate();
    manager.waitForFinished(5000);
    screen.terminate();
    screen.waitForFinished(5000);
  };

  QProcess proc;
  proc.setProcessEnvironment(env);
  // The evening's log is read for the end of its round; the others' goes to the terminal.
  const QString log = home.filePath(QStringLiteral("studio.log"));
  if (evening)
    proc.setStandardErrorFile(log);
  else
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  proc.setStandardOutputFile(home.filePath(QStringLiteral("studio.out")));
  proc.start(studio, {});
  if (!proc.waitForStarted(10000)) {
    std::fprintf(stderr, "idle_bench: the studio did not start\n");
    endScreen();
    return 2;
  }
  const qint64 pid = proc.processId();
  Measured m;
  if (evening) {
    // The take, the stream and the editor's round with its find and making
    // come before the settling; the studio says when the round has ended.
    // The editor opens 12 s after the start, after the take and the stream.
    QFile out(log);
    QByteArray said;
    bool ended = false;
    for (int waited = 0; !ended && waited < 300 && proc.state() == QProcess::Running; ++waited) {
      proc.waitForFinished(1000);
      if (out.isOpen() || out.open(QIODevice::ReadOnly))
        ended = said.append(out.readAll()).contains("düzenleyici turu bitti");
      if (waited == 10) m.beforeEditorKiB = statusKiB(pid, "VmRSS:");
      if (!ended && waited > 10) m.editorOpenKiB = statusKiB(pid, "VmRSS:");
    }
    if (!ended) std::fprintf(stderr, "idle_bench: the editor's round did not end within 300 s\n");
    m.roundEnded = ended;
  }
  QThread::msleep(static_cast<unsigned long>(settle * 1000));
  // A round whose steps ran late ends on its own deadline with the short's
  // editor still exporting; its player's threads say that an editor is open.
  if (evening)
    for (const auto& [tid, t] : threadSeconds(pid))
      if (t.name == "editor-player") m.roundEnded = false;
  if (proc.state() != QProcess::Running) {
    std::fprintf(stderr, "idle_bench: the studio ended during the settling time (exit %d)\n", proc.exitCode());
    endScreen();
    return 1;
  }
  const double cpu0 = cpuSeconds(pid);
  const double main0 = cpuSeconds(pid, true);
  const double screen0 = xvfb ? cpuSeconds(screen.processId()) : 0;
  const std::map<long, ThreadTime> threads0 = desktop ? threadSeconds(pid) : std::map<long, ThreadTime>{};
  const WorkSums work0 = desktop ? freshWork(bench) : WorkSums{};
  QThread::msleep(static_cast<unsigned long>(seconds * 1000));
  if (desktop) {
    m.threads_ = threadShares(threads0, threadSeconds(pid), seconds);
    m.work = workShares(work0, freshWork(bench));
  }
  m.cpuPercent = 100 * (cpuSeconds(pid) - cpu0) / seconds;
  m.mainPercent = 100 * (cpuSeconds(pid, true) - main0) / seconds;
  m.screenPercent = xvfb ? 100 * (cpuSeconds(screen.processId()) - screen0) / seconds : 0;
  m.rssKiB = statusKiB(pid, "VmRSS:");
  m.threads = statusKiB(pid, "Threads:");
  if (mappings) {
    m.holders = residentByMapping(pid);
    for (const auto& [tid, t] : threadSeconds(pid)) m.threadNames[t.name] += 1;
  }
  proc.terminate();
  if (!proc.waitForFinished(10000)) proc.kill();
  endScreen();
  if (run.scenes == QLatin1String("desktop-built")) {
    // The tool right after the studio, in the same round: the same layout
    // composed into 1080p30 in real time, no encoder, to a null sink.
    const ToolLayout layout = toolLayout(built);
    if (makeToolPictures(home.path(), layout))
      m.toolPercent = toolPercent({QStringLiteral("-re"), QStringLiteral("-stream_loop"), QStringLiteral("-1"),
                                   QStringLiteral("-i"), clip, QStringLiteral("-filter_complex"),
                                   toolGraph(home.path(), layout, 0), QStringLiteral("-map"),
                                   QStringLiteral("[program]"), QStringLiteral("-t"),
                                   QString::number(settle + seconds + 5), QStringLiteral("-f"), QStringLiteral("null"),
                                   QStringLiteral("-")},
                                  settle, seconds);
    else
      std::fprintf(stderr, "idle_bench: the tool's pictures could not be made (ffmpeg)\n");
  }
  return m;
}

QStringList listArgument(const char* text) { return QString::fromLocal8Bit(text).split(QLatin1Char(','), Qt::SkipEmptyParts); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  double seconds = 30, settle = 15;
  int rounds = 1;
  bool xvfb = false, mappings = false;
  const QStringList known{QStringLiteral("empty"), QStringLiteral("still"), QStringLiteral("camera"),
                          QStringLiteral("first-start"), QStringLiteral("editor"), QStringLiteral("captioned"),
                          QStringLiteral("evening"), QStringLiteral("desktop-still"), QStringLiteral("desktop-built")};
  QStringList sets = known.mid(0, 4);
  std::vector<int> rates{30, 60};
  QString studio = QCoreApplication::applicationDirPath() + QStringLiteral("/pellavo");
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) seconds = std::max(1.0, std::atof(argv[++i]));
    if (a == "--settle" && i + 1 < argc) settle = std::max(0.0, std::atof(argv[++i]));
    if (a == "--studio" && i + 1 < argc) studio = QString::fromLocal8Bit(argv[++i]);
    if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    if (a == "--scenes" && i + 1 < argc) sets = listArgument(argv[++i]);
    if (a == "--fps" && i + 1 < argc) {
      rates.clear();
      for (const QString& r : listArgument(argv[++i])) rates.push_back(r.toInt() == 60 ? 60 : 30);
    }
    if (a == "--xvfb") xvfb = true;
    if (a == "--mappings") mappings = true;
    if (a == "--write-scenes" && i + 1 < argc) return saveScenes({stillScene()}, QString::fromLocal8Bit(argv[++i])) ? 0 : 1;
  }
  for (const QString& set : sets) {
    if (!known.contains(set)) {
      std::fprintf(stderr, "idle_bench: unknown scene set %s (%s)\n", qPrintable(set),
                   qPrintable(known.join(QStringLiteral(", "))));
      return 2;
    }
  }
  if (!QFile::exists(studio)) {
    std::fprintf(stderr, "idle_bench: no studio at %s\n", qPrintable(studio));
    return 2;
  }
  std::printf("idle_bench: %s, %.0f s after %.0f s settling, %s, %d round(s), load average %.2f\n", qPrintable(studio),
              seconds, settle, xvfb ? "Xvfb" : "offscreen", rounds, loadAverage());
  int failed = 0;
  for (int round = 1; round <= rounds; ++round) {
    std::map<int, double> empty;  // this round's empty scene, per rate
    std::map<int, Measured> still, captioned;  // and its still and captioned scenes: a fresh start's
    for (const QString& set : sets) {
      for (int fps : rates) {
        const auto result = measure(studio, Run{set, fps}, seconds, settle, xvfb, mappings);
        if (const int* code = std::get_if<int>(&result)) {
          failed = *code;
          continue;
        }
        const Measured& m = std::get<Measured>(result);
        std::printf("round %d · %-11s %d fps: studio CPU %.1f %% of one core (main thread %.1f %%) · target %.0f %% · "
                    "ratio %.2f · RSS %.0f MB · %ld threads",
                    round, qPrintable(set), fps, m.cpuPercent, m.mainPercent, kTargetPercent,
                    m.cpuPercent / kTargetPercent, m.rssKiB / 1024.0, m.threads);
        if (!m.roundEnded) std::printf(" · THE EDITOR'S ROUND DID NOT END: measured with an editor open");
        if (m.beforeEditorKiB > 0 && m.editorOpenKiB > 0 && m.roundEnded)
          std::printf(" · RSS before the editor %.0f MB, with the editor and shorts open %.0f MB, after closing them "
                      "%.0f MB",
                      m.beforeEditorKiB / 1024.0, m.editorOpenKiB / 1024.0, m.rssKiB / 1024.0);
        if (set == QLatin1String("still")) still[fps] = m;
        if (set == QLatin1String("captioned")) captioned[fps] = m;
        // The editor's and the evening's beside a fresh start with their scene.
        const bool evening = set == QLatin1String("evening");
        std::map<int, Measured>& fresh = evening ? captioned : still;
        if ((set == QLatin1String("editor") || evening) && m.roundEnded && fresh.count(fps) && fresh[fps].mainPercent > 0)
          std::printf(" · fresh start with the %s scene: main thread %.1f %%, ratio %.2f, RSS %.0f MB, ratio %.2f",
                      evening ? "captioned" : "still", fresh[fps].mainPercent, m.mainPercent / fresh[fps].mainPercent,
                      fresh[fps].rssKiB / 1024.0, double(m.rssKiB) / double(fresh[fps].rssKiB));
        if (set == QLatin1String("empty"))
          empty[fps] = m.cpuPercent;
        else if (empty.count(fps) && empty[fps] > 0)
          std::printf(" · empty tick %.1f %%, ratio %.2f", empty[fps], m.cpuPercent / empty[fps]);
        if (xvfb) std::printf(" · X server CPU %.1f %%", m.screenPercent);
        if (!m.threads_.empty()) {
          std::printf(" · threads");
          for (const auto& [name, share] : m.threads_) std::printf(" %s %.1f %%", name.c_str(), share);
        }
        if (m.toolPercent > 0)
          std::printf(" · the ffmpeg tool composing the same layout %.1f %% · studio/tool %.2f", m.toolPercent,
                      m.cpuPercent / m.toolPercent);
        std::printf(" · load %.2f\n", loadAverage());
        if (!m.work.empty()) printWork(m.work);
        if (!m.holders.empty()) {
          std::printf("  resident by mapping:");
          for (size_t i = 0; i < m.holders.size() && i < 8; ++i)
            std::printf(" %s %.0f MB", m.holders[i].first.c_str(), m.holders[i].second / 1024.0);
          std::printf("\n  threads by name:");
          for (const auto& [name, count] : m.threadNames) std::printf(" %s×%d", name.c_str(), count);
          std::printf("\n");
        }
        std::fflush(stdout);
      }
    }
  }
  return failed;
}
