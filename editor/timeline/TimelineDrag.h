#pragma once
// A running drag on the timeline and where it shows the items it moves.
// Nothing of the edit changes while a drag runs: the drawing, the hit test
// and the marquee ask `TimelineGeometry` for an item's live place, which
// applies the drag to that one item and answers its stored place otherwise.
// Offsets are canvas points from the press point; zoom turns them into seconds.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorItem.h"
#include "editor/document/EditorTimeline.h"
#include "editor/model/EditorEdit.h"
#include "editor/timeline/TimelineLanes.h"

#include <QRectF>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace pellavo {

namespace drag {
struct Moment {
  QString key;
  double dx = 0;
  bool operator==(const Moment&) const = default;
};
struct ClipEdge {
  QUuid clip;
  bool start = false;
  double dx = 0;
  bool operator==(const ClipEdge&) const = default;
};
// Never snapped; where the clip goes lives in `reorderTarget` or `liftAt`.
struct ClipMove {
  QUuid clip;
  double dx = 0;
  bool operator==(const ClipMove&) const = default;
};
// The cut at the start of `clip`.
struct Roll {
  QUuid clip;
  double dx = 0;
  bool operator==(const Roll&) const = default;
};
struct TransitionWidth {
  QUuid clip;
  double dw = 0;
  bool operator==(const TransitionWidth&) const = default;
};
struct AudioFade {
  QUuid clip;
  QString lane;
  bool fadeIn = false;
  double seconds = 0;
  bool operator==(const AudioFade&) const = default;
};
struct AudioGain {
  QUuid clip;
  QString lane;
  double gain = 0;
  bool operator==(const AudioGain&) const = default;
};
struct MusicMove {
  QUuid id;
  double dx = 0;
  bool operator==(const MusicMove&) const = default;
};
struct MusicEdge {
  QUuid id;
  bool start = false;
  double dx = 0;
  bool operator==(const MusicEdge&) const = default;
};
struct MusicFade {
  QUuid id;
  bool fadeIn = false;
  double seconds = 0;
  bool operator==(const MusicFade&) const = default;
};
struct MusicGain {
  QUuid id;
  double gain = 0;
  bool operator==(const MusicGain&) const = default;
};
// Its row change is in `dragRow`, a sink into the main track in `sinkTarget`.
struct OverlayMove {
  QUuid id;
  double dx = 0;
  bool operator==(const OverlayMove&) const = default;
};
// `rowStart` is the row's story start when the drag began.
struct OverlayEdge {
  QUuid id;
  bool start = false;
  double dx = 0;
  double rowStart = 0;
  bool operator==(const OverlayEdge&) const = default;
};
struct TitleMove {
  QUuid id;
  double dx = 0;
  bool operator==(const TitleMove&) const = default;
};
struct TitleEdge {
  QUuid id;
  bool start = false;
  double dx = 0;
  double rowStart = 0;
  bool operator==(const TitleEdge&) const = default;
};
// A caption line, named by its first word.
struct CaptionMove {
  int64_t first = 0;
  double dx = 0;
  bool operator==(const CaptionMove&) const = default;
};
struct CaptionEdge {
  int64_t first = 0;
  bool start = false;
  double dx = 0;
  bool operator==(const CaptionEdge&) const = default;
};
}  // namespace drag

using TimelineDrag =
    std::variant<drag::Moment, drag::ClipEdge, drag::ClipMove, drag::Roll, drag::TransitionWidth, drag::AudioFade,
                 drag::AudioGain, drag::MusicMove, drag::MusicEdge, drag::MusicFade, drag::MusicGain, drag::OverlayMove,
                 drag::OverlayEdge, drag::TitleMove, drag::TitleEdge, drag::CaptionMove, drag::CaptionEdge>;

// The drag and its side values, as the commit on release reads them.
struct TimelineDragState {
  std::optional<TimelineDrag> drag;
  int64_t dragRow = 0;                   // rows an overlay or title move shifts
  std::optional<int64_t> reorderTarget;  // clip boundary a moved clip goes to
  std::optional<double> liftAt;          // story time a lifted clip lands at
  std::optional<int64_t> sinkTarget;     // clip boundary a sunk overlay goes to
  std::optional<double> snapAt;          // the time the last snap landed on
  void reset() {
    drag.reset();
    dragRow = 0;
    reorderTarget.reset();
    liftAt.reset();
    sinkTarget.reset();
  }
};

// Live offsets of an overlay or title row: a move, or one of its edges.
struct AttachedOffset {
  double move = 0;
  std::optional<double> startEdge, endEdge;
};

// Geometry of the canvas with the running drag applied, shared by the
// drawing, the hit test, the hover box and the marquee so they agree.
struct TimelineGeometry {
  const EditorDocument& doc;
  const std::vector<TimelineLane>& lanes;
  const TimelineDragState& state;

  double zoom() const { return doc.zoom(); }
  double frame() const { return 1 / (doc.fps() > 0 ? doc.fps() : 30); }
  double x(double t) const { return timeline::kPad + t * zoom(); }
  // The first lane of a kind: its item top (the lane's top + 3) and its height.
  std::optional<std::pair<double, double>> laneFrame(TimelineLane::Kind kind, const QString& audioID = {}) const;
  // Indexes of the clips that may touch [x0, x1], a neighbour either side; empty when first > last.
  std::pair<size_t, size_t> clipsNear(double x0, double x1) const;

  double mediaLength(const std::optional<QUuid>& media) const;
  std::pair<double, double> liveSourceRange(const EditorClip& clip) const;
  QRectF clipBox(const EditorClip& clip, double top, double height) const;
  std::optional<QRectF> transitionBox(const EditorClip& clip, double top, double height) const;
  EditorEdit::AudioMix liveAudioMix(const QUuid& clip, const QString& lane) const;
  EditorEdit::MusicItem liveMusic(const EditorEdit::MusicItem& item) const;
  QRectF musicBox(const EditorEdit::MusicItem& item, double top) const;
  AttachedOffset attachedOffset(const QUuid& id, bool overlay) const;
  std::pair<double, double> liveAttachedSpan(const EditorAttached& row, bool overlay) const;
  QRectF overlayBox(const EditorAttached& row, double top, double height) const;
  QRectF titleBox(const EditorAttached& row, double top, double height) const;
  double momentOffset(const QString& key) const;
  QRectF momentBox(const EditorMomentClip& row, double top) const;
  std::pair<double, double> liveCaptionSpan(int64_t first, double start, double end) const;
  QRectF captionBox(const EditorDocument::CaptionBlock& line, double top, double height) const;

  // Snapping: the edit points near `c` (not those of `excluded`) in the order
  // they are preferred on ties, and the point snap of a single time.
  std::vector<double> snapTargets(const std::optional<EditorItem>& excluded, double c) const;
  double snapTime(double t) const;
};

// The y of a gain (dB) in an item box; +12 dB and above 3 points below the
// top, −60 dB and below 3 points above the bottom.
double gainLevelY(double gain, const QRectF& box);
// Its inverse in half-decibel steps, −60 … +12, with 0 held within 0.75 dB.
double gainAt(double y, double top, double height);
// "+1.25" or "−0.40": a signed change of seconds with the true minus sign.
QString deltaLabel(double seconds);

}  // namespace pellavo
