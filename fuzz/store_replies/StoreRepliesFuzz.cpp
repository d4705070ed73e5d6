// Replies of the maker's store service and the store's two record files:
// every reply type read in both languages, and each record read back after
// it was written again.

#include "store/client/StoreWire.h"
#include "support/Localized.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace pellavo;
using namespace pellavo::store;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool languageFixed = [] {
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    return true;
  }();
  (void)languageFixed;
  const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (auto list = readListReply(body))
    for (const Item& item : list->items) (void)item.creator.displayName();
  for (const bool english : {false, true})
    if (auto home = readHomeReply(body, {english})) (void)home->home.allItems();
  (void)readCategoriesReply(body);
  (void)readMineReply(body);
  (void)readItemReply(body);
  (void)readAcquireReply(body);
  (void)readLibraryReply(body);
  (void)readReviewsReply(body);
  // A record that reads must write back to the same value.
  if (auto creator = readCreatorFile(body))
    if (readCreatorFile(writeCreator(*creator)) != creator) std::abort();
  if (auto record = readPublishedFile(body))
    if (readPublishedFile(writePublished(*record)) != record) std::abort();
  return 0;
}
