// pellavo-agent-guard: the parent of one agent run, so that the run is a
// process tree the studio owns whatever happens to the studio. It starts the
// agent as its own child and is the run's subreaper, so that whatever the
// agent starts, even in a session of its own, stays its descendant. On a
// stop (SIGTERM), when the studio dies (the parent-death signal, SIGTERM
// too), and when the agent ends, it ends every descendant: SIGTERM, SIGKILL
// 1.5 s later for what is left. Then it exits as the agent did. SIGINT is
// passed on to the agent (a chat's stop asks the agent first).
//
//   pellavo-agent-guard STUDIO-PID REPORT-FD [--remove FOLDER]... -- PROGRAM [ARGUMENT]...
//
// REPORT-FD carries the errno of an agent that could not be started, as the
// studio's own spawn does. The folders named are the run's own temporary
// ones: removed once the tree has ended if the studio is gone by then (a
// studio alive removes them itself, after reading what they hold).
// No Qt here: the guard is small and starts in a moment.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr auto kKillGrace = std::chrono::milliseconds(1500);
constexpr auto kGiveUp = std::chrono::seconds(5);

// Every process whose parent chain leads to this one; zombies left out (they
// have ended; their parent reaps them, or, orphaned, this guard does).
std::vector<pid_t> descendants() {
  std::map<pid_t, std::vector<pid_t>> children;
  DIR* proc = ::opendir("/proc");
  if (!proc) return {};
  std::set<pid_t> zombies;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end) continue;
    // Read with plain calls: a process that ends while it is read fails the
    // read (ESRCH), which a stream would throw about.
    const int fd = ::open(("/proc/" + std::string(entry->d_name) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) continue;
    const std::string text(buffer, size_t(n));
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close + 4 > text.size()) continue;
    const char state = text[close + 2];
    const long parent = std::strtol(text.c_str() + close + 4, nullptr, 10);
    children[pid_t(parent)].push_back(pid_t(pid));
    if (state == 'Z' || state == 'X') zombies.insert(pid_t(pid));
  }
  ::closedir(proc);
  std::vector<pid_t> out, todo{::getpid()};
  while (!todo.empty()) {
    const pid_t p = todo.back();
    todo.pop_back();
    for (pid_t c : children[p]) {
      if (!zombies.count(c)) out.push_back(c);
      todo.push_back(c);
    }
  }
  return out;
}

struct Guard {
  pid_t studio = 0;
  pid_t agent = -1;
  int signals = -1;
  std::optional<int> agentStatus;  // raw wait status
  bool studioGone = false;

  // Reaps every child that has ended: the agent, and orphans of the run.
  void reap() {
    int raw = 0;
    pid_t got;
    while ((got = ::waitpid(-1, &raw, WNOHANG)) > 0)
      if (got == agent) agentStatus = raw;
  }

  // Reads the signals that came; true when the run is to end.
  bool take() {
    bool end = false;
    signalfd_siginfo info{};
    while (::read(signals, &info, sizeof info) == ssize_t(sizeof info)) {
      switch (info.ssi_signo) {
        case SIGINT:
          if (!agentStatus) ::kill(agent, SIGINT);
          break;
        case SIGTERM:
        case SIGHUP:
          end = true;
          break;
        default: break;  // SIGCHLD: reaped below
      }
    }
    if (::getppid() != studio) studioGone = true;
    return end || studioGone;
  }

  // SIGTERM to every descendant, SIGKILL to what is left after the grace,
  // until none is left; what forks meanwhile is found by the next look.
  void endTree() {
    const auto killAt = std::chrono::steady_clock::now() + kKillGrace;
    std::set<pid_t> asked;
    for (;;) {
      reap();
      const std::vector<pid_t> left = descendants();
      if (left.empty()) return;
      const auto now = std::chrono::steady_clock::now();
      // A process that a kill cannot end (stuck in the kernel) does not hold the guard for ever.
      if (now >= killAt + kGiveUp) return;
      const bool late = now >= killAt;
      for (pid_t p : left) {
        if (late) ::kill(p, SIGKILL);
        else if (asked.insert(p).second) ::kill(p, SIGTERM);
      }
      // A child's end wakes the wait; otherwise look again in a moment.
      pollfd wake{signals, POLLIN, 0};
      (void)::poll(&wake, 1, 20);
      take();
    }
  }
};

[[noreturn]] void exitAs(int raw) {
  if (WIFEXITED(raw)) ::_exit(WEXITSTATUS(raw));
  if (WIFSIGNALED(raw)) {
    const int s = WTERMSIG(raw);
    // Ended by the same signal, so the studio reads the status the agent had; no core of our own.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::signal(s, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, s);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(s);
    ::_exit(128 + s);
  }
  ::_exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 127;
  Guard guard;
  guard.studio = pid_t(std::atol(argv[1]));
  const int report = std::atoi(argv[2]);
  std::vector<std::string> remove;
  int i = 3;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
    if (std::strcmp(argv[i], "--remove") == 0 && i + 1 < argc) remove.emplace_back(argv[++i]);
  if (i + 1 >= argc) return 127;
  char** program = argv + i + 1;

  // The studio starts this with these signals blocked, so none is lost
  // before they are read here.
  sigset_t taken;
  sigemptyset(&taken);
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&taken, s);
  ::sigprocmask(SIG_BLOCK, &taken, nullptr);
  guard.signals = ::signalfd(-1, &taken, SFD_CLOEXEC | SFD_NONBLOCK);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  // The parent-death signal was set before this program was started; a
  // studio that died before that reads as a parent that is no longer it.
  if (::getppid() != guard.studio) guard.studioGone = true;

  if (!guard.studioGone) {
    guard.agent = ::fork();
    if (guard.agent == 0) {
      ::close(guard.signals);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      // A guard killed outright takes the agent along at least.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::fcntl(report, F_SETFD, FD_CLOEXEC);
      ::execve(program[0], program, environ);
      const int error = errno;
      [[maybe_unused]] ssize_t n = ::write(report, &error, sizeof error);
      ::_exit(127);
    }
  }
  ::close(report);
  // Nothing of the run's pipes is held here: they close when the tree ends.
  if (const int null = ::open("/dev/null", O_RDWR); null >= 0) {
    for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
    if (null > 2) ::close(null);
  }
  if (guard.agent < 0) {
    // Not started (the studio was gone, or fork failed): nothing to wait for.
    std::error_code ignored;
    for (const std::string& folder : remove) std::filesystem::remove_all(folder, ignored);
    return 127;
  }

  for (;;) {
    pollfd wake{guard.signals, POLLIN, 0};
    (void)::poll(&wake, 1, -1);
    const bool end = guard.take();
    guard.reap();
    if (end || guard.agentStatus) break;
  }
  guard.endTree();
  if (guard.studioGone || ::getppid() != guard.studio) {
    std::error_code ignored;
    for (const std::string& folder : remove) std::filesystem::remove_all(folder, ignored);
  }
  // Reaped by endTree() at the latest, since the agent was among the descendants.
  if (!guard.agentStatus) return 127;
  exitAs(*guard.agentStatus);
}
