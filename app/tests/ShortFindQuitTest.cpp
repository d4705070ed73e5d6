// The studio's own program, windowed (offscreen), finding shorts in a take
// with a stand-in `claude` that never answers: a SIGTERM ends the studio and
// every process of the agent, and a SIGKILLed studio takes its agent's whole
// run along, what left the agent's group too.
// The processes are checked by the ids the stand-in writes, never by name.

#include "agent/core/AgentProcess.h"
#include "agent/testing/fake-agent/StandInScripts.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/silence/SilenceCutter.h"
#include "support/Defaults.h"
#include "test/support/HarnessEnvironment.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/prctl.h>

namespace pellavo {
namespace {

using namespace editortest;

// A take of 30 s whose microphone lane already has its words, so that the
// find reaches the agent at once.
bool writeSpokenTake(const QString& folder) {
  writeTake(folder, {stateLine(0, QUuid::createUuid())}, {{100, 0}, {130, 0}}, [](TakeFormat::Manifest& m) {
    m.audio.push_back({"mic", "Mikrofon", "mic", "mic.wav", 100});
  });
  QFile(QDir(folder).filePath(QStringLiteral("mic.wav"))).open(QIODevice::WriteOnly);
  std::unique_ptr<EditorDocument> doc = EditorDocument::open(folder, EditorLibraries::none());
  if (!doc) return false;
  QTemporaryDir settings;
  Defaults defaults(settings.filePath(QStringLiteral("defaults.json")), {});
  SilenceCutter cutter(*doc, defaults, {.language = [] { return QStringLiteral("en_US"); }});
  const std::optional<EditorAudioLane> lane = cutter.speechLane();
  if (!lane) return false;
  SilenceCut::Analysis a;
  a.duration = 30;
  const char* text[] = {"today", "we", "build", "a", "rocket", "and", "it", "flies", "very", "high"};
  for (int i = 0; i < 30; ++i) a.words.push_back({i * 0.9, i * 0.9 + 0.6, QString::fromLatin1(text[i % 10]), {}, {}});
  a.usedTranscript = true;
  a.version = SilenceCut::analysisVersion;
  a.levels = std::vector<float>(60, 0.3f);
  SilenceCutter::saveAnalysis(a, SilenceCutter::laneCacheURL(folder, *lane));
  return true;
}

// A `claude` that answers the set-up's probes and then, asked for shorts,
// starts two grandchildren and hangs: one in its group, one that leaves it
// for a session of its own; `ignoreTerm` makes all three ignore SIGTERM.
// Once both grandchildren's ids are written, "<pids>.find" names the
// hanging agent.
QString writeHangingClaude(const QString& bin, const QString& pids, bool ignoreTerm) {
  return test::writeStandIn(bin, QStringLiteral("claude"), pids,
                            QStringLiteral("case \"$1\" in\n"
                                           "  --version) echo '2.1.0 (Claude Code)'; exit 0 ;;\n"
                                           "  auth) echo '{\"loggedIn\": true}'; exit 0 ;;\n"
                                           "esac\n"
                                           "%1"
                                           "export PIDS\n"
                                           "sleep 600 &\n"
                                           "echo $! >> \"$PIDS\"\n"
                                           "echo $$ > \"$PIDS.part\"\n"
                                           "setsid sh -c 'echo $$ >> \"$PIDS\"; mv \"$PIDS.part\" \"$PIDS.find\"; exec sleep 600' &\n"
                                           "wait\n")
                                .arg(ignoreTerm ? QStringLiteral("trap '' TERM\n") : QString()));
}

// The folders of this user in `folder` whose names begin as the agent runs' do.
QStringList runFolders(const QString& folder) {
  return QDir(folder).entryList({QLatin1String(kAgentRunFolderPrefix) + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
}

class ShortFindQuit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(writeSpokenTake(take.path()));
    pids = bin.filePath(QStringLiteral("pids"));
  }
  void TearDown() override {
    // Nothing of a failed run stays behind.
    for (pid_t pid : test::recordedPids(pids))
      if (!test::processGone(pid)) ::kill(pid, SIGKILL);
  }
  // The studio with the take open in its editor, finding with claude, until the agent was asked.
  bool startFind(QProcess& studio) {
    QProcessEnvironment env = test::harnessEnvironment(home.path(), bench.path(), QStringLiteral("shortfind=") + take.path());
    env.insert(QStringLiteral("PATH"), bin.path() + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    // The run's temporary folders land here, where the test can see them.
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    studio.setProcessEnvironment(env);
    studio.setStandardOutputFile(QProcess::nullDevice());
    studio.setStandardErrorFile(bench.filePath(QStringLiteral("studio.log")));
    // The studio dies with this test, whatever happens to it.
    studio.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    studio.start(QStringLiteral(PELLAVO_BINARY), {QStringLiteral("-shorts.engine"), QStringLiteral("claude")});
    if (!studio.waitForStarted(10000)) return false;
    return test::waitUntil([&] { return QFile::exists(pids + QStringLiteral(".find")); }, 120);
  }
  pid_t agent() const {
    QFile file(pids + QStringLiteral(".find"));
    return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
  }
  QString log() const {
    QFile file(bench.filePath(QStringLiteral("studio.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  QTemporaryDir home, bench, take, bin, tmp;
  QString pids;
};

TEST_F(ShortFindQuit, ASigtermDuringAFindEndsTheStudioAndEveryProcessOfTheAgent) {
  writeHangingClaude(bin.path(), pids, true);
  QProcess studio;
  ASSERT_TRUE(startFind(studio)) << log().right(3000).toStdString();
  ASSERT_FALSE(test::processGone(agent()));
  QElapsedTimer quit;
  quit.start();
  ::kill(pid_t(studio.processId()), SIGTERM);
  // Without the quit's cancel the studio would wait for the agent's 20 minutes.
  ASSERT_TRUE(studio.waitForFinished(10000)) << log().right(3000).toStdString();
  std::printf("quit took %.2f s\n", double(quit.elapsed()) / 1000);
  EXPECT_EQ(studio.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(studio.exitCode(), 0);
  // Ended by their guard before the studio ended, they are gone a moment after.
  EXPECT_TRUE(test::waitUntil([&] { return test::allGone(test::recordedPids(pids)); }));
  EXPECT_TRUE(runFolders(tmp.path()).isEmpty()) << runFolders(tmp.path()).join(u' ').toStdString();
}

// Killed outright, the studio can end nothing itself: its agent's guard ends
// the whole run within the run's promise, the grandchild that left the
// agent's group and ignores SIGTERM included, and removes the call's folder,
// which holds the transcript.
TEST_F(ShortFindQuit, AKilledStudiosWholeRunEndsWithIt) {
  writeHangingClaude(bin.path(), pids, true);
  QProcess studio;
  ASSERT_TRUE(startFind(studio)) << log().right(3000).toStdString();
  const QList<pid_t> run = test::recordedPids(pids);
  ASSERT_FALSE(test::allGone(run));
  ASSERT_GT(agent(), 0);
  ASSERT_FALSE(runFolders(tmp.path()).isEmpty());
  studio.kill();
  EXPECT_TRUE(test::waitUntil([&] { return test::allGone(run); }, test::kRunEndSeconds));
  EXPECT_TRUE(test::waitUntil([&] { return runFolders(tmp.path()).isEmpty(); }, test::kRunEndSeconds))
      << runFolders(tmp.path()).join(u' ').toStdString();
  studio.waitForFinished(10000);
}

}  // namespace
}  // namespace pellavo
