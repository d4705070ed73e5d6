/*
 * Points the standard error descriptor at a temporary file, so output written past the log's own
 * code is caught too. Each query reads that file again from its beginning.
 */
#include "test/support/LogCapture.h"

#include "test/support/WaitUntil.h"

#include <QByteArray>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>


namespace pellavo::test {

namespace {
// Everything written to the capture file so far.
QByteArray readAll(int fd) {
  QByteArray all;
  char buf[65536];
  off_t offset = 0;
  ssize_t n;
  // pread leaves the file offset alone; standard error shares it through dup2, so moving it would
  // misplace the next write.
  while ((n = pread(fd, buf, sizeof buf, offset)) > 0) {
    all.append(buf, n);
    offset += n;
  }
  return all;
}
}  // namespace

LogCapture::LogCapture() {
  char name[] = "/tmp/pellavo-log-XXXXXX";
  file_ = mkstemp(name);
  // The open descriptor keeps the nameless file alive, and nothing stays behind after a crash.
  unlink(name);
  fflush(stderr);
  savedStderr_ = dup(STDERR_FILENO);
  dup2(file_, STDERR_FILENO);
}

LogCapture::~LogCapture() {
  // Buffered text must reach the file before the descriptor is switched back.
  fflush(stderr);
  dup2(savedStderr_, STDERR_FILENO);
  close(savedStderr_);
  // What was captured still shows in the test's output.
  const QByteArray all = readAll(file_);
  [[maybe_unused]] ssize_t w = write(STDERR_FILENO, all.constData(), static_cast<size_t>(all.size()));
  close(file_);
}

QString LogCapture::text() const {
  return QString::fromUtf8(readAll(file_));
}

bool LogCapture::waitFor(const QString& line, double seconds) const {
  return waitUntil([&] { return contains(line); }, seconds);
}

}  // namespace pellavo::test
