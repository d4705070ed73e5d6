#include "support/DiagnosticOptions.h"

#include <cstdlib>

namespace pellavo {

const std::optional<QString>& benchFolder() {
  static const std::optional<QString> folder = []() -> std::optional<QString> {
    const char* v = std::getenv("PELLAVO_BENCH");
    if (!v) return std::nullopt;
    return QString::fromLocal8Bit(v);
  }();
  return folder;
}

QHash<QString, QString> parseUiSnapshotOptions(const QString& text) {
  QHash<QString, QString> out;
  for (const QString& entry : text.split(QLatin1Char(';'))) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    if (eq < 0) out.insert(entry, QString());
    else out.insert(entry.left(eq), entry.mid(eq + 1));
  }
  return out;
}

const QHash<QString, QString>& uiSnapshotOptions() {
  static const QHash<QString, QString> options = [] {
    const char* v = std::getenv("PELLAVO_UIDO");
    return v ? parseUiSnapshotOptions(QString::fromLocal8Bit(v)) : QHash<QString, QString>();
  }();
  return options;
}

}  // namespace pellavo
