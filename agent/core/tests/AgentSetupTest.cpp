/*
 * Drives AgentSetup from scan to registration and sign-in against fake agents linked into a
 * temporary home, and checks the functions it is built around: status and version parsing,
 * registration files, quoting and install commands. A scan has to finish before an agent can be
 * looked up, registered or signed in, and scans and registrations end later than the call that
 * starts them, so the tests poll for their end. The tests steer the fake agents and the searches
 * through the process environment, which is shared state: SetUp clears the variables that would
 * change a later result, and the rest are restored where they are set.
 */
#include "agent/core/AgentSetup.h"
#include "agent/testing/fake-agent/FakeAgentFixture.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace pellavo {
namespace {

// Sets a variable for a scope and puts the old value back.
class EnvironmentVariable {
 public:
  // The old value is read in the initializer list, before the body overwrites it.
  EnvironmentVariable(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)) { qputenv(name, value); }
  ~EnvironmentVariable() {
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so the two are restored differently.
    if (old_.isNull()) qunsetenv(name_);
    else qputenv(name_, old_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals used here
  // do.
  const char* name_;
  QByteArray old_;
};

// Each test gets an empty home: agents are found only where it puts them.
class AgentSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without its
    // home.
    ASSERT_TRUE(home_.isValid());
    oldHome_ = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home_.path()));
    qputenv("SHELL", "/bin/sh");
    // A value left by an earlier test or by the caller would change what the fake agents answer,
    // and CODEX_HOME would move the registration file out of the test's home.
    for (const char* name : {"FAKE_AGENT_STATUS", "FAKE_AGENT_STATUS_EXIT", "FAKE_AGENT_MCP_FAIL", "FAKE_AGENT_MCP_DELAY_MS",
                             "FAKE_AGENT_VERSION", "CODEX_HOME"})
      qunsetenv(name);
  }
  void TearDown() override { qputenv("HOME", oldHome_); }

  QString home(const QString& rel = {}) const { return rel.isEmpty() ? home_.path() : home_.filePath(rel); }
  void write(const QString& rel, const QByteArray& text) {
    // QFile does not create missing folders. The file is closed when f goes out of scope, so the
    // text can be read as soon as this returns.
    QDir().mkpath(QFileInfo(home(rel)).path());
    QFile f(home(rel));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  AgentSetup& scanned(AgentSetup& setup) {
    setup.startScan();
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(test::waitUntil([&] { return !setup.scanning(); }));
    return setup;
  }

  QTemporaryDir home_;
  QByteArray oldHome_;
};

TEST_F(AgentSetupTest, BothAbsent) {
  test::LogCapture log;
  AgentSetup setup(Defaults::shared());
  EXPECT_EQ(setup.phase(), AgentSetup::Phase::checking);
  scanned(setup);
  EXPECT_TRUE(setup.installs().empty());
  EXPECT_EQ(setup.phase(), AgentSetup::Phase::done);
  EXPECT_TRUE(setup.path().contains(home(QStringLiteral(".local/bin"))));
  EXPECT_TRUE(log.contains(QStringLiteral("[ai] bulunan: yok")));
  // A rescan with nothing known shows the checking state again.
  setup.startScan();
  // Read straight after startScan(), while the scan is still under way; the wait below lets it end
  // before setup is destroyed.
  EXPECT_EQ(setup.phase(), AgentSetup::Phase::checking);
  EXPECT_TRUE(test::waitUntil([&] { return !setup.scanning(); }));
}

