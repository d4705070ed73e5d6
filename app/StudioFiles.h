#pragma once
// The File menu's models in the studio: the last recording from the record
// centre, and the video editor's commands while the studio has no editor
// window. Opening a recording opens it as an editor document (its edit is
// loaded, kept beside an unreadable one, and saved on change), shows it in
// the file manager and plays it in a player window; the commands that need
// the editor window say that it is not there (with the recordings folder),
// instead of being greyed out without a word.

#include "app/shell/Neighbours.h"
#include "audio/devices/AudioDevice.h"
#include "editor/export/EditorExportView.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace pellavo {

class EditorDocument;
class RecordCenter;
class SilenceCutter;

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
    // Opens the window that plays an opened document, on the given sound
    // device; none: no window (the tests).
    std::function<QWidget*(EditorDocument& doc, std::optional<AudioDevice> device)> openPlayer;
    // Where the editor's sound plays: the studio's monitor device, else the default output.
    std::function<std::optional<AudioDevice>()> soundDevice;
    static Desktop standard();
  };
  FolderVideoEditor(RecordCenter& rc, Desktop desktop = Desktop::standard());
  // Writes the open document's pending save before the studio ends.
  ~FolderVideoEditor() override;

  void open(const QString& recording) override;
  void newProject() override { noEditor(); }
  void openVideos() override { noEditor(); }
  void openRecordingOrProject() override;
  bool chooseMediaFilesFor(QWidget*) override { return false; }
  // The export sheet of the open document; without one the user is told to open a recording first.
  void exportEdit() override;

  // Where the recordings are: the last take's folder's parent, else the default folder.
  QString recordingsFolder() const;
  // The recording or project opened last; none before one opened.
  const EditorDocument* document() const { return document_.get(); }
  // The open document's silence cutter (the short preparation's too).
  SilenceCutter* silence() const { return silence_.get(); }
  // The export sheet while it is shown.
  EditorExportView* exportSheet() const { return sheet_.data(); }
  // The player window of the open document while it is shown.
  QWidget* playerWindow() const { return player_.data(); }
  EditorExport& exporter() { return exporter_; }

 private:
  void noEditor();
  RecordCenter& rc_;
  Desktop desktop_;
  std::unique_ptr<EditorDocument> document_;
  std::unique_ptr<SilenceCutter> silence_;
  EditorExport exporter_;
  QPointer<EditorExportView> sheet_;
  QPointer<QWidget> player_;
};

}  // namespace pellavo
