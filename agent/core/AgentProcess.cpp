#include "agent/core/AgentProcess.h"

#include "agent/core/ChildOutput.h"
#include "platform/SerialQueue.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// glibc's header declares these without C linkage of its own.
extern "C" {
#include <sys/pidfd.h>
}

extern char** environ;

namespace pellavo {

namespace {

// A guard's own end takes up to its kill grace after the request; the
// group's kill waits this much longer, for a guard that hung only.
constexpr double kGuardSpare = 1.0;

// Process-wide: a background queue or pool that outlives the views that use it.
SerialQueue& toolTimers() {
  static SerialQueue queue("ai.tools");
  return queue;
}

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Digit runs compare as numbers, everything else byte by byte, so "22.3.0"
// sorts after "9.9.0" whatever the locale.
int numericCompare(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      qsizetype ei = i, ej = j;
      while (ei < a.size() && a[ei].isDigit()) ++ei;
      while (ej < b.size() && b[ej].isDigit()) ++ej;
      QStringView da = QStringView(a).mid(i, ei - i), db = QStringView(b).mid(j, ej - j);
      while (da.size() > 1 && da.front() == u'0') da = da.mid(1);
      while (db.size() > 1 && db.front() == u'0') db = db.mid(1);
      if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
      if (const int c = da.compare(db); c != 0) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

QStringList splitPath(const QString& path) { return path.split(QLatin1Char(':'), Qt::SkipEmptyParts); }

// The name of the variable that marks every process of one guarded run.
constexpr char kRunMarker[] = "PELLAVO_AGENT_RUN";

// Every process of this user whose starting environment holds `entry`
// ("NAME=value") as a whole entry.
std::vector<pid_t> processesMarked(const std::string& entry) {
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  const pid_t self = ::getpid();
  std::string environment;
  while (const dirent* item = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(item->d_name, &end, 10);
    if (pid <= 0 || *end || pid == self) continue;
    // Plain calls: a process that ends while it is read fails the read.
    const int fd = ::open(("/proc/" + std::string(item->d_name) + "/environ").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    environment.clear();
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && environment.size() < (1u << 20))
      environment.append(buffer, size_t(n));
    ::close(fd);
    for (size_t at = environment.find(entry); at != std::string::npos; at = environment.find(entry, at + 1)) {
      const size_t after = at + entry.size();
      if ((at == 0 || environment[at - 1] == '\0') && (after == environment.size() || environment[after] == '\0')) {
        found.push_back(pid_t(pid));
        break;
      }
    }
  }
  ::closedir(proc);
  return found;
}

// What a run left when its guard was killed outright: the agent dies with the
// guard, but a child it put in a session of its own or a daemon that forked
// twice went to init and would run on. Each still carries the run's marker.
// SIGTERM, then SIGKILL for what is left after the grace; pidfds, so that a
// number reused meanwhile is never signalled.
void endMarkedRun(const std::string& entry) {
  const std::vector<pid_t> left = processesMarked(entry);
  if (left.empty()) return;
  logLine(QStringLiteral("[ai] koruyucusu biten çalıştırmadan kalan süreçler bitiriliyor: %1").arg(left.size()));
  std::vector<int> handles;
  for (const pid_t pid : left) {
    const int fd = ::pidfd_open(pid, 0);
    if (fd < 0) continue;
    ::pidfd_send_signal(fd, SIGTERM, nullptr, 0);
    handles.push_back(fd);
  }
  const auto killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(kAgentStopGrace * 1000));
  for (const int fd : handles) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(killAt - std::chrono::steady_clock::now());
    pollfd ended{fd, POLLIN, 0};
    while (::poll(&ended, 1, int(std::max<int64_t>(0, wait.count()))) < 0 && errno == EINTR) {
    }
  }
  for (const int fd : handles) {
    pollfd ended{fd, POLLIN, 0};
    if (::poll(&ended, 1, 0) == 0) ::pidfd_send_signal(fd, SIGKILL, nullptr, 0);
    ::close(fd);
  }
  // What forked during the grace.
  for (const pid_t pid : processesMarked(entry))
    if (const int fd = ::pidfd_open(pid, 0); fd >= 0) {
      ::pidfd_send_signal(fd, SIGKILL, nullptr, 0);
      ::close(fd);
    }
}

}  // namespace

bool isExecutableFile(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}

ProcessBox::ProcessBox(pid_t pid, int pidfd, bool grouped, bool guarded, std::string runMarker)
    : pid_(pid), pidfd_(pidfd), grouped_(grouped), guarded_(guarded), runMarker_(std::move(runMarker)) {}