TEST_F(AgentSetupTest, FindsTheFirstOfEachAndProbesThem) {
  const QString first = test::linkFakeAgent(home(QStringLiteral(".local/bin")), QStringLiteral("claude"));
  // A second claude in a folder searched later: it must neither replace the first nor add another
  // entry.
  test::linkFakeAgent(home(QStringLiteral(".claude/local")), QStringLiteral("claude"));
  const QString codex = test::linkFakeAgent(home(QStringLiteral(".bun/bin")), QStringLiteral("codex"));
  qputenv("FAKE_AGENT_STATUS_EXIT", "0");
  test::LogCapture log;
  AgentSetup setup(Defaults::shared());
  scanned(setup);
  ASSERT_EQ(setup.installs().size(), 2u);
  const AgentInstall claude = setup.installs()[0];
  EXPECT_EQ(claude.kind, AgentKind::claude);
  EXPECT_EQ(claude.path, first);
  // The fake agent prints "2.1.3 (Claude Code)", of which only the number is kept. Its default
  // status says that it is signed in.
  EXPECT_EQ(claude.version, QStringLiteral("2.1.3"));
  EXPECT_EQ(claude.signedIn, true);
  EXPECT_FALSE(claude.registered);
  EXPECT_EQ(setup.installs()[1].path, codex);
  EXPECT_EQ(setup.installs()[1].version, QStringLiteral("0.46.0"));
  EXPECT_TRUE(log.contains(QStringLiteral("[ai] bulunan: claude 2.1.3 oturum=true kayıt=false, codex 0.46.0 oturum=true kayıt=false")));
  // A rescan with agents known keeps the screen it shows.
  setup.startScan();
  EXPECT_EQ(setup.phase(), AgentSetup::Phase::done);
  EXPECT_TRUE(test::waitUntil([&] { return !setup.scanning(); }));
}

TEST_F(AgentSetupTest, StatusProbes) {
  struct Row {
    AgentKind kind;
    const char* output;
    const char* exit;
    // Empty means that the answer could not be understood, which is not the same as signed out.
    // For codex the text counts only with exit status 0 in these rows; for claude the JSON decides
    // even with status 1, may follow a warning line, and must hold a real boolean.
    std::optional<bool> signedIn;
  };
  const Row rows[] = {
      {AgentKind::codex, "Not logged in", "0", false},
      {AgentKind::codex, "Logged in using an API key", "0", true},
      {AgentKind::codex, "Error: config unreadable", "1", std::nullopt},
      {AgentKind::claude, "Warning: something old\n{\"loggedIn\": false}", "0", false},
      {AgentKind::claude, "{\"loggedIn\": true}", "1", true},
      {AgentKind::claude, "signed in, probably", "0", std::nullopt},
      {AgentKind::claude, "{\"loggedIn\": \"yes\"}", "0", std::nullopt},
  };
  // The link's name decides which agent the program plays. This folder need not be searched, since
  // the path is handed over directly.
  const QString claude = test::linkFakeAgent(home(QStringLiteral("bin")), QStringLiteral("claude"));
  const QString codex = test::linkFakeAgent(home(QStringLiteral("bin")), QStringLiteral("codex"));
  for (const Row& row : rows) {
    qputenv("FAKE_AGENT_STATUS", row.output);
    qputenv("FAKE_AGENT_STATUS_EXIT", row.exit);
    // currentEnvironment() is taken anew for each row, after the variables are set, so the child
    // sees that row's answer.
    EXPECT_EQ(agentSignedIn(row.kind, row.kind == AgentKind::claude ? claude : codex, currentEnvironment()), row.signedIn)
        << row.output;
  }
}

TEST(AgentVersion, FirstWordThatBeginsWithADigit) {
  EXPECT_EQ(parseAgentVersion(QStringLiteral("2.1.3 (Claude Code)\n")), QStringLiteral("2.1.3"));
  // Empty lines are skipped, then one line alone is looked at: "codex-cli" does not begin with a
  // digit and 0.46.0 does. In the next case the 1.0 on the second line is therefore not found.
  EXPECT_EQ(parseAgentVersion(QStringLiteral("\n\ncodex-cli 0.46.0\nmore 9")), QStringLiteral("0.46.0"));
  EXPECT_EQ(parseAgentVersion(QStringLiteral("no version here\n1.0")), std::nullopt);
  EXPECT_EQ(parseAgentVersion(QString()), std::nullopt);
}

