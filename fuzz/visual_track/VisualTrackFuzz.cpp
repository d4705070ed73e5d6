// A take folder's visual track file comes with the folder, from anywhere: a
// track that decodes must write and read back equal, and nothing may crash.

#include "editor/visualtrack/VisualTrack.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellavo;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto track = VisualTrack::fromJson(bytes);
  if (!track) return 0;
  for (const auto& f : track->frames) {
    (void)f.layout();
    (void)f.heldObject();
  }
  const auto again = VisualTrack::fromJson(track->toJson());
  if (!again || !(*again == *track)) std::abort();
  (void)VisualTrack::merged(*track, *again);
  return 0;
}
