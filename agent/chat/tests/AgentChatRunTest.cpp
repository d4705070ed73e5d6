#include "agent/chat/AgentChat.h"
#include "support/Defaults.h"
#include "agent/core/AIModels.h"
#include "platform/StudioTasks.h"
#include "agent/testing/fake-agent/FakeAgentFixture.h"
#include "agent/testing/fake-agent/StandInScripts.h"
#include "kits/library/KitLibrary.h"
#include "support/Localized.h"
#include "test/support/ChildRun.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <csignal>

namespace pellavo {
namespace {

using Entry = AgentChat::Entry;

// Two forms of the same step: one takes a line as ready text, as read from a fixture, the other a
// JSON object built in the test.
QJsonObject out(const QString& line) { return {{QStringLiteral("out"), line}}; }
QJsonObject out(const QJsonObject& line) { return {{QStringLiteral("out"), line}}; }
// Goes first in a script, so that the signals are ignored before the chat can see output and a
// test can act on it.
QJsonObject ignoreStops() {
  return {{QStringLiteral("ignore"), QJsonArray{QStringLiteral("INT"), QStringLiteral("TERM")}}};
}

QList<QJsonObject> fixtureSteps(const char* name) {
  QFile f(QStringLiteral(PELLAVO_AGENT_FIXTURES "/") + QString::fromLatin1(name));
  QList<QJsonObject> steps;
  // A fixture that cannot be opened gives no steps, so the turn stays without a reply and the
  // test's entry checks fail.
  if (!f.open(QIODevice::ReadOnly)) return steps;
  // Empty lines are skipped, so the line break at the end of the file makes no step.
  for (const QByteArray& line : f.readAll().split('\n'))
    if (!line.isEmpty()) steps << out(QString::fromUtf8(line));
  return steps;
}

// The message Claude Code opens a run with; the chat takes its session id from here.
QJsonObject claudeInit(const QString& session) {
  return {{QStringLiteral("type"), QStringLiteral("system")},
          {QStringLiteral("subtype"), QStringLiteral("init")},
          {QStringLiteral("session_id"), session}};
}

// The tool name carries the prefix that Claude Code gives the tools of an MCP server called
// pellavo. The input is empty, so the step has no argument to show.
QJsonObject claudeToolUse(const QString& id, const QString& name) {
  return {{QStringLiteral("type"), QStringLiteral("assistant")},
          {QStringLiteral("message"),
           QJsonObject{{QStringLiteral("content"),
                        QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("tool_use")},
                                               {QStringLiteral("id"), id},
                                               {QStringLiteral("name"), QStringLiteral("mcp__pellavo__") + name},
                                               {QStringLiteral("input"), QJsonObject{}}}}}}}};
}

// A turn's closing result marked as an error; the text is what the chat shows to the user.
QJsonObject claudeResultError(const QString& text) {
  return {{QStringLiteral("type"), QStringLiteral("result")}, {QStringLiteral("is_error"), true}, {QStringLiteral("result"), text}};
}

