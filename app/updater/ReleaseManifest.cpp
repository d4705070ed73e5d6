/*
 * Turns the JSON of a release manifest into a struct and back, rejecting it whole when one known
 * field has the wrong type, and decides which texts may become part of a file name.
 */
#include "app/updater/ReleaseManifest.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace pellavo::updater {

Release ReleaseManifest::release() const {
  Release r;
  r.version = version;
  // A missing build stays unset rather than becoming an empty text.
  if (!build.isEmpty()) r.build = build;
  return r;
}

std::optional<ReleaseManifest> parseReleaseManifest(const QByteArray& bytes) {
  if (bytes.size() > kManifestLimit) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  const QJsonValue app = o.value(QStringLiteral("app"));
  const QJsonValue version = o.value(QStringLiteral("version"));
  const QJsonValue build = o.value(QStringLiteral("build"));
  const QJsonValue glibc = o.value(QStringLiteral("minimumGlibc"));
  if (!app.isString() || !version.isString() || version.toString().isEmpty()) return std::nullopt;
  // An absent key is undefined and passes, but a JSON null is neither undefined nor a string, so
  // it is refused.
  if (!build.isUndefined() && !build.isString()) return std::nullopt;
  if (!glibc.isUndefined() && !glibc.isString()) return std::nullopt;
  return ReleaseManifest{app.toString(), version.toString(), build.toString(), glibc.toString()};
}

QByteArray encodeReleaseManifest(const ReleaseManifest& m) {
  QJsonObject o{{QStringLiteral("app"), m.app}, {QStringLiteral("version"), m.version}};
  // Empty fields are left out; parsing reads an absent one back as empty, so nothing is lost.
  if (!m.build.isEmpty()) o.insert(QStringLiteral("build"), m.build);
  if (!m.minimumGlibc.isEmpty()) o.insert(QStringLiteral("minimumGlibc"), m.minimumGlibc);
  return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

bool isSafeNamePart(const QString& text) {
  if (text.isEmpty() || text.size() > 64) return false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const bool alnum = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                       (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    if (alnum) continue;
    // The first character must be a letter or digit, which rules out "..", hidden names and a
    // leading dash; a slash fails everywhere.
    if (i == 0 || !QStringLiteral("._+~-").contains(c)) return false;
  }
  return true;
}

}  // namespace pellavo::updater
