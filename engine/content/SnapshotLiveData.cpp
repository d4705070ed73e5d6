#include "engine/content/SnapshotLiveData.h"

#include "engine/livedata/LiveSnapshot.h"

namespace pellavo {

QString SnapshotLiveData::fillDataTemplate(const QString& text, const QString& basePath, int row) {
  // The renderer passes an empty base for texts outside lists.
  return pellavo::fillDataTemplate(text, basePath.isEmpty() ? QString() : basePath, row);
}

std::optional<QVariant> SnapshotLiveData::value(const QString& path) {
  const auto value = liveValue(path);
  if (!value) return std::nullopt;
  return std::visit([](const auto& v) { return QVariant::fromValue(v); }, *value);
}

int64_t SnapshotLiveData::count(const QString& path) { return liveArrayCount(path); }

std::optional<double> SnapshotLiveData::takeBump(const QUuid& layerID) { return metricNudges::take(layerID); }

}  // namespace pellavo
