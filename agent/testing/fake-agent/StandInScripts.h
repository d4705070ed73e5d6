#pragma once
// Shell scripts that stand in for a misbehaving agent (one that hangs,
// ignores SIGTERM, floods or prints garbage), each writing the process ids of
// itself and of what it starts to a file, so that a test can check by id that
// nothing of it is left.

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/types.h>
#include <signal.h>

#include <cerrno>

namespace pellavo::test {

// Writes `body` as the executable `folder/name`; the script first appends its
// own process id to `pids`. In `body`, "$PIDS" is that file.
inline QString writeStandIn(const QString& folder, const QString& name, const QString& pids, const QString& body) {
  QDir().mkpath(folder);
  const QString path = folder + QLatin1Char('/') + name;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  file.write(QStringLiteral("#!/bin/sh\nPIDS='%1'\necho $$ >> \"$PIDS\"\n%2\n").arg(pids, body).toUtf8());
  file.close();
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

// A stand-in that never answers: it starts a grandchild (which inherits
// whatever it ignores) and waits.
inline QString hangBody(bool ignoreTerm) {
  return QStringLiteral("%1sleep 600 &\necho $! >> \"$PIDS\"\nwait")
      .arg(ignoreTerm ? QStringLiteral("trap '' TERM\n") : QString());
}

// A stand-in whose grandchild leaves the agent's process group for a session
// of its own and, like the agent, ignores SIGTERM: only the run's guard can
// still reach it. The grandchild writes its own id.
inline QString leavingBody() {
  return QStringLiteral("trap '' TERM\nexport PIDS\nsetsid sh -c 'echo $$ >> \"$PIDS\"; exec sleep 600' &\nwait");
}

// The run's promise: once a stop or the studio's death reaches it, no process
// of it is left after this long (SIGTERM, then SIGKILL after 1.5 s).
inline constexpr double kRunEndSeconds = 3.0;

inline QList<pid_t> recordedPids(const QString& pids) {
  QList<pid_t> out;
  QFile file(pids);
  if (!file.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& line : file.readAll().split('\n'))
    if (bool ok = false; !line.trimmed().isEmpty() && (line.trimmed().toInt(&ok), ok)) out << pid_t(line.trimmed().toInt());
  return out;
}

// Gone: no such process, or one that has ended and waits only to be reaped.
inline bool processGone(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return ::kill(pid, 0) != 0 && errno == ESRCH;
  const QByteArray text = stat.readAll();
  const qsizetype close = text.lastIndexOf(')');
  return close >= 0 && close + 2 < text.size() && (text[close + 2] == 'Z' || text[close + 2] == 'X');
}

inline bool allGone(const QList<pid_t>& pids) {
  for (pid_t pid : pids)
    if (!processGone(pid)) return false;
  return true;
}

}  // namespace pellavo::test
