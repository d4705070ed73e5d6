// Going live to 1, 2 and 4 destinations that share one rendition (1080p30,
// 6000 kbit/s) on a local nginx with the RTMP module, through LiveCenter,
// the real encoder and the real publishers. Prints, per run, the process's
// CPU over a measured window (percent of one core) and its resident memory.
// One encode feeds every destination, so the figures should stay nearly flat.
// Usage: golive_bench [seconds measured per run, default 10]

#include "audio/tap/LiveAudioTap.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/testing/ProgramFeeder.h"
#include "output/encoder/LiveOutput.h"
#include "platform/MediaClock.h"
#include "output/rtmp/testing/Peers.h"
#include "support/Defaults.h"
#include "test/support/FinishTask.h"
#include "test/support/WaitUntil.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

using namespace pellavo;

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// VmRSS or VmHWM of this process in MB.
double memoryMB(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(int(strlen(field))).trimmed().split(' ').front().toDouble() / 1024.0;
  return 0;
}

void spin(double seconds) { (void)test::waitUntil([] { return false; }, seconds); }

}  // namespace

int main(int argc, char** argv) {
  // Settings and secrets of this run stay in a scratch folder and in memory.
  QTemporaryDir scratch;
  qputenv("XDG_CONFIG_HOME", scratch.filePath("config").toUtf8());
  qputenv("XDG_DATA_HOME", scratch.filePath("data").toUtf8());
  qputenv("XDG_STATE_HOME", scratch.filePath("state").toUtf8());
  qputenv("PELLAVO_KEYCHAIN", "off");
  QCoreApplication app(argc, argv);
  setDryRun();
  const double seconds = argc > 1 ? std::max(2.0, std::atof(argv[1])) : 10.0;

  QString why;
  auto nginx = testing::NginxRtmp::start({}, &why);
  if (!nginx) {
    std::fprintf(stderr, "nginx: %s\n", qPrintable(why));
    return 1;
  }
  const QString server = QStringLiteral("rtmp://127.0.0.1:%1/live").arg(nginx->rtmpPort);
  const Platform platforms[] = {Platform::custom, Platform::telegram, Platform::rumble, Platform::facebook};

  std::printf("destinations  cpu%%(one core)  rss MB  peak MB  sent kbps per destination\n");
  // The bench's own place for the broadcasts' encoders, which every run's centre sets and the feeder reads,
  // and its own program sound, which the feeder writes and every run's encoder reads.
  LiveOutput output;
  const auto sound = std::make_shared<LiveAudioTap>();
  test::ProgramFeeder feeder(output, sound);
  int run = 0;
  for (int n : {1, 2, 4}) {
    ++run;
    LiveCenter center(LiveEnvironment{.defaults = &Defaults::shared()}, LiveServices{.output = &output, .sound = sound});
    center.setFormat(OutputFormat::wide);
    for (int i = 0; i < n; ++i) {
      PlatformAccount& a = center.destinations().account(platforms[i]);
      a.setEnabled(true);
      a.setUseAccount(false);
      a.setServer(server);
      a.setKey(QStringLiteral("bench-%1-%2").arg(run).arg(i));
    }
    test::finish(center.broadcast().goLive());
    if (!center.broadcast().phase().isLive()) {
      std::fprintf(stderr, "not live: %s\n", qPrintable(center.broadcast().lastError().value_or(QString())));
      return 1;
    }
    const bool allOn = test::waitUntil([&] {
      for (int i = 0; i < n; ++i)
        if (!center.broadcast().status().count(platforms[i]) || !center.broadcast().status().at(platforms[i]).ok) return false;
      return true;
    }, 30);
    if (!allOn) {
      std::fprintf(stderr, "destinations did not reach the air\n");
      return 1;
    }
    spin(3);  // warm-up: the encoder's first keyframes and rate settle
    const double c0 = cpuSeconds();
    const double t0 = MediaClock::now();
    spin(seconds);
    const double cpu = (cpuSeconds() - c0) / (MediaClock::now() - t0) * 100;
    const double rss = memoryMB("VmRSS:");
    const double peak = memoryMB("VmHWM:");
    QStringList rates;
    for (int i = 0; i < n; ++i) rates << QString::number(center.broadcast().status().at(platforms[i]).kbps, 'f', 0);
    std::printf("%12d  %15.0f  %6.0f  %7.0f  %s\n", n, cpu, rss, peak, qPrintable(rates.join(QStringLiteral(", "))));
    std::fflush(stdout);
    test::finish(center.broadcast().stop());
    spin(1);
  }
  return 0;
}
