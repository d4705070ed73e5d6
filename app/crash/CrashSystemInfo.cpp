/*
 * Collects the machine's description once and hands out the same object afterwards. File contents
 * are read with a size cap, the os-release text passes through prettyName, and a source that
 * cannot be read costs only its own field.
 */
#include "app/crash/CrashSystemInfo.h"

#include <QFile>

#include <sys/utsname.h>

namespace pellavo::crash {

namespace {

QByteArray readSmallFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.read(64 * 1024);
}

}  // namespace

QString prettyName(const QByteArray& osRelease) {
  for (QByteArray line : osRelease.split('\n')) {
    line = line.trimmed();
    if (!line.startsWith("PRETTY_NAME=")) continue;
    QByteArray value = line.mid(12);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.mid(1, value.size() - 2);
    QByteArray out;
    for (qsizetype i = 0; i < value.size(); ++i) {
      // A backslash gives way to the character after it, so \" becomes a plain quote; a backslash
      // at the very end is kept.
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      out += value[i];
    }
    return QString::fromUtf8(out);
  }
  return {};
}

const SystemInfo& systemInfo() {
  static const SystemInfo info = [] {
    SystemInfo out;
    QByteArray release = readSmallFile(QStringLiteral("/etc/os-release"));
    // The second path is tried when the first is missing or empty.
    if (release.isEmpty()) release = readSmallFile(QStringLiteral("/usr/lib/os-release"));
    out.train = prettyName(release);
    if (out.train.isEmpty()) out.train = QStringLiteral("Linux");
    utsname names{};
    if (::uname(&names) == 0) out.kernel = QString::fromUtf8(names.release);
    out.model = QString::fromUtf8(readSmallFile(QStringLiteral("/sys/class/dmi/id/product_name"))).trimmed();
    return out;
  }();
  return info;
}

}  // namespace pellavo::crash
