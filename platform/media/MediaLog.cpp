#include "platform/media/MediaLog.h"

#include "platform/media/FFmpeg.h"
#include "support/LogLine.h"

#include <QRegularExpression>

#include <cstdarg>
#include <mutex>
#include <string>

namespace pellavo {
namespace {

// A message longer than this without a line end is logged in pieces.
constexpr size_t kLongestLine = 4096;

void logMessage(const std::string& line) {
  QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).trimmed();
  if (text.isEmpty()) return;
  logLine(QStringLiteral("[ortam] ") + maskStreamKeys(text));
}

// Called on whichever thread the library logs from (encoder threads
// included), possibly on several at once.
void receive(void* context, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_WARNING) return;
  // The library builds one line from several calls; each thread collects its
  // own until the line ends.
  thread_local std::string pending;
  thread_local int printPrefix = 1;
  char piece[1024];
  va_list copy;
  va_copy(copy, arguments);
  av_log_format_line2(context, level, format, copy, piece, sizeof piece, &printPrefix);
  va_end(copy);
  pending += piece;
  for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
    logMessage(pending.substr(0, end));
    pending.erase(0, end + 1);
  }
  if (pending.size() > kLongestLine) {
    logMessage(pending);
    pending.clear();
  }
}

}  // namespace

void routeMediaLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(receive); });
}

QString maskStreamKeys(const QString& text) {
  // scheme, optional user information, host, application, then the rest.
  static const QRegularExpression url(
      QStringLiteral(R"((rtmp[a-z]*://)([^\s'"/@]*@)?([^\s'"/?]*)(/[^\s'"/?]*)?([/?][^\s'"]*)?)"),
      QRegularExpression::CaseInsensitiveOption);
  QString out;
  qsizetype from = 0;
  for (auto it = url.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    out += QStringView(text).mid(from, m.capturedStart() - from);
    out += m.captured(1);
    if (m.capturedLength(2) > 0) out += QStringLiteral("***@");
    out += m.captured(3);
    out += m.captured(4);
    if (m.capturedLength(5) > 0) out += m.captured(5).left(1) + QStringLiteral("***");
    from = m.capturedEnd();
  }
  out += QStringView(text).mid(from);
  return out;
}

}  // namespace pellavo
