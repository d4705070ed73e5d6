// The crash lab and the report command line, run as the user runs them; and
// the small pieces the lab leans on.

#include "app/crash/CrashLab.h"
#include "diagnostics/measures/FrameMeasures.h"
#include "app/crash/tests/CrashFixtures.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "support/TryCatching.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cmath>
#include <stdexcept>

using namespace pellavo;
using namespace pellavo::crashtest;
using pellavo::test::LogCapture;
using pellavo::test::waitUntil;

namespace {

QStringList lines(const QString& out) { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

// Counts the lines that begin with the mark, including its leading spaces; the same sign further
// along a line does not count.
int marks(const QString& out, const char* mark) {
  int n = 0;
  for (const QString& line : lines(out)) n += line.startsWith(QString::fromUtf8(mark)) ? 1 : 0;
  return n;
}

// Runs the studio binary while this thread keeps serving its events (the
// local HTTP server lives here).
struct StudioRun {
  int status = -1;
  QString out;
};
StudioRun runStudio(const QStringList& args, const QString& stateHome) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(PELLAVO_BINARY), args);
  StudioRun run;
  // The status stays -1 when the program did not start.
  if (!process.waitForStarted()) return run;
  // A program still running when the wait ends is killed, so a hang becomes a failed check instead
  // of a stuck test.
  if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60)) process.kill();
  process.waitForFinished();
  // A crash or a kill also gives -1, which no exit code can be mistaken for.
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  return run;
}

}  // namespace

TEST(CrashLab, RunsItsChecks) {
  QTemporaryDir dir;
  const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
  ASSERT_TRUE(mediatest::makeTestVideo(clip, 2, 320, 180, 30));
  // Two of the checks need a clip: 6 run with one and 4 without.
  const struct {
    QStringList args;
    int checks;
  } cases[] = {{{QStringLiteral("--crashlab"), clip}, 6}, {{QStringLiteral("--crashlab")}, 4}};
  for (const auto& c : cases) {
    // No local server is involved here, so blocking this thread until the program ends does no
    // harm.
    const Outcome outcome = runProgram(PELLAVO_BINARY, c.args, {});
    EXPECT_EQ(outcome.status, 0) << outcome.out.toStdString();
    EXPECT_EQ(marks(outcome.out, "  \u2713 "), c.checks) << outcome.out.toStdString();
    EXPECT_EQ(marks(outcome.out, "  \u2717 "), 0);
    // The verdict must come straight after the checks: with 6 of them it is the line at index 6,
    // which also rules out extra lines before it.
    EXPECT_EQ(lines(outcome.out).value(c.checks), QStringLiteral("SONUÇ: hepsi geçti"));
  }
}

TEST(CrashLab, RecordingStoppedBeforeItsFirstKeyFrame) {
  QTemporaryDir dir;
  const QString usual = dir.filePath(QStringLiteral("usual.mp4"));
  const QString keysOnly = dir.filePath(QStringLiteral("keys.mp4"));
  ASSERT_TRUE(mediatest::makeTestVideo(usual, 1, 160, 90, 30));
  // A key frame interval of 1 makes each picture a key frame, so this clip has no frame of the
  // kind the search looks for.
  ASSERT_TRUE(mediatest::runTool(QStringLiteral("ffmpeg"),
                                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("testsrc=size=160x90:rate=30:duration=1"), QStringLiteral("-c:v"),
                                  QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("1"),
                                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), keysOnly}));
  const auto frame = firstNonKeyFrame(usual);
  ASSERT_TRUE(frame);
  EXPECT_FALSE(frame->keyframe);
  EXPECT_FALSE(frame->avcC.isEmpty());
  EXPECT_FALSE(frame->data.isEmpty());
  // A clip with nothing but key frames and a file that does not exist both give an empty result.
  EXPECT_FALSE(firstNonKeyFrame(keysOnly));
  EXPECT_FALSE(firstNonKeyFrame(dir.filePath(QStringLiteral("missing.mp4"))));
  // Only key frames: nothing is written, and the recorder still closes in time.
  const Outcome outcome = runProgram(PELLAVO_BINARY, {QStringLiteral("--crashlab"), keysOnly}, {});
  EXPECT_EQ(outcome.status, 0) << outcome.out.toStdString();
  EXPECT_TRUE(outcome.out.contains(QString::fromUtf8("  \u2713 anahtar kareden önce durdurulan kayıt çökmeden kapandı")));
}

TEST(CrashLab, PictureComparison) {
  // Two RGBA pixels, black and opaque. The explicit length is needed because the text contains
  // zero bytes.
  const QByteArray black("\x00\x00\x00\xff\x00\x00\x00\xff", 8);
  const QByteArray redder("\x0a\x00\x00\xff\x00\x00\x00\xff", 8);
  EXPECT_TRUE(std::isinf(ReplayLab::psnr(black, black)));
  // One red byte differs by 10, so the squared error is 100 over 6 colour bytes, about 16.67;
  // 65025 divided by that is 3901.5, or roughly 35.9 dB.
  EXPECT_DOUBLE_EQ(ReplayLab::psnr(black, redder), 10.0 * std::log10(65025.0 / (100.0 / 6.0)));
  EXPECT_EQ(ReplayLab::psnr(black, black.left(4)), 0.0);
  // Identical buffers still give 0 when they are shorter than one pixel; the length test comes
  // before the comparison.
  EXPECT_EQ(ReplayLab::psnr(QByteArray("\x01\x02\x03", 3), QByteArray("\x01\x02\x03", 3)), 0.0);
  // The alpha byte does not count.
  EXPECT_TRUE(std::isinf(ReplayLab::psnr(black, QByteArray("\x00\x00\x00\x00\x00\x00\x00\x10", 8))));
}

