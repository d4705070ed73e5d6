#include "MediaTestFiles.h"

#include "support/ByteOrder.h"

#include <QFile>
#include <QProcess>

#include <algorithm>

namespace pellavo::mediatest {

std::optional<QString> runTool(const QString& program, const QStringList& arguments, QString* errors, int timeoutMs) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(timeoutMs)) {
    qWarning("%s did not finish: %s", qPrintable(program), qPrintable(process.errorString()));
    process.kill();
    process.waitForFinished(2000);
    return std::nullopt;
  }
  const QString err = QString::fromUtf8(process.readAllStandardError());
  if (errors) *errors = err;
  if (process.exitCode() != 0) qWarning("%s: %s", qPrintable(program), qPrintable(err));
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(process.readAllStandardOutput());
}

bool makeTestVideo(const QString& path, double seconds, int width, int height, int fps) {
  const QString source = QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4").arg(width).arg(height).arg(fps).arg(seconds);
  const auto out = runTool(QStringLiteral("ffmpeg"),
                              {"-v", "error", "-y", "-f", "lavfi", "-i", source, "-c:v", "libx264", "-preset",
                               "ultrafast", "-pix_fmt", "yuv420p", "-g", QString::number(fps), path});
  return out.has_value();
}

QString probe(const QString& path, const QString& stream, const QString& entries) {
  return runTool(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", stream, "-show_entries", entries,
                                              "-of", "default=noprint_wrappers=1:nokey=1", path})
      .value_or(QString())
      .trimmed();
}

double probeDuration(const QString& path) {
  const QString text = runTool(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of",
                                                          "default=noprint_wrappers=1:nokey=1", path})
                           .value_or(QString())
                           .trimmed();
  bool ok = false;
  const double d = text.toDouble(&ok);
  return ok ? d : -1;
}

double probeSamplesEnd(const QString& path, const QString& stream) {
  const auto text = runTool(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", stream, "-show_entries",
                                                       "packet=pts_time,duration_time", "-of", "csv=p=0", path});
  if (!text) return -1;
  double end = -1;
  for (const QString& line : text->split('\n', Qt::SkipEmptyParts)) {
    const QStringList parts = line.trimmed().split(',');
    if (parts.size() < 2) continue;
    end = std::max(end, parts[0].toDouble() + parts[1].toDouble());
  }
  return end;
}

QString decodeErrors(const QString& path) {
  QString errors;
  const auto out = runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "null", "-"}, &errors);
  if (!out && errors.isEmpty()) return QStringLiteral("<ffmpeg failed>");
  return errors.trimmed();
}

int countBoxes(const QString& path, const QByteArray& type) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray all = f.readAll();
  int count = 0;
  int64_t at = 0;
  while (at + 8 <= all.size()) {
    const uint32_t size = bigEndian::readU32(reinterpret_cast<const uint8_t*>(all.constData() + at));
    if (all.mid(at + 4, 4) == type) ++count;
    if (size < 8) break;
    at += size;
  }
  return count;
}

}  // namespace pellavo::mediatest
