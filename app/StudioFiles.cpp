/*
 * Carries out the File menu's commands by passing them to the shared editor windows and
 * remembering the window that was opened last. That guarded pointer, window_, decides what the
 * export and document queries answer, and it turns null by itself once the window is destroyed.
 * The constructor fills the windows' hooks before any command can run, and the destructor closes
 * the windows.
 */
#include "app/StudioFiles.h"

#include "app/EditorNoticeView.h"

#include "editor/document/EditorDocument.h"
#include "editor/panels/MediaFilePanels.h"
#include "editor/window/EditorView.h"
#include "editor/window/EditorViewerPanel.h"
#include "editor/window/VideoEditorWindows.h"
#include "engine/recording/RecordCenter.h"
#include "studio/recordcontrols/RecordControls.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QApplication>
#include <QFileInfo>

namespace pellavo {

StudioRecords::StudioRecords(RecordCenter& rc) : rc_(rc) {
  connect(&rc_, &RecordCenter::changed, this, &Neighbour::changed);
}

std::optional<QString> StudioRecords::lastTake() const { return rc_.lastTake(); }

FolderVideoEditor::Desktop FolderVideoEditor::Desktop::standard() {
  Desktop d;
  d.show = revealInFileManager;
  // `show` is copied in, so replacing the struct's own `show` later doesn't change what the
  // notice's button calls. The inner lambda drops the bool result, which the view's callback has
  // no use for.
  d.tell = [show = d.show](const QString& message, const QString& folder) {
    // Not modal: a menu command must not hold the studio.
    auto* view = new EditorNoticeView(message, folder, [show](const QString& f) { show(f); },
                                      QApplication::activeWindow());
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->open();
  };
  d.soundDevice = [] { return findAudioDevice(defaultOutputUID()); };
  return d;
}

FolderVideoEditor::FolderVideoEditor(VideoEditorWindows& windows, RecordCenter& rc, EditorEffects& effects,
                                     const EditorLibraries& libraries, Desktop desktop)
    : windows_(windows), rc_(rc), desktop_(std::move(desktop)) {
  // The shorts members come from the shorts wiring and stay as they are.
  VideoEditorWindows::Services services = windows_.services();
  services.alert = desktop_.alert;
  services.chooseExport = desktop_.chooseExport;
  services.soundDevice = desktop_.soundDevice;
  services.audio = desktop_.audio;
  // The effects and libraries are handed over as addresses, not copies, so both must outlive their
  // use by the windows.
  services.effects = &effects;
  services.libraries = &libraries;
  services.clipboard = desktop_.clipboard;
  services.folds = desktop_.folds;
  services.studio = desktop_.studio;
  windows_.setHooks(std::move(services));
}

FolderVideoEditor::~FolderVideoEditor() {
  windows_.closeAll();
}

EditorWindow* FolderVideoEditor::editorWindow() const { return static_cast<EditorWindow*>(window_.data()); }

const EditorDocument* FolderVideoEditor::document() const { return window_ ? &editorWindow()->document() : nullptr; }

EditorExportView* FolderVideoEditor::exportSheet() const {
  return window_ ? editorWindow()->view().exportSheet() : nullptr;
}

// Callers get a valid reference even without a window; idle_ is then the answer.
EditorExport& FolderVideoEditor::exporter() { return window_ ? editorWindow()->view().exporter() : idle_; }

QString FolderVideoEditor::recordingsFolder() const {
  // A last take at /a/b/take1 gives /a/b.
  if (const auto last = rc_.lastTake()) return QFileInfo(*last).absolutePath();
  return defaultRecordFolder();
}

void FolderVideoEditor::open(const QString& recording) {
  // Asked before the open call, since afterwards the recording would have a window either way.
  const bool fresh = windows_.window(recording) == nullptr;
  EditorWindow* w = windows_.open(recording);
  // A failed open clears the remembered window too. The project commands below differ: a null
  // result there keeps the earlier one.
  window_ = w;
  if (!w) {
    logLine(QStringLiteral("[düzenleyici] kayıt açılamadı: %1").arg(recording));
    return;
  }
  // The document's notice is told only when its window is new, not when an open one is asked for
  // again.
  if (fresh && !w->document().notice().isEmpty()) desktop_.tell(w->document().notice(), recording);
}

void FolderVideoEditor::exportEdit() {
  if (!window_) {
    // The empty folder leaves the notice without its reveal button.
    desktop_.tell(localized("Dışa aktarmak için önce bir kaydı düzenlemeye aç (Dosya › Kaydı ya da Projeyi Aç…)."), QString());
    return;
  }
  editorWindow()->view().openExport();
}

void FolderVideoEditor::newProject() {
  if (EditorWindow* w = windows_.newProject()) window_ = w;
}

void FolderVideoEditor::openVideos() {
  if (EditorWindow* w = windows_.newProjectFromVideos()) window_ = w;
}

bool FolderVideoEditor::chooseMediaFilesFor(QWidget* window) {
  // Going up to the top-level window lets a widget inside an editor count as that editor.
  EditorWindow* editor = windows_.editor(window ? window->window() : nullptr);
  if (!editor) return false;
  chooseMediaFiles(editor->document(), MediaImportPlacement::none, editor);
  return true;
}

void FolderVideoEditor::openRecordingOrProject() {
  if (EditorWindow* w = windows_.openRecordingOrProject(recordingsFolder())) window_ = w;
}

}  // namespace pellavo