ProcessBox::~ProcessBox() {
  untie();
  if (pidfd_ >= 0) ::close(pidfd_);
}

bool ProcessBox::isRunning() const {
  if (reaped_.load()) return false;
  if (pidfd_ >= 0) {
    pollfd p{pidfd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
  }
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

bool ProcessBox::signal(int signo) {
  if (pidfd_ >= 0) return ::pidfd_send_signal(pidfd_, signo, nullptr, 0) == 0;
  // Without a pidfd the reaped flag is the only guard against a reused id.
  if (reaped_.load()) return false;
  return ::kill(pid_, signo) == 0;
}

bool ProcessBox::signalGroup(int signo) {
  // The group's id stays the leader's until the leader is reaped, so before
  // that it cannot name anyone else; the group also reaches what the agent
  // started itself (a tool server, a shell).
  if (grouped_ && !reaped_.load()) return ::kill(-pid_, signo) == 0;
  return signal(signo);
}

void ProcessBox::stop(double grace) {
  // A guard alone is asked: it ends what left the group too, which the
  // group's signal would not reach once the guard itself were killed by it.
  if (!(guarded_ ? signal(SIGTERM) : signalGroup(SIGTERM))) return;
  std::thread([self = shared_from_this(), hold = StudioTasks::shared().hold(), grace] {
    const int ms = static_cast<int>((self->guarded_ ? grace + kGuardSpare : grace) * 1000);
    if (self->pidfd_ >= 0) {
      pollfd p{self->pidfd_, POLLIN, 0};
      while (::poll(&p, 1, ms) < 0 && errno == EINTR) {
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    // Also when the leader has ended: what it left in its group goes with it.
    // A guard that ended has ended its tree already.
    if (!self->guarded_ || self->isRunning()) self->signalGroup(SIGKILL);
  }).detach();
}

void ProcessBox::tieTo(const TaskTokenPtr& token) {
  if (!token) return;
  const std::weak_ptr<ProcessBox> weak = weak_from_this();
  const uint64_t id = token->onCancel([weak] {
    if (const std::shared_ptr<ProcessBox> box = weak.lock()) box->stop(kAgentStopGrace);
  });
  std::lock_guard<std::mutex> hold(tieLock_);
  token_ = token;
  stopId_ = id;
}

void ProcessBox::untie() {
  std::lock_guard<std::mutex> hold(tieLock_);
  if (token_ && stopId_) token_->forget(stopId_);
  token_.reset();
}

int ProcessBox::wait() {
  std::lock_guard<std::mutex> hold(lock_);
  if (status_) return *status_;
  int raw = 0;
  pid_t got;
  do {
    got = ::waitpid(pid_, &raw, 0);
  } while (got < 0 && errno == EINTR);
  int status = -1;
  if (got == pid_) {
    if (WIFEXITED(raw)) status = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw)) status = WTERMSIG(raw);
  }
  status_ = status;
  reaped_.store(true);
  untie();
  // A guard that ended as it should has ended its tree; one killed outright
  // could not, and what it left is found by the run's marker.
  if (!runMarker_.empty()) endMarkedRun(runMarker_);
  return status;
}

namespace {

// Process-wide: PR_SET_PDEATHSIG follows the thread that forked, not the
// process: children are forked on this thread, which lives as long as the studio.
SerialQueue& spawner() {
  static SerialQueue* queue = new SerialQueue("ai.spawn");
  return *queue;
}

struct ChildPlan {
  const char* file = nullptr;
  char* const* argv = nullptr;
  // The guard to start instead, with its own arguments (the agent's among them).
  const char* guard = nullptr;
  char* const* guardArgv = nullptr;
  char* const* envp = nullptr;
  const char* folder = nullptr;
  ChildStdio stdio;
  bool userOwned = false;
  pid_t parent = 0;
  int report = -1;  // close-on-exec; carries errno when the child cannot start
  int highestFd = 1024;
};

void closeFrom(unsigned first, unsigned last, int highestFd) {
  if (first > last) return;
  if (::close_range(first, last, 0) == 0) return;
  for (unsigned fd = first; fd <= last && fd <= unsigned(highestFd); ++fd) ::close(int(fd));
}

[[noreturn]] void failChild(int report, int error) {
  [[maybe_unused]] ssize_t n = ::write(report, &error, sizeof error);
  ::_exit(127);
}

// The child between fork and exec: async-signal-safe calls only.
[[noreturn]] void becomeChild(const ChildPlan& plan) {
  const auto fail = [&plan](int error) { failChild(plan.report, error); };
  if (plan.userOwned) {
    ::setsid();
  } else {
    ::setpgid(0, 0);
    // A guard ends the run's tree on SIGTERM; a child without one is killed.
    ::prctl(PR_SET_PDEATHSIG, plan.guard ? SIGTERM : SIGKILL);
    // The studio may have ended before the line above took effect.
    if (::getppid() != plan.parent) ::_exit(127);
  }
  // The forking thread may block or handle signals (a writer blocks SIGPIPE):
  // the child starts with an empty mask and every signal at its default.
  struct sigaction plain = {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  for (int s = 1; s < NSIG; ++s) ::sigaction(s, &plain, nullptr);
  // The guard takes these through a signalfd: blocked from here, none is
  // lost before it reads them.
  sigset_t mask;
  sigemptyset(&mask);
  if (plan.guard)
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&mask, s);
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
  // Each end first moves above the standard three, so that one given on
  // another's number is not overwritten before it is placed.
  const int given[3] = {plan.stdio.in, plan.stdio.out, plan.stdio.err};
  int moved[3];
  for (int i = 0; i < 3; ++i) {
    const int source = given[i] >= 0 ? given[i] : ::open("/dev/null", i == 0 ? O_RDONLY : O_WRONLY);
    if (source < 0) fail(errno);
    moved[i] = ::fcntl(source, F_DUPFD, 3);
    if (moved[i] < 0) fail(errno);
  }
  for (int i = 0; i < 3; ++i)
    if (::dup2(moved[i], i) < 0) fail(errno);
  // Nothing of the studio's beyond the standard three: not its random
  // device, its sound server's memory, nor the pipes of other children.
  const unsigned report = unsigned(plan.report);
  closeFrom(3, report - 1, plan.highestFd);
  closeFrom(report + 1, ~0U, plan.highestFd);
  if (plan.folder && *plan.folder && ::chdir(plan.folder) != 0) fail(errno);
  if (plan.guard) {
    // The guard hands the report on to the agent, whose exec closes it.
    if (::fcntl(plan.report, F_SETFD, 0) != 0) fail(errno);
    ::execve(plan.guard, plan.guardArgv, plan.envp);
    failChild(plan.report, errno);
  }
  ::execve(plan.file, plan.argv, plan.envp);
  failChild(plan.report, errno);
}

}  // namespace

Result<std::shared_ptr<ProcessBox>> spawnProcess(const QString& program, const QStringList& arguments,
                                                 const std::optional<AgentEnvironment>& environment,
                                                 const QString& folder, ChildStdio stdio, ChildTie tie) {
  const TaskTokenPtr token = tie.userOwned ? TaskTokenPtr() : tie.token ? tie.token : StudioTasks::shared().lifetime();
  if (token && token->cancelled()) return makeFailure(localized("Durduruldu."), QStringLiteral("cancelled"), program);
  const std::string file = QFile::encodeName(program).toStdString();
  std::vector<std::string> args{file};
  for (const QString& a : arguments) args.push_back(a.toStdString());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string dir = QFile::encodeName(folder).toStdString();
  const QString guardPath = tie.userOwned ? QString() : agentGuardPath();
  const std::string guard = QFile::encodeName(guardPath).toStdString();
  // Every process of a guarded run inherits this entry, so that what the run
  // left can still be found should its guard be killed outright.
  std::string marker;
  if (!guard.empty()) {
    const quint64 random[2] = {QRandomGenerator::system()->generate64(), QRandomGenerator::system()->generate64()};
    marker = std::string(kRunMarker) + '=' +
             QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex().toStdString();
  }
  std::vector<std::string> envStore;
  std::vector<char*> envp;
  if (environment || !marker.empty()) {
    if (environment) {
      for (const auto& [name, value] : *environment)
        if (name != QLatin1String(kRunMarker)) envStore.push_back((name + QLatin1Char('=') + value).toStdString());
    } else {
      for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, kRunMarker, sizeof kRunMarker - 1) != 0 || (*e)[sizeof kRunMarker - 1] != '=')
          envStore.emplace_back(*e);
    }
    if (!marker.empty()) envStore.push_back(marker);
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  std::vector<std::string> ownFolders;
  for (const QString& f : tie.ownFolders) ownFolders.push_back(QFile::encodeName(f).toStdString());
  rlimit files{};
  const int highestFd = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                            ? static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20))
                            : 1 << 16;

  struct Started {
    pid_t pid = -1;
    int pidfd = -1;
    int error = 0;
  };
  const Started started = spawner().sync([&]() -> Started {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return {-1, -1, errno};
    ChildPlan plan;
    plan.file = file.c_str();
    plan.argv = argv.data();
    plan.envp = envp.empty() ? environ : envp.data();
    plan.folder = dir.c_str();
    plan.stdio = stdio;
    plan.userOwned = tie.userOwned;
    plan.parent = ::getpid();
    // Above the standard three, which the child overwrites.
    plan.report = report[1] > 2 ? report[1] : ::fcntl(report[1], F_DUPFD_CLOEXEC, 3);
    plan.highestFd = highestFd;
    // pellavo-agent-guard STUDIO-PID REPORT-FD [--remove FOLDER]... -- PROGRAM [ARGUMENT]...
    std::vector<std::string> guardArgs;
    std::vector<char*> guardArgv;
    if (!guard.empty()) {
      guardArgs = {guard, std::to_string(plan.parent), std::to_string(plan.report)};
      for (const std::string& f : ownFolders) guardArgs.insert(guardArgs.end(), {"--remove", f});
      guardArgs.push_back("--");
      guardArgs.insert(guardArgs.end(), args.begin(), args.end());
      for (std::string& a : guardArgs) guardArgv.push_back(a.data());
      guardArgv.push_back(nullptr);
      plan.guard = guard.c_str();
      plan.guardArgv = guardArgv.data();
    }
    const pid_t pid = ::fork();
    if (pid == 0) becomeChild(plan);
    const int forkError = errno;
    if (plan.report != report[1]) ::close(plan.report);
    ::close(report[1]);
    if (pid < 0) {
      ::close(report[0]);
      return {-1, -1, forkError};
    }
    // End of file once exec has closed the child's end; an errno before that.
    int childError = 0;
    ssize_t n;
    do {
      n = ::read(report[0], &childError, sizeof childError);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof childError)) {
      int raw = 0;
      while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
      }
      return {-1, -1, childError};
    }
    return {pid, ::pidfd_open(pid, 0), 0};
  });
  if (started.pid < 0) return makeFailure(errorText(started.error), QStringLiteral("spawn"), program);
  auto box = std::make_shared<ProcessBox>(started.pid, started.pidfd, !tie.userOwned, !guard.empty(), marker);
  if (token) box->tieTo(token);
  return box;
}

