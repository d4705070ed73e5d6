#pragma once
// The published copy of the live values that threads other than the main one
// read (the renderers, the take recorder): the value map, the array counts and
// a generation that every publication raises. Each map is swapped or copied
// under one short lock; a copy is a reference bump and does not change when a
// later publication comes.
//
// Beside it, the metric previews: a change per metric layer that the metric
// renderer plays once as if the value had just moved by it.
//
// The data sources own the studio's and hand it to its readers, which hold it
// and so may outlive them; a headless mode, a bench or a test makes its own.

#include "engine/livedata/DataFormats.h"
#include "engine/livedata/DataValue.h"

#include <QHash>
#include <QUuid>

#include <atomic>
#include <mutex>
#include <optional>

namespace pellavo {

class LiveSnapshot {
 public:
  // Replaces both maps.
  void publish(DataValues values, DataCounts arrays);
  // Puts the entries into the values (an entry replaces the one at its path);
  // the counts stay.
  void merge(const DataValues& values);

  std::optional<DataValue> value(const QString& path) const;
  // A number as is, a truth value as 1 or 0, a text trimmed of spaces and tabs
  // and read whole with a dot as decimal separator; none otherwise.
  std::optional<double> number(const QString& path) const;
  int64_t arrayCount(const QString& path) const;
  // Read without the lock; a reader that sees a new one copies the maps.
  int64_t generation() const { return generation_.load(); }
  DataValues values() const;
  DataCounts arrays() const;

  // Fills "{{path}}" and "{{path|format}}" tokens from one copy of the values;
  // "{{#}}" is row + 1; with a base path, "{{name}}" reads base + ".name"
  // first. A missing value shows "—"; an unclosed token ends the filling and
  // the rest is copied as it stands.
  QString fill(const QString& text, const QString& basePath = QString(), int row = 0) const;

  // The metric previews: a change set again before the renderer takes it
  // replaces the one before.
  void setNudge(const QUuid& layerID, double change);
  std::optional<double> takeNudge(const QUuid& layerID);

 private:
  mutable std::mutex lock_;
  DataValues values_;
  DataCounts arrays_;
  std::atomic<int64_t> generation_{0};
  std::mutex nudgesLock_;
  QHash<QUuid, double> nudges_;
};

// `number` for a text value as LiveSnapshot::number reads it.
std::optional<double> dataNumber(const DataValue& value);

// LiveSnapshot::fill against given values (the copy a caller already holds).
QString fillDataTemplateWith(const DataValues& values, const QString& text, const QString& basePath, int row,
                             const DataFormatter& formatter = DataFormatter::app());

}  // namespace pellavo