// A chat in its own folder, the stand-in linked as both agents, and its
// script and record files.
class ChatRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    claude_ = {AgentKind::claude, test::linkFakeAgent(dir_.filePath(QStringLiteral("bin")), QStringLiteral("claude")), {}, {}, false};
    codex_ = {AgentKind::codex, test::linkFakeAgent(dir_.filePath(QStringLiteral("bin")), QStringLiteral("codex")), {}, {}, false};
    qputenv("FAKE_AGENT_SCRIPT", QFile::encodeName(script()));
    qputenv("FAKE_AGENT_RECORD", QFile::encodeName(record()));
    chat_ = std::make_unique<AgentChat>(dir_.filePath(QStringLiteral("AIChat")), choices_);
    // Some tests look for English words in the messages, so the language must not depend on the
    // machine.
    forTesting::setRunningLanguage(QStringLiteral("en"));
  }
  void TearDown() override {
    qunsetenv("FAKE_AGENT_SCRIPT");
    qunsetenv("FAKE_AGENT_RECORD");
  }
  QString script() const { return dir_.filePath(QStringLiteral("script.jsonl")); }
  QString record() const { return dir_.filePath(QStringLiteral("record.jsonl")); }
  // May be called again between turns: the next process reads the new steps, while the record
  // keeps the starts of the earlier ones.
  void scriptIs(const QList<QJsonObject>& steps) { test::writeAgentScript(script(), steps); }
  bool turnEnds(double seconds = 30) {
    // True at once if the chat is already idle, as after an agent that could not start. Tests that
    // depend on a turn having run also check its entries or its record.
    return test::waitUntil([&] { return chat_->phase() == AgentChat::Phase::idle; }, seconds);
  }
  // The starts of the stand-in, in order (its argument lists and input).
  QList<QJsonObject> starts() const {
    QList<QJsonObject> out;
    // The record also holds other lines, such as received signals; a line with the input stands
    // for one start.
    for (const QJsonObject& line : test::readRecord(record()))
      if (line.contains(QStringLiteral("stdin"))) out << line;
    return out;
  }
  int count(Entry::Kind kind) const {
    return static_cast<int>(std::count_if(chat_->entries().begin(), chat_->entries().end(),
                                          [&](const Entry& e) { return e.kind == kind; }));
  }

  // Declared in order of use: the settings lie in dir_, the choices read the settings and the chat
  // refers to the choices. On destruction the chat goes first and the folder last.
  QTemporaryDir dir_;
  AgentInstall claude_, codex_;
  Defaults settings_{dir_.filePath(QStringLiteral("defaults.json")), {}};
  AIChoiceStore choices_{settings_, AIChoiceStore::chatKeys()};
  std::unique_ptr<AgentChat> chat_;
};

TEST_F(ChatRunTest, AFullClaudeTurn) {
  scriptIs(fixtureSteps("claude-turn.jsonl"));
  KitLibrary drafts;
  chat_->draftsChanged = [&drafts] { drafts.reload(); };
  // A value that no scan gives, so any reload during the turn shows as a change of the stamp.
  drafts.stamp = QStringLiteral("before");
  test::LogCapture log;
  // The blanks and the line break around the message are there to show that both the entry and the
  // agent's input are trimmed.
  chat_->send(QStringLiteral("  make a neon scene \n"), claude_, QStringLiteral("/usr/bin:/bin"));
  EXPECT_EQ(chat_->phase(), AgentChat::Phase::running);
  ASSERT_TRUE(turnEnds());
  const std::vector<Entry>& entries = chat_->entries();
  // In order: the user's message, the first text, the saved step and the closing text.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].kind, Entry::Kind::user);
  EXPECT_EQ(entries[0].text, QStringLiteral("make a neon scene"));
  EXPECT_EQ(entries[1].text, QStringLiteral("Let me make it. "));
  EXPECT_EQ(entries[2].tool, QStringLiteral("save_scene"));
  EXPECT_EQ(entries[2].arg, QStringLiteral("Neon Scene"));
  EXPECT_EQ(entries[2].state, AgentChat::StepState::done);
  ASSERT_EQ(entries[2].images.size(), 1);
  // The image from the tool's result has been written to disk by the end of the turn, and the
  // entry holds its full path.
  EXPECT_TRUE(QFile::exists(entries[2].images[0]));
  EXPECT_EQ(entries[3].text, QStringLiteral("Saved Neon Scene; it is in Drafts."));
  for (const Entry& e : entries) EXPECT_FALSE(e.live);
  EXPECT_EQ(chat_->session(), QStringLiteral("sess-1"));
  EXPECT_EQ(chat_->agent(), AgentKind::claude);
  // The model that wrote most is remembered with the chat's choices, where the model labels read it.
  EXPECT_EQ(settings_.string(QStringLiteral("ai.seenModel.claude")), QStringLiteral("claude-opus-4-1-20250805"));
  EXPECT_NE(drafts.stamp, QStringLiteral("before"));
  EXPECT_TRUE(log.contains(QStringLiteral("[ai] claude çalıştı (yeni oturum)")));
  EXPECT_TRUE(log.contains(QStringLiteral("[ai] bitti: çıkış 0")));

  // What the agent got: the message on standard input, the work folder, the
  // search path and a cleaned environment.
  const QList<QJsonObject> s = starts();
  ASSERT_EQ(s.size(), 1);
  EXPECT_EQ(s[0].value(QStringLiteral("stdin")).toString(), QStringLiteral("make a neon scene"));
  // Both sides are resolved first, since the temporary folder may be reached through a symbolic
  // link and the child reports the real path.
  EXPECT_EQ(QDir(s[0].value(QStringLiteral("cwd")).toString()).canonicalPath(), QDir(chat_->workFolder()).canonicalPath());
  const QJsonObject env = s[0].value(QStringLiteral("env")).toObject();
  EXPECT_EQ(env.value(QStringLiteral("PATH")).toString(), QStringLiteral("/usr/bin:/bin"));
  EXPECT_EQ(env.value(QStringLiteral("NO_COLOR")).toString(), QStringLiteral("1"));
  const QStringList args = s[0].value(QStringLiteral("args")).toVariant().toStringList();
  EXPECT_EQ(args.first(), QStringLiteral("-p"));
  // The first turn has no session yet, so there is nothing to resume.
  EXPECT_FALSE(args.contains(QStringLiteral("--resume")));

  // The history file holds the turn and the session.
  AgentChat again(dir_.filePath(QStringLiteral("AIChat")), choices_);
  // A second chat on the same folder reads what the first one saved; equal entries show that the
  // finished turn is on disk without an explicit save.
  EXPECT_EQ(again.entries(), entries);
  EXPECT_EQ(again.session(), QStringLiteral("sess-1"));

  // The next turn resumes the session.
  chat_->send(QStringLiteral("again"), claude_, QString());
  ASSERT_TRUE(turnEnds());
  const QStringList next = starts().last().value(QStringLiteral("args")).toVariant().toStringList();
  ASSERT_GE(next.size(), 2);
  // The session id from the first turn's output comes back as the last two arguments of the
  // second.
  EXPECT_EQ(next.mid(next.size() - 2), (QStringList{QStringLiteral("--resume"), QStringLiteral("sess-1")}));
  EXPECT_TRUE(log.contains(QStringLiteral("[ai] claude çalıştı (süren oturum)")));
}

