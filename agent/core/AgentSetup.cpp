/*
 * Finds the agents' command-line tools on this machine, asks each for its version and sign-in
 * state, and keeps the answers for the views. The blocking work, scanning and registering, runs on
 * detached threads that touch no member; results come back through onMain, which updates the state
 * and emits changed(). Registering and signing in act only on an agent the last scan found, so a
 * scan has to land before them. Sign-in and install commands go into a short script for the first
 * terminal emulator that starts; when none does, unopened_ keeps the command text instead.
 */
#include "agent/core/AgentSetup.h"

#include "platform/MainThread.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/Paths.h"
#include "support/SettingsKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace pellavo {

namespace {

// A question mark stands for what the tool did not tell, as in "2.1.0 oturum=? kayıt=false"; an
// unknown sign-in is not logged as a false one.
QString installPiece(const AgentInstall& install) {
  const QString signedIn = install.signedIn ? (*install.signedIn ? QStringLiteral("true") : QStringLiteral("false"))
                                            : QStringLiteral("?");
  return toString(install.kind) + QLatin1Char(' ') + install.version.value_or(QStringLiteral("?")) +
         QStringLiteral(" oturum=") + signedIn + QStringLiteral(" kayıt=") +
         (install.registered ? QStringLiteral("true") : QStringLiteral("false"));
}

// A setting that names a web address to fetch code from: https only.
std::optional<QString> httpsSetting(const Defaults& defaults, const Key<QString>& key) {
  const QString text = readSetting(defaults, key);
  // Strict parsing refuses a malformed address instead of mending it. An http address, or one
  // without a host, gives nullopt just as an empty setting does.
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
  return url.toString(QUrl::FullyEncoded);
}

// The terminal emulators tried in order: the system's and the user's chosen
// one first, then those of the desktops. Each takes the script after its
// arguments; ptyxis takes one command line instead.
bool launchTerminal(const QString& script) {
  struct Opener {
    const char* name;
    QStringList arguments;
  };
  // ptyxis splits its argument like a shell, so the path is quoted there; the others take it as it
  // is, and quotes would become part of the file name.
  const Opener openers[] = {{"x-terminal-emulator", {QStringLiteral("-e"), script}},
                            {"xdg-terminal-exec", {script}},
                            {"kgx", {QStringLiteral("-e"), script}},
                            {"ptyxis", {QStringLiteral("-x"), shellQuoted(script)}},
                            {"gnome-terminal", {QStringLiteral("--"), script}},
                            {"konsole", {QStringLiteral("-e"), script}},
                            {"foot", {script}},
                            {"kitty", {script}},
                            {"alacritty", {QStringLiteral("-e"), script}},
                            {"xterm", {QStringLiteral("-e"), script}}};
  for (const Opener& opener : openers) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(opener.name));
    if (program.isEmpty()) continue;
    // The user's window: it outlives the studio.
    auto started = spawnProcess(program, opener.arguments, std::nullopt, userHome(), {}, {{}, true, {}});
    // An emulator that is installed but fails to start only moves the search on. True means that a
    // terminal process was started, not that the script has run to its end.
    if (!started.ok()) continue;
    // Reaped in the background; the window lives as long as the user keeps it.
    std::thread([box = started.value()] { box->wait(); }).detach();
    return true;
  }
  return false;
}

}  // namespace

