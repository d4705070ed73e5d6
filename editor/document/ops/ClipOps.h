#pragma once
// Changes to main-track clips: speed, crop, scene, the transition into a
// clip, its source edges, the roll of a cut, and the order of the track with
// clips lifted to overlays and overlays put into it. Bodies of transactions.

#include "editor/model/EditorEdit.h"
#include "editor/model/EditorStory.h"

#include <QSet>
#include <QUuid>

#include <optional>

namespace pellavo {

// Steps of 0.05 within 0.25…4; 1 is stored as none. Recording clips and pictures keep theirs.
void setClipSpeedBody(EditorEdit& edit, const QUuid& clip, double speed);
void setClipCropBody(EditorEdit& edit, const QUuid& clip, const NRect& crop);
void setClipSceneBody(EditorEdit& edit, const QUuid& clip, const std::optional<StudioScene>& scene);
// Never on the first clip; at least 0.1 s and no longer than either neighbour.
void setTransitionBody(EditorEdit& edit, const QUuid& clip, const std::optional<EditorEdit::Transition>& transition);
// `limit` is the source length of a recording clip (or of a clip whose media is gone).
void setClipEdgeBody(EditorEdit& edit, const QUuid& clip, bool start, double t, double limit, double fps);
// Moves the cut in front of the clip by `d` story seconds.
void rollCutBody(EditorEdit& edit, const QUuid& clip, double d, double limit, double fps);
// The clips of `ids` as one block before the clip at `target` (an index of the old order).
void reorderClipsBody(EditorEdit& edit, const QSet<QUuid>& ids, int64_t target);
// Lifts clip `index` (story start `ds`, length `length`) to an overlay at story time `t`; its id.
QUuid liftClipBody(EditorEdit& edit, size_t index, double ds, double length, const std::vector<EditorStory::Span>& spans,
                   double t);
// Puts overlay `o` into the track at `index`; the new clip's id.
QUuid lowerOverlayBody(EditorEdit& edit, const EditorEdit::Overlay& o, int64_t index);

}  // namespace pellavo
