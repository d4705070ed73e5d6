#include "app/updater/UpdateRelease.h"

#include <QStringList>

namespace pellavo::updater {

QString label(const Release& release) {
  if (release.build && !release.build->isEmpty()) return release.version + QStringLiteral(" (") + *release.build + QLatin1Char(')');
  return release.version;
}

namespace {

std::optional<uint64_t> decimal(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  bool ok = false;
  const uint64_t value = text->toULongLong(&ok);
  if (!ok) return std::nullopt;
  for (const QChar c : *text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  return value;
}

}  // namespace

bool isNewerVersion(const Release& first, const Release& second) {
  const QStringList a = first.version.split(QLatin1Char('.'));
  const QStringList b = second.version.split(QLatin1Char('.'));
  for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
    // A piece that is not a number, or a missing one, counts as 0.
    const uint64_t x = i < a.size() ? a[i].toULongLong() : 0;
    const uint64_t y = i < b.size() ? b[i].toULongLong() : 0;
    if (x != y) return x > y;
  }
  const auto x = decimal(first.build);
  const auto y = decimal(second.build);
  return x && y && *x > *y;
}

Release runningRelease(const QString& version, const QString& build) {
  Release r;
  r.version = version;
  r.build = build;
  return r;
}

}  // namespace pellavo::updater
