#pragma once
// What every platform call shares: request addresses built from a fixed path
// with outside identifiers as encoded segments and a query built from items,
// the failures the calls raise themselves, and small readers of replies.

#include "net/api/Api.h"
#include "support/Result.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace pellavo {

using QueryItems = QList<QPair<QString, QString>>;

// One query item per entry, in the map's order.
QueryItems queryItems(const QMap<QString, QString>& map);

// `base` (scheme, host, port and an optional path prefix) followed by
// `pathTemplate`, whose every "{}" takes the next segment, percent-encoded as
// one path segment ("/" included). An empty, "." or ".." segment is refused;
// so is a template whose "{}" count differs from the segments given.
Result<QUrl> endpointURL(const QUrl& base, const QString& pathTemplate, const QStringList& segments = {},
                         const QueryItems& query = {});

// Names and values percent-encoded as query components: every character but
// letters, digits and "-._~" is escaped, so "+" travels as "%2B" and "&" or
// "=" inside a value cannot split it.
QString encodedQuery(const QueryItems& query);

// ISO 8601 internet date-time ("2024-05-01T10:00:00Z", fractions and offsets
// allowed); none for anything else, a bare date included.
std::optional<QDateTime> parseTimestamp(const QString& text);

// A failure a call raises from the content of a successful reply: status 0
// (or 404 for something that does not exist) and a user text, no reason.
Failure platformFailure(int status, const QString& message);

// The first `count` user-perceived characters.
QString firstCharacters(const QString& text, int count);

// Readers of decoded replies: a value only of the named kind.
std::optional<QString> jsonText(const QJsonValue& root, const QString& path);
std::optional<bool> jsonBool(const QJsonValue& root, const QString& path);
std::optional<int64_t> jsonInteger(const QJsonValue& root, const QString& path);
// The objects of a list; a missing value or one of another kind is an empty
// list, and entries that are not objects are left out.
QList<QJsonObject> jsonObjects(const QJsonValue& root, const QString& path);

}  // namespace pellavo
