#include "support/LogLine.h"

#include "support/CommandLine.h"
#include "support/DiagnosticOptions.h"
#include "support/Paths.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace pellavo {
namespace {

// The locale's standard time style: hours, minutes and seconds, no date.
const QString& timePattern() {
  static const QString pattern = [] {
    QString p = QLocale::system().timeFormat(QLocale::ShortFormat);
    if (!p.contains(QLatin1String("ss"))) {
      const qsizetype m = p.indexOf(QLatin1String("mm"));
      if (m >= 0) p.insert(m + 2, QLatin1String(":ss"));
      else p = QStringLiteral("HH:mm:ss");
    }
    return p;
  }();
  return pattern;
}

QString backupName(int n) {
  return n == 1 ? QStringLiteral("Pellavo.önceki.log") : QStringLiteral("Pellavo.önceki.%1.log").arg(n);
}

void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

QByteArray formatLogLine(const QString& text, const QTime& time) {
  QString line = QLocale::system().toString(time, timePattern());
  line.reserve(line.size() + text.size() + 2);
  line += QLatin1Char(' ');
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u >= 0x20 && u != 0x7f && !(u >= 0x80 && u < 0xa0) && u != 0x2028 && u != 0x2029) {
      line += c;
      continue;
    }
    switch (u) {
      case '\n': line += QLatin1String("\\n"); break;
      case '\r': line += QLatin1String("\\r"); break;
      case '\t': line += QLatin1String("\\t"); break;
      default: line += QStringLiteral("\\u{%1}").arg(unsigned(u), 0, 16); break;
    }
  }
  line += QLatin1Char('\n');
  return line.toUtf8();
}

void logLine(const QString& text) {
  const QByteArray bytes = formatLogLine(text, QTime::currentTime());
  writeAll(STDERR_FILENO, bytes.constData(), static_cast<size_t>(bytes.size()));
  LogFile::shared().append(bytes);
}

LogFile& LogFile::shared() {
  // Made once, even when two threads log their first lines together.
  // Never destroyed: threads and static destructors may log until the very end.
  static LogFile* file = [] {
    const auto& bench = benchFolder();
    const QString folder = bench ? *bench : Paths::logsDir();
    return new LogFile(folder, CommandLine::process().arguments(), !bench);
  }();
  return *file;
}

LogFile::LogFile(QString folder, const QStringList& arguments, bool privateFolder)
    : folder_(std::move(folder)), path_(folder_ + QStringLiteral("/Pellavo.log")), privateFolder_(privateFolder) {
  // Command-line modes log to standard error only.
  fileWanted_ = std::none_of(arguments.begin(), arguments.end(),
                             [](const QString& a) { return a.startsWith(QLatin1String("--")); });
}

void LogFile::open() {
  std::lock_guard guard(lock_);
  if (opened_) return;
  opened_ = true;
  const QByteArray early = std::exchange(early_, {});
  if (!fileWanted_) return;
  // Other subsystems log account details: the folder is the user's alone.
  Paths::ensureFolder(folder_, privateFolder_);
  const QDir dir(folder_);
  QFile::remove(dir.filePath(backupName(5)));
  for (int n = 4; n >= 1; --n) QFile::rename(dir.filePath(backupName(n)), dir.filePath(backupName(n + 1)));
  QFile::rename(path_, dir.filePath(backupName(1)));
  fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (!early.isEmpty()) write(early);
}

LogFile::~LogFile() {
  if (fd_ >= 0) ::close(fd_);
}

void LogFile::append(const QByteArray& line) {
  std::lock_guard guard(lock_);
  if (opened_) write(line);
  else if (fileWanted_ && early_.size() + line.size() <= kEarlyLimit) early_ += line;
}

void LogFile::write(const QByteArray& line) {
  if (fd_ < 0 || written_ > kLimit) return;
  writeAll(fd_, line.constData(), static_cast<size_t>(line.size()));
  written_ += line.size();
}

int64_t LogFile::written() const {
  std::lock_guard guard(lock_);
  return written_;
}

}  // namespace pellavo