AgentSetup::AgentSetup(Defaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {}

// A call during a running scan is dropped, not queued. The thread carries a QPointer and looks
// through it only on the main thread, so a setup destroyed meanwhile just loses the result.
void AgentSetup::startScan() {
  if (scanning_) return;
  scanning_ = true;
  // Only an empty list goes back to checking; a rescan with known installs keeps showing them
  // until the new result lands.
  if (installs_.empty() && phase_ == Phase::done) {
    phase_ = Phase::checking;
    emit changed();
  }
  std::thread([self = QPointer<AgentSetup>(this)] {
    AgentScan result = scan();
    onMain([self, result = std::move(result)]() mutable {
      if (self) self->applyScan(std::move(result));
    });
  }).detach();
}

void AgentSetup::applyScan(AgentScan result) {
  installs_ = std::move(result.installs);
  path_ = result.path;
  phase_ = Phase::done;
  // Dropped before changed() is emitted, so that a listener which starts another scan from there
  // is not turned away.
  scanning_ = false;
  QStringList pieces;
  for (const AgentInstall& install : installs_) pieces << installPiece(install);
  logLine(QStringLiteral("[ai] bulunan: ") + (pieces.isEmpty() ? QStringLiteral("yok") : pieces.join(QStringLiteral(", "))));
  emit changed();
}

std::optional<AgentInstall> AgentSetup::findInstall(AgentKind kind) const {
  for (const AgentInstall& install : installs_)
    if (install.kind == kind) return install;
  return std::nullopt;
}

// Takes the first executable of each kind in folder order, as a shell does with PATH, so an agent
// present in two folders is listed once, with the earlier path. The tools run with that same
// folder list as their search path.
AgentScan AgentSetup::scan() {
  const QStringList folders = agentSearchFolders(true);
  AgentScan result;
  result.path = folders.join(QLatin1Char(':'));
  const AgentEnvironment env = environment(result.path);
  for (AgentKind kind : kAgentKinds) {
    for (const QString& folder : folders) {
      const QString candidate = folder + QLatin1Char('/') + toString(kind);
      if (!isExecutableFile(candidate)) continue;
      AgentInstall install;
      install.kind = kind;
      install.path = candidate;
      // A version or sign-in query that fails leaves its field empty; the agent is listed all the
      // same.
      install.version = parseAgentVersion(runAgentTool(candidate, {QStringLiteral("--version")}, env, 10).output);
      install.signedIn = agentSignedIn(kind, candidate, env);
      install.registered = isAgentServerRegistered(kind);
      result.installs.push_back(install);
      break;
    }
  }
  return result;
}

// One registration runs at a time, whichever the agent; a second request is ignored without a
// message. What the thread needs is copied out before it starts, because the members may change
// while it runs.
void AgentSetup::registerServer(AgentKind kind) {
  const std::optional<AgentInstall> install = findInstall(kind);
  if (!install || registering_) return;
  registering_ = kind;
  problem_.reset();
  emit changed();
  const QString server = toolServerExecutable();
  const AgentEnvironment env = environment(path_);
  std::thread([self = QPointer<AgentSetup>(this), kind, tool = install->path, server, env] {
    // For claude this gives: mcp add --scope user pellavo -- <server> --mcp, and for codex the
    // same without the scope. The bare "--" ends the agent's own options, so that "--mcp" is kept
    // for the server's command line.
    QStringList args{QStringLiteral("mcp"), QStringLiteral("add")};
    if (kind == AgentKind::claude) args << QStringLiteral("--scope") << QStringLiteral("user");
    args << QStringLiteral("pellavo") << QStringLiteral("--") << server << QStringLiteral("--mcp");
    const ToolResult result = runAgentTool(tool, args, env, 30);
    // The exit status says little across versions; the file says whether it took.
    const bool registered = isAgentServerRegistered(kind);
    const QString output = result.output.trimmed();
    onMain([self, kind, registered, output] {
      if (!self) return;
      self->registering_.reset();
      // Looked up again by kind, because a scan that landed meanwhile may have replaced the list.
      for (AgentInstall& i : self->installs_)
        if (i.kind == kind) {
          i.registered = registered;
          break;
        }
      // The tool's own last 240 characters explain the failure; the fixed text steps in when it
      // printed nothing.
      if (!registered) self->problem_ = output.isEmpty() ? localized("Eklenemedi.") : output.right(240);
      emit self->changed();
    });
  }).detach();
}

// Nothing waits for the sign-in to finish, so signedIn keeps its old value until the next scan.
void AgentSetup::openLogin(AgentKind kind) {
  const std::optional<AgentInstall> install = findInstall(kind);
  if (!install) return;
  const QString command = shellQuoted(install->path) +
                          (kind == AgentKind::claude ? QStringLiteral(" auth login") : QStringLiteral(" login"));
  if (!openInTerminal(command, toString(kind) + QStringLiteral("-login"))) offerCommand(command);
}

void AgentSetup::openInstall(AgentKind kind) {
  // False means that no terminal opened, so the command is built again to be offered. With no
  // usable address the call returns true and nothing is offered.
  if (!agentInstallScript(kind, defaults_))
    if (const std::optional<QString> command = agentInstallCommand(kind, defaults_)) offerCommand(*command);
}

void AgentSetup::offerCommand(const QString& command) {
  unopened_ = command;
  emit changed();
}

void AgentSetup::clearUnopened() {
  // Silent when there is nothing to clear, so a view that clears in answer to changed() does not
  // loop.
  if (!unopened_) return;
  unopened_.reset();
  emit changed();
}

void AgentSetup::clearProblem() {
  if (!problem_) return;
  problem_.reset();
  emit changed();
}

// Gives the first word starting with a digit on the first non-empty line: "2.1.0 (Claude Code)"
// gives "2.1.0". A line holding only "v2.1.0" gives nullopt, and later lines are not searched.
std::optional<QString> parseAgentVersion(const QString& output) {
  const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (lines.isEmpty()) return std::nullopt;
  for (const QString& word : lines.first().split(QLatin1Char(' '), Qt::SkipEmptyParts))
    if (word.front().isDigit()) return word;
  return std::nullopt;
}

std::optional<bool> agentSignedIn(AgentKind kind, const QString& path, const AgentEnvironment& environment) {
  if (kind == AgentKind::codex) {
    const ToolResult r = runAgentTool(path, {QStringLiteral("login"), QStringLiteral("status")}, environment, 10);
    // The text is checked before the exit status, so "Not logged in" is a clear no even from a
    // failing call. Any other failure is unknown, not signed out.
    if (r.output.contains(QLatin1String("not logged in"), Qt::CaseInsensitive)) return false;
    if (r.status != 0) return std::nullopt;
    return true;
  }
  const ToolResult r = runAgentTool(path, {QStringLiteral("auth"), QStringLiteral("status")}, environment, 10);
  // Starting at the first brace skips lines printed before the JSON. Other text after the object
  // makes the parse fail and the answer unknown.
  const qsizetype brace = r.output.indexOf(QLatin1Char('{'));
  if (brace < 0) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(r.output.mid(brace).toUtf8());
  const QJsonValue value = doc.object().value(QStringLiteral("loggedIn"));
  if (!doc.isObject() || !value.isBool()) return std::nullopt;
  return value.toBool();
}

// Reads the agent's own settings file instead of asking the tool; a missing or unreadable file
// counts as not registered.
bool isAgentServerRegistered(AgentKind kind) {
  if (kind == AgentKind::claude) {
    QFile file(userHome() + QStringLiteral("/.claude.json"));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QJsonValue servers = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("mcpServers"));
    return servers.isObject() && servers.toObject().contains(QStringLiteral("pellavo"));
  }
  const QString codexHome = qEnvironmentVariable("CODEX_HOME");
  const QString folder = codexHome.isEmpty() ? userHome() + QStringLiteral("/.codex") : codexHome;
  QFile file(folder + QStringLiteral("/config.toml"));
  if (!file.open(QIODevice::ReadOnly)) return false;
  // Accepts [mcp_servers.pellavo] and [mcp_servers."pellavo"] at the start of a line. The back
  // reference wants the same quote on both sides, and the closing bracket keeps out longer names
  // such as pellavo2.
  static const QRegularExpression header(QStringLiteral("^\\s*\\[mcp_servers\\.(\"?)pellavo\\1\\]"),
                                         QRegularExpression::MultilineOption);
  return header.match(QString::fromUtf8(file.readAll())).hasMatch();
}

