#pragma once
// Taking material out of the timeline and closing the gap: a stretch of story
// time, or the selected items. Bodies of transactions over the working edit;
// the clip rows are those of the edit before the change.

#include "editor/document/EditorItem.h"
#include "editor/document/EditorTimeline.h"
#include "editor/model/EditorEdit.h"

#include <QSet>
#include <QString>
#include <QUuid>

namespace pellavo {

// Removes [lo, hi): the listed overlays, titles and moments, the music lying
// wholly inside, and the clip material, cutting the clips at both ends.
void rippleRemove(EditorEdit& edit, const EditorTimeline& rows, const QSet<QUuid>& overlays,
                  const QSet<QUuid>& titles, const QSet<QString>& moments, double lo, double hi);
// Deletes every selected item; a selected clip lane is muted, not cut.
void deleteItems(EditorEdit& edit, const QSet<EditorItem>& selection);

}  // namespace pellavo
