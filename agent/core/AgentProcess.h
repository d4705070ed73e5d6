#pragma once
// Child processes of the outside agents: started with an argument vector
// (never through a shell), held by a pidfd so that a late signal can never
// reach a recycled process id, and run to completion with a time limit. Each
// runs in a process group of its own, with none of the studio's descriptors
// but its standard three, is stopped when its task is cancelled (at the
// latest by the quit) and dies with the studio. A studio child runs under
// pellavo-agent-guard, its parent and the subreaper of the run, so that a
// stop and the studio's death end the run's whole process tree, also what
// the agent started in a session or group of its own.

#include "platform/StudioTasks.h"
#include "support/Result.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <optional>

namespace pellavo {

using AgentEnvironment = std::map<QString, QString>;

// A started child. Any thread may signal it; one owner waits for it.
class ProcessBox : public std::enable_shared_from_this<ProcessBox> {
 public:
  // `grouped`: the child leads a process group of its own. `guarded`: the
  // child is the run's guard, which passes SIGINT on to the agent and ends
  // the whole tree on SIGTERM; its exit status is the agent's.
  // `runMarker`: the environment entry every process of a guarded run
  // carries; once the guard is reaped, any still alive are ended.
  ProcessBox(pid_t pid, int pidfd, bool grouped = false, bool guarded = false, std::string runMarker = {});
  ~ProcessBox();
  ProcessBox(const ProcessBox&) = delete;
  ProcessBox& operator=(const ProcessBox&) = delete;

  // The child's: the guard's when it is guarded.
  pid_t pid() const { return pid_; }
  bool guarded() const { return guarded_; }
  // Readable (for poll) once the child has exited.
  int pidfd() const { return pidfd_; }
  bool isRunning() const;
  // False once the child has exited or been reaped: the signal reached nobody.
  bool signal(int signo);
  // Ends the run: a guard is asked to end its tree (SIGTERM to every process
  // of the run, SIGKILL after kAgentStopGrace) and the group is killed only
  // should the guard still run a second after `grace`; an unguarded child's
  // group is asked to end and killed `grace` seconds later. The studio's
  // quit waits for that.
  void stop(double grace);
  // From now until the child is reaped, a cancel of `token` stops it (kAgentStopGrace).
  void tieTo(const TaskTokenPtr& token);
  // Blocks until the child has exited and reaps it; repeated calls give the
  // same status: the exit status, or the signal number that ended it.
  int wait();

 private:
  bool signalGroup(int signo);
  void untie();

  const pid_t pid_;
  const int pidfd_;
  const bool grouped_;
  const bool guarded_;
  const std::string runMarker_;
  std::mutex lock_;  // held while waiting
  std::mutex tieLock_;
  TaskTokenPtr token_;
  uint64_t stopId_ = 0;
  std::optional<int> status_;
  std::atomic<bool> reaped_{false};
};

// How long a cancelled agent has between the request to end and the kill:
// the studio's quit must be over within 3 s.
inline constexpr double kAgentStopGrace = 1.5;

// The descriptors a child gets as its standard input, output and error; -1
// gives it the null device. The descriptors are the caller's and stay open.
struct ChildStdio {
  int in = -1;
  int out = -1;
  int err = -1;
};

// Whom a child belongs to. A studio child is stopped when `token` is
// cancelled (the studio's lifetime token when none: the quit) and dies with
// the studio; a terminal the user opened is the user's and outlives it.
struct ChildTie {
  TaskTokenPtr token;
  bool userOwned = false;
  // The run's own temporary folders: its guard removes them once the run's
  // tree has ended, should the studio be gone by then (a studio alive
  // removes them itself, after reading what they hold).
  QStringList ownFolders;
};

// pellavo-agent-guard beside the running program; empty when it is missing,
// and then studio children are started without it.
QString agentGuardPath();

// Agent runs make their temporary folders in QDir::tempPath() with names
// that begin with this. removeStaleAgentRunFolders(), at the studio's start,
// removes this user's that are older than a day (a run whose studio was
// killed before its guard could remove them); it returns how many.
inline constexpr char kAgentRunFolderPrefix[] = "pellavo-ai-";
int removeStaleAgentRunFolders(const QString& folder, double olderThanSeconds = 86400);

// Starts `program` with `arguments`, in `folder`, with `environment` (none:
// the studio's own). The failure's message is the launch error's description;
// a cancelled token starts nothing (code "cancelled").
Result<std::shared_ptr<ProcessBox>> spawnProcess(const QString& program, const QStringList& arguments,
                                                 const std::optional<AgentEnvironment>& environment,
                                                 const QString& folder, ChildStdio stdio, ChildTie tie = {});

struct ToolResult {
  int status = -1;
  QString output;
};

// A child that ignores the terminate request at the time limit is killed this
// long after it; without it one stuck probe would hold the scan forever.
inline constexpr double kToolKillGrace = 5.0;

// What a tool's run keeps of its output: a probe that floods must not fill
// the studio's memory. The last bytes are kept (a login shell's PATH is its
// last line).
inline constexpr qsizetype kToolOutputLimit = 256 * 1024;

// Runs a tool to its end: standard input from the null device, standard
// output and error interleaved on one pipe, the home folder as working folder.
// Past `limit` seconds it is asked once to terminate. Blocks: background only.
// A launch failure gives status -1 and the error's description at once.
ToolResult runAgentTool(const QString& path, const QStringList& arguments,
                        const std::optional<AgentEnvironment>& environment, double limit);

// The PATH of the user's login shell, or empty.
QString loginShellPath();
// Where the agents' executables are looked for, in order, without duplicates.
QStringList agentSearchFolders(bool includeLoginShell);
// The folders with the login shell's PATH given (tests pass their own).
QStringList agentSearchFoldersWith(const QString& loginPath);
// The environment of every agent child: the studio's own, cleaned of the
// variables that would make an agent think it runs inside another one.
AgentEnvironment agentChildEnvironment(const QString& searchPath);
AgentEnvironment currentEnvironment();

// The user's home folder, and the login shell the probe uses.
QString userHome();
QString loginShell();
bool isExecutableFile(const QString& path);

}  // namespace pellavo
