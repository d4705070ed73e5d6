/*
 * Runs real child processes through runAgentTool and spawnProcess, and checks the folder list,
 * login shell path and environment that agents are started with. Some runs start the fake agent,
 * which takes its orders from environment variables and a script file and writes what it saw to a
 * record file; the tests compare that record with the returned status and output. The later tests
 * change variables of the test process itself, so each has to undo its changes before the next
 * test runs.
 */
#include "agent/core/AgentProcess.h"
#include "agent/testing/fake-agent/FakeAgentFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>

namespace pellavo {
namespace {

using test::writeAgentScript;

struct ToolRow {
  const char* name;
  QList<QJsonObject> script;
  double limit;
  // The exit status, or the signal's number when a signal ended the tool: 3 after exitWith(3),
  // SIGTERM for a run stopped at its limit.
  int status;
  const char* output;      // contained in the output
  // SIGKILL cannot be caught, so it is missing here even where it ended the run.
  QList<int> signalsSeen;  // as the stand-in recorded them
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in ToolRow's namespace;
// without it a failing row would be printed as raw bytes.
void PrintTo(const ToolRow& row, std::ostream* os) { *os << row.name; }

class RunAgentToolTest : public ::testing::TestWithParam<ToolRow> {};

TEST_P(RunAgentToolTest, EndsAsTheTableSays) {
  const ToolRow& row = GetParam();
  QTemporaryDir dir;
  const QString script = writeAgentScript(dir.filePath(QStringLiteral("script.jsonl")), row.script);
  const QString record = dir.filePath(QStringLiteral("record.jsonl"));
  AgentEnvironment env = currentEnvironment();
  env[QStringLiteral("FAKE_AGENT_SCRIPT")] = script;
  env[QStringLiteral("FAKE_AGENT_RECORD")] = record;
  // "run" is no chat turn to the fake agent, so it leaves standard input alone and goes straight
  // to the script.
  const ToolResult r = runAgentTool(QStringLiteral(PELLAVO_FAKE_AGENT), {QStringLiteral("run")}, env, row.limit);
  EXPECT_EQ(r.status, row.status);
  EXPECT_TRUE(r.output.contains(QString::fromUtf8(row.output))) << r.output.toStdString();
  EXPECT_EQ(test::recordedSignals(record), row.signalsSeen);
  // Run in the home folder.
  const QList<QJsonObject> lines = test::readRecord(record);
  // first() needs a non-empty list. The start line is written before the replay begins, so a run
  // killed during its script still leaves one.
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.first().value(QStringLiteral("cwd")).toString(), QDir::homePath());
}

QJsonObject out(const char* text) { return {{QStringLiteral("out"), QString::fromUtf8(text)}}; }
QJsonObject err(const char* text) { return {{QStringLiteral("err"), QString::fromUtf8(text)}}; }
// The fake agent resumes an interrupted sleep with the time left, so a handled SIGTERM does not
// cut it short.
QJsonObject sleepMs(int ms) { return {{QStringLiteral("sleepMs"), ms}}; }
// This installs a handler that records the signal and returns, so SIGTERM still appears in the
// record although the process lives on.
QJsonObject ignoreTerm() { return {{QStringLiteral("ignore"), QJsonArray{QStringLiteral("TERM")}}}; }
QJsonObject exitWith(int status) { return {{QStringLiteral("exit"), status}}; }

// inTime needs both streams joined in the order they were written, and ends with 0 because its
// script runs out without an exit step. pastTheLimit records SIGTERM and then dies of it;
// ignoresTerm survives it, so SIGKILL has to end the run.
INSTANTIATE_TEST_SUITE_P(
    Rows, RunAgentToolTest,
    ::testing::Values(ToolRow{"stderrOnly", {err("only on standard error"), exitWith(3)}, 10, 3, "only on standard error", {}},
                      ToolRow{"inTime", {out("first"), err("second"), out("third")}, 10, 0, "first\nsecond\nthird", {}},
                      ToolRow{"pastTheLimit", {out("partial"), sleepMs(60000)}, 0.3, SIGTERM, "partial", {SIGTERM}},
                      ToolRow{"ignoresTerm", {ignoreTerm(), out("partial"), sleepMs(60000)}, 0.3, SIGKILL, "partial", {SIGTERM}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunAgentTool, StandardInputIsAtItsEndAtOnce) {
  // The stand-in reads standard input to its end for a turn; a tool that asks
  // a question must not wait for an answer.
  QTemporaryDir dir;
  const QString record = dir.filePath(QStringLiteral("record.jsonl"));
  AgentEnvironment env = currentEnvironment();
  env[QStringLiteral("FAKE_AGENT_RECORD")] = record;
  env[QStringLiteral("FAKE_AGENT_KIND")] = QStringLiteral("claude");
  // As claude, "-p" is a chat turn, so the fake agent reads standard input before anything else.
  // An input left open would hold it there until the limit of 30.
  const ToolResult r = runAgentTool(QStringLiteral(PELLAVO_FAKE_AGENT), {QStringLiteral("-p")}, env, 30);
  EXPECT_EQ(r.status, 0);
  const QList<QJsonObject> lines = test::readRecord(record);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.first().value(QStringLiteral("stdin")).toString(), QString());
  // No signal in the record means the tool ended by itself and was not stopped at the limit.
  EXPECT_TRUE(test::recordedSignals(record).isEmpty());
}

TEST(RunAgentTool, MissingExecutableFailsWithoutWaiting) {
  // The limit is large so that a failed start which waited for it would be plain to see. -1 cannot
  // be mistaken for an exit status, and the output must still carry some text.
  const ToolResult r = runAgentTool(QStringLiteral("/nonexistent/claude"), {QStringLiteral("--version")}, std::nullopt, 600);
  EXPECT_EQ(r.status, -1);
  EXPECT_FALSE(r.output.isEmpty());
}

TEST(RunAgentTool, OutputInvalidAsUtf8IsReplacedNotRejected) {
  // printf receives the five characters \377b after its own parsing of "a" and turns the octal
  // escape into the byte 0xFF, which no valid UTF-8 contains.
  const ToolResult r = runAgentTool(QStringLiteral("/usr/bin/printf"), {QStringLiteral("a\\377b")}, std::nullopt, 10);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, QStringLiteral("a\uFFFDb"));
}

TEST(ProcessBox, SignalAfterTheReapReachesNobody) {
  auto started = spawnProcess(QStringLiteral("/bin/true"), {}, std::nullopt, QString(), {});
  ASSERT_TRUE(started.ok());
  auto box = started.value();
  EXPECT_EQ(box->wait(), 0);
  EXPECT_FALSE(box->isRunning());
  // Once a child is reaped the system may give its process id to another process, so signal() has
  // to refuse. The second wait() must return the status already collected.
  EXPECT_FALSE(box->signal(SIGTERM));
  EXPECT_EQ(box->wait(), 0);
}

TEST(SearchFolders, OrderDuplicatesAndJunk) {
  const QString home = QDir::homePath();
  const QString nvm = home + QStringLiteral("/.nvm/versions/node");
  // Only the version folders are made, not the bin folders inside them, yet those are expected in
  // the list. Versions compare as numbers, newest first: as text, v9.9.0 would come before
  // v22.3.0.
  for (const char* v : {"v18.20.4", "v22.3.0", "v20.11.1", "v9.9.0", "v10.0.0"}) QDir().mkpath(nvm + QLatin1Char('/') + QLatin1String(v));
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", "/usr/bin:relative/bin::/studio/own");
  // The relative and empty entries of both paths must vanish. Login folders lead, the well-known
  // and nvm folders follow, and /studio/own from the process's PATH comes after them; no folder is
  // listed twice.
  const QStringList folders =
      agentSearchFoldersWith(QStringLiteral("/login/first:/opt/homebrew/bin:bin::") + home + QStringLiteral("/.local/bin"));
  qputenv("PATH", oldPath);
  QDir(home + QStringLiteral("/.nvm")).removeRecursively();

  const QStringList expected{QStringLiteral("/login/first"),
                             QStringLiteral("/opt/homebrew/bin"),
                             home + QStringLiteral("/.local/bin"),
                             QStringLiteral("/usr/local/bin"),
                             home + QStringLiteral("/.claude/local"),
                             home + QStringLiteral("/.npm-global/bin"),
                             home + QStringLiteral("/.bun/bin"),
                             home + QStringLiteral("/.volta/bin"),
                             home + QStringLiteral("/Library/pnpm"),
                             home + QStringLiteral("/.yarn/bin"),
                             nvm + QStringLiteral("/v22.3.0/bin"),
                             nvm + QStringLiteral("/v20.11.1/bin"),
                             nvm + QStringLiteral("/v18.20.4/bin"),
                             nvm + QStringLiteral("/v10.0.0/bin"),
                             nvm + QStringLiteral("/v9.9.0/bin"),
                             QStringLiteral("/usr/bin"),
                             QStringLiteral("/studio/own"),
                             QStringLiteral("/bin"),
                             QStringLiteral("/usr/sbin"),
                             QStringLiteral("/sbin")};
  EXPECT_EQ(folders, expected);
}

TEST(SearchFolders, LoginShellBannerLeavesOnlyItsPath) {
  // A login shell whose start-up file prints a banner: only the last line is PATH.
  QTemporaryDir dir;
  const QString shell = dir.filePath(QStringLiteral("shell"));
  QFile file(shell);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\necho 'Welcome, friend'\nPATH=/from/login:/also/login\nexport PATH\nshift 2\neval \"$1\"\n");
  // The text must be on disk and the file closed before it is run; Linux refuses to execute a file
  // that is open for writing.
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray oldShell = qgetenv("SHELL");
  qputenv("SHELL", QFile::encodeName(shell));
  EXPECT_EQ(loginShell(), shell);
  // The script drops two arguments and evaluates the third, so the command that prints PATH has to
  // be passed in that place.
  EXPECT_EQ(loginShellPath(), QStringLiteral("/from/login:/also/login"));
  qputenv("SHELL", QFile::encodeName(dir.filePath(QStringLiteral("not-there"))));
  // Not executable (and the password entry's shell may be anything): never the missing file.
  EXPECT_NE(loginShell(), dir.filePath(QStringLiteral("not-there")));
  qputenv("SHELL", oldShell);
}

TEST(ChildEnvironment, DropsNestedAgentVariablesAndSetsNoColor) {
  struct Var {
    const char* name;
    bool kept;
  };
  // CLAUDE_CONFIG_DIR and PELLAVO_KIT_ROOT are exceptions to their prefixes. Names are matched by
  // case, and PELLAVOX lacks the underscore, so both stay.
  const Var vars[] = {{"CLAUDECODE", false},         {"CLAUDE_CODE_ENTRYPOINT", false}, {"CLAUDE_AGENT_SDK_VERSION", false},
                      {"CLAUDE_PID", false},         {"CLAUDE_EFFORT", false},          {"PELLAVO_FPS", false},
                      {"PELLAVO_KIT_ROOT", true},    {"CLAUDE_CONFIG_DIR", true},       {"claudecode", true},
                      {"PELLAVOX", true}};
  for (const Var& v : vars) qputenv(v.name, "x");
  qputenv("NO_COLOR", "0");
  const AgentEnvironment withPath = agentChildEnvironment(QStringLiteral("/a:/b"));
  const QString inherited = qEnvironmentVariable("PATH");
  // An empty path means that the child keeps the PATH of this process.
  const AgentEnvironment withoutPath = agentChildEnvironment(QString());
  for (const Var& v : vars) {
    EXPECT_EQ(withPath.count(QString::fromLatin1(v.name)) == 1, v.kept) << v.name;
    // Both environments were built before this loop, so unsetting here cannot change what is
    // checked.
    qunsetenv(v.name);
  }
  qunsetenv("NO_COLOR");
  EXPECT_EQ(withPath.at(QStringLiteral("PATH")), QStringLiteral("/a:/b"));
  EXPECT_EQ(withPath.at(QStringLiteral("NO_COLOR")), QStringLiteral("1"));
  EXPECT_EQ(withoutPath.at(QStringLiteral("PATH")), inherited);
  EXPECT_EQ(withoutPath.at(QStringLiteral("NO_COLOR")), QStringLiteral("1"));
  EXPECT_EQ(withPath.at(QStringLiteral("HOME")), QDir::homePath());
}

}  // namespace
}  // namespace pellavo
