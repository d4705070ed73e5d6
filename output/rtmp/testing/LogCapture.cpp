/*
 * Points the process's stderr at a temporary file for the object's lifetime, so that tests can
 * read or wait for log lines, then puts stderr back and replays what was caught.
 */
#include "output/rtmp/testing/LogCapture.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace pellavo::testing {

LogCapture::LogCapture() {
  char name[] = "/tmp/pellavo-log-XXXXXX";
  file_ = mkstemp(name);
  // The open descriptor keeps the file alive without its name, so nothing stays in /tmp even after
  // a crash.
  unlink(name);
  fflush(stderr);
  savedStderr_ = dup(STDERR_FILENO);
  dup2(file_, STDERR_FILENO);
}

LogCapture::~LogCapture() {
  fflush(stderr);
  // Restore stderr before the copy: otherwise the loop would append to the very file it reads and
  // never reach its end.
  dup2(savedStderr_, STDERR_FILENO);
  close(savedStderr_);
  // What was captured still shows in the test's output.
  char buf[65536];
  off_t offset = 0;
  ssize_t n;
  while ((n = pread(file_, buf, sizeof buf, offset)) > 0) {
    [[maybe_unused]] ssize_t w = write(STDERR_FILENO, buf, static_cast<size_t>(n));
    offset += n;
  }
  close(file_);
}

QString LogCapture::text() const {
  QByteArray all;
  char buf[65536];
  off_t offset = 0;
  ssize_t n;
  // pread leaves the file offset alone; stderr shares that offset through dup2, so moving it would
  // misplace later log writes.
  while ((n = pread(file_, buf, sizeof buf, offset)) > 0) {
    all.append(buf, n);
    offset += n;
  }
  return QString::fromUtf8(all);
}

bool LogCapture::waitFor(const QString& line, double seconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (contains(line)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look catches a line that came during the final sleep, and makes a wait of 0 seconds
  // still check once.
  return contains(line);
}

}  // namespace pellavo::testing
