#pragma once
// The renderer's live data: the published snapshot's values and counts, the
// templates filled from it and the metric previews.

#include "engine/renderer/RendererServices.h"

namespace pellavo {

class SnapshotLiveData final : public LiveData {
 public:
  QString fillDataTemplate(const QString& text, const QString& basePath, int row) override;
  std::optional<QVariant> value(const QString& path) override;
  int64_t count(const QString& path) override;
  std::optional<double> takeBump(const QUuid& layerID) override;
};

}  // namespace pellavo
