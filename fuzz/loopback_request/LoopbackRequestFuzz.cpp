// What a browser (or anything else on this machine) sends to the OAuth
// redirect listener: the request head, the Host header and the callback
// address with its query, read the way the listener reads them.

#include "platforms/account/OAuth.h"
#include "support/Localized.h"

#include <QByteArray>
#include <QUrl>
#include <QUrlQuery>

#include <cstddef>
#include <cstdint>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto head = parseLoopbackHead(bytes.left(kLoopbackHeadLimit));
  if (!head) return 0;
  (void)head->host.toLower();
  const QUrl url(QStringLiteral("http://127.0.0.1") + head->target, QUrl::StrictMode);
  if (!url.isValid()) return 0;
  const QUrlQuery query(url);
  for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) (void)(name == value);
  return 0;
}
