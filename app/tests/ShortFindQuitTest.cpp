// The studio's own program, windowed (offscreen), finding shorts in a take
// with a stand-in `claude` that never answers: a SIGTERM ends the studio and
// every process of the agent, and a SIGKILLed studio takes its agent along.
// The processes are checked by the ids the stand-in writes, never by name.

#include "agent/testing/fake-agent/StandInScripts.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/silence/SilenceCutter.h"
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
  SilenceCutter cutter(*doc, {.language = [] { return QStringLiteral("en_US"); }});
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
// starts a grandchild and hangs; `ignoreTerm` makes both ignore SIGTERM. Once
// the grandchild's id is written, "<pids>.find" names the hanging agent.
QString writeHangingClaude(const QString& bin, const QString& pids, bool ignoreTerm) {
  return test::writeStandIn(bin, QStringLiteral("claude"), pids,
                            QStringLiteral("case \"$1\" in\n"
                                           "  --version) echo '2.1.0 (Claude Code)'; exit 0 ;;\n"
                                           "  auth) echo '{\"loggedIn\": true}'; exit 0 ;;\n"
                                           "esac\n"
                                           "%1"
                                           "sleep 600 &\n"
                                           "echo $! >> \"$PIDS\"\n"
                                           "echo $$ > \"$PIDS.part\" && mv \"$PIDS.part\" \"$PIDS.find\"\n"
                                           "wait\n")
                                .arg(ignoreTerm ? QStringLiteral("trap '' TERM\n") : QString()));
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

  QTemporaryDir home, bench, take, bin;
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
  // Killed with their group before the studio ended, they are gone a moment after.
  EXPECT_TRUE(test::waitUntil([&] { return test::allGone(test::recordedPids(pids)); }));
}

TEST_F(ShortFindQuit, AKilledStudiosAgentDiesWithIt) {
  writeHangingClaude(bin.path(), pids, true);
  QProcess studio;
  ASSERT_TRUE(startFind(studio)) << log().right(3000).toStdString();
  const pid_t agent = this->agent();
  ASSERT_GT(agent, 0);
  ASSERT_FALSE(test::processGone(agent));
  studio.kill();
  studio.waitForFinished(10000);
  EXPECT_TRUE(test::waitUntil([&] { return test::processGone(agent); }));
}

}  // namespace
}  // namespace pellavo
