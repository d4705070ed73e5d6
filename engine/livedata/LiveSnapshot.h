#pragma once
// The published copy of the live values that threads other than the main one
// read (the renderers, the take recorder): the value map, the array counts and
// a generation that every publication raises. Each map is swapped or copied
// under one short lock; a copy is a reference bump and does not change when a
// later publication comes.
//
// Beside it, the metric previews: a change per metric layer that the metric
// renderer plays once as if the value had just moved by it.

#include "engine/livedata/DataFormats.h"
#include "engine/livedata/DataValue.h"

#include <QUuid>

#include <optional>

namespace pellavo {

// Replaces both maps.
void publishLiveData(DataValues values, DataCounts arrays);
// Puts the entries into the values (an entry replaces the one at its path);
// the counts stay.
void mergeLiveData(const DataValues& values);
std::optional<DataValue> liveValue(const QString& path);
// A number as is, a truth value as 1 or 0, a text trimmed of spaces and tabs
// and read whole with a dot as decimal separator; none otherwise.
std::optional<double> liveNumber(const QString& path);
int64_t liveArrayCount(const QString& path);
// Read without the lock; a reader that sees a new one copies the maps.
int64_t liveGeneration();
DataValues liveValues();
DataCounts liveArrays();

// `number` for a text value as liveNumber reads it.
std::optional<double> dataNumber(const DataValue& value);

// Fills "{{path}}" and "{{path|format}}" tokens from one copy of the published
// values; "{{#}}" is row + 1; with a base path, "{{name}}" reads base + ".name"
// first. A missing value shows "—"; an unclosed token ends the filling and the
// rest is copied as it stands.
QString fillDataTemplate(const QString& text, const QString& basePath = QString(), int row = 0);
// The same against given values (the copy a caller already holds).
QString fillDataTemplateWith(const DataValues& values, const QString& text, const QString& basePath, int row,
                             const DataFormatter& formatter = DataFormatter::app());

namespace metricNudges {
// Replaces a change the renderer has not taken yet.
void set(const QUuid& layerID, double change);
std::optional<double> take(const QUuid& layerID);
}  // namespace metricNudges

}  // namespace pellavo
