#pragma once
// Which outside agents are installed, where, in which version, whether the
// user is signed in to each and whether the studio is registered as their
// tool server; registering, and the agents' own install and sign-in in a
// terminal window.

#include "agent/core/AgentKind.h"
#include "agent/core/AgentProcess.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo {

class Defaults;

struct AgentInstall {
  AgentKind kind = AgentKind::claude;
  QString path;
  std::optional<QString> version;
  std::optional<bool> signedIn;
  bool registered = false;
  bool operator==(const AgentInstall&) const = default;
};

struct AgentScan {
  std::vector<AgentInstall> installs;
  QString path;
};

class AgentSetup : public QObject {
  Q_OBJECT

 public:
  enum class Phase { checking, done };

  // `defaults` names where the install scripts are fetched from; it outlives the setup.
  explicit AgentSetup(Defaults& defaults, QObject* parent = nullptr);
  Defaults& defaults() const { return defaults_; }

  Phase phase() const { return phase_; }
  const std::vector<AgentInstall>& installs() const { return installs_; }
  const QString& path() const { return path_; }
  std::optional<AgentKind> registering() const { return registering_; }
  const std::optional<QString>& problem() const { return problem_; }
  bool scanning() const { return scanning_; }

  void startScan();
  std::optional<AgentInstall> findInstall(AgentKind kind) const;
  void registerServer(AgentKind kind);
  // Both open a terminal window; with none to open, `unopened` offers the command.
  void openLogin(AgentKind kind);
  void openInstall(AgentKind kind);
  void clearProblem();
  // The command of the last sign-in or install that no terminal could open,
  // for the panel to offer for copying; cleared once the panel showed it.
  const std::optional<QString>& unopened() const { return unopened_; }
  void clearUnopened();

  // Takes a scan's result as if it had just finished (for tests of the views).
  void adoptScanForTesting(AgentScan result) { applyScan(std::move(result)); }
  void setRegisteringForTesting(std::optional<AgentKind> kind) {
    registering_ = kind;
    emit changed();
  }
  void setProblemForTesting(std::optional<QString> problem) {
    problem_ = std::move(problem);
    emit changed();
  }

  // Blocking: background only.
  static AgentScan scan();
  static AgentEnvironment environment(const QString& searchPath) { return agentChildEnvironment(searchPath); }

 signals:
  void changed();

 private:
  void applyScan(AgentScan result);
  void offerCommand(const QString& command);

  Phase phase_ = Phase::checking;
  Defaults& defaults_;
  std::vector<AgentInstall> installs_;
  QString path_;
  std::optional<AgentKind> registering_;
  std::optional<QString> problem_;
  std::optional<QString> unopened_;
  bool scanning_ = false;
};

// The agent chat's folder; its "attachments" hold the files the user gave the chat.
QString agentChatFolder();

std::optional<QString> parseAgentVersion(const QString& output);
std::optional<bool> agentSignedIn(AgentKind kind, const QString& path, const AgentEnvironment& environment);
bool isAgentServerRegistered(AgentKind kind);
// The studio's own executable, which the agents start with "--mcp".
QString toolServerExecutable();
// Single quotes around the text, each single quote inside written as '\''.
QString shellQuoted(const QString& text);
// False when no terminal could be opened (the command was not run).
bool agentInstallScript(AgentKind kind, const Defaults& defaults);
// The command of the install script, or none when the address setting is unsafe.
std::optional<QString> agentInstallCommand(AgentKind kind, const Defaults& defaults);
// Writes a script that runs `command` into a private folder of its own and
// opens it in a terminal window; false (and the folder gone) when it could not.
bool openInTerminal(const QString& command, const QString& name);

}  // namespace pellavo
