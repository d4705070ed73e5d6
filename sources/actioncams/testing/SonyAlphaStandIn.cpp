/*
 * Plays a Sony camera on the fake Bluetooth backend: reads are answered from the public battery
 * and card values, and one exact write on CC02 is counted. The constructor installs the backend's
 * read and write hooks, which keep a pointer to this object. The static builders lay out the
 * values byte by byte, and the calls a test makes to send events go through the hub's queue.
 */
#include "sources/actioncams/testing/SonyAlphaStandIn.h"

#include "sources/ble/BLEHub.h"
#include "sources/ble/testing/FakeBleBackend.h"

namespace pellavo::test {

namespace {
// Writes four bytes, highest first: 80 becomes 00 00 00 50. The array must already reach to at +
// 3.
void putBE(QByteArray& b, qsizetype at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}
}  // namespace

SonyAlphaStandIn::SonyAlphaStandIn(FakeBleBackend& fake, BLEHub& hub, QString id) : fake_(fake), hub_(hub), id_(std::move(id)) {
  fake_.peripherals[id_].services = {{QStringLiteral("CC02"), QStringLiteral("CC0F"), QStringLiteral("CC10")}};
  fake_.onRead = [this](const QString& id, const QString& characteristic) {
    if (id != id_) return;
    // Whatever is not CC10 is answered with the card value. An empty optional sends no event, so
    // the read stays open.
    const std::optional<QByteArray> value = characteristic == QLatin1String("CC10") ? battery : card;
    if (value) fake_.events->valueUpdated(id, characteristic, *value, false);
  };
  fake_.onWrite = [this](const QString& id, const QString& characteristic, const QByteArray& chunk) {
    if (id == id_ && characteristic == QLatin1String("CC02") && chunk == QByteArray::fromHex("03081000")) ++commands_;
  };
}

void SonyAlphaStandIn::advertise(int rssi, const QString& name) {
  hub_.sync([&] {
    fake_.events->advertised({id_, name, rssi, {}, QByteArray::fromHex("2D010300"), QDateTime::currentDateTimeUtc()});
  });
}

QByteArray SonyAlphaStandIn::batteryValue(uint32_t level, uint8_t status, std::optional<uint8_t> charging) {
  // The charging byte is the 19th, at offset 18; without it the value is one byte shorter, not
  // zero there.
  QByteArray v(charging ? 19 : 18, '\0');
  v[3] = 0x02;
  v[4] = 0x01;
  v[8] = static_cast<char>(status);
  putBE(v, 10, level);
  if (charging) v[18] = static_cast<char>(*charging);
  return v;
}

QByteArray SonyAlphaStandIn::cardValue(uint8_t state, int32_t seconds, bool timeValid) {
  QByteArray v(24, '\0');
  v[3] = 0x02;
  v[4] = timeValid ? 0x04 : 0x00;
  v[6] = static_cast<char>(state);
  // The cast keeps the bits of a negative time: -1 goes out as FF FF FF FF.
  putBE(v, 16, static_cast<uint32_t>(seconds));
  return v;
}

void SonyAlphaStandIn::notify(const QString& characteristic, const QByteArray& value) {
  hub_.sync([&] { fake_.events->valueUpdated(id_, characteristic, value, false); });
}

void SonyAlphaStandIn::disconnect() {
  hub_.sync([&] {
    // The state changes before the event, so handlers already find the peripheral disconnected.
    fake_.peripherals[id_].connected = false;
    fake_.events->disconnected(id_);
  });
}

}  // namespace pellavo::test
