#pragma once
// The one log of the program: a time-stamped line to standard error and to
// the log file of the run. No levels, no categories; callers start the text
// with a bracketed area tag ("[yayın] …"). Never log a secret.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cstdint>
#include <mutex>

namespace pellavo {

void logLine(const QString& text);
inline void logLine(const char* text) { logLine(QString::fromUtf8(text)); }

// The bytes of one record: time, space, text with control characters escaped
// (so outside text cannot forge a record), line feed.
QByteArray formatLogLine(const QString& text, const QTime& time);

class LogFile {
 public:
  static constexpr int64_t kLimit = 8'388'607;  // bytes a run may still add to; the line crossing it is the last

  // Lines kept for the file before it is open; those past it reach standard error only.
  static constexpr int64_t kEarlyLimit = 1 << 20;

  // The file of this process. It is opened (and the older files rotated) only
  // by open(), which the studio calls once it is the one running: a process
  // that hands its links to the running studio and ends must not rotate the
  // file that studio writes.
  // Process-wide: the log: one file for the process, opened once the studio is the running one.
  static LogFile& shared();

  // `folder` holds Pellavo.log; with a "--" argument no folder, rotation or file.
  LogFile(QString folder, const QStringList& arguments, bool privateFolder);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Rotates the older files, opens Pellavo.log and writes the lines kept
  // until now; only the first call does anything.
  void open();
  // Before open(), the line is kept for the file.
  void append(const QByteArray& line);

  QString path() const { return path_; }
  bool isOpen() const { return fd_ >= 0; }
  int64_t written() const;

 private:
  void write(const QByteArray& line);

  QString folder_;
  QString path_;
  bool fileWanted_ = false;
  bool privateFolder_ = false;
  mutable std::mutex lock_;
  bool opened_ = false;
  QByteArray early_;
  int fd_ = -1;
  int64_t written_ = 0;
};

}  // namespace pellavo
