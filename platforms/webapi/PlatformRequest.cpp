/*
 * Builds request addresses and reads decoded replies for the platform calls, keeping no request
 * state between them. endpointURL joins a base, a path template and encoded segments and passes
 * its query through encodedQuery; what it refuses comes back as a Failure from badAddress. For
 * replies, the json readers look a value up by path and give none, or an empty list, when it is
 * missing or of the wrong kind, so the caller decides what absence means.
 */
#include "platforms/webapi/PlatformRequest.h"
#include "net/api/JsonPath.h"
#include "support/Localized.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace pellavo {

namespace {

Failure badAddress(const QString& detail) {
  return makeFailure(localized("Platformun verdiği kimlik kullanılamıyor"), u"path"_s, detail);
}

}  // namespace

QueryItems queryItems(const QMap<QString, QString>& map) {
  QueryItems items;
  for (auto it = map.constBegin(); it != map.constEnd(); ++it) items.append({it.key(), it.value()});
  return items;
}

QString encodedQuery(const QueryItems& query) {
  QString text;
  for (const auto& [name, value] : query) {
    if (!text.isEmpty()) text += QLatin1Char('&');
    text += QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=') +
            QString::fromLatin1(QUrl::toPercentEncoding(value));
  }
  return text;
}

Result<QUrl> endpointURL(const QUrl& base, const QString& pathTemplate, const QStringList& segments,
                         const QueryItems& query) {
  QString path = base.path(QUrl::FullyEncoded);
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  qsizetype used = 0;
  qsizetype from = 0;
  QString filled;
  for (;;) {
    // The search runs over the template, not over `filled`, so a segment that itself contains "{}"
    // is not taken for a placeholder. "/broadcasts/{}/chat/{}" with "12" and "a/b" gives
    // "/broadcasts/12/chat/a%2Fb".
    const qsizetype at = pathTemplate.indexOf(QLatin1String("{}"), from);
    if (at < 0) break;
    filled += pathTemplate.mid(from, at - from);
    if (used >= segments.size()) return badAddress(u"template and segments differ"_s);
    const QString& segment = segments.at(used++);
    // An identifier from a reply or a stream must not reach another path.
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
      return badAddress(u"empty or dot segment"_s);
    filled += QString::fromLatin1(QUrl::toPercentEncoding(segment));
    from = at + 2;
  }
  filled += pathTemplate.mid(from);
  if (used != segments.size()) return badAddress(u"template and segments differ"_s);
  QUrl url = base;
  // Both parts are already percent-encoded; a decoded mode would escape each "%" again and turn
  // "%2F" into "%252F".
  url.setPath(path + filled, QUrl::StrictMode);
  if (query.isEmpty())
    url.setQuery(QString());
  else
    url.setQuery(encodedQuery(query), QUrl::StrictMode);
  // A null string removes the part altogether, so a query or fragment carried by `base` does not
  // survive.
  url.setFragment(QString());
  if (!url.isValid()) return badAddress(u"invalid address"_s);
  return url;
}

std::optional<QDateTime> parseTimestamp(const QString& text) {
  static const QRegularExpression form(
      QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
  const auto m = form.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  int msec = 0;
  // Only milliseconds are kept: ".5" is padded to "500" and ".123456" is cut to "123".
  if (m.hasCaptured(7))
    msec = static_cast<int>(m.captured(7).mid(1).left(3).leftJustified(3, QLatin1Char('0')).toInt());
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  int offset = 0;
  const QString zone = m.captured(8);
  if (zone != QLatin1String("Z")) {
    // The offset is in seconds: "-02:30" gives (2 * 60 + 30) * 60 = 9000, then -9000, so 10:00
    // there becomes 12:30 UTC.
    offset = (zone.mid(1, 2).toInt() * 60 + zone.mid(4, 2).toInt()) * 60;
    if (zone.startsWith(QLatin1Char('-'))) offset = -offset;
  }
  QDateTime local(date, time, Qt::OffsetFromUTC, offset);
  return local.toUTC();
}

Failure platformFailure(int status, const QString& message) {
  return API::Failure{status, message, std::nullopt}.toFailure();
}

QString firstCharacters(const QString& text, int count) {
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  int seen = 0;
  while (seen < count) {
    // The finder gives -1 once the text has no further boundary, so a text shorter than `count`,
    // or an empty one, comes back whole.
    if (graphemes.toNextBoundary() < 0) return text;
    ++seen;
  }
  return text.left(graphemes.position());
}

std::optional<QString> jsonText(const QJsonValue& root, const QString& path) {
  auto v = jsonValue(root, path);
  // The kind is checked first because toString() would turn a number or null into an empty text
  // that looks like an answer.
  if (!v || !v->isString()) return std::nullopt;
  return v->toString();
}

std::optional<bool> jsonBool(const QJsonValue& root, const QString& path) {
  auto v = jsonValue(root, path);
  if (!v || !v->isBool()) return std::nullopt;
  return v->toBool();
}

std::optional<int64_t> jsonInteger(const QJsonValue& root, const QString& path) {
  auto v = jsonValue(root, path);
  // A Boolean is no count, whatever the general reader makes of it.
  if (!v || v->isBool()) return std::nullopt;
  return jsonInt(v);
}

QList<QJsonObject> jsonObjects(const QJsonValue& root, const QString& path) {
  QList<QJsonObject> out;
  auto v = jsonValue(root, path);
  if (!v || !v->isArray()) return out;
  for (const QJsonValue& item : v->toArray())
    if (item.isObject()) out.append(item.toObject());
  return out;
}

}  // namespace pellavo
