// Caption snapshots come back from the "cap" lines of take logs, and a take
// folder may come from anywhere. Whatever the strict reader takes must write
// out and read back equal.

#include "engine/model/values/CaptionSnapshot.h"
#include "support/JsonFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellavo;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  auto json = decodeJson(bytes);
  if (!json || !json->isObject()) return 0;
  auto snapshot = captionSnapshotFromJson(json->toObject());
  if (!snapshot) return 0;

  // The words helper must never make an empty word.
  for (const QString& word : captionWords(snapshot->segments))
    if (word.isEmpty() || word.contains(u' ')) std::abort();

  auto written = encodeJson(captionSnapshotJson(*snapshot), false);
  if (!written) std::abort();
  auto reread = decodeJson(*written);
  if (!reread || !reread->isObject()) std::abort();
  auto back = captionSnapshotFromJson(reread->toObject());
  if (!back || !(*back == *snapshot)) std::abort();
  return 0;
}
