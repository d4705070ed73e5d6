#pragma once
// An "Osmo Pocket 3" on the tests' Bluetooth stack: advertises with DJI's
// company identifier, answers the driver's request frames from a script on
// the hub's queue and sends camera pushes when told. Every frame it gets is
// recorded as "set/id" (for example "07/47").

#include "sources/actioncams/DJILink.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {
class BLEHub;
namespace test {
class FakeBleBackend;

class DJIPocketStandIn {
 public:
  static inline const QString kId = QStringLiteral("C4:DE:E2:08:AA:20");
  DJIPocketStandIn(FakeBleBackend& fake, BLEHub& hub);

  void advertise(int rssi = -55, uint16_t company = 0x08AA, uint16_t product = 32);

  // The script, set before the driver talks to the camera.
  QByteArray pairingReply = QByteArray::fromHex("0001");
  std::vector<QByteArray> wifiReplies{QByteArray::fromHex("0000")};
  std::optional<QByteArray> pushReply = QByteArray::fromHex("0000");
  // Called on the hub's queue when the pairing request arrives, before the reply.
  std::function<void()> onPairing;
  // Called on the hub's queue when the push start request arrives, with its RTMP address.
  std::function<void(const QString& address)> onPushStart;

  // A frame from the camera (on the hub's queue).
  void notify(const DJILink::Header& header, const QByteArray& payload);
  void push(uint8_t type, uint8_t set, uint8_t id, const QByteArray& payload);

  QStringList requests() const;
  QByteArray wifiJoinPayload() const;

 private:
  void received(const QByteArray& frame);
  FakeBleBackend& fake_;
  BLEHub& hub_;
  mutable std::mutex lock_;
  QStringList requests_;
  QByteArray wifiJoin_;
};

}  // namespace test
}  // namespace pellavo
