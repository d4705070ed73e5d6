/*
 * Plays the camera's end of the DJI link on a fake Bluetooth backend. The constructor takes over
 * the backend's write hook, so a frame the driver writes reaches received(), which records it and
 * answers through notify() with the scripted values. advertise() and push() enter the hub's queue
 * by themselves, while notify() expects to run there already. The lock covers just the records
 * that tests read from their own thread.
 */
#include "sources/actioncams/testing/DJIPocketStandIn.h"

#include "sources/ble/BLEHub.h"
#include "sources/ble/testing/FakeBleBackend.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace pellavo::test {

DJIPocketStandIn::DJIPocketStandIn(FakeBleBackend& fake, BLEHub& hub) : fake_(fake), hub_(hub) {
  FakeBleBackend::Peripheral& p = fake_.peripherals[kId];
  p.services = {{DJILink::kNotify, DJILink::kWrite}};
  p.maxWrite = 512;  // one frame per write, as on a link with a large MTU
  fake_.onWrite = [this](const QString& id, const QString& characteristic, const QByteArray& chunk) {
    if (id == kId && characteristic == DJILink::kWrite) received(chunk);
  };
}

void DJIPocketStandIn::advertise(int rssi, uint16_t company, uint16_t product) {
  QByteArray manufacturer;
  // Both numbers go out low byte first: 0x08AA becomes AA 08 and product 32 becomes 20 00.
  for (uint16_t v : {company, product}) {
    manufacturer.append(static_cast<char>(v & 0xFF));
    manufacturer.append(static_cast<char>(v >> 8));
  }
  manufacturer.append(QByteArray::fromHex("0102"));
  hub_.sync([&] { fake_.events->advertised({kId, QStringLiteral("OsmoPocket3-1A2B"), rssi, {}, manufacturer, QDateTime::currentDateTimeUtc()}); });
}

void DJIPocketStandIn::notify(const DJILink::Header& header, const QByteArray& payload) {
  DJILink::Header h = header;
  // The answer comes from the address the request went to. Its sequence stays as it was, because
  // the driver's link files replies under that number.
  h.sender = header.receiver;
  h.receiver = 0x02;
  if (auto frame = DJILink::frame(h, payload)) fake_.events->valueUpdated(kId, DJILink::kNotify, *frame, false);
}

void DJIPocketStandIn::push(uint8_t type, uint8_t set, uint8_t id, const QByteArray& payload) {
  hub_.sync([&] { notify({0x02, 0x1234, set, id, 0x02, type}, payload); });
}

QStringList DJIPocketStandIn::requests() const {
  std::lock_guard guard(lock_);
  return requests_;
}

QByteArray DJIPocketStandIn::wifiJoinPayload() const {
  std::lock_guard guard(lock_);
  return wifiJoin_;
}

void DJIPocketStandIn::received(const QByteArray& f) {
  // A frame has 11 bytes of header and 2 of checksum around its payload, so a 14-byte frame
  // carries one payload byte and anything under 13 cannot be cut.
  if (f.size() < 13) return;
  DJILink::Header h;
  h.receiver = static_cast<uint8_t>(f[5]);
  h.sequence = static_cast<uint16_t>(static_cast<uint8_t>(f[6]) | (static_cast<uint8_t>(f[7]) << 8));
  h.set = static_cast<uint8_t>(f[9]);
  h.id = static_cast<uint8_t>(f[10]);
  const QByteArray payload = f.mid(11, f.size() - 13);
  {
    // The lock ends with this block, before the callbacks run, so a callback may call requests()
    // without blocking on it.
    std::lock_guard guard(lock_);
    requests_ << QStringLiteral("%1/%2").arg(h.set, 2, 16, QLatin1Char('0')).arg(h.id, 2, 16, QLatin1Char('0')).toUpper();
    if (h.sequence == DJILink::kWiFiJoin.sequence) wifiJoin_ = payload;
  }
  if (h.sequence == DJILink::kPairing.sequence) {
    if (onPairing) onPairing();
    notify(h, pairingReply);
  } else if (h.sequence == DJILink::kWiFiJoin.sequence) {
    // An empty list sends nothing, which is how a test plays a camera that stays silent.
    for (const QByteArray& reply : wifiReplies) notify(h, reply);
  } else if (h.sequence == DJILink::kPushStart.sequence) {
    if (pushReply) notify(h, *pushReply);
    // The body's JSON follows its two-byte length at offset 12 of the payload.
    const QJsonObject json = QJsonDocument::fromJson(payload.mid(14)).object();
    if (onPushStart) onPushStart(json.value(QLatin1String("rtmpAddress")).toString());
  } else {
    notify(h, QByteArray::fromHex("00"));
  }
}

}  // namespace pellavo::test
