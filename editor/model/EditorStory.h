#pragma once
// The story: the clips of the main track laid end to end. Story time 0 is the
// start of the first clip; each clip takes (b − a) / rate seconds of it.
// Within one span, story time t is source time (t − ds) × rate + a.

#include "editor/model/EditorEdit.h"

#include <QUuid>

#include <optional>
#include <vector>

namespace pellavo {

// The playing rate of a `speed`, shared by clips and overlays: 1 when absent,
// else limited to 0.1…8 (a value that is not a number gives 0.1).
double playingRate(std::optional<double> speed);

// Frame tolerances of the edit operations: an edge within half a frame of a
// cut is not cut, and a trimmed item keeps at least one frame.
constexpr double halfFrame(double fps) { return 0.5 / fps; }
constexpr double oneFrame(double fps) { return 1.0 / fps; }

struct EditorStory {
  struct Span {
    QUuid id;                   // the clip's
    std::optional<QUuid> media; // absent: the recording
    double a = 0;
    double b = 0;
    double ds = 0;  // story start
    double rate = 1;
    bool operator==(const Span&) const = default;
  };

  // Where a story time lands: the clip under it, that clip's media and the source time.
  struct Place {
    std::optional<QUuid> clip;
    std::optional<QUuid> media;
    double time = 0;
    bool operator==(const Place&) const = default;
  };

  std::vector<Span> spans;
  double end = 0;

  // Negative times and times that are not numbers count as 0. The span is the
  // last one whose start is at or before the time (a boundary belongs to the
  // later clip), else the first; past the end the last clip gives a source
  // time beyond its `b`. Without spans: no clip, no media, the time itself.
  static Place locate(const std::vector<Span>& spans, double t);
  // The first span of that clip; none for none or no match.
  static std::optional<Span> span(const std::optional<QUuid>& id, const std::vector<Span>& spans);

  bool operator==(const EditorStory&) const = default;
};

}  // namespace pellavo
