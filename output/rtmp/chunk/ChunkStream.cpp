#include "output/rtmp/chunk/ChunkStream.h"

#include "support/Localized.h"

#include <algorithm>

namespace pellavo::rtmp {
namespace {

using bigEndian::putU16;
using bigEndian::putU24;
using bigEndian::putU32;
using bigEndian::readU24;

// The message stream id is the one little-endian field of the chunk header.
uint32_t readLE32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

QByteArray writeChunks(uint8_t type, uint32_t csid, uint32_t msid, uint32_t timestamp, const QByteArray& payload,
                       size_t piece, bool extendedAllowed) {
  const size_t length = static_cast<size_t>(payload.size());
  const bool extended = extendedAllowed && timestamp >= kMaxTimestampField;
  const size_t pieces = length == 0 ? 1 : (length + piece - 1) / piece;
  const size_t total = 12 + (extended ? 4 : 0) + length + (pieces - 1) * (1 + (extended ? 4 : 0));
  QByteArray out(static_cast<qsizetype>(total), '\0');
  char* p = out.data();
  *p++ = static_cast<char>(csid & 0x3F);
  putU24(p, extended ? kMaxTimestampField : std::min(timestamp, kMaxTimestampField));
  putU24(p + 3, static_cast<uint32_t>(length));
  p[6] = static_cast<char>(type);
  p[7] = static_cast<char>(msid);
  p[8] = static_cast<char>(msid >> 8);
  p[9] = static_cast<char>(msid >> 16);
  p[10] = static_cast<char>(msid >> 24);
  p += 11;
  if (extended) {
    putU32(p, timestamp);
    p += 4;
  }
  const char* src = payload.constData();
  for (size_t offset = 0; offset < length; offset += piece) {
    if (offset > 0) {
      *p++ = static_cast<char>(0xC0 | (csid & 0x3F));
      if (extended) {
        putU32(p, timestamp);
        p += 4;
      }
    }
    const size_t n = std::min(piece, length - offset);
    std::memcpy(p, src + offset, n);
    p += n;
  }
  return out;
}

constexpr size_t kMessageHeaderSize[4] = {11, 7, 3, 0};

}  // namespace

QByteArray makeChunks(uint8_t type, uint32_t chunkStreamId, uint32_t messageStreamId, uint32_t timestamp,
                      const QByteArray& payload) {
  return writeChunks(type, chunkStreamId, messageStreamId, timestamp, payload, kOutChunkSize, true);
}

QByteArray makeServerChunks(uint8_t type, uint32_t chunkStreamId, uint32_t messageStreamId,
                            const QByteArray& payload) {
  const bool control = type == kSetChunkSize || type == kWindowAckSize || type == kSetPeerBandwidth;
  return writeChunks(type, chunkStreamId, messageStreamId, 0, payload, control ? kDefaultChunkSize : kOutChunkSize,
                     false);
}

QByteArray u32Payload(uint32_t value) {
  QByteArray out(4, '\0');
  putU32(out.data(), value);
  return out;
}

QByteArray userControlPayload(uint16_t event, uint32_t data) {
  QByteArray out(6, '\0');
  putU16(out.data(), event);
  putU32(out.data() + 2, data);
  return out;
}

QByteArray peerBandwidthPayload(uint32_t window, uint8_t limitType) {
  QByteArray out = u32Payload(window);
  out.append(static_cast<char>(limitType));
  return out;
}

void ChunkReader::reset() {
  chunkSize_ = kDefaultChunkSize;
  headers_.clear();
  partial_.clear();
  partialBytes_ = 0;
  failure_ = Failure::none;
  failureValue_ = 0;
}

ChunkReader::Step ChunkReader::fail(Failure f, int64_t value) {
  failure_ = f;
  failureValue_ = value;
  return Step::failed;
}

ChunkReader::Step ChunkReader::parse(ByteQueue& in, const Handler& onMessage) {
  if (failure_ != Failure::none) return Step::failed;
  const uint8_t* p = in.data();
  const size_t avail = in.size();
  if (avail == 0) return Step::needMore;

  const uint8_t fmt = p[0] >> 6;
  uint32_t csid = p[0] & 0x3F;
  size_t pos = 1;
  if (csid == 0) {
    if (avail < 2) return Step::needMore;
    csid = 64 + p[1];
    pos = 2;
  } else if (csid == 1) {
    if (avail < 3) return Step::needMore;
    csid = 64 + p[1] + 256u * p[2];
    pos = 3;
  }
  const size_t headerSize = kMessageHeaderSize[fmt];
  if (avail < pos + headerSize) return Step::needMore;

  auto known = headers_.find(csid);
  if (known == headers_.end() && headers_.size() >= limits_.maxChunkStreams) return fail(Failure::tooManyStreams);
  Header state = known != headers_.end() ? known->second : Header{};

  uint32_t value = 0;
  bool chunkExtended = false;
  uint32_t length = state.length;
  uint8_t type = state.type;
  uint32_t streamId = state.streamId;
  if (fmt == 3) {
    if (state.extended) {
      if (avail < pos + 4) return Step::needMore;
      value = readU32(p + pos);
      pos += 4;
    }
  } else {
    const uint32_t field = readU24(p + pos);
    if (fmt <= 1) {
      length = readU24(p + pos + 3);
      type = p[pos + 6];
    }
    if (fmt == 0) streamId = readLE32(p + pos + 7);
    pos += headerSize;
    if (field == kMaxTimestampField) {
      if (avail < pos + 4) return Step::needMore;
      value = readU32(p + pos);
      pos += 4;
      chunkExtended = true;
    } else {
      value = field;
    }
  }

  if (length > limits_.maxMessageLength) return fail(Failure::messageTooLarge, length);

  auto unfinished = partial_.find(csid);
  const size_t collected = unfinished != partial_.end() ? static_cast<size_t>(unfinished->second.size()) : 0;
  if (collected > length) return fail(Failure::invalidLength);
  const size_t n = std::min<size_t>(length - collected, chunkSize_);
  if (avail - pos < n) return Step::needMore;

  if (collected == 0) {
    if (n < length && partial_.size() >= limits_.maxPartialMessages) return fail(Failure::tooManyPartial);
    switch (fmt) {
      case 0:
        state.timestamp = value;
        state.delta = 0;
        state.extended = chunkExtended;
        break;
      case 1:
      case 2:
        state.timestamp += value;
        state.delta = value;
        state.extended = chunkExtended;
        break;
      default:
        if (state.extended) state.delta = value;
        state.timestamp += state.delta;
        break;
    }
  }
  state.length = length;
  state.type = type;
  state.streamId = streamId;
  headers_[csid] = state;

  const char* data = reinterpret_cast<const char*>(p + pos);
  if (collected + n < length) {
    QByteArray& buffer = unfinished != partial_.end() ? unfinished->second : partial_[csid];
    buffer.append(data, static_cast<qsizetype>(n));
    in.consume(pos + n);
    partialBytes_ += static_cast<int64_t>(n);
    if (partialBytes_ > limits_.maxPartialBytes) return fail(Failure::partialBytes);
    return Step::progress;
  }

  Message message;
  message.type = type;
  message.chunkStreamId = csid;
  message.streamId = streamId;
  message.timestamp = state.timestamp;
  if (unfinished != partial_.end()) {
    message.payload = std::move(unfinished->second);
    partial_.erase(unfinished);
    partialBytes_ -= static_cast<int64_t>(collected);
    message.payload.append(data, static_cast<qsizetype>(n));
  } else {
    message.payload = QByteArray(data, static_cast<qsizetype>(n));
  }
  in.consume(pos + n);
  onMessage(message);
  return Step::progress;
}

QString ChunkReader::failureText() const {
  switch (failure_) {
    case Failure::none: return {};
    case Failure::tooManyStreams: return QStringLiteral("çok fazla chunk akışı");
    case Failure::messageTooLarge: return QStringLiteral("mesaj çok büyük (%1 bayt)").arg(failureValue_);
    case Failure::invalidLength: return QStringLiteral("geçersiz chunk uzunluğu");
    case Failure::tooManyPartial: return QStringLiteral("çok fazla yarım mesaj");
    case Failure::partialBytes: return QStringLiteral("yarım mesajlar sınırı aştı");
  }
  return {};
}

QString ChunkReader::localizedFailure() const {
  switch (failure_) {
    case Failure::none: return {};
    case Failure::tooManyStreams: return localized("çok fazla chunk akışı");
    case Failure::messageTooLarge: return localized("mesaj çok büyük (%lld bayt)", failureValue_);
    case Failure::invalidLength: return localized("geçersiz chunk uzunluğu");
    case Failure::tooManyPartial: return localized("çok fazla yarım mesaj");
    case Failure::partialBytes: return localized("yarım mesajlar sınırı aştı");
  }
  return {};
}

}  // namespace pellavo::rtmp
