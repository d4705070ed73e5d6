// A long run of the newcomer's scene on air: starts the studio in a private
// home (offscreen) under a private sound server whose microphone plays speech,
// with the built scene on air (a test pattern, a playing clip, a name tag and a
// caption layer whose live captions run Whisper), records the program and
// streams it to a private nginx-rtmp on 127.0.0.1 for the given minutes. A
// reader of that stream counts the frames the server hands on. Every minute it
// prints the frames drawn since the stream began, the frames received, the
// frames dropped (skipped by the encoder or on the way) and the studio's
// resident memory; at the end whether every frame arrived and the memory at the
// end against the memory after 10 minutes (half the run when it is shorter).
//
// The memory of a minute is the median of one reading a second. A single
// reading is a moment's: with big blocks mapped apart, the pictures in flight
// between the drawing, the encoders and the stream, and a caption window's
// decoding, come and go within a quarter of a second, 40 MB and more of them,
// so two single readings minutes apart differ by that much whatever the
// studio holds.
//
//   soak_bench [--minutes N] [--settle S] [--model OWNER/NAME] [--model-folder PATH]
//              [--studio PATH] [--keep-log FILE]
//
// Everything it starts (nginx, the reader, the sound server, the studio) ends with it.

#include "bench/BenchDesktop.h"
#include "speech/captions/testing/CaptionSpeech.h"
#include "support/Defaults.h"
#include "support/SettingKey.h"
#include "support/SettingsKeys.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

using namespace pellavo;
using namespace pellavo::bench;

namespace {

constexpr int kFps = 30;

struct Setup {
  QString studio;
  QString model = QStringLiteral("openai/whisper-tiny");
  QString modelFolder;
  int minutes = 120;
  int settle = 20;
  QString keepLog;
};

// Ends a child: SIGTERM, then SIGKILL.
void stop(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished(5000);
  }
}

quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// What the engine's reports say from `from` on: the frames drawn (each
// report counts those since the one before), and, from the latest, the frames
// the encoder skipped and those dropped on the way, both counted over the stream.
struct Report {
  qint64 drawn = 0;
  qint64 skipped = 0;
  qint64 dropped = 0;
};
Report reportsSince(const QByteArray& said, qsizetype from) {
  static const QRegularExpression drawn(QStringLiteral("\\((\\d+) kare\\)"));
  static const QRegularExpression skipped(QStringLiteral("kodlayıcı atladı (\\d+)"));
  static const QRegularExpression dropped(QStringLiteral("ağda düşen (\\d+)"));
  Report r;
  for (qsizetype at = said.indexOf("[perf]", from); at >= 0; at = said.indexOf("[perf]", at + 1)) {
    const qsizetype end = said.indexOf('\n', at);
    if (end < 0) break;  // a line still being written
    const QString line = QString::fromUtf8(said.mid(at, end - at));
    if (const auto m = drawn.match(line); m.hasMatch()) r.drawn += m.captured(1).toLongLong();
    if (const auto m = skipped.match(line); m.hasMatch()) r.skipped = m.captured(1).toLongLong();
    if (const auto m = dropped.match(line); m.hasMatch()) r.dropped = m.captured(1).toLongLong();
  }
  return r;
}

// The middle of a minute's readings (the lower middle of an even count); -1 for none.
long median(std::vector<long> readings) {
  if (readings.empty()) return -1;
  const auto middle = readings.begin() + (readings.size() - 1) / 2;
  std::nth_element(readings.begin(), middle, readings.end());
  return *middle;
}

// The frames the reader has passed on, from ffmpeg's progress lines.
qint64 framesRead(const QByteArray& progress) {
  const qsizetype at = progress.lastIndexOf("\nframe=");
  if (at < 0) return 0;
  return progress.mid(at + 7, progress.indexOf('\n', at + 1) - at - 7).trimmed().toLongLong();
}

