// EventSub WebSocket messages as the platform sends them: the envelope, and
// for notifications the event mapping of the subscription type they carry.

#include "platforms/feeds/EventSubMessage.h"
#include "platforms/feeds/TwitchEventMapping.h"
#include "support/Localized.h"

#include <QByteArray>
#include <QUrl>

#include <cstddef>
#include <cstdint>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Source texts only: the settings would read libFuzzer's own arguments.
  static const bool languageFixed = [] {
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    return true;
  }();
  (void)languageFixed;
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const EventSubMessage message = EventSubMessage::read(input);
  if (message.subscriptionType && message.event) (void)twitch::parseEvent(*message.subscriptionType, *message.event);
  if (message.reconnectUrl) (void)QUrl(*message.reconnectUrl, QUrl::StrictMode).isValid();
  return 0;
}