TEST_F(AgentSetupTest, RegistrationFiles) {
  struct Row {
    AgentKind kind;
    const char* file;
    const char* text;
    bool registered;
  };
  // For claude only an object under the top-level mcpServers counts, not one inside a project. For
  // codex the table header may be indented or quoted, but the name must match whole, its quotes
  // must close, and a commented header does not count.
  const Row rows[] = {
      {AgentKind::claude, ".claude.json", R"({"mcpServers": {"pellavo": {"command": "x"}}})", true},
      {AgentKind::claude, ".claude.json", R"({"projects": {"/p": {"mcpServers": {"pellavo": {}}}}})", false},
      {AgentKind::claude, ".claude.json", R"({"mcpServers": ["pellavo"]})", false},
      {AgentKind::claude, ".claude.json", "not json", false},
      {AgentKind::codex, ".codex/config.toml", "model = \"x\"\n  [mcp_servers.\"pellavo\"]\ncommand = \"p\"\n", true},
      {AgentKind::codex, ".codex/config.toml", "[mcp_servers.pellavo]\n", true},
      {AgentKind::codex, ".codex/config.toml", "[mcp_servers.pellavo-old]\n", false},
      {AgentKind::codex, ".codex/config.toml", "[mcp_servers.\"pellavo]\n", false},
      {AgentKind::codex, ".codex/config.toml", "# [mcp_servers.pellavo]\n", false},
  };
  for (const Row& row : rows) {
    // Both files go first, so that a row cannot pass on what the row before it wrote.
    QFile::remove(home(QStringLiteral(".claude.json")));
    QFile::remove(home(QStringLiteral(".codex/config.toml")));
    write(QString::fromLatin1(row.file), row.text);
    EXPECT_EQ(isAgentServerRegistered(row.kind), row.registered) << row.text;
  }
  // CODEX_HOME names the folder; set but empty, the default folder counts.
  write(QStringLiteral("elsewhere/config.toml"), "[mcp_servers.pellavo]\n");
  // With the default file gone, the true below can only come from CODEX_HOME's folder, and the
  // false after it shows that this folder is no longer read.
  QFile::remove(home(QStringLiteral(".codex/config.toml")));
  qputenv("CODEX_HOME", QFile::encodeName(home(QStringLiteral("elsewhere"))));
  EXPECT_TRUE(isAgentServerRegistered(AgentKind::codex));
  qputenv("CODEX_HOME", "");
  EXPECT_FALSE(isAgentServerRegistered(AgentKind::codex));
  qunsetenv("CODEX_HOME");
  // The last rows were codex rows, so .claude.json does not exist here: a missing file means not
  // registered.
  EXPECT_FALSE(isAgentServerRegistered(AgentKind::claude));
}

