/*
 * Gives the preview tests a shared output folder in the system's temporary directory, a pixel
 * comparison and short test clips. goldenDifference saves the picture in that folder first and
 * then compares it through differingShare, so a failing picture can be looked at afterwards. Clips
 * stay in the same folder and are reused by later runs.
 */
#include "kits/previews/tests/PreviewTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>

namespace pellavo::previewtest {

QString outputFolder() {
  const QString folder = QDir::temp().filePath(QStringLiteral("pellavo-kit-previews"));
  QDir().mkpath(folder);
  return folder;
}

double differingShare(const QImage& a, const QImage& b, int tolerance) {
  // Pictures of different sizes count as wholly different, which also keeps the loop below inside
  // both images.
  if (a.size() != b.size()) return 1;
  // RGB32 gives both pictures four bytes a pixel, which the 4 * i + c indexing needs.
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  int64_t differing = 0;
  for (int row = 0; row < x.height(); ++row) {
    const uchar* p = x.constScanLine(row);
    const uchar* q = y.constScanLine(row);
    for (int i = 0; i < x.width(); ++i)
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[4 * i + c]) - int(q[4 * i + c])) > tolerance) {
          ++differing;
          // One channel is enough, so a pixel is counted once at most.
          break;
        }
  }
  return double(differing) / (double(x.width()) * x.height());
}

double goldenDifference(const QImage& picture, const QString& name) {
  const QString path = QStringLiteral(PELLAVO_PREVIEW_GOLDEN "/") + name + QStringLiteral(".png");
  picture.save(QDir(outputFolder()).filePath(name + QStringLiteral(".png")));
  // Written before the golden is read, so an updating run compares with the new file.
  if (std::getenv("PELLAVO_UPDATE_GOLDEN")) picture.convertToFormat(QImage::Format_RGB32).save(path);
  const QImage golden(path);
  if (golden.isNull()) return 1;
  return differingShare(picture, golden, 4);
}

QString makeClip(int frames, int fps) {
  const QString path =
      QDir(outputFolder()).filePath(QStringLiteral("clip-%1-%2.mp4").arg(frames).arg(fps));
  // The name carries both parameters, so an existing file fits the request.
  if (QFile::exists(path)) return path;
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc2=size=320x180:rate=%1").arg(fps), QStringLiteral("-frames:v"),
                QString::number(frames), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"),
                QStringLiteral("10"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
  ffmpeg.waitForFinished(120000);
  return ffmpeg.exitCode() == 0 ? path : QString();
}

}  // namespace pellavo::previewtest
