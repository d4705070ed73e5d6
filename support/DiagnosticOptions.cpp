#include "support/DiagnosticOptions.h"

#include <QUrl>

#include <cstdlib>
#include <cstring>

namespace pellavo {

const std::optional<QString>& benchFolder() {
  static const std::optional<QString> folder = []() -> std::optional<QString> {
    const char* v = std::getenv("PELLAVO_BENCH");
    if (!v) return std::nullopt;
    return QString::fromLocal8Bit(v);
  }();
  return folder;
}

namespace {

// The harness may stream, but only to this machine: a stray option must never
// send the studio's picture anywhere else.
bool loopbackServer(const QString& server) {
  QUrl url(server.trimmed());
  if (url.host().isEmpty()) url = QUrl(QStringLiteral("rtmp://") + server.trimmed());
  const QString host = url.host().toLower();
  return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1") ||
         host == QLatin1String("[::1]");
}

}  // namespace

QHash<QString, QString> parseUiSnapshotOptions(const QString& text) {
  QHash<QString, QString> out;
  for (const QString& entry : text.split(QLatin1Char(';'))) {
    if (entry.isEmpty()) continue;
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    const QString key = eq < 0 ? entry : entry.left(eq);
    if (key.isEmpty()) continue;
    out.insert(key, eq < 0 ? QString() : entry.mid(eq + 1));
  }
  if (const auto it = out.constFind(QStringLiteral("streamto")); it != out.constEnd()) {
    if (!loopbackServer(it->section(QLatin1Char('|'), 0, 0))) out.remove(QStringLiteral("streamto"));
  }
  return out;
}

QHash<QString, QString> harnessOptions(const char* bench, const char* keychain, const char* uido) {
  if (!bench || !keychain || std::strcmp(keychain, "off") != 0 || !uido) return {};
  return parseUiSnapshotOptions(QString::fromLocal8Bit(uido));
}

bool frontRequested(const char* bench, const char* front) {
  return bench && front && std::strcmp(front, "1") == 0;
}

bool frontRequested() {
  return frontRequested(benchFolder() ? "" : nullptr, std::getenv("PELLAVO_FRONT"));
}

const QHash<QString, QString>& uiSnapshotOptions() {
  static const QHash<QString, QString> options =
      harnessOptions(std::getenv("PELLAVO_BENCH"), std::getenv("PELLAVO_KEYCHAIN"), std::getenv("PELLAVO_UIDO"));
  return options;
}

}  // namespace pellavo
