#pragma once
// An "ILCE-7M4" on the tests' Bluetooth stack: advertises with Sony's company
// identifier, answers reads of its battery (CC10) and card (CC0F) values,
// notifies new ones when told and counts the periodic command on CC02.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <optional>

namespace pellavo {
class BLEHub;
namespace test {
class FakeBleBackend;

class SonyAlphaStandIn {
 public:
  static inline const QString kId = QStringLiteral("D8:B3:70:7C:4D:01");
  SonyAlphaStandIn(FakeBleBackend& fake, BLEHub& hub, QString id = kId);

  void advertise(int rssi = -60, const QString& name = QStringLiteral("ILCE-7M4"));
  // A value as the camera lays it out: level in percent, its status byte.
  static QByteArray batteryValue(uint32_t level, uint8_t status, std::optional<uint8_t> charging = std::nullopt);
  static QByteArray cardValue(uint8_t state, int32_t seconds, bool timeValid = true);

  std::optional<QByteArray> battery = batteryValue(80, 3);  // none: the read never answers
  std::optional<QByteArray> card = cardValue(1, 3600);
  void notify(const QString& characteristic, const QByteArray& value);
  void disconnect();
  int commands() const { return commands_.load(); }

 private:
  FakeBleBackend& fake_;
  BLEHub& hub_;
  QString id_;
  std::atomic<int> commands_{0};
};

}  // namespace test
}  // namespace pellavo