TEST_F(ChatRunTest, ACodexTurnAndAChangeOfAgentForgetsTheSession) {
  scriptIs(fixtureSteps("codex-turn.jsonl"));
  chat_->send(QStringLiteral("hi"), codex_, QString());
  ASSERT_TRUE(turnEnds());
  EXPECT_EQ(chat_->session(), QStringLiteral("th-1"));
  // One step per call id, although codex starts each twice.
  EXPECT_EQ(count(Entry::Kind::step), 2);
  // A lone dash as the last argument makes codex read the prompt from standard input, so the
  // message does not appear among the arguments.
  EXPECT_EQ(starts().last().value(QStringLiteral("args")).toArray().last().toString(), QStringLiteral("-"));
  scriptIs({out(claudeInit(QStringLiteral("c-1")))});
  chat_->send(QStringLiteral("now claude"), claude_, QString());
  ASSERT_TRUE(turnEnds());
  // The session th-1 belongs to codex and means nothing to claude, so a turn with another agent
  // starts a new one, whose id c-1 then replaces it.
  EXPECT_FALSE(starts().last().value(QStringLiteral("args")).toVariant().toStringList().contains(QStringLiteral("--resume")));
  EXPECT_EQ(chat_->session(), QStringLiteral("c-1"));
}

TEST_F(ChatRunTest, AFailedExitWithoutAReportShowsStandardError) {
  // The agent writes to standard error alone and exits with 2, so standard error is the one source
  // for an explanation.
  scriptIs({{{QStringLiteral("err"), QStringLiteral("error: unexpected argument '--effort' found")}},
            {{QStringLiteral("exit"), 2}}});
  test::LogCapture log;
  chat_->send(QStringLiteral("hi"), claude_, QString());
  ASSERT_TRUE(turnEnds());
  ASSERT_EQ(count(Entry::Kind::error), 1);
  // This known complaint about an unknown option is put into words the user can act on. Only the
  // start is compared, so more text may follow.
  EXPECT_TRUE(chat_->entries().back().text.startsWith(
      localized("Bu sürüm sohbetin kullandığı seçenekleri tanımıyor. Komutu güncelleyip yeniden dene.")));
  EXPECT_TRUE(log.contains(QStringLiteral("[ai] bitti: çıkış 2 (sorunlu)")));
  // A reported problem is the one error; the exit status adds none.
  scriptIs({out(claudeResultError(QStringLiteral("Credit balance is too low"))), {{QStringLiteral("exit"), 1}}});
  chat_->retry(claude_, QString());
  ASSERT_TRUE(turnEnds());
  // One error from each of the two turns. A third would mean that exit status 1 was reported on
  // top of the agent's own message.
  EXPECT_EQ(count(Entry::Kind::error), 2);
  EXPECT_EQ(chat_->entries().back().text, QStringLiteral("Credit balance is too low"));
  EXPECT_EQ(count(Entry::Kind::user), 2);  // the retry shows the message again
  // Exit 0 without a reply adds nothing.
  scriptIs({});
  chat_->send(QStringLiteral("quiet"), claude_, QString());
  ASSERT_TRUE(turnEnds());
  // The last entry is still the user's message: a silent success gets neither a reply nor an
  // error.
  EXPECT_EQ(chat_->entries().back().kind, Entry::Kind::user);
}