ToolResult runAgentTool(const QString& path, const QStringList& arguments,
                        const std::optional<AgentEnvironment>& environment, double limit) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return {-1, errorText(errno)};
  auto started = spawnProcess(path, arguments, environment, userHome(), {-1, pipe[1], pipe[1]});
  ::close(pipe[1]);
  if (!started.ok()) {
    ::close(pipe[0]);
    return {-1, started.failure().message};
  }
  std::shared_ptr<ProcessBox> box = started.value();
  SerialQueue& queue = toolTimers();
  auto killTimer = std::make_shared<SerialQueue::TimerId>(0);
  const SerialQueue::TimerId termTimer = queue.after(limit, [box, killTimer, &queue] {
    if (!box->isRunning() || !box->signal(SIGTERM)) return;
    *killTimer = queue.after(kToolKillGrace, [box] {
      if (box->isRunning()) box->signal(SIGKILL);
    });
  });
  ChildOutputTail output(kToolOutputLimit);
  readChildOutput(pipe[0], *box, [&output](const char* data, size_t size) { output.append(data, size); });
  ::close(pipe[0]);
  const int status = box->wait();
  // On the queue, so that the terminate timer cannot be half-way through
  // arming the kill timer while both are cancelled.
  queue.sync([&] {
    queue.cancel(termTimer);
    if (*killTimer) queue.cancel(*killTimer);
  });
  return {status, output.text()};
}

