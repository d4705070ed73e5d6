// Error replies from web services: decoding (fragments allowed), the
// user-text rules and dotted paths over whatever comes back. The first line of
// an input, when there is one, is the path; the rest is the reply body.

#include "net/api/Api.h"
#include "net/api/JsonPath.h"
#include "net/api/WebHelpers.h"
#include "support/JsonFile.h"
#include "support/Localized.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The error texts of the JSON reader go through localized(); fixing the
  // language to the source texts keeps the settings (which would read
  // libFuzzer's own "-flag value" arguments) and the string table out of it.
  static const bool languageFixed = [] {
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    return true;
  }();
  (void)languageFixed;
  const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QString path = QStringLiteral("error.errors.0.reason");
  QByteArray body = input;
  if (const qsizetype newline = input.indexOf('\n'); newline >= 0) {
    path = utf8String(input.left(newline));
    body = input.mid(newline + 1);
  }
  auto decoded = decodeJson(body, true);
  const QJsonValue value = decoded ? *decoded : QJsonValue(QJsonObject());
  const auto message = API::failureMessage(value);
  if (message) (void)API::Failure{400, *message, std::nullopt}.errorDescription();
  const auto found = jsonValue(value, path);
  (void)jsonInt(found);
  (void)jsonInt(jsonValue(value, QStringLiteral("error.code")));
  (void)utf8String(body.left(160));
  return 0;
}