int run(const Setup& setup) {
  QTemporaryDir home;
  if (!home.isValid()) return std::fprintf(stderr, "soak_bench: no private folder\n"), 2;
  const QString benchFolder = home.filePath(QStringLiteral("bench"));
  QDir().mkpath(benchFolder);
  const QString clip = home.filePath(QStringLiteral("clip.mp4"));
  const QString talk = home.filePath(QStringLiteral("talk.wav"));
  if (!makeTalkAndClip(talk, clip))
    return std::fprintf(stderr, "soak_bench: the speech or the clip could not be made (espeak-ng, ffmpeg)\n"), 2;
  StudioScene built = builtScene(clip);
  built.layers.push_back(Layer::make(QStringLiteral("Altyazı"), LayerKind::Caption{}, {0.12, 0.74, 0.76, 0.22}));
  if (!saveScenes(desktopScenes(built, true), benchFolder + QStringLiteral("/scenes.json")))
    return std::fprintf(stderr, "soak_bench: the scene file could not be written\n"), 2;
  {
    Defaults defaults(home.filePath(QStringLiteral("config/Pellavo/defaults.json")), {});
    (void)writeSetting(defaults, keys::captions,
                       QJsonObject{{QStringLiteral("enabled"), true}, {QStringLiteral("language"), QStringLiteral("en_US")}});
    test::markWhisperReady(setup.modelFolder, defaults, home.filePath(QStringLiteral("data/Pellavo/Whisper")),
                           setup.model);
  }
  QString why;
  const std::unique_ptr<DesktopMicrophone> microphone = DesktopMicrophone::start(talk, &why);
  if (!microphone) return std::fprintf(stderr, "soak_bench: no private sound server: %s\n", qPrintable(why)), 2;

  // The server, on loopback only.
  const quint16 port = freePort();
  const QString serverDir = home.filePath(QStringLiteral("nginx"));
  QDir().mkpath(serverDir);
  QFile conf(serverDir + QStringLiteral("/nginx.conf"));
  if (!conf.open(QIODevice::WriteOnly)) return std::fprintf(stderr, "soak_bench: no nginx configuration\n"), 2;
  conf.write(QStringLiteral("load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\n"
                            "daemon off;\nmaster_process off;\nerror_log %1/error.log info;\npid %1/nginx.pid;\n"
                            "events { worker_connections 64; }\n"
                            "rtmp { server { listen 127.0.0.1:%2; application live { live on; } } }\n")
                 .arg(serverDir)
                 .arg(port)
                 .toUtf8());
  conf.close();
  QProcess nginx;
  nginx.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  nginx.start(QStringLiteral("nginx"), {QStringLiteral("-p"), serverDir, QStringLiteral("-c"), conf.fileName(),
                                        QStringLiteral("-e"), serverDir + QStringLiteral("/error.log")});
  if (!nginx.waitForStarted(10000)) return std::fprintf(stderr, "soak_bench: nginx did not start\n"), 2;
  for (QDeadlineTimer d(10000); !d.hasExpired();) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (s.waitForConnected(500)) break;
    nginx.waitForFinished(100);
  }
  const QString url = QStringLiteral("rtmp://127.0.0.1:%1/live").arg(port);

  // The reader asks for the stream before it exists: the server holds it until the studio publishes.
  QProcess reader;
  reader.setStandardErrorFile(home.filePath(QStringLiteral("reader.log")));
  reader.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-nostats"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                url + QStringLiteral("/soak"), QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-c"),
                QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-"),
                QStringLiteral("-progress"), QStringLiteral("pipe:1")});
  if (!reader.waitForStarted(10000)) return std::fprintf(stderr, "soak_bench: the reader did not start\n"), 2;

  const int seconds = setup.minutes * 60;
  QProcessEnvironment env = studioEnvironment(home.path(), benchFolder);
  env.insert(QStringLiteral("PELLAVO_FPS"), QString::number(kFps));
  env.insert(QStringLiteral("PELLAVO_PERF"), QStringLiteral("1"));
  env.insert(QStringLiteral("PELLAVO_KEYCHAIN"), QStringLiteral("off"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("PELLAVO_UIDO"), QStringLiteral("record=%1-%2;stream=%1-%2;streamto=%3|soak;captions")
                                                 .arg(setup.settle)
                                                 .arg(setup.settle + seconds)
                                                 .arg(url));
  QProcess studio;
  studio.setProcessEnvironment(env);
  const QString log = home.filePath(QStringLiteral("studio.log"));
  studio.setStandardErrorFile(log);
  studio.setStandardOutputFile(home.filePath(QStringLiteral("studio.out")));
  studio.start(setup.studio, {});
  if (!studio.waitForStarted(10000)) return std::fprintf(stderr, "soak_bench: the studio did not start\n"), 2;
  const qint64 pid = studio.processId();

  QFile out(log);
  QByteArray said, progress;
  const auto readOn = [&] {
    if (out.isOpen() || out.open(QIODevice::ReadOnly)) said.append(out.readAll());
    progress.append(reader.readAllStandardOutput());
    // Only the last progress block counts.
    if (progress.size() > 1 << 16) progress = progress.right(1 << 12);
  };
  // Reads on until `line` is said, the studio ends or `limit` seconds pass.
  const auto waitFor = [&](const QByteArray& line, int limit) {
    for (QDeadlineTimer d(limit * 1000); !d.hasExpired() && studio.state() == QProcess::Running;) {
      readOn();
      if (said.contains(line)) return true;
      if (!reader.waitForReadyRead(200)) studio.waitForFinished(50);
    }
    return false;
  };

  int failed = 0;
  qsizetype streamStart = -1;
  qint64 rssReference = -1, rssEnd = -1;
  Report last;
  const int referenceMinute = setup.minutes > 10 ? 10 : std::max(1, setup.minutes / 2);
  if (!waitFor("[ölçüm] yayın başladı", setup.settle + 60) || said.contains("yayın başladı (başlamadı)")) {
    std::fprintf(stderr, "soak_bench: the stream did not start\n");
    failed = 1;
  } else {
    streamStart = said.indexOf("[ölçüm] yayın başladı");
    QElapsedTimer began;
    began.start();
    for (int minute = 1; minute <= setup.minutes && studio.state() == QProcess::Running; ++minute) {
      const qint64 due = qint64(minute) * 60'000;
      std::vector<long> readings;
      qint64 nextReading = due - 60'000;
      while (began.elapsed() < due && studio.state() == QProcess::Running) {
        if (began.elapsed() >= nextReading) {
          if (const long kib = statusKiB(pid, "VmRSS:"); kib > 0) readings.push_back(kib);
          nextReading += 1000;
        }
        readOn();
        if (!reader.waitForReadyRead(500)) studio.waitForFinished(50);
      }
      readOn();
      last = reportsSince(said, streamStart);
      const long rss = median(readings);
      if (minute == referenceMinute) rssReference = rss;
      rssEnd = rss;
      long low = -1, high = -1;
      if (!readings.empty()) {
        const auto [lowest, highest] = std::minmax_element(readings.begin(), readings.end());
        low = *lowest;
        high = *highest;
      }
      std::printf("minute %3d: offered %lld · received %lld · dropped %lld (encoder %lld, network %lld) · RSS %.1f MiB "
                  "(median of %zu readings, %.1f–%.1f)\n",
                  minute, static_cast<long long>(last.drawn),
                  static_cast<long long>(framesRead(progress)), static_cast<long long>(last.skipped + last.dropped),
                  static_cast<long long>(last.skipped), static_cast<long long>(last.dropped), double(rss) / 1024,
                  readings.size(), double(low) / 1024, double(high) / 1024);
      std::fflush(stdout);
    }
    if (!waitFor("[ölçüm] yayın durdu", 120)) {
      std::fprintf(stderr, "soak_bench: the stream did not stop\n");
      failed = 1;
    }
  }
  readOn();
  if (streamStart >= 0) {
    const qsizetype streamEnd = said.indexOf("[ölçüm] yayın durdu", streamStart);
    last = reportsSince(streamEnd > 0 ? said.left(streamEnd) : said, streamStart);
  }
  // The server passes on what it still holds once the publisher leaves.
  reader.waitForFinished(10000);
  progress.append(reader.readAllStandardOutput());
  const qint64 received = framesRead(progress);
  stop(studio);
  stop(reader);
  stop(nginx);
  if (!setup.keepLog.isEmpty()) {
    QFile::remove(setup.keepLog);
    QFile::copy(log, setup.keepLog);
  }
  if (failed) {
    std::fprintf(stderr, "soak_bench: the studio's log ends with:\n%s\n", said.right(3000).constData());
    return failed;
  }
  const qint64 expected = qint64(seconds) * kFps;
  const qint64 dropped = last.skipped + last.dropped;
  // The engine reports every 2 s, so the frames it offered while on air are
  // known to within one report either way; a loaded machine draws fewer than
  // the nominal rate, which is the drawing's pace, not a loss on the way.
  const bool everyFrame = dropped == 0 && received >= last.drawn - 2 * kFps;
  const double growth = rssReference > 0 ? 100.0 * double(rssEnd - rssReference) / double(rssReference) : 0;
  const bool flat = rssReference > 0 && std::abs(growth) <= 2.0;
  std::printf("end: %lld of %lld frames offered received (%lld at a steady %d fps over %d s), %lld dropped "
              "(encoder %lld, network %lld) · every frame received: %s\n",
              static_cast<long long>(received), static_cast<long long>(last.drawn), static_cast<long long>(expected),
              kFps, seconds, static_cast<long long>(dropped), static_cast<long long>(last.skipped),
              static_cast<long long>(last.dropped), everyFrame ? "yes" : "no");
  std::printf("end: RSS %.1f MiB after %d minutes, %.1f MiB at the end (%+.1f %%) · within 2 %%: %s\n",
              double(rssReference) / 1024, referenceMinute, double(rssEnd) / 1024, growth, flat ? "yes" : "no");
  return everyFrame && flat ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Setup setup;
  setup.studio = QCoreApplication::applicationDirPath() + QStringLiteral("/pellavo");
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--minutes" && i + 1 < argc) setup.minutes = std::max(1, std::atoi(argv[++i]));
    else if (a == "--settle" && i + 1 < argc) setup.settle = std::max(5, std::atoi(argv[++i]));
    else if (a == "--model" && i + 1 < argc) setup.model = QString::fromLocal8Bit(argv[++i]);
    else if (a == "--model-folder" && i + 1 < argc) setup.modelFolder = QString::fromLocal8Bit(argv[++i]);
    else if (a == "--studio" && i + 1 < argc) setup.studio = QString::fromLocal8Bit(argv[++i]);
    else if (a == "--keep-log" && i + 1 < argc) setup.keepLog = QString::fromLocal8Bit(argv[++i]);
    else return std::fprintf(stderr, "soak_bench: unknown argument %s\n", argv[i]), 2;
  }
  if (setup.modelFolder.isEmpty()) {
    const QByteArray cache = qgetenv("PELLAVO_TEST_MODELS");
    setup.modelFolder = (cache.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache/pellavo/test-models")
                                         : QString::fromLocal8Bit(cache)) +
                        QLatin1Char('/') + setup.model;
  }
  if (!QFile::exists(setup.studio)) return std::fprintf(stderr, "soak_bench: no studio at %s\n", qPrintable(setup.studio)), 2;
  if (!QFile::exists(setup.modelFolder + QStringLiteral("/config.json")))
    return std::fprintf(stderr, "soak_bench: no model at %s (scripts/fetch-test-model.sh %s)\n",
                        qPrintable(setup.modelFolder), qPrintable(setup.model)),
           2;
  std::printf("soak_bench: %s, the newcomer's scene recorded and streamed for %d minutes after %d s settling, model %s\n",
              qPrintable(setup.studio), setup.minutes, setup.settle, qPrintable(setup.model));
  std::fflush(stdout);
  return run(setup);
}
