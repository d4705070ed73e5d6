#pragma once
// Cutting and trimming at one story time: the blade splits clips, overlays
// and titles; the trims drop what lies before or after the time. Bodies of
// transactions: they change only the working edit and read the rows derived
// from the edit before the change (index-aligned with its clips).

#include "editor/document/EditorItem.h"
#include "editor/document/EditorTimeline.h"
#include "editor/model/EditorEdit.h"

#include <QSet>
#include <QUuid>

#include <optional>

namespace pellavo {

struct BladeTargets {
  QSet<QUuid> clips;
  QSet<QUuid> looks;     // only tells whether anything selected lies under the time
  QSet<QUuid> attached;  // overlays and titles
  bool empty() const { return clips.isEmpty() && looks.isEmpty() && attached.isEmpty(); }
};

// What of the selection lies under `t` (start ≤ t < end).
BladeTargets bladeTargets(const QSet<EditorItem>& selection, const EditorTimeline& rows, double t);
// The last clip row starting at or before `t`; 0 before the first and without rows.
size_t clipIndexAt(const std::vector<EditorClip>& clips, double t);

// Splits the listed overlays and titles and the clips (none: the clip at
// `clipIndex`) where `t` lies more than half a frame inside them.
void bladeEdit(EditorEdit& edit, const EditorTimeline& rows, double fps, const QSet<QUuid>& attached,
               const std::optional<QSet<QUuid>>& clips, size_t clipIndex, double t);
void bladeAttached(EditorEdit& edit, const EditorTimeline& rows, double fps, const QSet<QUuid>& attached, double t);
// After a clip was cut at source time `cut`: what is pinned at or after it moves
// to the new clip, and the clip's looks are doubled onto it.
void moveAttachments(EditorEdit& edit, const QUuid& oldClip, const QUuid& newClip, double cut);

// `newPlayhead` starts at t; it becomes the old start of the clip at `clipIndex` when that one is trimmed.
void trimClipStarts(EditorEdit& edit, const EditorTimeline& rows, double fps, const QSet<QUuid>& clips,
                    size_t clipIndex, double& newPlayhead, double t);
void trimClipEnds(EditorEdit& edit, const EditorTimeline& rows, double fps, const QSet<QUuid>& clips, double t);

// The overlay with its leading (or trailing) edge moved to story time `t`;
// `start` is its current story start. None when it or its media is missing.
std::optional<EditorEdit::Overlay> trimmedOverlay(const EditorEdit& edit, const EditorStory& story, double fps,
                                                  const QUuid& id, bool leading, double start, double t);

}  // namespace pellavo
