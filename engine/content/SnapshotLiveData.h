#pragma once
// The renderer's live data: the published snapshot's values and counts, the
// templates filled from it and the metric previews. It holds the snapshot, so
// a renderer still drawing on its thread may outlive the snapshot's owner.

#include "engine/livedata/LiveSnapshot.h"
#include "engine/renderer/RendererServices.h"

#include <memory>

namespace pellavo {

class SnapshotLiveData final : public LiveData {
 public:
  explicit SnapshotLiveData(std::shared_ptr<LiveSnapshot> values) : values_(std::move(values)) {}
  QString fillDataTemplate(const QString& text, const QString& basePath, int row) override;
  std::optional<QVariant> value(const QString& path) override;
  int64_t count(const QString& path) override;
  std::optional<double> takeBump(const QUuid& layerID) override;

 private:
  const std::shared_ptr<LiveSnapshot> values_;
};

}  // namespace pellavo
