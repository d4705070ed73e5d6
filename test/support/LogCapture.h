#pragma once
// Reads what this process logged while the capture is alive. The log's lines
// also go to standard error, which the capture diverts into a file (test runs
// with "--" arguments keep no log file) and hands back at the end.

#include <QString>

namespace pellavo::test {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  QString text() const;
  bool contains(const QString& line) const { return text().contains(line); }
  int count(const QString& line) const { return static_cast<int>(text().count(line)); }
  // Waits (bounded) until the log holds `line`.
  bool waitFor(const QString& line, double seconds = 10) const;

 private:
  int file_ = -1;
  int savedStderr_ = -1;
};

}  // namespace pellavo::test
