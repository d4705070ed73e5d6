// Paths filled from live data. Data comes from outside (web APIs, sensors,
// chat), so a value may fill in a file name or a web path segment, never
// move the path to another folder, scheme or host.

#include "engine/renderer/RendererServices.h"

#include <QRegularExpression>
#include <QUrl>

namespace pellavo {

namespace {

bool safeValue(const QString& value) {
  if (value.contains(u'/') || value.contains(u'\\') || value.contains(QLatin1String("..")) || value.contains(u':')) {
    return false;
  }
  for (QChar c : value) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
  }
  return true;
}

}  // namespace

std::optional<QString> fillPathTemplate(LiveData& data, const QString& path) {
  static const QRegularExpression token(QStringLiteral("\\{\\{([^{}]*)\\}\\}"));
  const qsizetype first = path.indexOf(QLatin1String("{{"));
  if (first < 0) return path;
  const QString prefix = path.left(first);
  bool remote = false;
  QString host;
  if (prefix.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
    const qsizetype slash = prefix.indexOf(u'/', 8);
    if (slash < 0) return std::nullopt;  // the host itself would be filled from data
    host = QUrl(prefix.left(slash)).host();
    if (host.isEmpty()) return std::nullopt;
    remote = true;
  } else if (!prefix.startsWith(u'/') || prefix.contains(u':')) {
    // Relative paths, other schemes and plain http are not filled from data.
    return std::nullopt;
  }

  QString out;
  qsizetype last = 0;
  auto it = token.globalMatch(path);
  while (it.hasNext()) {
    const auto match = it.next();
    out += QStringView(path).mid(last, match.capturedStart() - last);
    const QString value = data.fillDataTemplate(match.captured(0), QString(), 0);
    if (!safeValue(value)) return std::nullopt;
    out += remote ? QString::fromLatin1(QUrl::toPercentEncoding(value)) : value;
    last = match.capturedEnd();
  }
  out += QStringView(path).mid(last);
  if (out.contains(QLatin1String("{{")) || out.contains(QLatin1String("/../")) || out.endsWith(QLatin1String("/.."))) {
    return std::nullopt;
  }
  if (remote) {
    const QUrl url(out, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host() != host) return std::nullopt;
  }
  return out;
}

}  // namespace pellavo
