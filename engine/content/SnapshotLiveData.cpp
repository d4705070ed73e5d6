/*
 * Answers the renderer's questions about data paths and layers by passing each one to the snapshot
 * and putting values into Qt's variant type.
 */
#include "engine/content/SnapshotLiveData.h"

namespace pellavo {

QString SnapshotLiveData::fillDataTemplate(const QString& text, const QString& basePath, int row) {
  // The renderer passes an empty base for texts outside lists.
  return values_->fill(text, basePath.isEmpty() ? QString() : basePath, row);
}

std::optional<QVariant> SnapshotLiveData::value(const QString& path) {
  const auto value = values_->value(path);
  if (!value) return std::nullopt;
  // The variant keeps the type the value had, which metricPart later sorts by; a missing path
  // stays empty instead of becoming a null variant.
  return std::visit([](const auto& v) { return QVariant::fromValue(v); }, *value);
}

int64_t SnapshotLiveData::count(const QString& path) { return values_->arrayCount(path); }

std::optional<double> SnapshotLiveData::takeBump(const QUuid& layerID) { return values_->takeNudge(layerID); }

}  // namespace pellavo
