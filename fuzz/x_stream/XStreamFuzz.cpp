// The X activity stream body: framing byte by byte, every framed object
// mapped to an event (with and without a known broadcast), and the error
// detail of the whole input as an error reply.

#include "platforms/feeds/XStreamParsing.h"
#include "support/Localized.h"

#include <QByteArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool languageFixed = [] {
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    return true;
  }();
  (void)languageFixed;
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QDateTime since = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
  xstream::ObjectFramer framer;
  for (char c : input) {
    auto object = framer.feed(c);
    if (!object) continue;
    const QJsonDocument document = QJsonDocument::fromJson(*object);
    if (!document.isObject()) continue;
    (void)xstream::parseEvent(document.object(), QStringLiteral("42"), std::nullopt, since);
    (void)xstream::parseEvent(document.object(), QStringLiteral("42"), QStringLiteral("b1"), since);
    if (document.object().contains(QStringLiteral("errors"))) (void)xstream::errorDetail(*object);
  }
  (void)xstream::errorDetail(input);
  return 0;
}