QString agentChatFolder() { return Paths::supportDir() + QStringLiteral("/AIChat"); }

QString toolServerExecutable() {
  const QString own = QCoreApplication::applicationFilePath();
  return own.isEmpty() ? QStringLiteral("/usr/bin/pellavo") : own;
}

QString shellQuoted(const QString& text) {
  QString inner = text;
  // The quote is closed, an escaped one added and the quoting reopened: it's becomes 'it'\''s'.
  inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

std::optional<QString> agentInstallCommand(AgentKind kind, const Defaults& defaults) {
  if (kind == AgentKind::claude) {
    const std::optional<QString> url = httpsSetting(defaults, keys::aiClaudeInstallURL);
    if (!url) return std::nullopt;
    // Without the quotes an & in the address would end the command there.
    return QStringLiteral("curl -fsSL ") + shellQuoted(*url) + QStringLiteral(" | bash");
  }
  // For codex the address only feeds the hint shown when npm is missing, so a refused one leaves
  // the hint without an address and the command still stands.
  const QString node = httpsSetting(defaults, keys::aiNodeDownloadURL).value_or(QString());
  return QStringLiteral("if command -v npm >/dev/null 2>&1; then npm install -g @openai/codex; else echo ") +
         shellQuoted(localized("Önce Node.js kur: %@", node)) + QStringLiteral("; fi");
}

bool agentInstallScript(AgentKind kind, const Defaults& defaults) {
  const std::optional<QString> command = agentInstallCommand(kind, defaults);
  if (!command) {
    logLine(QStringLiteral("[ai] kurulum adresi https değil: ai.claude.installURL"));
    return true;  // nothing to offer either
  }
  return openInTerminal(*command, toString(kind) + QStringLiteral("-install"));
}

bool openInTerminal(const QString& command, const QString& name) {
  // A folder of this run's own that only this user can enter: a shared,
  // fixed one could be another user's, who would then choose what runs. The
  // script removes it as it starts (the shell has it open by then).
  QByteArray pattern = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + QLatin1String(kAgentRunFolderPrefix) + QStringLiteral("XXXXXX"));
  // mkdtemp replaces the six X characters in place, so the array holds the real folder name
  // afterwards.
  if (!::mkdtemp(pattern.data())) {
    logLine(QStringLiteral("[ai] Terminal komutu yazılamadı: ") + QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  const QString folder = QFile::decodeName(pattern);
  const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".command");
  // The closing message follows on lines of its own, so it is printed even when the command fails.
  const QString text = QStringLiteral("#!/bin/sh\nrm -rf -- ") + shellQuoted(folder) + QStringLiteral("\nclear\n") +
                       command + QStringLiteral("\necho\necho ") +
                       shellQuoted(localized("Bitti. Pellavo'ya dönebilirsin; bu pencereyi kapatabilirsin.")) +
                       QLatin1Char('\n');
  // Each step runs only if the one before it worked. The file has its final name only after
  // commit, so the mode is set after that, and the launch comes last because the script must be
  // executable by then.
  QSaveFile file(path);
  QString error;
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
    error = file.errorString();
  } else if (::chmod(QFile::encodeName(path).constData(), 0700) != 0) {
    error = QString::fromLocal8Bit(std::strerror(errno));
  } else if (!launchTerminal(path)) {
    error = QStringLiteral("terminal yok");
  }
  // On success the folder is left to the script: removing it here could take the file away before
  // the shell has opened it.
  if (error.isEmpty()) return true;
  QDir(folder).removeRecursively();
  logLine(QStringLiteral("[ai] Terminal komutu yazılamadı: ") + error);
  return false;
}

}  // namespace pellavo
