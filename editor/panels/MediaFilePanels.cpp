/*
 * Takes file paths from a dialog or a drop and hands them to the document's operations. The choose
 * and relink functions open a dialog and return at once; its selection signal later calls
 * importChosenMedia or relinkChosenMedia, which start the work and handle its result in a
 * continuation. The document can go away during either wait, so the callbacks hold it through a
 * QPointer.
 */
#include "editor/panels/MediaFilePanels.h"

#include "editor/document/EditorDocument.h"
#include "editor/media/MediaProbe.h"
#include "support/Localized.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPointer>
#include <QSet>
#include <QUrl>

namespace pellavo {

namespace {

QFileDialog* mediaDialog(QWidget* window, const QString& message, const QString& accept) {
  auto* dialog = new QFileDialog(window);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  // The dialog frees itself when closed, so callers open it and keep no pointer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(message);
  dialog->setLabelText(QFileDialog::Accept, accept);
  dialog->setNameFilters({mediaNameFilter(), localized("Tüm dosyalar") + QStringLiteral(" (*)")});
  dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
  return dialog;
}

}  // namespace

// Accepts null, in which case the application's beep sounds.
void mediaBeep(const EditorDocument* doc) {
  if (doc && doc->onBeep) doc->onBeep();
  else QApplication::beep();
}

namespace {

// Builds "*.suffix" patterns for the MIME types whose name starts with one of the families, such
// as "video/". Several types can share a suffix, so the set keeps each pattern to one entry.
QStringList suffixPatterns(const QStringList& families) {
  QStringList patterns;
  QSet<QString> seen;
  for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
    const QString name = type.name();
    if (std::none_of(families.begin(), families.end(), [&](const QString& f) { return name.startsWith(f); })) continue;
    for (const QString& suffix : type.suffixes()) {
      const QString pattern = QStringLiteral("*.") + suffix;
      if (!seen.contains(pattern)) {
        seen.insert(pattern);
        patterns << pattern;
      }
    }
  }
  patterns.sort();
  return patterns;
}

}  // namespace

QString mediaNameFilter() {
  // Built once, since it walks the whole MIME database; the label therefore keeps the language of
  // the first call.
  static const QString filter = [] {
    const QStringList patterns = suffixPatterns({QStringLiteral("video/"), QStringLiteral("image/"), QStringLiteral("audio/")});
    return localized("Videolar, fotoğraflar ve sesler") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
           QLatin1Char(')');
  }();
  return filter;
}

QStringList droppedFilePaths(const QMimeData& mime) {
  QStringList paths;
  if (!mime.hasUrls()) return paths;
  for (const QUrl& url : mime.urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths << url.toLocalFile();
  return paths;
}

void importChosenMedia(EditorDocument& doc, const QStringList& paths, MediaImportPlacement placement,
                       std::function<void(const std::vector<QUuid>&)> done) {
  // With no paths there is no beep and done is not called.
  if (paths.isEmpty()) return;
  QPointer<EditorDocument> document(&doc);
  doc.operations().importMedia(paths).then(
      [document, placement, done = std::move(done)](const std::vector<QUuid>& ids) {
        // If the document went away during the import, done is not called either.
        if (!document) return;
        // With placement none, imported items are left unplaced and only done hears of them.
        if (ids.empty()) {
          mediaBeep(document);
        } else if (placement == MediaImportPlacement::playhead) {
          document->operations().insertMedia(ids, document->playhead());
        } else if (placement == MediaImportPlacement::end) {
          document->operations().appendAtEnd(ids);
        }
        if (done) done(ids);
      });
}

void chooseMediaFiles(EditorDocument& doc, MediaImportPlacement placement, QWidget* window) {
  QFileDialog* dialog =
      mediaDialog(window, localized("Projeye eklenecek videolar, fotoğraflar ya da sesler. Dosyalar yerinde kalır."),
                  localized("İçe Aktar"));
  dialog->setFileMode(QFileDialog::ExistingFiles);
  QPointer<EditorDocument> document(&doc);
  // The dialog is the connection's context, so the connection ends with it.
  QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [document, placement](const QStringList& files) {
    if (document && !files.isEmpty()) importChosenMedia(*document, files, placement);
  });
  dialog->open();
}

void relinkChosenMedia(EditorDocument& doc, const QUuid& id, const QString& path, std::function<void(bool)> done) {
  doc.operations().relinkMedia(id, path).then([document = QPointer<EditorDocument>(&doc), done = std::move(done)](bool ok) {
    // Unlike an import, this still beeps and calls done when the document is gone, because
    // mediaBeep takes null.
    if (!ok) mediaBeep(document);
    if (done) done(ok);
  });
}

void relinkMediaFile(const QUuid& id, EditorDocument& doc, QWidget* window) {
  const auto item = doc.mediaItem(id);
  // An unknown id opens no dialog.
  if (!item) return;
  QFileDialog* dialog =
      mediaDialog(window, localized("“%@” dosyasının yeni yerini seç.", item->name), localized("Bağla"));
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setDirectory(QFileInfo(item->path).absolutePath());
  QPointer<EditorDocument> document(&doc);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [document, id](const QString& file) {
    if (document && !file.isEmpty()) relinkChosenMedia(*document, id, file);
  });
  dialog->open();
}

}  // namespace pellavo
