#pragma once
// JSON documents as the studio stores them: sorted keys, pretty-printed,
// replaced atomically. A value that would not read back (NaN, infinity) is an
// error and the old file stays.

#include "support/Result.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace pellavo {

// Encodes any JSON value, a bare text, number or null included.
Result<QByteArray> encodeJson(const QJsonValue& value, bool pretty = true);
// Decodes a document; with `allowFragments` a bare text, number or null too.
Result<QJsonValue> decodeJson(const QByteArray& bytes, bool allowFragments = false);
// True when every number inside `value` is finite.
bool isFiniteJson(const QJsonValue& value);

Result<void> writeJsonFile(const QString& path, const QJsonValue& value);
Result<QJsonValue> readJsonFile(const QString& path);
// Moves an unreadable file aside (never overwritten with defaults) to
// `path` + `tag` + a UTC time stamp; returns the new path.
Result<QString> moveAside(const QString& path, const QString& tag = QStringLiteral(".okunamadı-"));

}  // namespace pellavo
