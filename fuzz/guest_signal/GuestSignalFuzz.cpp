// What the guest service sends the host: a signalling message of any kind,
// the room records of its rooms interface and the times inside them.

#include "guests/model/GuestText.h"
#include "guests/rooms/GuestRoom.h"
#include "guests/signal/GuestSignalMessage.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QJsonDocument doc = QJsonDocument::fromJson(bytes);
  if (!doc.isObject()) return 0;
  const QJsonObject o = doc.object();
  if (const auto message = readGuestSignal(o)) {
    if (const auto* knock = std::get_if<guestsignal::Knock>(&*message)) {
      (void)cleanGuestText(knock->message.value(QLatin1String("name")));
      (void)cleanGuestHandle(knock->message.value(QLatin1String("handle")));
    }
    if (const auto* ice = std::get_if<guestsignal::Ice>(&*message)) (void)GuestCandidate::fromJson(ice->candidate.toJson());
  }
  if (const auto rooms = roomsFromReply(o))
    for (const GuestRoom& room : *rooms) {
      (void)GuestRoom::fromJson(room.toJson());
      if (room.startsAt) (void)readGuestTime(*room.startsAt);
    }
  (void)roomFromReply(o);
  return 0;
}
