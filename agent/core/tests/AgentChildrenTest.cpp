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

#include <chrono>
#include <filesystem>
#include <thread>

namespace pellavo {
namespace {

QStringList openDescriptors(pid_t pid) {
  QStringList fds = QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  std::sort(fds.begin(), fds.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
  return fds;
}

pid_t parentOf(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray text = stat.readAll();
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  return fields.size() > 1 ? pid_t(fields[1].toInt()) : -1;
}

struct StopRow {
  const char* name;
  bool ignoresTerm;
  bool leavesGroup;  // the grandchild goes to a session of its own
  int status;  // of the stand-in once stopped
};
void PrintTo(const StopRow& row, std::ostream* os) { *os << row.name; }

class AgentStopTest : public ::testing::TestWithParam<StopRow> {};

// A cancelled task's agent and what the agent started end together, by
// SIGTERM or, when ignored, by SIGKILL after the grace, also a grandchild
// that left the agent's group; none saw any of the studio's descriptors (the
// two below stand for its random device and the pipe of another child, both
// opened without close-on-exec).
TEST_P(AgentStopTest, ACancelEndsTheAgentsWholeTree) {
  const StopRow& row = GetParam();
  QTemporaryDir dir;
  const QString pids = dir.filePath(QStringLiteral("pids"));
  const QString agent = test::writeStandIn(dir.filePath(QStringLiteral("bin")), QStringLiteral("claude"), pids,
                                           row.leavesGroup ? test::leavingBody() : test::hangBody(row.ignoresTerm));
  const int random = ::open("/dev/urandom", O_RDONLY);
  int leakedPipe[2];
  ASSERT_EQ(::pipe(leakedPipe), 0);
  const TaskTokenPtr token = StudioTasks::shared().token();
  auto started = spawnProcess(agent, {}, std::nullopt, dir.path(), {}, {token, false, {}});
  ::close(random);
  ::close(leakedPipe[0]);
  ::close(leakedPipe[1]);
  ASSERT_TRUE(started.ok()) << started.failure().message.toStdString();
  const std::shared_ptr<ProcessBox> box = started.value();
  ASSERT_TRUE(test::waitUntil([&] { return test::recordedPids(pids).size() == 2; }));
  const QList<pid_t> ids = test::recordedPids(pids);
  // The agent is the child of the run's guard, in the guard's group.
  ASSERT_TRUE(box->guarded());
  EXPECT_EQ(parentOf(ids[0]), box->pid());
  EXPECT_EQ(::getpgid(ids[0]), box->pid());
  EXPECT_EQ(::getpgid(ids[1]), row.leavesGroup ? ids[1] : box->pid());
  // The grandchild holds what the shell passed on: only the standard three
  // (once its loader has closed the libraries it opened; a leak stays open).
  const QStringList standard{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
  EXPECT_TRUE(test::waitUntil([&] { return openDescriptors(ids[1]) == standard; })) << openDescriptors(ids[1]).join(' ').toStdString();

  std::thread waiter([box] { box->wait(); });
  token->cancel();
  EXPECT_TRUE(test::waitUntil([&] { return test::allGone(ids); }, test::kRunEndSeconds));
  waiter.join();
  EXPECT_EQ(box->wait(), row.status);
  // A cancelled token starts nothing more.
  auto late = spawnProcess(agent, {}, std::nullopt, dir.path(), {}, {token, false, {}});
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.failure().code, QStringLiteral("cancelled"));
}

INSTANTIATE_TEST_SUITE_P(Rows, AgentStopTest,
                         ::testing::Values(StopRow{"endsOnTerm", false, false, SIGTERM},
                                           StopRow{"ignoresTerm", true, false, SIGKILL},
                                           StopRow{"leftItsGroup", true, true, SIGKILL}),
                         [](const auto& info) { return std::string(info.param.name); });

// The child half: a stand-in "studio" that starts an agent, whose grandchild
// leaves its group and ignores SIGTERM, with a temporary folder of the run's
// own, and waits to be killed. Killed, its run's whole tree ends within the
// run's promise and the folder goes, which the studio could not do itself.
TEST(AgentChildren, DieWithAKilledStudio) {
  const QString childPids = qEnvironmentVariable("PELLAVO_PDEATH_PIDS");
  if (!childPids.isEmpty()) {
    const QString agent = test::writeStandIn(QFileInfo(childPids).absolutePath() + QStringLiteral("/bin"),
                                             QStringLiteral("codex"), childPids, test::leavingBody());
    const QString own = QFileInfo(childPids).absolutePath() + QStringLiteral("/run");
    auto started = spawnProcess(agent, {}, std::nullopt, QDir::tempPath(), {}, {{}, false, {own}});
    ASSERT_TRUE(started.ok());
    for (;;) ::pause();
  }
  QTemporaryDir dir;
  const QString pids = dir.filePath(QStringLiteral("pids"));
  const QString own = dir.filePath(QStringLiteral("run"));
  ASSERT_TRUE(QDir().mkpath(own + QStringLiteral("/inside")));
  QProcess studio;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PELLAVO_PDEATH_PIDS"), pids);
  studio.setProcessEnvironment(env);
  studio.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=AgentChildren.DieWithAKilledStudio")});
  ASSERT_TRUE(studio.waitForStarted());
  // The agent and the grandchild that left its group.
  ASSERT_TRUE(test::waitUntil([&] { return test::recordedPids(pids).size() == 2; }));
  const QList<pid_t> ids = test::recordedPids(pids);
  EXPECT_FALSE(test::processGone(ids[1]));
  EXPECT_NE(::getpgid(ids[1]), ::getpgid(ids[0]));
  ::kill(pid_t(studio.processId()), SIGKILL);
  EXPECT_TRUE(test::waitUntil([&] { return test::allGone(ids) && !QFileInfo::exists(own); }, test::kRunEndSeconds))
      << "left: " << (test::allGone(ids) ? "the run's folder" : "processes of the run");
  studio.waitForFinished();
  for (pid_t pid : ids)
    if (!test::processGone(pid)) ::kill(pid, SIGKILL);
}

// A guard killed outright cannot end its run; the studio, reaping it, ends
// what the run left: a child in the agent's group, one in a session of its
// own, and a daemon that forked twice with its child, all gone to init.
TEST(AgentChildren, AKilledGuardTakesItsRunWithIt) {
  QTemporaryDir dir;
  const QString pids = dir.filePath(QStringLiteral("pids"));
  const QString body = QStringLiteral(
      "export PIDS\n"
      "sleep 600 &\n"
      "echo $! >> \"$PIDS\"\n"
      "setsid sh -c 'echo $$ >> \"$PIDS\"; exec sleep 600' &\n"
      "sh -c 'sh -c '\\''echo $$ >> \"$PIDS\"; sleep 600 & echo $! >> \"$PIDS\"; wait'\\'' &'\n"
      "wait");
  const QString agent = test::writeStandIn(dir.filePath(QStringLiteral("bin")), QStringLiteral("claude"), pids, body);
  auto started = spawnProcess(agent, {}, std::nullopt, dir.path(), {});
  ASSERT_TRUE(started.ok()) << started.failure().message.toStdString();
  const std::shared_ptr<ProcessBox> box = started.value();
  ASSERT_TRUE(box->guarded());
  // The agent, its child, the one in its own session, the daemon and its child.
  ASSERT_TRUE(test::waitUntil([&] { return test::recordedPids(pids).size() == 5; }));
  const QList<pid_t> ids = test::recordedPids(pids);
  ASSERT_TRUE(box->signal(SIGKILL));
  box->wait();
  EXPECT_TRUE(test::waitUntil([&] { return test::allGone(ids); }, test::kRunEndSeconds));
  for (pid_t pid : ids)
    if (!test::processGone(pid)) ::kill(pid, SIGKILL);
}

// An agent that ends leaves nothing of its run behind: what it started is
// ended by the run's guard, and the run's status is the agent's own.
TEST(AgentChildren, WhatAnEndedAgentStartedEndsWithTheRun) {
  QTemporaryDir dir;
  const QString pids = dir.filePath(QStringLiteral("pids"));
  const QString agent = test::writeStandIn(dir.filePath(QStringLiteral("bin")), QStringLiteral("claude"), pids,
                                           QStringLiteral("sleep 600 &\necho $! >> \"$PIDS\"\nexit 3"));
  auto started = spawnProcess(agent, {}, std::nullopt, dir.path(), {});
  ASSERT_TRUE(started.ok()) << started.failure().message.toStdString();
  EXPECT_EQ(started.value()->wait(), 3);
  const QList<pid_t> ids = test::recordedPids(pids);
  ASSERT_EQ(ids.size(), 2);
  EXPECT_TRUE(test::waitUntil([&] { return test::allGone(ids); }, test::kRunEndSeconds));
  for (pid_t pid : ids)
    if (!test::processGone(pid)) ::kill(pid, SIGKILL);
}

// The start's sweep: this studio's run folders older than a day, nothing else.
TEST(AgentChildren, StaleRunFoldersGoAtTheStart) {
  QTemporaryDir tmp;
  const QString prefix = QLatin1String(kAgentRunFolderPrefix);
  struct Row {
    QString name;
    bool old;
    bool goes;
  };
  const Row rows[] = {
      {prefix + QStringLiteral("kisa-cagri-old"), true, true},
      {prefix + QStringLiteral("kisa-new"), false, false},
      {QStringLiteral("other-old"), true, false},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(QDir(tmp.path()).mkpath(r.name + QStringLiteral("/istek")));
    if (r.old)
      std::filesystem::last_write_time(QFile::encodeName(tmp.filePath(r.name)).toStdString(),
                                       std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
  }
  // A file of the prefix is not a run's folder.
  QFile file(tmp.filePath(prefix + QStringLiteral("file")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_EQ(removeStaleAgentRunFolders(tmp.path()), 1);
  for (const Row& r : rows) EXPECT_EQ(QFileInfo::exists(tmp.filePath(r.name)), !r.goes) << r.name.toStdString();
  EXPECT_TRUE(QFileInfo::exists(file.fileName()));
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