TEST_F(ChatRunTest, AnAgentThatCannotStart) {
  test::LogCapture log;
  AgentInstall missing{AgentKind::codex, dir_.filePath(QStringLiteral("nowhere/codex")), {}, {}, false};
  chat_->send(QStringLiteral("hi"), missing, QString());
  // Checked without waiting: the start fails inside send(), so the chat is idle again when it
  // returns.
  EXPECT_EQ(chat_->phase(), AgentChat::Phase::idle);
  ASSERT_EQ(chat_->entries().size(), 2u);
  EXPECT_EQ(chat_->entries()[1].kind, Entry::Kind::error);
  // The reason is passed as an empty string and only the start is compared, since its wording
  // comes from the system.
  EXPECT_TRUE(chat_->entries()[1].text.startsWith(localized("%@ başlatılamadı: %@", QStringLiteral("Codex"), QString())));
  EXPECT_FALSE(log.contains(QStringLiteral("çalıştı")));
  // The failed attempt is saved too, so the message and its error are still there after a restart.
  EXPECT_TRUE(QFile::exists(chat_->historyFile()));
}

TEST_F(ChatRunTest, AnAgentThatLeavesItsInputUnreadDoesNotBreakTheStudio) {
  // More than a pipe holds, to a child that exits without reading: the write
  // fails with a broken pipe, which must not end this process.
  qputenv("FAKE_AGENT_SKIP_STDIN", "1");
  scriptIs({{{QStringLiteral("exit"), 0}}});
  // 1 << 20 is 1,048,576 characters, far more than the 64 KiB a pipe usually holds, so the write
  // cannot finish before the child is gone.
  chat_->send(QString(1 << 20, QLatin1Char('x')), claude_, QString());
  ASSERT_TRUE(turnEnds());
  qunsetenv("FAKE_AGENT_SKIP_STDIN");
  // The agent exited with 0, so input it left unread is not the user's concern and shows no error.
  EXPECT_EQ(count(Entry::Kind::error), 0);
  scriptIs({out(claudeInit(QStringLiteral("after")))});
  chat_->send(QStringLiteral("still here"), claude_, QString());
  ASSERT_TRUE(turnEnds());
  EXPECT_EQ(chat_->session(), QStringLiteral("after"));
}

TEST_F(ChatRunTest, SendingWhileATurnRunsDoesNothing) {
  // The pause keeps the first turn running while the other two messages are sent.
  scriptIs({{{QStringLiteral("sleepMs"), 300}}});
  chat_->send(QStringLiteral("first"), claude_, QString());
  chat_->send(QStringLiteral("second"), claude_, QString());
  chat_->send(QStringLiteral("   "), claude_, QString());
  ASSERT_TRUE(turnEnds());
  // The second message is dropped, not queued: there is one user entry, and one process was
  // started.
  EXPECT_EQ(count(Entry::Kind::user), 1);
  EXPECT_EQ(starts().size(), 1);
}

