/*
 * Runs a modal file dialog over the active window and returns the chosen paths, none when it is
 * cancelled; both choosers share one helper and differ only in file mode and button label.
 */
#include "studio/sceneeditor/ImageFileDialog.h"

#include "engine/animated/AnimatedMedia.h"
#include "support/Localized.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace pellavo {

namespace {

QStringList choose(QFileDialog::FileMode mode, const QString& accept) {
  // Pictures first, never the folder the studio was started from.
  QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  // The empty path needs its own test, because QDir takes it for the working directory, which does
  // exist.
  if (start.isEmpty() || !QDir(start).exists()) start = QDir::homePath();
  QFileDialog dialog(QApplication::activeWindow(), QString(), start);
  dialog.setFileMode(mode);
  dialog.setNameFilter(ImageFileDialog::nameFilter());
  dialog.setLabelText(QFileDialog::Accept, accept);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

}  // namespace

QString ImageFileDialog::nameFilter() {
  QStringList patterns;
  const QMimeDatabase types;
  // Built from the image plugins Qt finds at run time, so the filter matches what can really be
  // read.
  for (const QByteArray& type : QImageReader::supportedMimeTypes())
    patterns += types.mimeTypeForName(QString::fromLatin1(type)).globPatterns();
  // An image layer plays a video file as well.
  for (const QString& suffix : AnimatedMedia::videoSuffixes()) patterns += QStringLiteral("*.") + suffix;
  // Several MIME types can share a pattern, which would then be listed twice.
  patterns.removeDuplicates();
  return localized("Görseller ve Videolar") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
         QLatin1Char(')');
}

QStringList ImageFileDialog::chooseImages() { return choose(QFileDialog::ExistingFiles, localized("Ekle")); }

QStringList ImageFileDialog::chooseImage() { return choose(QFileDialog::ExistingFile, localized("Seç")); }

}  // namespace pellavo
