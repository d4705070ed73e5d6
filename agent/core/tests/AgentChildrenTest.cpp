// The agents' children through the studio's real process code, with shell
// stand-ins that hang, ignore SIGTERM and flood: what they inherit, whom a
// cancel reaches, and that a killed studio takes its agent with it.

#include "agent/core/AgentProcess.h"
#include "agent/testing/fake-agent/StandInScripts.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

namespace pellavo {
namespace {

QStringList openDescriptors(pid_t pid) {
  QStringList fds = QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  std::sort(fds.begin(), fds.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
  return fds;
}

struct StopRow {
  const char* name;
  bool ignoresTerm;
  int status;  // of the stand-in once stopped
};
void PrintTo(const StopRow& row, std::ostream* os) { *os << row.name; }

class AgentStopTest : public ::testing::TestWithParam<StopRow> {};

// A cancelled task's agent and what the agent started end together, by
// SIGTERM or, when ignored, by SIGKILL after the grace; neither saw any of the
// studio's descriptors (the two below stand for its random device and the
// pipe of another child, both opened without close-on-exec).
TEST_P(AgentStopTest, ACancelEndsTheAgentsWholeGroup) {
  const StopRow& row = GetParam();
  QTemporaryDir dir;
  const QString pids = dir.filePath(QStringLiteral("pids"));
  const QString agent = test::writeStandIn(dir.filePath(QStringLiteral("bin")), QStringLiteral("claude"), pids,
                                           test::hangBody(row.ignoresTerm));
  const int random = ::open("/dev/urandom", O_RDONLY);
  int leakedPipe[2];
  ASSERT_EQ(::pipe(leakedPipe), 0);
  const TaskTokenPtr token = StudioTasks::shared().token();
  auto started = spawnProcess(agent, {}, std::nullopt, dir.path(), {}, {token});
  ::close(random);
  ::close(leakedPipe[0]);
  ::close(leakedPipe[1]);
  ASSERT_TRUE(started.ok()) << started.failure().message.toStdString();
  const std::shared_ptr<ProcessBox> box = started.value();
  ASSERT_TRUE(test::waitUntil([&] { return test::recordedPids(pids).size() == 2; }));
  const QList<pid_t> ids = test::recordedPids(pids);
  EXPECT_EQ(ids[0], box->pid());
  EXPECT_EQ(::getpgid(ids[0]), ids[0]);
  EXPECT_EQ(::getpgid(ids[1]), ids[0]);
  // The grandchild holds what the shell passed on: only the standard three
  // (once its loader has closed the libraries it opened; a leak stays open).
  const QStringList standard{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
  EXPECT_TRUE(test::waitUntil([&] { return openDescriptors(ids[1]) == standard; }, 5)) << openDescriptors(ids[1]).join(' ').toStdString();

  std::thread waiter([box] { box->wait(); });
  token->cancel();
  waiter.join();
  EXPECT_EQ(box->wait(), row.status);
  EXPECT_TRUE(test::waitUntil([&] { return test::allGone(ids); }));
  // A cancelled token starts nothing more.
  auto late = spawnProcess(agent, {}, std::nullopt, dir.path(), {}, {token});
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.failure().code, QStringLiteral("cancelled"));
}

INSTANTIATE_TEST_SUITE_P(Rows, AgentStopTest,
                         ::testing::Values(StopRow{"endsOnTerm", false, SIGTERM}, StopRow{"ignoresTerm", true, SIGKILL}),
                         [](const auto& info) { return std::string(info.param.name); });

// The child half: a stand-in "studio" that starts an agent and waits to be killed.
TEST(AgentChildren, DieWithAKilledStudio) {
  const QString childPids = qEnvironmentVariable("PELLAVO_PDEATH_PIDS");
  if (!childPids.isEmpty()) {
    const QString agent = test::writeStandIn(QFileInfo(childPids).absolutePath() + QStringLiteral("/bin"),
                                             QStringLiteral("codex"), childPids, QStringLiteral("exec sleep 600"));
    auto started = spawnProcess(agent, {}, std::nullopt, QDir::tempPath(), {});
    ASSERT_TRUE(started.ok());
    for (;;) ::pause();
  }
  QTemporaryDir dir;
  const QString pids = dir.filePath(QStringLiteral("pids"));
  QProcess studio;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PELLAVO_PDEATH_PIDS"), pids);
  studio.setProcessEnvironment(env);
  studio.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=AgentChildren.DieWithAKilledStudio")});
  ASSERT_TRUE(studio.waitForStarted());
  ASSERT_TRUE(test::waitUntil([&] { return test::recordedPids(pids).size() == 1; }, 20));
  const pid_t agent = test::recordedPids(pids).front();
  EXPECT_FALSE(test::processGone(agent));
  ::kill(pid_t(studio.processId()), SIGKILL);
  studio.waitForFinished();
  EXPECT_TRUE(test::waitUntil([&] { return test::processGone(agent); }));
  if (!test::processGone(agent)) ::kill(agent, SIGKILL);
}

// A probe that floods keeps only the last of what it wrote.
TEST(AgentChildren, AFloodingProbeIsHeldToItsLimit) {
  QTemporaryDir dir;
  const QString tool = test::writeStandIn(dir.path(), QStringLiteral("claude"), dir.filePath(QStringLiteral("pids")),
                                          QStringLiteral("head -c 50000000 /dev/zero | tr '\\000' x\necho\necho '2.1.0 (Claude Code)'"));
  const ToolResult r = runAgentTool(tool, {QStringLiteral("--version")}, std::nullopt, 60);
  EXPECT_EQ(r.status, 0);
  EXPECT_LE(r.output.size(), kToolOutputLimit);
  EXPECT_TRUE(r.output.endsWith(QStringLiteral("2.1.0 (Claude Code)\n")));
}

}  // namespace
}  // namespace pellavo
