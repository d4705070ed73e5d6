#pragma once
// The File menu's models in the studio: the last recording from the record
// centre, and the video editor's commands while the studio has no editor.
// Without an editor a recording is shown in the file manager, and the
// commands that need the editor say that it is not there (with the
// recordings folder), instead of being greyed out without a word.

#include "app/shell/Neighbours.h"

#include <functional>

namespace pellavo {

class RecordCenter;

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
    static Desktop standard();
  };
  FolderVideoEditor(RecordCenter& rc, Desktop desktop = Desktop::standard());

  void open(const QString& recording) override;
  void newProject() override { noEditor(); }
  void openVideos() override { noEditor(); }
  void openRecordingOrProject() override;
  bool chooseMediaFilesFor(QWidget*) override { return false; }

  // Where the recordings are: the last take's folder's parent, else the default folder.
  QString recordingsFolder() const;

 private:
  void noEditor();
  RecordCenter& rc_;
  Desktop desktop_;
};

}  // namespace pellavo