TEST_F(AgentSetupTest, RegistersOnceAtATimeAndReadsTheResultBack) {
  test::linkFakeAgent(home(QStringLiteral(".local/bin")), QStringLiteral("claude"));
  test::linkFakeAgent(home(QStringLiteral(".local/bin")), QStringLiteral("codex"));
  QTemporaryDir dir;
  const QString record = dir.filePath(QStringLiteral("record.jsonl"));
  qputenv("FAKE_AGENT_RECORD", QFile::encodeName(record));
  // The delay keeps the first registration running while the next two calls are made.
  qputenv("FAKE_AGENT_MCP_DELAY_MS", "300");
  AgentSetup setup(Defaults::shared());
  scanned(setup);
  setup.registerServer(AgentKind::claude);
  EXPECT_EQ(setup.registering(), AgentKind::claude);
  // Both calls come while one registration is running and must be dropped, not queued: codex stays
  // unregistered, one add is recorded, and no problem is reported.
  setup.registerServer(AgentKind::claude);
  setup.registerServer(AgentKind::codex);
  ASSERT_TRUE(test::waitUntil([&] { return !setup.registering(); }));
  EXPECT_TRUE(setup.findInstall(AgentKind::claude)->registered);
  EXPECT_FALSE(setup.findInstall(AgentKind::codex)->registered);
  EXPECT_EQ(setup.problem(), std::nullopt);
  int adds = 0;
  // The fake agent answers version and status probes without recording them, so the scan adds no
  // lines here.
  for (const QJsonObject& line : test::readRecord(record))
    if (line.value(QStringLiteral("args")).toArray().first() == QStringLiteral("mcp")) {
      ++adds;
      const QStringList args = line.value(QStringLiteral("args")).toVariant().toStringList();
      // What follows "--" is the command that the agent stores and later starts, so it must be
      // this program's tool server with its argument.
      EXPECT_EQ(args, (QStringList{QStringLiteral("mcp"), QStringLiteral("add"), QStringLiteral("--scope"),
                                   QStringLiteral("user"), QStringLiteral("pellavo"), QStringLiteral("--"),
                                   toolServerExecutable(), QStringLiteral("--mcp")}));
    }
  EXPECT_EQ(adds, 1);
  // Codex the same way, into its own file.
  setup.registerServer(AgentKind::codex);
  ASSERT_TRUE(test::waitUntil([&] { return !setup.registering(); }));
  EXPECT_TRUE(setup.findInstall(AgentKind::codex)->registered);
  // SetUp does not clear this one; left set, later fake agents would be pointed at a folder that
  // is gone.
  qunsetenv("FAKE_AGENT_RECORD");
}

TEST_F(AgentSetupTest, FailedRegistrationSaysWhy) {
  test::linkFakeAgent(home(QStringLiteral(".local/bin")), QStringLiteral("claude"));
  AgentSetup setup(Defaults::shared());
  scanned(setup);
  struct Row {
    QByteArray error;
    QString problem;
  };
  const QByteArray longError = QByteArray(300, 'a') + QByteArray(240, 'z');
  // The message keeps the last 240 characters: of 300 a's and 240 z's only the z's remain. The
  // fake agent adds a line feed, so the text must be trimmed before it is cut, or one z would be
  // lost. Blank text falls back to the general message.
  const Row rows[] = {{longError, QString(240, QLatin1Char('z'))}, {QByteArray("   "), localized("Eklenemedi.")}};
  for (const Row& row : rows) {
    qputenv("FAKE_AGENT_MCP_FAIL", row.error);
    setup.registerServer(AgentKind::claude);
    ASSERT_TRUE(test::waitUntil([&] { return !setup.registering(); }));
    EXPECT_FALSE(setup.findInstall(AgentKind::claude)->registered);
    EXPECT_EQ(setup.problem(), row.problem);
  }
  setup.clearProblem();
  EXPECT_EQ(setup.problem(), std::nullopt);
  qunsetenv("FAKE_AGENT_MCP_FAIL");
}

