#pragma once
// The File menu's models in the studio: the last recording from the record
// centre, and the video editor's commands. Opening a recording or project
// opens it in its editor window (one per folder; its edit is loaded, kept
// beside an unreadable one, and saved on change); new projects go to the
// projects folder and open the same way.

#include "app/shell/Neighbours.h"
#include "audio/devices/AudioDevice.h"
#include "editor/export/EditorExportView.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace pellavo {

class AudioCenter;
class EditorDocument;
struct EditorClipboard;
class EditorEffects;
struct EditorLibraries;
class InspectorFolds;
class EditorWindow;
class RecordCenter;
class VideoEditorWindows;
class Switcher;

class StudioRecords final : public RecordModel {
 public:
  explicit StudioRecords(RecordCenter& rc);
  std::optional<QString> lastTake() const override;

 private:
  RecordCenter& rc_;
};

class FolderVideoEditor final : public VideoEditorModel {
 public:
  // `show` shows a folder in the file manager (false: it could not);
  // `tell` puts a message with an optional folder to show before the user.
  struct Desktop {
    std::function<bool(const QString& folder)> show;
    std::function<void(const QString& message, const QString& folder)> tell;
    // Where the export sheet asks to write.
    EditorExportView::ChoosePath chooseExport = EditorExportView::standardChooser();
    // Says why a folder did not open (message, detail); none: a message box.
    std::function<void(const QString& message, const QString& detail)> alert;
    // Where the editor's sound plays: the studio's monitor device, else the default output.
    std::function<std::optional<AudioDevice>()> soundDevice;
    // The studio's engine, whose device that keeps dropping out the viewer marks; none, no mark.
    AudioCenter* audio = nullptr;
    // The clipboard the windows share; none, each document its own.
    EditorClipboard* clipboard = nullptr;
    // The inspector's shut sections the windows share; none, each window its own.
    InspectorFolds* folds = nullptr;
    // The running studio's switcher, whose scenes the inspector offers a scene clip; none, no scenes.
    std::function<Switcher*()> studio = {};
    static Desktop standard();
  };
  // `effects`: the studio's effects catalogue, which every editor window lists.
  // `windows`: the editor windows it opens and whose desktop hooks it fills.
  FolderVideoEditor(VideoEditorWindows& windows, RecordCenter& rc, EditorEffects& effects,
                    const EditorLibraries& libraries, Desktop desktop = Desktop::standard());
  // Closes the editor windows, so their documents write pending saves before the studio ends.
  ~FolderVideoEditor() override;

  void open(const QString& recording) override;
  // A new empty project in the projects folder, in its window.
  void newProject() override;
  // The file panel for videos, then a new project of them in its window.
  void openVideos() override;
  void openRecordingOrProject() override;
  // The import panel of the editor window `window` is, for its document; false for other windows.
  bool chooseMediaFilesFor(QWidget* window) override;
  // The export sheet of the open document; without one the user is told to open a recording first.
  void exportEdit() override;

  // Where the recordings are: the last take's folder's parent, else the default folder.
  QString recordingsFolder() const;
  // The recording or project opened last while its window is open.
  const EditorDocument* document() const;
  // The export sheet of that window while it is shown.
  EditorExportView* exportSheet() const;
  // The editor window opened last, while it is open.
  EditorWindow* editorWindow() const;
  EditorExport& exporter();
  const Desktop& desktop() const { return desktop_; }

 private:
  VideoEditorWindows& windows_;
  RecordCenter& rc_;
  Desktop desktop_;
  QPointer<QWidget> window_;  // an EditorWindow
  EditorExport idle_;  // what exporter() answers with no window
};

}  // namespace pellavo
