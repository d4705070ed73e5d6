#include "agent/core/AgentProcess.h"

#include "agent/core/ChildOutput.h"
#include "platform/SerialQueue.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

// glibc's header declares these without C linkage of its own.
extern "C" {
#include <sys/pidfd.h>
}

extern char** environ;

namespace pellavo {

namespace {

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

}  // namespace

bool isExecutableFile(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}

ProcessBox::ProcessBox(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}

ProcessBox::~ProcessBox() {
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
  return status;
}

Result<std::shared_ptr<ProcessBox>> spawnProcess(const QString& program, const QStringList& arguments,
                                                 const std::optional<AgentEnvironment>& environment,
                                                 const QString& folder, ChildStdio stdio) {
  const std::string file = QFile::encodeName(program).toStdString();
  std::vector<std::string> args{file};
  for (const QString& a : arguments) args.push_back(a.toStdString());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  std::vector<char*> envp;
  if (environment) {
    for (const auto& [name, value] : *environment) envStore.push_back((name + QLatin1Char('=') + value).toStdString());
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  const std::string dir = QFile::encodeName(folder).toStdString();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const auto route = [&](int from, int to, int nullMode) {
    if (from < 0) posix_spawn_file_actions_addopen(&actions, to, "/dev/null", nullMode, 0);
    else posix_spawn_file_actions_adddup2(&actions, from, to);
  };
  route(stdio.in, STDIN_FILENO, O_RDONLY);
  route(stdio.out, STDOUT_FILENO, O_WRONLY);
  route(stdio.err, STDERR_FILENO, O_WRONLY);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

  // The spawning thread may block or handle signals (a writer blocks SIGPIPE):
  // the child starts with an empty mask and every signal at its default.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, file.c_str(), &actions, &attr, argv.data(), environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (error != 0) return makeFailure(errorText(error), QStringLiteral("spawn"), program);
  const int pidfd = ::pidfd_open(pid, 0);
  return std::make_shared<ProcessBox>(pid, pidfd);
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
  QByteArray output;
  readChildOutput(pipe[0], *box, [&output](const char* data, size_t size) {
    output.append(data, static_cast<qsizetype>(size));
  });
  ::close(pipe[0]);
  const int status = box->wait();
  // On the queue, so that the terminate timer cannot be half-way through
  // arming the kill timer while both are cancelled.
  queue.sync([&] {
    queue.cancel(termTimer);
    if (*killTimer) queue.cancel(*killTimer);
  });
  return {status, QString::fromUtf8(output)};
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
