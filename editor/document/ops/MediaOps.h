#pragma once
// The edit bodies of imported media: insertion into the main track, the
// relink to another file and the removal of an unused item.

#include "editor/document/EditorItem.h"
#include "editor/model/EditorEdit.h"

#include <QString>
#include <QUuid>

#include <vector>

namespace pellavo {

// A visual item becomes a clip at `index` (which advances), a sound-only item
// music at `cursor` (which advances by its length); unknown ids are skipped.
void insertMediaBody(EditorEdit& e, const std::vector<QUuid>& ids, int64_t& index, double& cursor,
                     std::vector<EditorItem>& reported);
void relinkMediaBody(EditorEdit& e, const QUuid& id, EditorEdit::MediaItem item, const QString& oldPath);
void removeMediaBody(EditorEdit& e, const QUuid& id);

// What the story makes of a media item, shared with new projects.
bool isVisualMedia(const EditorEdit::MediaItem& item);
EditorEdit::Clip clipForMedia(const EditorEdit::MediaItem& item);
EditorEdit::MusicItem musicForMedia(const EditorEdit::MediaItem& item, double start);

}  // namespace pellavo
