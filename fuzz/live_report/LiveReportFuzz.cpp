// A broadcast report file: any JSON file in the reports folder is read, so its
// bytes come from wherever the file came from. A report that reads is also
// charted and written again.

#include "live/desk/LiveReport.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto report = LiveReport::decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (!report) return 0;
  (void)report->averageViewers();
  (void)report->totalMessages();
  for (auto metric : {LiveReport::Metric::viewers, LiveReport::Metric::messages, LiveReport::Metric::follows})
    (void)report->points(metric);
  (void)report->encoded();
  return 0;
}