TEST(CrashLab, ExceptionsStopAtTheBoundary) {
  LogCapture log;
  // Reading past the end of an empty vector throws std::out_of_range, which must become a false
  // result and a log line.
  EXPECT_FALSE(tryCatching(QStringLiteral("deneme: dizin"), [] { (void)std::vector<int>().at(3); }));
  // An int is not a std::exception and has no message, so the log falls back to a fixed text.
  EXPECT_FALSE(tryCatching(QStringLiteral("deneme: başka"), [] { throw 7; }));
  int ran = 0;
  EXPECT_TRUE(tryCatching(QStringLiteral("deneme: sorunsuz"), [&] { ++ran; }));
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(log.contains(QStringLiteral("[istisna] deneme: dizin: ")));
  EXPECT_TRUE(log.contains(QStringLiteral("out_of_range")));
  EXPECT_TRUE(log.contains(QStringLiteral("[istisna] deneme: başka: bilinmeyen istisna")));
  // Work that succeeds leaves no line in the log.
  EXPECT_FALSE(log.contains(QStringLiteral("sorunsuz")));
}

// One real crash supplies the report for all the runs below. They share its state folder, so the
// listing finds the same single file each time.
TEST(CrashCommandLine, ListsAndSendsACapturedReport) {
  QTemporaryDir state;
  const Outcome crashed = runChild({QStringLiteral("null"), QStringLiteral("studio")},
                                   {{"XDG_STATE_HOME", state.path().toStdString()}});
  ASSERT_NE(crashed.signal, 0);

  const StudioRun any = runStudio({QStringLiteral("--crashscan"), QStringLiteral("--crashany")}, state.path());
  EXPECT_EQ(any.status, 0);
  const QStringList listed = lines(any.out);
  // One line for the count and one for the report.
  ASSERT_EQ(listed.size(), 2) << any.out.toStdString();
  EXPECT_EQ(listed[0], QStringLiteral("bulunan döküm: 1"));
  EXPECT_TRUE(listed[1].startsWith(QStringLiteral("  Pellavo-")));
  EXPECT_TRUE(listed[1].contains(QStringLiteral(" · crash_child 1.2.3 (45) · ")));
  EXPECT_TRUE(listed[1].endsWith(QStringLiteral(" KB")));
  // The listing line is indented by two spaces; the id is what stands between them and the first
  // separator. The send result must name the same id.
  const QString id = listed[1].mid(2).section(QStringLiteral(" · "), 0, 0);

  // A test program lives in a build tree: without --crashany it does not count.
  const StudioRun strict = runStudio({QStringLiteral("--crashscan")}, state.path());
  EXPECT_EQ(strict.status, 0);
  EXPECT_EQ(strict.out, QStringLiteral("bulunan döküm: 0\n"));

  // Only the server of this world is used. The studio program reads its reports from the state
  // folder, not from the world's.
  ReportsWorld world;
  const StudioRun sent = runStudio({QStringLiteral("--crashsend"), QString::fromLatin1(world.server.origin()),
                              QStringLiteral("--crashany")},
                             state.path());
  EXPECT_EQ(sent.status, 0);
  EXPECT_TRUE(sent.out.contains(QStringLiteral("[sorun] döküm gönderildi: ") + id + QStringLiteral(" → 200")))
      << sent.out.toStdString();
  // Exactly one post for one report, on the service path that was added to the bare origin.
  ASSERT_EQ(world.server.requests().size(), 1);
  EXPECT_EQ(world.server.requests()[0].path, ReportsWorld::kPath);

  // An address that is missing, is another option or is no address at all leaves just the two
  // listing lines. Plain http to another machine is refused with a message, which makes three.
  const struct {
    QStringList args;
    const char* says;  // a line it prints besides the listing, or none
  } unsent[] = {
      {{QStringLiteral("--crashany"), QStringLiteral("--crashsend")}, nullptr},
      {{QStringLiteral("--crashsend"), QStringLiteral("--crashany")}, nullptr},
      {{QStringLiteral("--crashsend"), QStringLiteral("kein adres"), QStringLiteral("--crashany")}, nullptr},
      {{QStringLiteral("--crashsend"), QStringLiteral("http://example.com/"), QStringLiteral("--crashany")},
       "[sorun] döküm gönderilemedi: "},
  };
  for (const auto& c : unsent) {
    const StudioRun run = runStudio(c.args, state.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(lines(run.out).size(), c.says ? 3 : 2) << run.out.toStdString();
    if (c.says) {
      EXPECT_TRUE(lines(run.out).value(2).startsWith(QString::fromUtf8(c.says)));
    }
  }
  // The count is still 1 from the successful send, so none of the four runs reached the server.
  EXPECT_EQ(world.server.requests().size(), 1);
}
