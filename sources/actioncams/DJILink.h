#pragma once
// The message layer of the Bluetooth LE conversation with a DJI Osmo camera:
// request frames (a seven-byte header and a payload, guarded by a CRC-8 over
// the start and a CRC-16 over the whole), the camera's notifications cut back
// into frames and checked, three kinds of camera push kept as `Info`, and
// every other payload filed under its sequence number for the request that
// waits on it. One link per driver, reset on every new Bluetooth connection.

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace pellavo {

class BLEHub;

// Reflected CRC-8 (0x8C, start 0x77) and CRC-16 (0x8408, start 0x3692), no final XOR.
uint8_t djiCRC8(const QByteArray& bytes);
uint16_t djiCRC16(const QByteArray& bytes);

// UTF-8, cut to 255 bytes, after one byte holding their number.
QByteArray lengthPrefixed(const QString& text);
// 0x20, the 32 hex digits of `constant`, 0x04, "lmtv".
QByteArray pairingPayload(const QString& constant);
// The push start payload: the RTMP address in a small JSON text inside the camera's envelope.
QByteArray rtmpPushPayload(const QString& address, uint16_t value);

// Bytes 4 to 10 of a frame: who sends to whom, the sequence number and the command.
struct DJIHeader {
  uint8_t receiver = 0;
  uint16_t sequence = 0;
  uint8_t set = 0;
  uint8_t id = 0;
  uint8_t sender = 0x02;
  uint8_t type = 0x40;
};

class DJILink {
 public:
  static inline const QString kNotify = QStringLiteral("FFF4");
  static inline const QString kWrite = QStringLiteral("FFF5");
  // A frame's length is one byte: 13 bytes of framing leave 242 for the payload.
  static constexpr int kMaxPayload = 242;
  // Unclaimed payloads kept per sequence number; older ones are dropped.
  static constexpr size_t kInboxDepth = 16;

  using Header = DJIHeader;
  static constexpr Header kPairing{0x07, 0x8092, 0x07, 0x45};
  static constexpr Header k8E{0x08, 0xEAC8, 0x02, 0x8E};
  static constexpr Header kE1{0x08, 0x8C12, 0x02, 0xE1};
  static constexpr Header kWiFiJoin{0x07, 0x8C19, 0x07, 0x47};
  static constexpr Header kPushStart{0x08, 0x8C2C, 0x08, 0x78};

  struct Info {
    std::optional<int> battery;
    bool charging = false;
    std::optional<int> temperature;
    std::optional<double> freeGB;
    std::optional<int> recordMinutes;
    bool noCard = false;
    bool operator==(const Info&) const = default;
  };

  // Called (on the feeding thread, outside the lock) after a push changed
  // `info`, at most once every 2 s on the media clock.
  std::function<void()> onInfo;

  // The frame of a request; none when the payload is too long for one.
  static std::optional<QByteArray> frame(const Header& header, const QByteArray& payload);
  // Writes the frame without response; false (nothing written) when it cannot be framed.
  bool send(BLEHub& hub, const QString& peripheral, const Header& header, const QByteArray& payload);

  // The notification handler of FFF4.
  void feed(const QByteArray& bytes);

  // A new connection: the partial frame and the unclaimed payloads go.
  void reset();
  // Before a request whose reply is awaited: replies of earlier attempts go.
  void clear(uint16_t sequence);
  std::optional<QByteArray> take(uint16_t sequence);
  int anyCount() const;
  Info info() const;

  // Both end early (none / false) once `cancelled` is set. Deadlines are on the media clock.
  QCoro::Task<std::optional<QByteArray>> waitReply(uint16_t sequence, double timeout, const std::atomic<bool>& cancelled);
  // True once more than `since` frames (an earlier anyCount()) have come.
  QCoro::Task<bool> waitAny(int since, double timeout, const std::atomic<bool>& cancelled);

 private:
  // With lock_ held; true when a push was taken into info_.
  bool parse();
  bool takePush(uint8_t type, uint8_t set, uint8_t id, const QByteArray& payload);

  mutable std::mutex lock_;
  QByteArray buf_;
  std::map<uint16_t, std::deque<QByteArray>> inbox_;
  int anyCount_ = 0;
  Info info_;
  double lastInfo_ = -1e9;  // touched only by feed
};

// Sleeps on the media clock until `ready` holds, `deadline` (timeline) passes
// or `cancelled` is set; tells whether `ready` held.
QCoro::Task<bool> pollUntil(std::function<bool()> ready, double deadline, const std::atomic<bool>& cancelled);
// Sleeps `seconds` on the media clock, ending early once `cancelled` is set.
QCoro::Task<> sleepMedia(double seconds, const std::atomic<bool>& cancelled);
// Connects to `peripheral` through the hub and waits for its answer; tells whether it connected.
QCoro::Task<bool> connectPeripheral(BLEHub& hub, const QString& peripheral, const std::atomic<bool>& cancelled);

}  // namespace pellavo