QString agentGuardPath() {
  static const QString path = [] {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString guard = QFileInfo(self).absolutePath() + QStringLiteral("/pellavo-agent-guard");
    if (isExecutableFile(guard)) return guard;
    logLine(QStringLiteral("[ai] pellavo-agent-guard bulunamadı: ajanın başlattıkları stüdyoyla bitmeyebilir"));
    return QString();
  }();
  return path;
}

int removeStaleAgentRunFolders(const QString& folder, double olderThanSeconds) {
  const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-qint64(olderThanSeconds * 1000));
  int removed = 0;
  const QFileInfoList entries = QDir(folder).entryInfoList(
      {QLatin1String(kAgentRunFolderPrefix) + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QFileInfo& entry : entries) {
    // Only this user's own folders, never through a link.
    if (entry.isSymLink() || entry.ownerId() != ::geteuid() || entry.lastModified().toUTC() >= before) continue;
    if (QDir(entry.absoluteFilePath()).removeRecursively()) ++removed;
  }
  if (removed > 0) logLine(QStringLiteral("[ai] eski geçici klasör silindi: %1").arg(removed));
  return removed;
}

QString userHome() { return QDir::homePath(); }

QString loginShell() {
  QString shell = qEnvironmentVariable("SHELL");
  if (shell.isEmpty()) {
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_shell) shell = QString::fromLocal8Bit(entry->pw_shell);
  }
  if (!isExecutableFile(shell)) shell = QStringLiteral("/bin/sh");
  return shell;
}

