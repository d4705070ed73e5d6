#pragma once
// The Insta360's wire: length-prefixed packets on TCP port 6666 (stream data,
// numbered messages, keep-alive, sync), the same messages wrapped for
// Bluetooth LE with a CRC-16/MODBUS, and the small protocol-buffer coder of
// their bodies. Everything little-endian.

#include <QByteArray>
#include <QCoroTask>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

namespace PB {
struct Value {
  enum Kind { integer, bytes } kind = integer;
  uint64_t number = 0;
  QByteArray data;
  bool operator==(const Value&) const = default;
};
QByteArray varint(uint64_t value);
// A length-delimited field: tag, length, bytes.
QByteArray bytesField(int field, const QByteArray& bytes);
QByteArray varintField(int field, uint64_t value);
// The fields in order; stops quietly at the first field it cannot read.
std::vector<std::pair<int, Value>> decode(const QByteArray& bytes);
// By field number, the first occurrence winning.
std::map<int, Value> fields(const QByteArray& bytes);
// The length-delimited fields in order, repeats included.
std::vector<std::pair<int, QByteArray>> bytesFields(const QByteArray& bytes);
}  // namespace PB

namespace InstaWire {
constexpr uint16_t kPort = 6666;
constexpr uint8_t kStream = 1, kMessage = 4, kKeepAlive = 5, kSync = 6;
constexpr uint16_t kCodeOk = 200;

QByteArray syncPacket();
QByteArray keepAlivePacket();
// The bytes after their total length (count + 4) as UInt32.
QByteArray framed(const QByteArray& bytes);
// A length-prefixed message packet with the low 24 bits of `sequence`.
QByteArray message(uint16_t code, uint32_t sequence, const QByteArray& body);
// The options request's body: field 1 = packed varints 11, 20, 9, 77, 85.
QByteArray optionsBody();

// FF 07 kind, the payload's length, the payload, CRC-16/MODBUS of all before it.
QByteArray blePacket(const QByteArray& payload, uint8_t kind);
constexpr uint8_t kBleCommand = 0x40, kBleEcho = 0x41;
// A Bluetooth command: message(code, sequence byte, body) wrapped as a command packet.
QByteArray bleCommand(uint16_t code, uint8_t sequence, const QByteArray& body);
struct BleReply {
  uint16_t code = 0;
  uint8_t sequence = 0;
  QByteArray body;
};
std::optional<BleReply> bleReply(const QByteArray& value);
// The camera packet to echo back to it, when `value` is one.
std::optional<QByteArray> bleEcho(const QByteArray& value);
}  // namespace InstaWire

// Cuts the camera's TCP stream into packets: video payloads of stream
// packets, and the body of the reply to the last options request.
class InstaStream {
 public:
  std::function<void(const QByteArray& video)> onVideo;
  std::function<void(const QByteArray& body)> onOptions;

  void reset();
  void feed(const QByteArray& bytes);
  // The options request's sequence number; no reply counts before the first.
  void expectOptions(uint32_t sequence) { optSeq_ = sequence; }
  int64_t streamPackets() const { return packets_; }
  qsizetype buffered() const { return buf_.size(); }

 private:
  void drain();
  QByteArray buf_;
  uint32_t optSeq_ = 0xFFFFFFFFu;
  int64_t packets_ = 0;
};

// Bluetooth replies by their sequence byte, for the one hand-over that made it.
class ReplyBox {
 public:
  void store(const InstaWire::BleReply& reply);
  std::optional<InstaWire::BleReply> take(uint8_t sequence);
  // Ends early with none once `cancelled` is set; the deadline is on the media clock.
  QCoro::Task<std::optional<InstaWire::BleReply>> wait(uint8_t sequence, double timeout, const std::atomic<bool>& cancelled);

 private:
  std::mutex lock_;
  std::map<uint8_t, InstaWire::BleReply> replies_;
};

}  // namespace pellavo
