#include "studio/editor/ImageFileDialog.h"

#include "support/Localized.h"

#include <QApplication>
#include <QFileDialog>
#include <QImageReader>
#include <QMimeDatabase>

namespace pellavo {

QStringList ImageFileDialog::chooseImages() {
  QStringList patterns;
  const QMimeDatabase types;
  for (const QByteArray& type : QImageReader::supportedMimeTypes())
    patterns += types.mimeTypeForName(QString::fromLatin1(type)).globPatterns();
  patterns.removeDuplicates();
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilter(localized("Görseller") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')'));
  dialog.setLabelText(QFileDialog::Accept, localized("Ekle"));
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

}  // namespace pellavo
