#pragma once
// How files reach a project: the import panel (videos, pictures, sounds and
// folders of them), the relink panel of an item whose file moved, and the
// file paths of a drop. The import and relink themselves are the document's.

#include <QStringList>
#include <QUuid>

#include <functional>

class QMimeData;
class QWidget;

namespace pellavo {

class EditorDocument;

enum class MediaImportPlacement : uint8_t { none = 0, playhead = 1, end = 2 };

// The name filter of the panels: every suffix the system knows for movie, image and audio types.
QString mediaNameFilter();
// The local file paths of a drop, in the drop's order; text and web links are left out.
QStringList droppedFilePaths(const QMimeData& mime);

// Opens the import panel as a sheet of `window` (application-modal without one).
void chooseMediaFiles(EditorDocument& doc, MediaImportPlacement placement, QWidget* window);
// What the panel does with its chosen paths: imports them, then places the
// items; an import that adds nothing beeps. `done` gets the ids.
void importChosenMedia(EditorDocument& doc, const QStringList& paths, MediaImportPlacement placement,
                       std::function<void(const std::vector<QUuid>&)> done = {});
// Opens the relink panel in the folder the item's file was in.
void relinkMediaFile(const QUuid& id, EditorDocument& doc, QWidget* window);
// Relinks to `path`; a failed relink beeps. `done` gets whether it worked.
void relinkChosenMedia(EditorDocument& doc, const QUuid& id, const QString& path, std::function<void(bool)> done = {});


// The system beep of the media panels, or the document's `onBeep` in its place.
void mediaBeep(const EditorDocument* doc);

}  // namespace pellavo
