// What one studio keeps from take to take: starts the studio in a private
// home on the offscreen platform with its first-start scenes, records ten
// takes in a row with the measured recording of the launch options, and
// prints the resident memory after each take (a second after the take is
// written and its visual track scanned, at the latest just before the next
// take starts). The figure that
// counts is the growth from the second take to the last: a studio that gives
// back what a take used stays within 5 % of it.
//
//   takes_memory_bench [--quick] [--takes N] [--take S] [--gap S] [--studio PATH]
//
// --quick records 5 s takes 10 s apart for a fast look. The studio is
// build/bin/pellavo beside this program unless --studio names another one
// (an older build, for a before/after pair). Pin the whole run with taskset
// (the studio inherits the affinity): taskset -c 2,3 takes_memory_bench

#include "test/support/HarnessEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

long statusKiB(qint64 pid, const char* key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

double loadAverage() {
  std::ifstream load("/proc/loadavg");
  double one = 0;
  load >> one;
  return one;
}

// Lines of the studio's log holding `mark`.
int countLines(const QString& log, const char* mark) {
  QFile f(log);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return static_cast<int>(f.readAll().count(mark));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int takes = 10;
  double take = 30, gap = 30, settle = 15;
  QString studio = QCoreApplication::applicationDirPath() + QStringLiteral("/pellavo");
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick") take = 5, gap = 10, settle = 10;
    if (a == "--takes" && i + 1 < argc) takes = std::max(3, std::atoi(argv[++i]));
    if (a == "--take" && i + 1 < argc) take = std::max(1.0, std::atof(argv[++i]));
    if (a == "--gap" && i + 1 < argc) gap = std::max(3.0, std::atof(argv[++i]));
    if (a == "--studio" && i + 1 < argc) studio = QString::fromLocal8Bit(argv[++i]);
  }
  QTemporaryDir home;
  if (!home.isValid() || !QFile::exists(studio)) {
    std::fprintf(stderr, "takes_memory_bench: no private folder, or no studio at %s\n", qPrintable(studio));
    return 2;
  }
  const QString bench = home.filePath(QStringLiteral("bench"));
  QDir().mkpath(bench);
  // Take k runs from settle + k·(take + gap) for `take` seconds; the gap after
  // it lets the take finish its files and its scan.
  QStringList schedule;
  std::vector<double> sampleAt;
  for (int k = 0; k < takes; ++k) {
    const double start = settle + k * (take + gap);
    schedule << QStringLiteral("%1-%2").arg(start).arg(start + take);
    sampleAt.push_back(start + take + gap - 0.5);
  }
  QProcessEnvironment env = pellavo::test::harnessEnvironment(home.path(), bench, QStringLiteral("record=") + schedule.join(','));
  for (const char* keep : {"DISPLAY", "PELLAVO_RESOURCES", "LANG"})
    if (qEnvironmentVariableIsSet(keep)) env.insert(QString::fromLatin1(keep), qEnvironmentVariable(keep));

  const QString log = home.filePath(QStringLiteral("studio.log"));
  QProcess proc;
  proc.setProcessEnvironment(env);
  proc.setStandardOutputFile(home.filePath(QStringLiteral("studio.out")));
  proc.setStandardErrorFile(log);
  const double load0 = loadAverage();
  proc.start(studio, {});
  if (!proc.waitForStarted(10000)) {
    std::fprintf(stderr, "takes_memory_bench: the studio did not start\n");
    return 2;
  }
  const qint64 pid = proc.processId();
  std::printf("takes_memory_bench: %s, %d takes of %.0f s, %.0f s apart, offscreen, load %.2f\n", qPrintable(studio),
              takes, take, gap, load0);
  QThread::msleep(static_cast<unsigned long>((settle - 0.5) * 1000));
  const long before = statusKiB(pid, "VmRSS:");
  std::printf("before the first take: RSS %.0f MB\n", before / 1024.0);
  std::vector<long> after;
  QElapsedTimer clock;
  clock.start();
  const double t0 = settle - 0.5;
  auto elapsed = [&] { return t0 + clock.elapsed() / 1000.0; };
  for (int k = 0; k < takes; ++k) {
    // Once the take is written and scanned (a second later, for what is freed
    // last), or just before the next take starts, whichever comes first.
    const double stop = sampleAt[k] - 0.5;
    int written = 0, scanned = 0;
    double doneAt = -1;
    while (elapsed() < stop && proc.state() == QProcess::Running) {
      if (doneAt < 0) {
        written = countLines(log, "[kayıt] bitti");
        scanned = countLines(log, "[görsel iz] bitti") + countLines(log, "[görsel iz] taranamadı");
        if (written > k && scanned > k) doneAt = elapsed();
      }
      if (doneAt >= 0 && elapsed() >= doneAt + 1) break;
      QThread::msleep(200);
    }
    if (proc.state() != QProcess::Running) {
      std::fprintf(stderr, "takes_memory_bench: the studio ended during take %d (exit %d)\n", k + 1, proc.exitCode());
      return 1;
    }
    after.push_back(statusKiB(pid, "VmRSS:"));
    std::printf("after take %2d: RSS %.0f MB · peak so far %.0f MB · takes written %d, scanned %d%s\n", k + 1,
                after.back() / 1024.0, statusKiB(pid, "VmHWM:") / 1024.0, written, scanned,
                doneAt < 0 ? " (its scan was still running)" : "");
    std::fflush(stdout);
    if (k + 1 < takes) QThread::msleep(static_cast<unsigned long>(std::max(0.0, sampleAt[k] - elapsed()) * 1000));
  }
  const int started = countLines(log, "[ölçüm] kayıt başladı") - countLines(log, "(başlamadı)");
  proc.terminate();
  if (!proc.waitForFinished(15000)) proc.kill();
  const double growth = 100.0 * double(after.back() - after[1]) / double(after[1]);
  const long worst = *std::max_element(after.begin() + 1, after.end());
  std::printf("takes started %d of %d\n", started, takes);
  std::printf("growth from take 2 to take %d: %+.1f %% (worst %+.1f %%; target under 5 %%): %s · load %.2f\n", takes,
              growth, 100.0 * double(worst - after[1]) / double(after[1]), growth < 5 ? "met" : "missed", loadAverage());
  return started == takes ? 0 : 1;
}
