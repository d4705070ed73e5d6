/*
 * Writes one formatted line straight to standard error, continuing after short writes; when a
 * write returns zero or fails, the rest is dropped.
 */
#include "camera-extension/CameraLog.h"

#include "support/LogLine.h"

#include <unistd.h>

namespace pellavo::camera {

void cameraLog(const QString& text) {
  const QByteArray line = formatLogLine(text, QTime::currentTime());
  const char* p = line.constData();
  qsizetype left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, size_t(left));
    if (n <= 0) return;
    p += n;
    left -= n;
  }
}

}  // namespace pellavo::camera
