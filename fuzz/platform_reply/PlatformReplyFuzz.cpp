// The readers of the platforms' REST replies: Helix users, stream status and
// categories, token validation, stream details and stream plans.

#include "platforms/feeds/StreamSetup.h"
#include "platforms/feeds/TwitchAPI.h"
#include "support/JsonFile.h"
#include "support/Localized.h"

#include <QByteArray>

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
  auto decoded = decodeJson(input, true);
  if (decoded) {
    (void)TwitchAPI::readUser(*decoded);
    (void)TwitchAPI::readStreamStatus(*decoded);
    (void)TwitchAPI::readCategories(*decoded);
    (void)StreamSetup::fromJson(*decoded);
  }
  (void)TwitchAPI::readValidation(200, input);
  (void)TwitchAPI::readValidation(401, input);
  return 0;
}
