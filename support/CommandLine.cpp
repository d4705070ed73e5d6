/*
 * Reads the process's own argument list once into a shared object and answers flag lookups by
 * scanning the list in order, so the first occurrence of a flag decides.
 */
#include "support/CommandLine.h"

#include <QFile>

namespace pellavo {

const CommandLine& CommandLine::process() {
  static const CommandLine line = [] {
    // /proc/self/cmdline works before any application object exists and in
    // every thread, which the log and the settings need.
    QFile file(QStringLiteral("/proc/self/cmdline"));
    QStringList args;
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray all = file.readAll();
      const QList<QByteArray> parts = all.split('\0');
      for (qsizetype i = 1; i < parts.size(); ++i) {
        // `prog`, `-k` and `v`, each ended by a NUL, split into four parts, the last one empty. An
        // empty argument anywhere else is kept.
        if (i == parts.size() - 1 && parts[i].isEmpty()) break;  // trailing NUL
        args << QString::fromLocal8Bit(parts[i]);
      }
    }
    return CommandLine(args);
  }();
  return line;
}

std::optional<QString> CommandLine::value(const QString& flag) const {
  const qsizetype i = args_.indexOf(flag);
  // The next argument is returned even when it starts with "--", unlike in valuesAfter.
  if (i < 0 || i + 1 >= args_.size()) return std::nullopt;
  return args_[i + 1];
}

QStringList CommandLine::valuesAfter(const QString& flag) const {
  QStringList out;
  const qsizetype i = args_.indexOf(flag);
  if (i < 0) return out;
  for (qsizetype j = i + 1; j < args_.size() && !args_[j].startsWith(QLatin1String("--")); ++j) out << args_[j];
  return out;
}

bool CommandLine::hasModeFlag() const {
  for (const QString& a : args_)
    if (a.startsWith(QLatin1String("--"))) return true;
  return false;
}

}  // namespace pellavo
