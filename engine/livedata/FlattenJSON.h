#pragma once
// JSON replies as flat live data: every scalar under its dotted path, every
// array's full element count under its own path (at most 500 elements of an
// array are flattened), and the path helpers the views list them with.

#include "engine/livedata/DataValue.h"
#include "support/Result.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <utility>
#include <vector>

namespace pellavo {

constexpr int kFlattenedElements = 500;

void flattenJSON(const QJsonValue& value, const QString& prefix, DataValues& values, DataCounts& arrays);
// True when a non-empty component consists only of numeric characters.
bool hasIndexComponent(QStringView path);
// The path without "key." when it starts so, its components joined by " › ".
QString displayPath(const QString& path, const QString& key = QString());
// The order of a file browser: case-insensitive, digit runs by value.
bool naturalLess(const QString& a, const QString& b);

// A reply body as one JSON value; a bare string, number, boolean or null is
// allowed at the top level.
Result<QJsonValue> parseDataReply(const QByteArray& body);

using PathValue = std::pair<QString, DataValue>;
using PathCount = std::pair<QString, int64_t>;

// The queries over the store's maps for one source key: values below the key
// (without paths into array elements unless asked), the arrays at or below it
// that have elements and no index component, and the members of an array's
// first element relative to it. Each in natural order.
std::vector<PathValue> dataFields(const DataValues& values, const QString& key, bool withElements);
std::vector<PathCount> dataLists(const DataCounts& arrays, const QString& key);
std::vector<PathValue> dataFieldPaths(const DataValues& values, const QString& arrayPath);

}  // namespace pellavo
