// The live pipeline self-test as users run it: the studio binary on a private
// profile against nginx on loopback, stopped by a signal halfway, and asked
// for help or given too few words.

#include "output/rtmp/testing/Peers.h"
#include "test/support/HarnessEnvironment.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <optional>

#include <unistd.h>

namespace pellavo {
namespace {

using namespace pellavo::testing;

// The studio binary on a private home, its standard output read line by line.
class StudioRun {
 public:
  StudioRun(const QString& home, const QStringList& arguments, const QString& folder = {},
            const QString& program = PELLAVO_BINARY) {
    process_.setProcessEnvironment(test::harnessEnvironment(home, home + "/bench", QString()));
    if (!folder.isEmpty()) process_.setWorkingDirectory(folder);
    process_.start(program, QStringList{"-app.language", "tr"} + arguments);
    clock_.start();
  }
  ~StudioRun() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }

  // Reads lines until `stop` holds for one (true), the process ends or `seconds` pass.
  bool readUntil(const std::function<bool(const QString&)>& stop, double seconds) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < seconds * 1000) {
      while (process_.canReadLine()) {
        const QString line = QString::fromUtf8(process_.readLine()).chopped(1);
        lines << line;
        if (stop(line)) return true;
      }
      if (process_.state() == QProcess::NotRunning) return false;
      process_.waitForReadyRead(100);
    }
    return false;
  }
  // The exit status once the process ended within `seconds`; none when it was
  // killed by a signal or did not end.
  std::optional<int> finish(double seconds) {
    readUntil([](const QString&) { return false; }, seconds);
    if (process_.state() != QProcess::NotRunning || process_.exitStatus() != QProcess::NormalExit) return std::nullopt;
    for (const QString& line : QString::fromUtf8(process_.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
      lines << line;
    errors = QString::fromUtf8(process_.readAllStandardError());
    return process_.exitCode();
  }
  void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }
  double seconds() const { return double(clock_.elapsed()) / 1000; }
  QString all() const { return lines.join('\n'); }

  QStringList lines;
  QString errors;  // standard error, once finished

 private:
  QProcess process_;
  QElapsedTimer clock_;
};

double durationOf(const QString& path) {
  const auto probe = runTool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
  if (probe.exitCode != 0) return -1;
  bool ok = false;
  const double d = QString::fromUtf8(probe.out).trimmed().toDouble(&ok);
  return ok ? d : -1;
}

