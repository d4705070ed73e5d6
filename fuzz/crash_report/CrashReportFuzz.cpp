// Crash report files as found on disk: any bytes at all. What comes back must
// keep the promises of the reader: the header line as read, a body within
// the size limit, never more than was there.

#include "app/crash/CrashReport.h"

#include <QByteArray>
#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  static const QDateTime when = QDateTime::fromSecsSinceEpoch(1'760'000'000, Qt::UTC);
  for (const bool any : {false, true}) {
    const auto report = CrashReportFiles::parse(input, QStringLiteral("Pellavo-f.ips"), when, any,
                                                QStringLiteral("io.pellavo.Pellavo"));
    if (!report) continue;
    const qsizetype lineEnd = input.indexOf('\n');
    if (report->text.size() > CrashReportFiles::kMaxTextBytes) std::abort();
    if (!report->text.startsWith(input.left(lineEnd + 1))) std::abort();
    if (report->occurred != when) std::abort();
  }
  return 0;
}
