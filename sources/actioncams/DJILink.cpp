/*
 * Packs requests into checksummed frames for the camera and sorts the bytes that come back. feed()
 * appends each notification to buf_, parse() cuts out and checks frames, and takePush() then
 * stores camera state in info_, or the payload is filed in inbox_ under its sequence number. A
 * request goes through clear(), send() and waitReply() with one sequence number, and waitReply()
 * polls take(). One mutex covers buffer, inbox, count and info, because feeding and waiting may
 * run on different threads.
 */
#include "sources/actioncams/DJILink.h"

#include "platform/MediaClock.h"
#include "sources/ble/BLEHub.h"
#include "support/LogLine.h"

#include <QCoroTimer>

#include <chrono>
#include <cmath>

namespace pellavo {

namespace {

using namespace std::chrono_literals;

uint8_t byteAt(const QByteArray& b, qsizetype i) { return static_cast<uint8_t>(b[i]); }
// Low byte first: 92 80 reads as 0x8092. There is no bounds check, so callers test the size
// beforehand.
uint16_t u16At(const QByteArray& b, qsizetype i) { return static_cast<uint16_t>(byteAt(b, i) | (byteAt(b, i + 1) << 8)); }
uint32_t u32At(const QByteArray& b, qsizetype i) {
  return static_cast<uint32_t>(byteAt(b, i)) | (static_cast<uint32_t>(byteAt(b, i + 1)) << 8) |
         (static_cast<uint32_t>(byteAt(b, i + 2)) << 16) | (static_cast<uint32_t>(byteAt(b, i + 3)) << 24);
}
void putU16(QByteArray& b, uint16_t v) {
  b.append(static_cast<char>(v & 0xFF));
  b.append(static_cast<char>(v >> 8));
}

}  // namespace

uint8_t djiCRC8(const QByteArray& bytes) {
  uint8_t crc = 0x77;
  for (const char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint8_t>((crc >> 1) ^ 0x8C) : static_cast<uint8_t>(crc >> 1);
  }
  return crc;
}

uint16_t djiCRC16(const QByteArray& bytes) {
  uint16_t crc = 0x3692;
  for (const char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

QByteArray lengthPrefixed(const QString& text) {
  const QByteArray utf8 = text.toUtf8().left(255);
  return QByteArray(1, static_cast<char>(utf8.size())) + utf8;
}

// 0x20 is 32 and 0x04 is the length of "lmtv", so both strings are laid out as lengthPrefixed()
// would write them. The first number is fixed, so `constant` must have 32 characters; the payload
// is then 38 bytes.
QByteArray pairingPayload(const QString& constant) {
  return QByteArray(1, '\x20') + constant.toLatin1() + QByteArray(1, '\x04') + QByteArrayLiteral("lmtv");
}

QByteArray rtmpPushPayload(const QString& address, uint16_t value) {
  // The address goes in unescaped, as the camera's own app writes it.
  const QByteArray json = QByteArrayLiteral(
                              "{\"codec\":\"AVC\",\"EnhancedRTMP\":false,\"supportStopLive\":false,\"watermark\":0,"
                              "\"rtmpAddress\":\"") +
                          address.toUtf8() + QByteArrayLiteral("\",\"orientation\":\"landscape\"}");
  // The envelope takes 14 bytes and the JSON around the address 117, so an address over 111 bytes
  // exceeds kMaxPayload and send() returns false. Both length fields are little-endian and count
  // only the bytes that follow them.
  QByteArray body(1, '\x0A');
  putU16(body, value);
  body.append(QByteArray::fromHex("020103000000"));
  putU16(body, static_cast<uint16_t>(json.size()));
  body.append(json);
  QByteArray payload(1, '\x01');
  putU16(payload, static_cast<uint16_t>(body.size()));
  return payload + body;
}

std::optional<QByteArray> DJILink::frame(const Header& h, const QByteArray& payload) {
  if (payload.size() > kMaxPayload) return std::nullopt;
  QByteArray f;
  f.append('\x55');
  // Length of the whole frame: 11 bytes before the payload and 2 of CRC after it, so 38 payload
  // bytes give 51 and 242 give 255.
  f.append(static_cast<char>((payload.size() + 13) & 0xFF));
  f.append('\x04');
  // `f` holds exactly the first three bytes here, the same range parse() checks.
  f.append(static_cast<char>(djiCRC8(f)));
  // The sender goes first on the wire, though DJIHeader lists the receiver first.
  f.append(static_cast<char>(h.sender));
  f.append(static_cast<char>(h.receiver));
  putU16(f, h.sequence);
  f.append(static_cast<char>(h.type));
  f.append(static_cast<char>(h.set));
  f.append(static_cast<char>(h.id));
  f.append(payload);
  putU16(f, djiCRC16(f));
  return f;
}

bool DJILink::send(BLEHub& hub, const QString& peripheral, const Header& header, const QByteArray& payload) {
  const std::optional<QByteArray> f = frame(header, payload);
  if (!f) return false;
  hub.write(peripheral, kWrite, *f, false);
  return true;
}

void DJILink::feed(const QByteArray& bytes) {
  bool pushed = false;
  {
    std::lock_guard guard(lock_);
    buf_.append(bytes);
    pushed = parse();
  }
  // onInfo runs after the lock is released, since a handler calling info() would otherwise block
  // on the same mutex. A push within 2 s of the last call is stored but not announced until a
  // later push.
  if (!pushed) return;
  const double now = MediaClock::now();
  if (now - lastInfo_ <= 2) return;
  lastInfo_ = now;
  if (onInfo) onInfo();
}

bool DJILink::parse() {
  bool pushed = false;
  while (!buf_.isEmpty()) {
    const qsizetype start = buf_.indexOf('\x55');
    if (start < 0) {
      buf_.clear();
      break;
    }
    buf_.remove(0, start);
    if (buf_.size() < 2) break;
    const int length = byteAt(buf_, 1);
    // Shorter than the framing itself, so this 0x55 cannot start a frame. Only that byte goes, and
    // the search resumes right behind it.
    if (length < 13) {
      buf_.remove(0, 1);
      continue;
    }
    // The rest comes with a later notification; until then the partial frame stays at the front of
    // buf_.
    if (buf_.size() < length) break;
    const QByteArray f = buf_.left(length);
    buf_.remove(0, length);
    if (byteAt(f, 2) != 0x04 || byteAt(f, 3) != djiCRC8(f.left(3)) || u16At(f, length - 2) != djiCRC16(f.left(length - 2)))
      continue;
    // Counts pushes as well as replies, so waitAny() wakes on any frame that passes the checks.
    ++anyCount_;
    const QByteArray payload = f.mid(11, length - 13);
    if (takePush(byteAt(f, 8), byteAt(f, 9), byteAt(f, 10), payload)) {
      pushed = true;
      continue;
    }
    std::deque<QByteArray>& list = inbox_[u16At(f, 6)];
    list.push_back(payload);
    while (list.size() > kInboxDepth) list.pop_front();
  }
  return pushed;
}

// Sizes are tested before fixed offsets are read. A storage or temperature push that is too short
// returns false and lands in the inbox; the battery kind is claimed at any size, and fields it
// does not reach keep their old value.
bool DJILink::takePush(uint8_t type, uint8_t set, uint8_t id, const QByteArray& p) {
  if (type == 0x00 && set == 0x02 && id == 0xDC && p.size() >= 40) {
    info_.noCard = u32At(p, 24) == 0;
    // A raw 51200 gives 50.0 here, and 5400 in the next field gives 90 minutes.
    info_.freeGB = u32At(p, 28) / 1024.0;
    info_.recordMinutes = static_cast<int>(u32At(p, 36) / 60);
    return true;
  }
  if (type == 0x20 && set == 0x00 && id == 0x44 && p.size() >= 6) {
    if (!info_.temperature) logLine("[dji] ısı bilgisi geldi");
    // The raw value is in tenths: 365 is 36.5 and is stored as 37.
    info_.temperature = static_cast<int>(std::lround(u16At(p, 4) / 10.0));
    return true;
  }
  if (type == 0x00 && set == 0x0D && id == 0x02) {
    if (p.size() > 20) info_.battery = byteAt(p, 20);
    if (p.size() >= 28) info_.charging = (byteAt(p, 27) & 0x40) != 0;
    return true;
  }
  return false;
}

// anyCount_ and info_ survive, so a count taken earlier stays comparable and the last known camera
// state stays readable.
void DJILink::reset() {
  std::lock_guard guard(lock_);
  buf_.clear();
  inbox_.clear();
}

void DJILink::clear(uint16_t sequence) {
  std::lock_guard guard(lock_);
  // May leave an empty list behind, which take() treats like a missing one.
  inbox_[sequence].clear();
}

std::optional<QByteArray> DJILink::take(uint16_t sequence) {
  std::lock_guard guard(lock_);
  auto it = inbox_.find(sequence);
  if (it == inbox_.end() || it->second.empty()) return std::nullopt;
  QByteArray payload = std::move(it->second.front());
  it->second.pop_front();
  return payload;
}

int DJILink::anyCount() const {
  std::lock_guard guard(lock_);
  return anyCount_;
}

DJILink::Info DJILink::info() const {
  std::lock_guard guard(lock_);
  return info_;
}

QCoro::Task<std::optional<QByteArray>> DJILink::waitReply(uint16_t sequence, double timeout,
                                                           const std::atomic<bool>& cancelled) {
  std::optional<QByteArray> reply;
  // The test itself removes the reply from the inbox. It runs before the deadline is looked at, so
  // a reply already filed is returned even with a timeout of 0.
  co_await pollUntil([&] { return (reply = take(sequence)).has_value(); }, MediaClock::timeline() + timeout, cancelled);
  co_return reply;
}

// Read `since` before sending; a frame that arrives before the count is read would not be noticed.
QCoro::Task<bool> DJILink::waitAny(int since, double timeout, const std::atomic<bool>& cancelled) {
  co_return co_await pollUntil([&] { return anyCount() > since; }, MediaClock::timeline() + timeout, cancelled);
}

QCoro::Task<bool> pollUntil(std::function<bool()> ready, double deadline, const std::atomic<bool>& cancelled) {
  // Looks often enough that a reply is taken within a few milliseconds, and
  // without a signal to await: the filing runs on the Bluetooth queue.
  while (true) {
    if (ready()) co_return true;
    if (cancelled.load() || MediaClock::timeline() >= deadline) co_return false;
    co_await QCoro::sleepFor(10ms);
  }
}

QCoro::Task<> sleepMedia(double seconds, const std::atomic<bool>& cancelled) {
  co_await pollUntil([] { return false; }, MediaClock::timeline() + seconds, cancelled);
}

QCoro::Task<bool> connectPeripheral(BLEHub& hub, const QString& peripheral, const std::atomic<bool>& cancelled) {
  // -1 means no answer yet. The flag is shared with the callback because cancelling can end this
  // coroutine before the hub answers.
  auto result = std::make_shared<std::atomic<int>>(-1);
  hub.connect(peripheral, 15, [result](bool ok) { *result = ok ? 1 : 0; });
  // The hub ends every connect within its time-out; the extra second only guards against a lost answer.
  co_await pollUntil([&] { return result->load() >= 0; }, MediaClock::timeline() + 16, cancelled);
  co_return result->load() == 1;
}

}  // namespace pellavo
