// Replies of the maker's review service: the queue and one submission, each
// read strictly; a list that reads compares equal to itself element by element.

#include "store/review/ReviewRecords.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace pellavo::review;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (auto list = readList(body))
    for (const auto& s : *list)
      if (!(s == s)) std::abort();
  (void)readDetail(body);
  return 0;
}
