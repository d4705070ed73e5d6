// Replies of the maker's service and of token endpoints: the check-in with its
// user, account and releases, the failure body, dates, the version
// comparison of the releases it names, and a stored platform token.

#include "platforms/account/AccountRecords.h"
#include "support/Version.h"
#include "platforms/account/OAuth.h"
#include "support/JsonFile.h"
#include "support/Localized.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool languageFixed = [] {
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    return true;
  }();
  (void)languageFixed;
  const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  (void)ServiceFailure::fromBody(body);
  auto decoded = decodeJson(body, true);
  const QJsonValue value = decoded ? *decoded : QJsonValue(QJsonObject());
  if (auto hello = HelloReply::fromJson(value)) {
    if (hello->user) {
      (void)hello->user->initial();
      (void)AccountUser::fromJson(hello->user->toJson());
    }
    if (hello->latest && hello->minimum) {
      (void)isNewerVersion(*hello->latest, *hello->minimum);
      (void)hello->latest->label();
    }
  }
  (void)OAuthToken::fromJson(value);
  if (value.isObject())
    for (const QJsonValue& member : value.toObject())
      if (member.isString()) {
        (void)parseServiceDate(member.toString());
        (void)isVersionLower(member.toString(), QStringLiteral("1.2.3"));
      }
  return 0;
}