TEST_F(AgentSetupTest, SignInRunsAQuotedPathInATerminal) {
  // A terminal stand-in on PATH keeps the script it was asked to open.
  QTemporaryDir tools;
  const QString kept = tools.filePath(QStringLiteral("opened"));
  // AgentSetup must find this by name on PATH and call it with -e and the script's path. It notes
  // the mode and name of the script's folder before it moves the copy into place.
  QFile opener(tools.filePath(QStringLiteral("x-terminal-emulator")));
  ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
  // Copied aside first, so that the test never reads a half-written copy.
  opener.write(QStringLiteral("#!/bin/sh\n[ \"$1\" = -e ] && stat -c %a \"$(dirname \"$2\")\" > '%1.mode' && "
                              "dirname \"$2\" > '%1.dir' && cp \"$2\" '%1.part' && mv '%1.part' '%1'\n")
                   .arg(kept)
                   .toUtf8());
  opener.close();
  opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray oldPath = qgetenv("PATH");
  // In front of the old PATH, so that a real terminal of the same name is not opened.
  qputenv("PATH", QFile::encodeName(tools.path()) + ":" + oldPath);
  // Scripts are written to the temporary folder: a private one, so that two
  // runs of this test at once do not overwrite each other's.
  const EnvironmentVariable tmp("TMPDIR", QFile::encodeName(tools.path()));

  // The apostrophe and the space would both break a path that is not quoted for the shell.
  const QString odd = home(QStringLiteral("it's here/bin"));
  test::linkFakeAgent(odd, QStringLiteral("claude"));
  QTemporaryDir dir;
  const QString record = dir.filePath(QStringLiteral("record.jsonl"));
  AgentSetup setup(Defaults::shared());
  scanned(setup);
  ASSERT_FALSE(setup.findInstall(AgentKind::claude));  // not in a searched folder
  // Found through the studio's own PATH instead.
  qputenv("PATH", QFile::encodeName(tools.path()) + ":" + QFile::encodeName(odd) + ":" + oldPath);
  scanned(setup);
  ASSERT_TRUE(setup.findInstall(AgentKind::claude));
  setup.openLogin(AgentKind::claude);
  // The move to this name is the opener's last step, so once it exists the .mode and .dir files
  // are complete too.
  ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(kept); }));
  qputenv("PATH", oldPath);

  QFile script(kept);
  ASSERT_TRUE(script.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(script.readAll());
  // A private folder of the run's own, which the script removes as it starts.
  QFile folderFile(kept + QStringLiteral(".dir")), modeFile(kept + QStringLiteral(".mode"));
  ASSERT_TRUE(folderFile.open(QIODevice::ReadOnly) && modeFile.open(QIODevice::ReadOnly));
  const QString folder = QString::fromUtf8(folderFile.readAll().trimmed());
  EXPECT_TRUE(folder.startsWith(tools.path() + QStringLiteral("/pellavo-ai-")));
  EXPECT_EQ(modeFile.readAll().trimmed(), QByteArray("700"));
  // The opener only copied the script and did not run it, so the folder must still be there.
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_TRUE(text.startsWith(QStringLiteral("#!/bin/sh\nrm -rf -- ") + shellQuoted(folder) + QStringLiteral("\nclear\n")));
  // Inside single quotes each apostrophe is written as '\'': the quote is closed, an escaped one
  // added, and the quote opened again. home() returns a copy, so replace() leaves the fixture
  // alone.
  EXPECT_TRUE(text.contains(QStringLiteral("'") + home().replace(QStringLiteral("'"), QStringLiteral("'\\''")) +
                            QStringLiteral("/it'\\''s here/bin/claude' auth login\n")));
  // The script really runs that path.
  QProcess sh;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("FAKE_AGENT_RECORD"), record);
  // The script calls clear, which looks up the terminal type in TERM.
  env.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
  sh.setProcessEnvironment(env);
  sh.start(QStringLiteral("/bin/sh"), {kept});
  ASSERT_TRUE(sh.waitForFinished(30000));
  const QList<QJsonObject> lines = test::readRecord(record);
  // Exactly one line: "auth login" is not a status request, so the start is recorded, and without
  // a script to replay no end line follows.
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0].value(QStringLiteral("args")).toVariant().toStringList(),
            (QStringList{QStringLiteral("auth"), QStringLiteral("login")}));
  // The script's first command has now run and removed the folder.
  EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(AgentSetupTest, WithoutATerminalTheCommandIsOfferedAndNothingLeftBehind) {
  test::linkFakeAgent(home(QStringLiteral(".local/bin")), QStringLiteral("claude"));
  AgentSetup setup(Defaults::shared());
  scanned(setup);
  const QByteArray oldPath = qgetenv("PATH");
  // Set only after the scan, so the agent is known but no terminal program can be found.
  qputenv("PATH", "/nonexistent");
  QTemporaryDir tmp;
  // A temporary folder of its own lets the last check demand that it is empty.
  const EnvironmentVariable privateTmp("TMPDIR", QFile::encodeName(tmp.path()));
  test::LogCapture log;
  EXPECT_FALSE(openInTerminal(QStringLiteral("true"), QStringLiteral("nothing")));
  // openInTerminal() on its own reports failure by its result; the offered command is set by
  // openLogin(), and before it returns.
  EXPECT_FALSE(setup.unopened());
  setup.openLogin(AgentKind::claude);
  qputenv("PATH", oldPath);
  ASSERT_TRUE(setup.unopened());
  EXPECT_EQ(*setup.unopened(), shellQuoted(setup.findInstall(AgentKind::claude)->path) + QStringLiteral(" auth login"));
  setup.clearUnopened();
  EXPECT_FALSE(setup.unopened());
  EXPECT_TRUE(log.contains(QStringLiteral("[ai] Terminal komutu yazılamadı: terminal yok")));
  // Nothing is left behind in the temporary folder.
  EXPECT_TRUE(QDir(tmp.path()).isEmpty());
}