TEST_F(ChatRunTest, StopInterruptsThenTerminatesThenKills) {
  // The script ignores both signals, opens a step and then hangs, so nothing short of SIGKILL ends
  // it and a step is still running when it dies.
  scriptIs({ignoreStops(), out(claudeInit(QStringLiteral("s"))), out(claudeToolUse(QStringLiteral("t1"), QStringLiteral("preview_scene"))),
            {{QStringLiteral("hang"), true}}});
  test::LogCapture log;
  chat_->send(QStringLiteral("go"), claude_, QString());
  ASSERT_TRUE(test::waitUntil([&] { return count(Entry::Kind::step) == 1; }));
  chat_->stop();
  EXPECT_EQ(chat_->phase(), AgentChat::Phase::stopping);
  chat_->stop();  // already stopping: nothing more
  ASSERT_TRUE(turnEnds(30));
  EXPECT_EQ(test::recordedSignals(record()), (QList<int>{SIGINT, SIGTERM}));
  EXPECT_EQ(chat_->entries().back().state, AgentChat::StepState::stopped);
  // A turn the user stopped is not a failure, even though the process was killed.
  EXPECT_EQ(count(Entry::Kind::error), 0);
  EXPECT_TRUE(log.contains(QStringLiteral("[ai] bitti: çıkış 9 (durduruldu)")));
}

// The chat's Stop ends the turn's whole tree: the agent, asked first, ends,
// and its grandchild, which left the agent's group for a session of its own
// and ignores SIGTERM, is ended by the run's guard within the run's promise.
TEST_F(ChatRunTest, StopEndsTheTurnsWholeTree) {
  const QString pids = dir_.filePath(QStringLiteral("pids"));
  const AgentInstall standIn{AgentKind::claude,
                             test::writeStandIn(dir_.filePath(QStringLiteral("shell")), QStringLiteral("claude"), pids,
                                                test::leavingBody()),
                             {}, {}, false};
  chat_->send(QStringLiteral("hi"), standIn, QString());
  // Both process ids must be in the file before the stop, or the list below would miss one and the
  // check would prove too little.
  ASSERT_TRUE(test::waitUntil([&] { return test::recordedPids(pids).size() == 2; }));
  const QList<pid_t> ids = test::recordedPids(pids);
  chat_->stop();
  EXPECT_TRUE(test::waitUntil([&] { return test::allGone(ids); }, test::kRunEndSeconds));
  EXPECT_TRUE(turnEnds());
  // Clears up after a failed check, so that no process outlives the test; when all went well the
  // loop sends nothing.
  for (pid_t pid : ids)
    if (!test::processGone(pid)) ::kill(pid, SIGKILL);
}

// Shell stand-ins that end cleanly or not with output the parser cannot
// read: a turn never ends without a word when something went wrong.
TEST_F(ChatRunTest, AnEndWithUnreadableOutputShowsAFailure) {
  // body is the shell script, errors the number of error entries it must lead to, and contains a
  // part of the error's text.
  struct Row {
    const char* body;
    int errors;
    const char* contains;
  };
  // The first row shows that exit 0 does not hide output that could not be parsed. In the second,
  // standard error says more than the unreadable line, so its text is what appears.
  const Row rows[] = {
      {"echo 'Welcome to the new CLI!'\necho '<html>oops</html>'\nexit 0", 1, "could not be read"},
      {"echo 'not json'\necho 'broken' >&2\nexit 1", 1, "broken"},
      {"exit 0", 0, ""},  // nothing written, nothing to read: no reply, no error
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    // Empties the chat, so that the count below belongs to this row alone.
    chat_->clear();
    const AgentInstall standIn{AgentKind::claude,
                               test::writeStandIn(dir_.filePath(QStringLiteral("shell")), QStringLiteral("claude"),
                                                  dir_.filePath(QStringLiteral("pids")), QString::fromUtf8(row.body)),
                               {}, {}, false};
    chat_->send(QStringLiteral("hi"), standIn, QString());
    ASSERT_TRUE(turnEnds());
    EXPECT_EQ(count(Entry::Kind::error), row.errors);
    if (row.errors) EXPECT_TRUE(chat_->entries().back().text.contains(QString::fromUtf8(row.contains)));
  }
}