// Neither the studio nor its camera helper starts: the process ends by itself.
TEST(LiveTestSignal, HelpAndTooFewWordsPrintTheUsageLineAndEndWithTwo) {
  QTemporaryDir home;
  struct Case {
    QStringList args;
    QString usage;  // the first line of standard output for help, the last of standard error otherwise
  };
  const Case cases[] = {
      {{"--help"}, "kullanım: pellavo "},
      {{"--livetest", "rtmp://127.0.0.1/live"}, "kullanım: pellavo --livetest SERVERS"},
      {{"--livetest", "rtmp://127.0.0.1/live", "k"}, "kullanım: pellavo --livetest SERVERS"},
      {{"--livetest-dyn", "rtmp://127.0.0.1/live"}, "kullanım: pellavo --livetest-dyn "},
      {{"--livetest-dikey", "rtmp://127.0.0.1/live", "rtmp://127.0.0.1/live2", "k", "5"},
       "kullanım: pellavo --livetest-dikey "},
      {{"--captionlab"}, "kullanım: pellavo --captionlab OUT"},
      {{"--silencelab"}, "kullanım: pellavo --silencelab OUT"},
      {{"--decklab"}, "kullanım: pellavo --decklab FOLDER"},
      {{"--verticallab", "klasor"}, "kullanım: pellavo --verticallab FOLDER PICTURE"},
      {{"--momentclip", "o", ".", "id", "sayı-değil"}, "kullanım: pellavo --momentclip OUT"},
      {{"--weblab", "dump"}, "kullanım: pellavo --weblab PAGES OUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    StudioRun run(home.path(), c.args);
    EXPECT_EQ(run.finish(60), 2);
    const QStringList shown = c.args == QStringList{"--help"} ? run.lines : run.errors.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(shown.isEmpty()) << run.all().toStdString();
    const QString line = c.args == QStringList{"--help"} ? shown.front() : shown.back();  // log lines come first
    EXPECT_TRUE(line.startsWith(c.usage)) << shown.join('\n').toStdString();
    if (c.args != QStringList{"--help"}) {
      EXPECT_TRUE(run.lines.isEmpty()) << run.all().toStdString();
    }
  }
  // The help names the modes with their words, one to a line.
  StudioRun help(home.path(), {"--help"});
  ASSERT_EQ(help.finish(60), 2);
  EXPECT_TRUE(help.lines.contains("  --showlab TAKE OUT")) << help.all().toStdString();
  EXPECT_TRUE(help.lines.contains("  --captionlab OUT [AUDIO [TARGET|off [tr_TR|en_US]]]")) << help.all().toStdString();
}

// Outside the source folder the quiz the native step measures is not there:
// a failure, not a run that measured nothing.
TEST(LiveTestSignal, AWebLabHoldThatCannotLoadEndsWithOne) {
  QTemporaryDir home;
  StudioRun run(home.path(), {"--weblab", "hold", "native", "1"}, home.path());
  EXPECT_EQ(run.finish(120), 1) << run.all().toStdString() << run.errors.toStdString();
}

// The lab runs in pellavo-weblab beside the studio, which no longer holds the
// web engine itself: without that file, one line names it, and the status is 1.
TEST(LiveTestSignal, AWebLabWithoutItsExecutableBesideTheStudioSaysSoAndEndsWithOne) {
  // Beside the build's binaries, so that a hard link (one file system) spares a copy.
  QTemporaryDir alone(QFileInfo(PELLAVO_BINARY).absolutePath() + "/../weblab-alone-XXXXXX");
  ASSERT_TRUE(alone.isValid());
  const QString studio = alone.filePath("pellavo");
  if (::link(PELLAVO_BINARY, QFile::encodeName(studio).constData()) != 0) ASSERT_TRUE(QFile::copy(PELLAVO_BINARY, studio));
  StudioRun run(alone.path(), {"--weblab", "dump", alone.filePath("quiz.json"), "1"}, alone.path(), studio);
  EXPECT_EQ(run.finish(60), 1) << run.all().toStdString();
  const QString lab = QFileInfo(studio).canonicalPath() + "/pellavo-weblab";
  EXPECT_EQ(run.errors.trimmed().split('\n').back(), "[weblab] KALDI: pellavo-weblab bulunamadı: " + lab)
      << run.errors.toStdString();
  EXPECT_FALSE(QFileInfo::exists(alone.filePath("quiz.json")));
}

// Writes `count` distinct pictures into `folder`.
void writePictures(const QString& folder, int count) {
  QDir().mkpath(folder);
  for (int i = 0; i < count; ++i) {
    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 30 % 360, 200, 200));
    ASSERT_TRUE(image.save(QString("%1/%2.png").arg(folder).arg(i, 2, 10, QChar('0'))));
  }
}

