/*
 * Builds and takes apart the packets exchanged with the camera over TCP and Bluetooth LE. Outgoing
 * bodies go through message(), which numbers and length-prefixes them, and for Bluetooth on
 * through blePacket(), which adds a header and checksum. Incoming TCP bytes collect in InstaStream
 * until a whole packet is there, then go to onVideo or onOptions; expectOptions() has to name a
 * sequence number before its reply arrives. Parsed Bluetooth replies are kept in ReplyBox, under
 * its lock, until the matching sequence byte is asked for.
 */
#include "sources/actioncams/InstaWire.h"

#include "platform/MediaClock.h"
#include "sources/actioncams/DJILink.h"
#include "sources/ble/BLEHub.h"

namespace pellavo {

namespace {

// char may be signed, so the cast keeps a byte such as 0xFF at 255 instead of -1 in the shifts
// below. Bounds are left to the callers, which test the size first.
uint8_t at(const QByteArray& b, qsizetype i) { return static_cast<uint8_t>(b[i]); }
uint32_t u32(const QByteArray& b, qsizetype i) {
  return static_cast<uint32_t>(at(b, i)) | (static_cast<uint32_t>(at(b, i + 1)) << 8) |
         (static_cast<uint32_t>(at(b, i + 2)) << 16) | (static_cast<uint32_t>(at(b, i + 3)) << 24);
}
uint16_t u16(const QByteArray& b, qsizetype i) { return static_cast<uint16_t>(at(b, i) | (at(b, i + 1) << 8)); }
void put16(QByteArray& b, uint16_t v) {
  b.append(static_cast<char>(v & 0xFF));
  b.append(static_cast<char>(v >> 8));
}
void put32(QByteArray& b, uint32_t v) {
  for (int s = 0; s < 32; s += 8) b.append(static_cast<char>((v >> s) & 0xFF));
}

// Reads a varint at `p`; false when the bytes end inside it. Bits past the 64th are dropped.
bool readVarint(const QByteArray& b, qsizetype& p, uint64_t& out) {
  out = 0;
  for (int shift = 0; p < b.size(); shift += 7) {
    const uint8_t byte = at(b, p++);
    // Seven bits per byte, lowest first: AC 02 gives 44 + (2 << 7) = 300. The guard is needed
    // because shifting a 64-bit value by 64 or more is undefined.
    if (shift < 64) out |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}

}  // namespace

namespace PB {

QByteArray varint(uint64_t value) {
  QByteArray out;
  // The test comes last so that zero still yields one byte, 00.
  do {
    uint8_t byte = value & 0x7F;
    value >>= 7;
    if (value) byte |= 0x80;
    out.append(static_cast<char>(byte));
  } while (value);
  return out;
}

QByteArray bytesField(int field, const QByteArray& bytes) {
  return varint(static_cast<uint64_t>(field) * 8 + 2) + varint(static_cast<uint64_t>(bytes.size())) + bytes;
}

QByteArray varintField(int field, uint64_t value) { return varint(static_cast<uint64_t>(field) * 8) + varint(value); }

std::vector<std::pair<int, Value>> decode(const QByteArray& b) {
  std::vector<std::pair<int, Value>> out;
  qsizetype p = 0;
  while (p < b.size()) {
    uint64_t tag = 0;
    if (!readVarint(b, p, tag)) break;
    const int field = static_cast<int>(tag >> 3);
    const int wire = static_cast<int>(tag & 7);
    if (wire == 0) {
      uint64_t v = 0;
      if (!readVarint(b, p, v)) break;
      out.push_back({field, Value{Value::integer, v, {}}});
    } else if (wire == 2) {
      uint64_t length = 0;
      // The length is checked against what is left because mid() would quietly return a shorter
      // value for a field that was cut off.
      if (!readVarint(b, p, length) || length > static_cast<uint64_t>(b.size() - p)) break;
      out.push_back({field, Value{Value::bytes, 0, b.mid(p, static_cast<qsizetype>(length))}});
      p += static_cast<qsizetype>(length);
    } else if (wire == 1 || wire == 5) {
      const qsizetype skip = wire == 1 ? 8 : 4;
      // Fixed-width values are skipped, not returned. Having exactly `skip` bytes left also ends
      // the loop, with the same result, since no field could follow.
      if (b.size() - p <= skip) break;
      p += skip;
    } else {
      break;
    }
  }
  return out;
}

std::map<int, Value> fields(const QByteArray& bytes) {
  std::map<int, Value> out;
  for (auto& [field, value] : decode(bytes)) out.emplace(field, std::move(value));
  return out;
}

std::vector<std::pair<int, QByteArray>> bytesFields(const QByteArray& bytes) {
  std::vector<std::pair<int, QByteArray>> out;
  for (auto& [field, value] : decode(bytes))
    if (value.kind == Value::bytes) out.push_back({field, std::move(value.data)});
  return out;
}

}  // namespace PB

namespace InstaWire {

QByteArray syncPacket() {
  QByteArray p;
  // The length counts its own four bytes: 4 + 3 + the 10 letters = 17.
  put32(p, 17);
  p.append(QByteArray::fromHex("060000"));
  p.append("syNceNdinS");
  return p;
}

QByteArray keepAlivePacket() { return QByteArray::fromHex("07000000050000"); }

QByteArray framed(const QByteArray& bytes) {
  QByteArray p;
  put32(p, static_cast<uint32_t>(bytes.size() + 4));
  return p + bytes;
}

// Twelve header bytes precede the body, so with the prefix the code sits at offset 7, the sequence
// at 10 and the body at 16, where drain() and bleReply() read them.
QByteArray message(uint16_t code, uint32_t sequence, const QByteArray& body) {
  QByteArray m;
  m.append(static_cast<char>(kMessage));
  m.append(QByteArray(2, '\0'));
  put16(m, code);
  m.append('\x02');
  m.append(static_cast<char>(sequence & 0xFF));
  m.append(static_cast<char>((sequence >> 8) & 0xFF));
  m.append(static_cast<char>((sequence >> 16) & 0xFF));
  m.append(QByteArray::fromHex("800000"));
  return framed(m + body);
}

QByteArray optionsBody() { return QByteArray::fromHex("0A050B14094D55"); }

QByteArray blePacket(const QByteArray& payload, uint8_t kind) {
  QByteArray p = QByteArray::fromHex("FF07");
  p.append(static_cast<char>(kind));
  // The length field has 16 bits, so a payload must not exceed 65535 bytes.
  put16(p, static_cast<uint16_t>(payload.size()));
  p.append(payload);
  put16(p, crc16Modbus(p));
  return p;
}

QByteArray bleCommand(uint16_t code, uint8_t sequence, const QByteArray& body) {
  return blePacket(message(code, sequence, body), kBleCommand);
}

std::optional<BleReply> bleReply(const QByteArray& v) {
  // 23 is the 5-byte Bluetooth header, the 16 bytes before a message's body and the 2-byte CRC; a
  // reply of that size has an empty body.
  if (v.size() < 23 || at(v, 0) != 0xFF || at(v, 2) != kBleCommand) return std::nullopt;
  const QByteArray inner = v.mid(5, v.size() - 7);
  return BleReply{u16(inner, 7), at(inner, 10), inner.mid(16)};
}

std::optional<QByteArray> bleEcho(const QByteArray& v) {
  if (v.size() < 7 || at(v, 0) != 0xFF || at(v, 2) != kBleEcho) return std::nullopt;
  return blePacket(v.mid(5, v.size() - 7), kBleEcho);
}

}  // namespace InstaWire

// Drops only a half-received packet; the packet count and the expected options sequence stay.
void InstaStream::reset() { buf_.clear(); }

void InstaStream::feed(const QByteArray& bytes) {
  buf_.append(bytes);
  drain();
}

// Handles each complete packet and keeps the rest for the next feed(). The buffer is trimmed only
// after the loop, so a callback must not call feed(): it would meet the same packet again.
void InstaStream::drain() {
  qsizetype p = 0;
  while (buf_.size() - p >= 4) {
    const uint32_t length = u32(buf_, p);
    // A length below its own four bytes would never advance `p`, and the next packet's start can't
    // be found, so everything buffered is dropped.
    if (length < 4) {
      buf_.clear();
      return;
    }
    if (static_cast<uint64_t>(buf_.size() - p) < length) break;
    const QByteArray packet = buf_.mid(p, static_cast<qsizetype>(length));
    p += static_cast<qsizetype>(length);
    if (packet.size() == 4) continue;
    const uint8_t type = at(packet, 4);
    if (type == InstaWire::kStream) {
      if (packet.size() < 17) continue;
      ++packets_;
      if (at(packet, 7) != 0x20) continue;
      if (onVideo) onVideo(packet.mid(16));
    } else if (type == InstaWire::kMessage) {
      if (packet.size() < 16) continue;
      const uint32_t sequence = at(packet, 10) | (at(packet, 11) << 8) | (static_cast<uint32_t>(at(packet, 12)) << 16);
      // The packet carries 24 bits of sequence, so the initial 0xFFFFFFFF matches no reply, and
      // expectOptions() needs a number of at most 0xFFFFFF.
      if (u16(packet, 7) != InstaWire::kCodeOk || sequence != optSeq_) continue;
      if (onOptions) onOptions(packet.mid(16));
    }
  }
  buf_.remove(0, p);
}

void ReplyBox::store(const InstaWire::BleReply& reply) {
  std::lock_guard guard(lock_);
  replies_[reply.sequence] = reply;
}

std::optional<InstaWire::BleReply> ReplyBox::take(uint8_t sequence) {
  std::lock_guard guard(lock_);
  auto it = replies_.find(sequence);
  if (it == replies_.end()) return std::nullopt;
  InstaWire::BleReply reply = std::move(it->second);
  replies_.erase(it);
  return reply;
}

QCoro::Task<std::optional<InstaWire::BleReply>> ReplyBox::wait(uint8_t sequence, double timeout, const std::atomic<bool>& cancelled) {
  std::optional<InstaWire::BleReply> reply;
  // take() locks only for each look, so store() can get in between polls. A reply stored before
  // the wait began is found too.
  co_await pollUntil([&] { return (reply = take(sequence)).has_value(); }, MediaClock::timeline() + timeout, cancelled);
  co_return reply;
}

}  // namespace pellavo
