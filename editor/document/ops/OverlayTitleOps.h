#pragma once
// Overlays and titles after they are made: moved, trimmed, updated with the
// clamps every update passes, page acts; the new overlays and music of
// media laid above the main track; and motion keys.

#include "editor/document/EditorItem.h"
#include "editor/model/EditorEdit.h"
#include "editor/model/EditorStory.h"

#include <QSize>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo {

// The card a stream-card title of `kind` shows.
EditorEdit::Card sampleCard(const QString& kind);

// Moves an overlay or title to an anchor; a lane only when given.
void moveOverlayBody(EditorEdit& edit, const QUuid& id, const EditorStory::Place& place, std::optional<int64_t> lane);
void moveTitleBody(EditorEdit& edit, const QUuid& id, const EditorStory::Place& place, std::optional<int64_t> lane);
// Runs `change` on the overlay and clamps the result; on a keyed overlay with a
// key time the placement goes into the key there, not into the overlay.
void updateOverlayBody(EditorEdit& edit, const QUuid& id, std::optional<double> keyTime, double fps,
                       const std::function<void(EditorEdit::Overlay&)>& change);
void updateTitleBody(EditorEdit& edit, const QUuid& id, const std::function<void(EditorEdit::TitleItem&)>& change);
void addPageActBody(EditorEdit& edit, const QUuid& id, double t, const QString& kind);
void removePageActBody(EditorEdit& edit, const QUuid& id, int64_t index);

// The corner box of a picture in picture for media of `width` × `height` on the output.
NRect pictureInPictureFrame(int64_t width, int64_t height, QSize output);
// Pictures and videos become overlays one after another from `cursor`;
// sound-only media become music at the cursor reached. `added` collects them.
void appendMediaBody(EditorEdit& edit, const std::vector<QUuid>& ids, bool pictureInPicture, double& cursor,
                     std::vector<EditorItem>& added, const std::vector<EditorStory::Span>& spans, QSize output);

// A key within half a frame of `t` takes the values; else a key is added in time order.
void writeMotionKey(std::vector<EditorEdit::MotionKey>& keys, double t, const NRect& frame, double opacity, double fps);

}  // namespace pellavo
