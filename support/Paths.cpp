#include "support/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace pellavo::Paths {
namespace {

QString envOr(const char* name, const QString& fallbackUnderHome) {
  const char* v = std::getenv(name);
  if (v && *v == '/') return QString::fromLocal8Bit(v);
  const char* home = std::getenv("HOME");
  return QString::fromLocal8Bit(home ? home : "/tmp") + QLatin1Char('/') + fallbackUnderHome;
}

}  // namespace

QString supportDir() { return envOr("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/Pellavo"); }
QString configDir() { return envOr("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/Pellavo"); }
QString logsDir() { return envOr("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/Pellavo/logs"); }
QString cachesDir() { return envOr("XDG_CACHE_HOME", QStringLiteral(".cache")) + QStringLiteral("/Pellavo"); }

QString resourcesDir() {
  if (const char* v = std::getenv("PELLAVO_RESOURCES"); v && *v) return QString::fromLocal8Bit(v);
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return QStringLiteral("share/pellavo");
  const QFileInfo exe(QString::fromLocal8Bit(buf, n));
  return QDir::cleanPath(exe.absolutePath() + QStringLiteral("/../share/pellavo"));
}

bool ensureFolder(const QString& path, bool privateMode) {
  if (!QDir().mkpath(path)) return false;
  if (privateMode) ::chmod(QFile::encodeName(path).constData(), 0700);
  return true;
}

}  // namespace pellavo::Paths
