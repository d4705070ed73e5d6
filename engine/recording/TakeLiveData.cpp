// A take logs the live values whenever their generation moves, so that a
// re-render of the take shows the texts as they were on air.

#include "engine/recording/RecordCenter.h"

#include "engine/livedata/LiveSnapshot.h"

#include <QJsonObject>

namespace pellavo {

TakeFeeds liveDataTakeFeeds(std::shared_ptr<const LiveSnapshot> live) {
  TakeFeeds feeds;
  if (!live) return feeds;
  feeds.dataGeneration = [live] { return live->generation(); };
  feeds.dataValues = [live] {
    const DataValues values = live->values();
    const DataCounts arrays = live->arrays();
    QJsonObject json;
    for (auto it = values.cbegin(); it != values.cend(); ++it) json.insert(it.key(), dataValueToJson(it.value()));
    std::map<QString, int64_t> counts;
    for (auto it = arrays.cbegin(); it != arrays.cend(); ++it) counts.emplace(it.key(), it.value());
    return std::pair{json, counts};
  };
  return feeds;
}

}  // namespace pellavo
