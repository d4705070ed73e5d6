// A data source's reply body: read as one JSON value (bare scalars allowed)
// and flattened under a key, and the same bytes read as datasources.json.
// Every path stays under the key, no array leaves more than 500 elements, and
// a source list that reads writes back to the same list.

#include "engine/livedata/DataSources.h"
#include "engine/livedata/FlattenJSON.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (const auto value = parseDataReply(body)) {
    DataValues values;
    DataCounts arrays;
    const QString key = QStringLiteral("k");
    flattenJSON(*value, key, values, arrays);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
      if (it.key() != key && !it.key().startsWith(QStringLiteral("k."))) std::abort();
    for (auto it = arrays.cbegin(); it != arrays.cend(); ++it) {
      if (it.value() < 0) std::abort();
      if (it.value() > kFlattenedElements && values.contains(it.key() + QStringLiteral(".500"))) std::abort();
    }
    (void)dataFields(values, key, false);
    (void)dataLists(arrays, key);
  }
  if (const auto sources = decodeDataSources(body)) {
    bool finite = true;
    for (const DataSource& s : *sources) finite = finite && std::isfinite(s.interval);
    if (finite) {
      const auto again = decodeDataSources(encodeDataSources(*sources));
      if (!again || *again != *sources) std::abort();
    }
  }
  return 0;
}