QString loginShellPath() {
  const QString shell = loginShell();
  QString user = qEnvironmentVariable("USER");
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) user = QString::fromLocal8Bit(entry->pw_name);
  const AgentEnvironment env{{QStringLiteral("HOME"), userHome()},
                             {QStringLiteral("USER"), user},
                             {QStringLiteral("SHELL"), shell},
                             {QStringLiteral("TERM"), QStringLiteral("dumb")}};
  // The leading line feed puts PATH on a line of its own after whatever the
  // shell's start-up files print.
  const ToolResult result =
      runAgentTool(shell, {QStringLiteral("-l"), QStringLiteral("-c"), QStringLiteral("printf '\\n%s' \"$PATH\"")}, env, 4);
  if (result.status != 0) return {};
  const QStringList lines = result.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  return lines.isEmpty() ? QString() : lines.last();
}

QStringList agentSearchFolders(bool includeLoginShell) {
  return agentSearchFoldersWith(includeLoginShell ? loginShellPath() : QString());
}

QStringList agentSearchFoldersWith(const QString& loginPath) {
  const QString home = userHome();
  QStringList all = splitPath(loginPath);
  all << home + QStringLiteral("/.local/bin") << QStringLiteral("/opt/homebrew/bin") << QStringLiteral("/usr/local/bin")
      << home + QStringLiteral("/.claude/local") << home + QStringLiteral("/.npm-global/bin")
      << home + QStringLiteral("/.bun/bin") << home + QStringLiteral("/.volta/bin") << home + QStringLiteral("/Library/pnpm")
      << home + QStringLiteral("/.yarn/bin");
  const QString nvm = home + QStringLiteral("/.nvm/versions/node");
  QStringList versions = QDir(nvm).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return numericCompare(a, b) > 0; });
  for (const QString& v : versions) all << nvm + QLatin1Char('/') + v + QStringLiteral("/bin");
  all << splitPath(qEnvironmentVariable("PATH"));
  all << QStringLiteral("/usr/bin") << QStringLiteral("/bin") << QStringLiteral("/usr/sbin") << QStringLiteral("/sbin");
  QStringList kept;
  for (const QString& entry : all)
    if (!entry.isEmpty() && entry.startsWith(QLatin1Char('/')) && !kept.contains(entry)) kept << entry;
  return kept;
}

AgentEnvironment currentEnvironment() {
  AgentEnvironment env;
  for (char** e = environ; e && *e; ++e) {
    const QString entry = QString::fromLocal8Bit(*e);
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    env.emplace(entry.left(eq), entry.mid(eq + 1));
  }
  return env;
}

AgentEnvironment agentChildEnvironment(const QString& searchPath) {
  AgentEnvironment env = currentEnvironment();
  for (auto it = env.begin(); it != env.end();) {
    const QString& name = it->first;
    const bool drop = name == QLatin1String("CLAUDECODE") || name.startsWith(QLatin1String("CLAUDE_CODE_")) ||
                      name.startsWith(QLatin1String("CLAUDE_AGENT_SDK")) || name == QLatin1String("CLAUDE_PID") ||
                      name == QLatin1String("CLAUDE_EFFORT") ||
                      (name.startsWith(QLatin1String("PELLAVO_")) && name != QLatin1String("PELLAVO_KIT_ROOT"));
    it = drop ? env.erase(it) : std::next(it);
  }
  if (!searchPath.isEmpty()) env[QStringLiteral("PATH")] = searchPath;
  env[QStringLiteral("NO_COLOR")] = QStringLiteral("1");
  if (!env.count(QStringLiteral("HOME"))) env[QStringLiteral("HOME")] = userHome();
  return env;
}

}  // namespace pellavo