TEST(AgentInstall, Commands) {
  QTemporaryDir settings;
  // A settings file of the test's own keeps the addresses set below out of the shared defaults.
  Defaults d(settings.filePath(QStringLiteral("defaults.json")), {});
  const std::optional<QString> claude = agentInstallCommand(AgentKind::claude, d);
  ASSERT_TRUE(claude);
  EXPECT_TRUE(claude->startsWith(QStringLiteral("curl -fsSL 'https://")));
  EXPECT_TRUE(claude->endsWith(QStringLiteral("' | bash")));
  const std::optional<QString> codex = agentInstallCommand(AgentKind::codex, d);
  ASSERT_TRUE(codex);
  // The test for npm is part of the command, so it is made by the shell that runs it; without npm
  // the user gets a message.
  EXPECT_TRUE(codex->startsWith(QStringLiteral("if command -v npm >/dev/null 2>&1; then npm install -g @openai/codex; else echo '")));
  EXPECT_FALSE(codex->contains(QStringLiteral("brew")));
  EXPECT_EQ(shellQuoted(QStringLiteral("a'b")), QStringLiteral("'a'\\''b'"));
  // The address is a setting; only https is fetched and run.
  (void)d.set(QStringLiteral("ai.claude.installURL"), QStringLiteral("http://example.com/install.sh"));
  EXPECT_EQ(agentInstallCommand(AgentKind::claude, d), std::nullopt);
  (void)d.set(QStringLiteral("ai.claude.installURL"), QStringLiteral("https://example.com/install.sh; rm -rf ~"));
  // This address is https but contains spaces, and no command is built from it.
  EXPECT_EQ(agentInstallCommand(AgentKind::claude, d), std::nullopt);
  // An address the shell would split reaches curl as one word.
  (void)d.set(QStringLiteral("ai.claude.installURL"), QStringLiteral("https://example.com/a'b;c.sh"));
  const std::optional<QString> odd = agentInstallCommand(AgentKind::claude, d);
  ASSERT_TRUE(odd);
  // "curl -fsSL " is 11 characters and " | bash" is 7, so what is left is the address with its
  // quoting.
  const QString word = odd->mid(11, odd->size() - 11 - 7);
  QProcess sh;
  // printf repeats its format for each argument, so the number of bars is the number of words. An
  // unquoted semicolon would end the command and cut the address short.
  sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s|' ") + word});
  ASSERT_TRUE(sh.waitForFinished(30000));
  const QString words = QString::fromUtf8(sh.readAllStandardOutput());
  EXPECT_EQ(words.count(QLatin1Char('|')), 1) << words.toStdString();
  // The comparison stops before the apostrophe, so it does not depend on how that character is
  // spelled in the address.
  EXPECT_TRUE(words.startsWith(QStringLiteral("https://example.com/a"))) << words.toStdString();
  d.remove(QStringLiteral("ai.claude.installURL"));
}

}  // namespace
}  // namespace pellavo
