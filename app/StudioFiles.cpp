#include "app/StudioFiles.h"

#include "app/EditorNoticeView.h"

#include "editor/document/EditorDocument.h"
#include "editor/player/EditorPlayerWindow.h"
#include "editor/silence/SilenceCutter.h"
#include "editor/silence/SilenceResultBar.h"
#include "studio/recording/RecordCenter.h"
#include "studio/recording/RecordControls.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace pellavo {

StudioRecords::StudioRecords(RecordCenter& rc) : rc_(rc) {
  connect(&rc_, &RecordCenter::changed, this, &Neighbour::changed);
}

std::optional<QString> StudioRecords::lastTake() const { return rc_.lastTake(); }

FolderVideoEditor::Desktop FolderVideoEditor::Desktop::standard() {
  Desktop d;
  d.show = revealInFileManager;
  d.tell = [show = d.show](const QString& message, const QString& folder) {
    // Not modal: a menu command must not hold the studio.
    auto* view = new EditorNoticeView(message, folder, [show](const QString& f) { show(f); },
                                      QApplication::activeWindow());
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->open();
  };
  d.openPlayer = [](EditorDocument& doc, std::optional<AudioDevice> device) -> QWidget* {
    // Beside the studio's window, so that closing the studio closes it too.
    auto* window = new EditorPlayerWindow(doc, std::move(device), QApplication::activeWindow());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
  };
  d.soundDevice = [] { return findAudioDevice(defaultOutputUID()); };
  return d;
}

FolderVideoEditor::FolderVideoEditor(RecordCenter& rc, Desktop desktop) : rc_(rc), desktop_(std::move(desktop)) {}

FolderVideoEditor::~FolderVideoEditor() {
  delete sheet_.data();
  delete player_.data();  // it plays the document, which goes after it
}

QString FolderVideoEditor::recordingsFolder() const {
  if (const auto last = rc_.lastTake()) return QFileInfo(*last).absolutePath();
  return defaultRecordFolder();
}

void FolderVideoEditor::open(const QString& recording) {
  // The sheet shows the document replaced here; a running export goes on from its own copy.
  delete sheet_.data();
  delete player_.data();
  // The document replaced here writes its pending save as it goes; its cutter goes first.
  silence_.reset();
  document_ = EditorDocument::open(recording);
  if (!document_) {
    logLine(QStringLiteral("[düzenleyici] kayıt açılamadı: %1").arg(recording));
  } else {
    silence_ = std::make_unique<SilenceCutter>(*document_);
    document_->setSilence(silence_.get());
    document_->prepareShort();  // a short from the shorts engine is laid out on its first opening
    if (!document_->notice().isEmpty()) desktop_.tell(document_->notice(), recording);
    if (desktop_.openPlayer)
      player_ = desktop_.openPlayer(*document_, desktop_.soundDevice ? desktop_.soundDevice() : std::nullopt);
    if (player_) attachSilenceCutter(player_.data(), *silence_);
  }
  if (desktop_.show(recording)) return;
  desktop_.tell(localized("Kayıt klasörü gösterilemedi (dosya yöneticisi yok): %@", QDir::toNativeSeparators(recording)),
                QString());
}

void FolderVideoEditor::exportEdit() {
  if (!document_) {
    desktop_.tell(localized("Dışa aktarmak için önce bir kaydı düzenlemeye aç (Dosya › Son Kaydı Düzenle)."), QString());
    return;
  }
  if (!sheet_) {
    sheet_ = new EditorExportView(*document_, exporter_, desktop_.chooseExport, QApplication::activeWindow());
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
  }
  sheet_->show();
  sheet_->raise();
}

void FolderVideoEditor::openRecordingOrProject() {
  const QString folder = recordingsFolder();
  if (QFileInfo(folder).isDir() && desktop_.show(folder)) return;
  noEditor();
}

void FolderVideoEditor::noEditor() {
  const QString folder = recordingsFolder();
  desktop_.tell(localized("Video düzenleyici bu sürümde yok. Kayıtların şu klasörde: %@", QDir::toNativeSeparators(folder)),
                QFileInfo(folder).isDir() ? folder : QString());
}

}  // namespace pellavo
