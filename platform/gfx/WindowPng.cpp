#include "platform/gfx/WindowPng.h"

#include "platform/gfx/LookCheck.h"
#include "support/Localized.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QWidget>

#include <cstdio>

namespace pellavo::gfx {

bool lookCheckRun() { return qEnvironmentVariable("PELLAVO_LOOK_CHECK") == QLatin1String("1"); }

void prepareLook(QWidget* widget) {
  // The check judges the pictures the views show: it waits for the engine's
  // first ones (a view that gets none in a few seconds is drawn as it is).
  plantFaults(widget);
  waitForPictures(widget, 4000);
}

void printLook(QWidget* widget, QImage& picture, const QString& name) {
  plantBlackPictures(widget, picture);
  // The findings, and every text shown with the interface's language, which
  // the Turkish check reads (scripts/ui-snapshots.sh collects the lines).
  const LookReport report = lookReport(widget, picture);
  QByteArray lines;
  for (const QString& finding : report.findings) lines += QStringLiteral("[görünüm] %1 · %2\n").arg(finding, name).toUtf8();
  const QString language = runningLanguage();
  for (const QString& text : report.texts)
    lines += QStringLiteral("[yazı] %1 · %2 · %3\n").arg(language, text, name).toUtf8();
  std::fwrite(lines.constData(), 1, static_cast<size_t>(lines.size()), stdout);
  std::fflush(stdout);
}

namespace {

// The pixel size written.
Result<QSize> writePng(QWidget* widget, const QString& path) {
  if (!widget->isVisible()) {
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
  }
  const bool look = lookCheckRun();
  if (look) prepareLook(widget);
  QApplication::processEvents();
  const QSize logical = widget->size();
  QImage image(logical * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  widget->render(&image);
  if (look) printLook(widget, image, QFileInfo(path).completeBaseName());
  QImageWriter writer(path, "png");
  if (!writer.write(image))
    return makeFailure(localized("Resim yazılamadı: %@", path), {}, writer.errorString());
  return image.size();
}

}  // namespace

Result<QString> writeWindowPng(QWidget* widget, const QString& path) {
  const Result<QSize> written = writePng(widget, path);
  if (!written) return written.failure();
  const QString line = QStringLiteral("yazıldı: %1 (%2×%3)\n")
                           .arg(QFileInfo(path).fileName())
                           .arg(written.value().width())
                           .arg(written.value().height());
  std::fputs(line.toUtf8().constData(), stdout);
  std::fflush(stdout);
  return path;
}

Result<QString> writeWidgetPng(QWidget* widget, const QString& path) {
  const Result<QSize> written = writePng(widget, path);
  if (!written) return written.failure();
  return path;
}

}  // namespace pellavo::gfx
