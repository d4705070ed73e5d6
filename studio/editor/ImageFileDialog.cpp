/*
 * Lets the user pick image files in a modal dialog whose filter is built from the formats Qt can
 * read.
 */
#include "studio/editor/ImageFileDialog.h"

#include "support/Localized.h"

#include <QApplication>
#include <QFileDialog>
#include <QImageReader>
#include <QMimeDatabase>

namespace pellavo {

namespace {

QStringList choose(QFileDialog::FileMode mode, const QString& accept) {
  QStringList patterns;
  const QMimeDatabase types;
  // Each readable type adds its file patterns, such as *.png for image/png; types can share
  // patterns, hence the removal of duplicates.
  for (const QByteArray& type : QImageReader::supportedMimeTypes())
    patterns += types.mimeTypeForName(QString::fromLatin1(type)).globPatterns();
  patterns.removeDuplicates();
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setFileMode(mode);
  dialog.setNameFilter(localized("Görseller") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')'));
  dialog.setLabelText(QFileDialog::Accept, accept);
  // Cancelling returns an empty list, which callers take as nothing chosen.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

}  // namespace

QStringList ImageFileDialog::chooseImages() { return choose(QFileDialog::ExistingFiles, localized("Ekle")); }

QStringList ImageFileDialog::chooseImage() { return choose(QFileDialog::ExistingFile, localized("Seç")); }

}  // namespace pellavo
