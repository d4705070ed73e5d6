// What an idle studio costs: starts the studio in a private home on the
// offscreen platform (or a private Xvfb screen) with one still scene on the
// stage, lets it settle, then prints its CPU use over the measured span (as
// % of one core), its resident memory and its thread count.
//
//   idle_bench [--seconds N] [--settle N] [--studio PATH] [--xvfb]
//   idle_bench --write-scenes FILE     (only writes the still scene's file)
//
// The studio is build/bin/pellavo beside this program unless --studio names
// another one (an older build, for a before/after pair). Pin the whole run
// with taskset (the studio inherits the affinity): taskset -c 0,1 idle_bench

#include "studio/renderer/tools/FixtureSources.h"
#include "studio/scenes/ScenesFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

using namespace pellavo;

namespace {

// User plus system CPU seconds of a process, from /proc.
double cpuSeconds(qint64 pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

long statusKiB(qint64 pid, const char* key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  double seconds = 30, settle = 15;
  bool xvfb = false;
  QString studio = QCoreApplication::applicationDirPath() + QStringLiteral("/pellavo");
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) seconds = std::max(1.0, std::atof(argv[++i]));
    if (a == "--settle" && i + 1 < argc) settle = std::max(0.0, std::atof(argv[++i]));
    if (a == "--studio" && i + 1 < argc) studio = QString::fromLocal8Bit(argv[++i]);
    if (a == "--xvfb") xvfb = true;
    if (a == "--write-scenes" && i + 1 < argc) return saveScenes({stillScene()}, QString::fromLocal8Bit(argv[++i])) ? 0 : 1;
  }
  QTemporaryDir home;
  if (!home.isValid() || !QFile::exists(studio)) {
    std::fprintf(stderr, "idle_bench: no private folder, or no studio at %s\n", qPrintable(studio));
    return 2;
  }
  const QString bench = home.filePath(QStringLiteral("bench"));
  QDir().mkpath(bench);
  if (!saveScenes({stillScene()}, bench + QStringLiteral("/scenes.json"))) {
    std::fprintf(stderr, "idle_bench: the scene file could not be written\n");
    return 2;
  }

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  env.insert(QStringLiteral("PELLAVO_BENCH"), bench);

  QProcess screen;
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
  } else {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  }

  QProcess proc;
  proc.setProcessEnvironment(env);
  proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  proc.setStandardOutputFile(home.filePath(QStringLiteral("studio.out")));
  proc.start(studio, {});
  if (!proc.waitForStarted(10000)) {
    std::fprintf(stderr, "idle_bench: the studio did not start\n");
    return 2;
  }
  const qint64 pid = proc.processId();
  QThread::msleep(static_cast<unsigned long>(settle * 1000));
  if (proc.state() != QProcess::Running) {
    std::fprintf(stderr, "idle_bench: the studio ended during the settling time (exit %d)\n", proc.exitCode());
    return 1;
  }
  const double cpu0 = cpuSeconds(pid);
  const double screen0 = xvfb ? cpuSeconds(screen.processId()) : 0;
  QThread::msleep(static_cast<unsigned long>(seconds * 1000));
  const double cpu = cpuSeconds(pid) - cpu0;
  const double screenCpu = xvfb ? cpuSeconds(screen.processId()) - screen0 : 0;
  const long rss = statusKiB(pid, "VmRSS:");
  const long threads = statusKiB(pid, "Threads:");
  proc.terminate();
  if (!proc.waitForFinished(10000)) proc.kill();
  if (xvfb) {
    screen.terminate();
    screen.waitForFinished(5000);
  }
  std::printf("idle_bench: %s, %.0f s after %.0f s settling, %s\n", qPrintable(studio), seconds, settle,
              xvfb ? "Xvfb" : "offscreen");
  std::printf("studio CPU %.1f %% of one core · RSS %.0f MB · %ld threads", 100 * cpu / seconds, rss / 1024.0,
              threads);
  if (xvfb) std::printf(" · X server CPU %.1f %%", 100 * screenCpu / seconds);
  std::printf("\n");
  return 0;
}
