// A take folder's visual track file comes with the folder, from anywhere: a
// track that decodes must write and read back equal, and nothing may crash.

#include "vision/visualtrack/VisualTrack.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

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
  // Spans as a transcript would give them, over the track's own times (out of
  // order ones included): every span gets its one description.
  std::vector<VisualTrack::Span> spans;
  for (size_t i = 0; i + 1 < track->frames.size(); ++i) spans.push_back({track->frames[i].t, track->frames[i + 1].t});
  for (double c : track->cuts) spans.push_back({c - 1, c + 1});
  if (static_cast<size_t>(VisualTrack::describe(*track, spans).size()) != spans.size()) std::abort();
  return 0;
}