// A signal ends the wait, not the process: the ending runs as after the given
// time, the recording is finished, and the status is the run's own.
TEST(LiveTestSignal, ASignalEndsTheRunTheNormalWay) {
  if (!haveProgram("ffprobe") || !NginxRtmp::available()) GTEST_SKIP() << "ffprobe or nginx-rtmp missing";
  struct Case {
    const char* name;
    int signal;
    bool portrait;
    double liveSeconds;  // how long the run stays live before the signal
  };
  // Past the recording's first fragment, which a cut would keep, into the open one.
  const Case cases[] = {{"SIGTERM, landscape with a recording", SIGTERM, false, 12},
                        {"SIGINT, landscape and portrait", SIGINT, true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString why;
    auto nginx = NginxRtmp::start({}, &why);
    ASSERT_TRUE(nginx) << why.toStdString();
    QTemporaryDir home;
    const QString mp4 = home.path() + "/kayit.mp4";
    const QString server = QString("rtmp://127.0.0.1:%1/").arg(nginx->rtmpPort);
    QStringList args = {"--livetest", server + "live", "sinyal", "120", mp4};
    QStringList waitFor = {"durum 0: yayında"};
    if (c.portrait) {
      writePictures(home.path() + "/resimler", 11);
      args = {"--livetest-dikey", server + "live", server + "live2", "sinyal", "120", home.path() + "/resimler"};
      waitFor = {"durum yatay: yayında", "durum dikey: yayında"};
    }
    StudioRun run(home.path(), args);
    QStringList seen;
    ASSERT_TRUE(run.readUntil(
        [&](const QString& line) {
          if (waitFor.contains(line) && !seen.contains(line)) seen << line;
          return seen.size() == waitFor.size();
        },
        60))
        << run.all().toStdString();
    const double live = run.seconds();
    // The run itself is what is measured here: it stays live this long.
    run.readUntil([](const QString&) { return false; }, c.liveSeconds);
    const double signalled = run.seconds();
    run.signal(c.signal);
    const auto status = run.finish(60);
    const QString all = run.all();
    EXPECT_EQ(status, 0) << all.toStdString();
    EXPECT_TRUE(run.lines.contains(QString("sinyal %1 alındı; deneme erken bitiriliyor").arg(c.signal))) << all.toStdString();
    EXPECT_FALSE(all.contains("yayında bitmedi")) << all.toStdString();
    if (c.portrait) {
      EXPECT_TRUE(all.contains("çıkış yatay: ") && all.contains("çıkış dikey: ")) << all.toStdString();
      EXPECT_GT(durationOf(nginx->secondRecordPath("sinyal")), 0) << all.toStdString();
    } else {
      EXPECT_TRUE(all.contains("çıkış 0: ")) << all.toStdString();
      // The whole recording, from before the stream went live to the signal.
      const double recorded = durationOf(mp4);
      EXPECT_GE(recorded, signalled - live - 0.5) << all.toStdString();
      EXPECT_LE(recorded, signalled + 1.0);
      std::printf("recorded %.1f s of a run signalled after %.1f s\n", recorded, signalled);
    }
    // The server saw the stream end: what it kept reads to its end.
    EXPECT_GT(durationOf(nginx->recordPath("sinyal")), c.liveSeconds - 1.5) << all.toStdString();
  }
}

// The self-test, in an executable of its own, runs at the frame rate the
// studio's settings file holds: the rate its pictures are stamped at, which
// a skipped picture on a loaded machine leaves as it is.
TEST(LiveTestSignal, TheSelfTestRunsAtTheSavedFrameRate) {
  if (!haveProgram("ffprobe") || !NginxRtmp::available()) GTEST_SKIP() << "ffprobe or nginx-rtmp missing";
  QString why;
  auto nginx = NginxRtmp::start({}, &why);
  ASSERT_TRUE(nginx) << why.toStdString();
  const QString server = QString("rtmp://127.0.0.1:%1/live").arg(nginx->rtmpPort);
  struct Case {
    const char* saved;  // defaults.json, none when null
    const char* rate;
  };
  for (const Case& c : {Case{R"({"output.fps": 60})", "60/1"}, Case{nullptr, "30/1"}, Case{R"({"output.fps": 24})", "30/1"}}) {
    SCOPED_TRACE(c.saved ? c.saved : "nothing saved");
    QTemporaryDir home;
    if (c.saved) {
      ASSERT_TRUE(QDir().mkpath(home.path() + "/config/Pellavo"));
      QFile file(home.path() + "/config/Pellavo/defaults.json");
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.saved);
    }
    const QString mp4 = home.path() + "/kayit.mp4";
    StudioRun run(home.path(), {"--livetest", server, "hiz", "2", mp4});
    ASSERT_EQ(run.finish(60), 0) << run.all().toStdString() << run.errors.toStdString();
    const auto probe = runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=r_frame_rate",
                                           "-of", "csv=p=0", mp4});
    ASSERT_EQ(probe.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(probe.out).trimmed().toStdString(), c.rate);
  }
}

}  // namespace
}  // namespace pellavo