// The studio's quit during a turn whose agent ignores SIGTERM and has started
// a process of its own: both end, by SIGKILL after the grace. Run in a child
// process, since the quit ends the tasks of the whole process for good.
TEST_F(ChatRunTest, AQuitEndsATurnsAgentThatIgnoresTerm) {
  // Without the variable this is the parent: it runs this same test in a child process that has
  // the variable set, checks the child's exit code and returns. The child skips the block and goes
  // through the real steps below.
  if (!qEnvironmentVariableIsSet("PELLAVO_CHAT_QUIT_CHILD")) {
    const test::ChildRun run = test::runTestsInChild("ChatRunTest.AQuitEndsATurnsAgentThatIgnoresTerm",
                                                     QProcessEnvironment::systemEnvironment(),
                                                     QStringLiteral("PELLAVO_CHAT_QUIT_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  const QString pids = dir_.filePath(QStringLiteral("pids"));
  const AgentInstall standIn{AgentKind::claude,
                             test::writeStandIn(dir_.filePath(QStringLiteral("shell")), QStringLiteral("claude"), pids,
                                                test::hangBody(true)),
                             {}, {}, false};
  chat_->send(QStringLiteral("hi"), standIn, QString());
  // Waits for the agent and the process it started; a quit before both are recorded would not test
  // the whole tree.
  ASSERT_TRUE(test::waitUntil([&] { return test::recordedPids(pids).size() == 2; }));
  const QList<pid_t> ids = test::recordedPids(pids);
  // True means that the quit finished within the ten seconds given, although the agent ignores
  // SIGTERM.
  EXPECT_TRUE(StudioTasks::shared().quit(10));
  // The agent was reaped; its grandchild, ended by the run's guard, a moment later.
  EXPECT_TRUE(test::waitUntil([&] { return test::allGone(ids); }));
  ASSERT_TRUE(turnEnds());
}

TEST_F(ChatRunTest, ALostSessionIsForgottenAndAnotherErrorKeepsIt) {
  scriptIs({out(claudeInit(QStringLiteral("old")))});
  chat_->send(QStringLiteral("one"), claude_, QString());
  ASSERT_TRUE(turnEnds());
  ASSERT_EQ(chat_->session(), QStringLiteral("old"));
  // An error that says nothing about the session: the conversation still exists at the agent, so
  // dropping the id would lose its context for no reason.
  scriptIs({out(claudeResultError(QStringLiteral("Rate limited"))), {{QStringLiteral("exit"), 1}}});
  chat_->send(QStringLiteral("two"), claude_, QString());
  ASSERT_TRUE(turnEnds());
  EXPECT_EQ(chat_->session(), QStringLiteral("old"));
  // The message names a session the agent no longer has. Keeping the id would make each later turn
  // fail the same way, so it must be forgotten. The unusual capitals show that the match does not
  // hang on letter case.
  scriptIs({out(claudeResultError(QStringLiteral("No Conversation Found with session ID: old"))), {{QStringLiteral("exit"), 1}}});
  chat_->send(QStringLiteral("three"), claude_, QString());
  ASSERT_TRUE(turnEnds());
  EXPECT_EQ(chat_->session(), std::nullopt);
  test::LogCapture log;
  scriptIs({});
  chat_->send(QStringLiteral("four"), claude_, QString());
  ASSERT_TRUE(turnEnds());
  EXPECT_TRUE(log.contains(QStringLiteral("[ai] claude çalıştı (yeni oturum)")));
  // The turn after the loss starts without the old id; the log line above says the same from the
  // chat's side.
  EXPECT_FALSE(starts().last().value(QStringLiteral("args")).toVariant().toStringList().contains(QStringLiteral("--resume")));
}

TEST_F(ChatRunTest, ClearingDuringARunIgnoresItsLateOutput) {
  // With the signals ignored the process outlives the clear: 400 ms after its first line it still
  // writes a tool call, and it ends about 100 ms after that.
  scriptIs({ignoreStops(), out(claudeInit(QStringLiteral("s1"))), {{QStringLiteral("sleepMs"), 400}},
            out(claudeToolUse(QStringLiteral("t"), QStringLiteral("save_scene"))), {{QStringLiteral("sleepMs"), 100}}});
  test::LogCapture log;
  chat_->send(QStringLiteral("go"), claude_, QString());
  // The session shows that output of this run has arrived, so the clear meets a run in full
  // progress.
  ASSERT_TRUE(test::waitUntil([&] { return chat_->session().has_value(); }));
  chat_->clear();
  // The chat is free at once; it does not wait for the old process to end.
  EXPECT_EQ(chat_->phase(), AgentChat::Phase::idle);
  EXPECT_TRUE(chat_->entries().empty());
  // The old process still ends (its late lines and its end arrive and are dropped).
  ASSERT_TRUE(test::waitUntil([&] { return chat_->staleDeliveries() >= 2; }));
  EXPECT_TRUE(chat_->entries().empty());
  EXPECT_EQ(chat_->session(), std::nullopt);
  // The end of a dropped run is not logged as the end of a turn.
  EXPECT_FALSE(log.contains(QStringLiteral("[ai] bitti")));
  // Clearing asks the process to stop with SIGINT. It ends by itself about half a second later,
  // before the next signal is due, so SIGTERM is not recorded.
  EXPECT_EQ(test::recordedSignals(record()), QList<int>{SIGINT});
}

TEST_F(ChatRunTest, PicturesGoOnStandardInputForClaudeAndAsArgumentsForCodex) {
  const QString picture = dir_.filePath(QStringLiteral("p.png"));
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(picture));
  chat_->addAttachments({picture});
  ASSERT_TRUE(test::waitUntil([&] { return chat_->preparing() == 0; }));
  ASSERT_EQ(chat_->pending().size(), 1u);
  // Taken before the send, which empties pending(); the path is needed again for the codex check
  // at the end.
  const QString frame = chat_->framePaths(chat_->pending()[0]).first();
  scriptIs({});
  // An empty text is allowed here because a picture goes with it; without one, a blank message is
  // not sent.
  chat_->send(QString(), claude_, QString());
  ASSERT_TRUE(turnEnds());
  EXPECT_TRUE(chat_->pending().empty());
  ASSERT_TRUE(chat_->entries()[0].attachments);
  const QJsonObject sent = starts().last();
  const QStringList args = sent.value(QStringLiteral("args")).toVariant().toStringList();
  // With pictures the input is no longer plain text but a JSON message, which claude must be told
  // by this option.
  EXPECT_TRUE(args.contains(QStringLiteral("--input-format")));
  const QJsonObject payload = QJsonDocument::fromJson(sent.value(QStringLiteral("stdin")).toString().toUtf8()).object();
  const QJsonArray content = payload.value(QStringLiteral("message")).toObject().value(QStringLiteral("content")).toArray();
  // One part for the picture, then the text part; the user wrote nothing, so that text is the
  // chat's own note about the files.
  ASSERT_EQ(content.size(), 2);
  EXPECT_TRUE(content[1].toObject().value(QStringLiteral("text")).toString().startsWith(QStringLiteral("Here are reference files.")));
  // The same message again on codex: the picture is an argument.
  chat_->retry(codex_, QString());
  ASSERT_TRUE(turnEnds());
  const QStringList codexArgs = starts().last().value(QStringLiteral("args")).toVariant().toStringList();
  const qsizetype at = codexArgs.indexOf(QStringLiteral("--image"));
  ASSERT_GE(at, 0);
  // The argument after --image is the prepared frame in the attachments folder, not the file the
  // user picked.
  EXPECT_EQ(codexArgs[at + 1], frame);
}

}  // namespace
}  // namespace pellavo
