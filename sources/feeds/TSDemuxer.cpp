/*
 * Takes an MPEG transport stream in chunks of any size and hands out the video's PES payloads with
 * their time stamps. feed() cuts the stream into packets and handlePacket() routes them by PID:
 * the PAT gives the PMT's PID, the PMT gives the video's PID and codec, and from then on video
 * packets gather in pes_. A unit goes to onVideo when the next one starts, so the latest stays
 * pending.
 */
#include "sources/feeds/TSDemuxer.h"

#include <algorithm>

namespace pellavo {

void TSDemuxer::feed(const uint8_t* data, size_t size) {
  // Only the leftover of the last chunk is copied; whole packets are read in place.
  QByteArray joined;
  const uint8_t* buffer = data;
  size_t length = size;
  if (!carry_.isEmpty()) {
    joined = carry_;
    joined.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    buffer = reinterpret_cast<const uint8_t*>(joined.constData());
    length = static_cast<size_t>(joined.size());
  }
  size_t i = 0;
  // With 188-byte packets, an aligned chunk of 400 bytes gives two packets and leaves 24 bytes for
  // carry_. Where no sync byte is found, the search moves on by one byte.
  while (i + kPacketSize <= length) {
    if (buffer[i] == kSyncByte) {
      handlePacket(buffer + i);
      i += kPacketSize;
    } else {
      ++i;
    }
  }
  QByteArray rest = i < length ? QByteArray(reinterpret_cast<const char*>(buffer + i), static_cast<qsizetype>(length - i))
                               : QByteArray();
  carry_ = std::move(rest);
}

void TSDemuxer::handlePacket(const uint8_t* p) {
  const uint16_t pid = static_cast<uint16_t>(((p[1] & 0x1F) << 8) | p[2]);
  const bool unitStart = (p[1] & 0x40) != 0;
  int offset;
  if (p[3] & 0x20) {
    if (!(p[3] & 0x10)) return;
    // A longer field would put the payload's start outside the packet.
    if (p[4] > kMaxAdaptationLength) return;
    offset = 5 + p[4];
  } else if (p[3] & 0x10) {
    offset = 4;
  } else {
    return;
  }
  const uint8_t* payload = p + offset;
  const int length = kPacketSize - offset;

  if (pid == 0) {
    parsePAT(payload, length, unitStart);
  } else if (pmtPID_ && *pmtPID_ == pid) {
    parsePMT(payload, length, unitStart);
  } else if (videoPID_ && *videoPID_ == pid) {
    if (unitStart) {
      flushPES();
      overflow_ = false;
    } else if (overflow_) {
      return;
    }
    if (pes_.size() + length <= kMaxPesBytes) {
      pes_.append(reinterpret_cast<const char*>(payload), length);
    } else {
      // The rest of a unit that is too large is skipped until the next unit start; squeeze() also
      // gives back the memory.
      pes_.clear();
      pes_.squeeze();
      overflow_ = true;
    }
  }
}

namespace {

// The section that starts in this packet, after the pointer field; its bytes
// present in this packet and the index where its CRC begins.
struct Section {
  const uint8_t* bytes = nullptr;
  int present = 0;
  int crcStart = 0;
  int end() const { return std::min(crcStart, present); }
};

std::optional<Section> sectionOf(const uint8_t* payload, int length) {
  if (length <= 0) return std::nullopt;
  const int pointer = payload[0];
  if (pointer + 4 >= length) return std::nullopt;
  Section s;
  s.bytes = payload + pointer + 1;
  s.present = length - (pointer + 1);
  const int sectionLength = ((s.bytes[1] & 0x0F) << 8) | s.bytes[2];
  // The section ends at 3 + sectionLength and its CRC takes the last 4 bytes: a length of 13 gives
  // 16 bytes with the CRC at 12.
  s.crcStart = sectionLength - 1;
  return s;
}

}  // namespace

void TSDemuxer::parsePAT(const uint8_t* payload, int length, bool unitStart) {
  if (!unitStart) return;
  const auto s = sectionOf(payload, length);
  if (!s) return;
  for (int k = 8; k + 4 <= s->end(); k += 4) {
    const int program = (s->bytes[k] << 8) | s->bytes[k + 1];
    // Program 0 points to the network table, not to a PMT.
    if (program == 0) continue;
    pmtPID_ = static_cast<uint16_t>(((s->bytes[k + 2] & 0x1F) << 8) | s->bytes[k + 3]);
    return;
  }
}

void TSDemuxer::parsePMT(const uint8_t* payload, int length, bool unitStart) {
  if (!unitStart || videoPID_) return;
  const auto s = sectionOf(payload, length);
  if (!s || s->present < 13) return;
  const int programInfo = ((s->bytes[10] & 0x0F) << 8) | s->bytes[11];
  for (int k = 12 + programInfo; k + 5 <= s->end();) {
    const uint8_t type = s->bytes[k];
    if (type == 0x1B || type == 0x24) {
      videoPID_ = static_cast<uint16_t>(((s->bytes[k + 1] & 0x1F) << 8) | s->bytes[k + 2]);
      codec_ = type == 0x1B ? Codec::h264 : Codec::hevc;
      return;
    }
    // Skips the entry's 5 fixed bytes and the descriptors after them.
    k += 5 + (((s->bytes[k + 3] & 0x0F) << 8) | s->bytes[k + 4]);
  }
}

void TSDemuxer::flushPES() {
  const auto* b = reinterpret_cast<const uint8_t*>(pes_.constData());
  const int size = static_cast<int>(pes_.size());
  // Bytes that do not begin with a PES start code, such as the tail of a unit joined halfway, are
  // dropped.
  if (size > 9 && b[0] == 0 && b[1] == 0 && b[2] == 1) {
    const int headerLength = b[8];
    std::optional<int64_t> pts;
    if (size > 13 && (b[7] & 0x80)) {
      // The 33 bits lie in five bytes between marker bits: 21 00 05 BF 21 (hex) gives 65536 +
      // 24448 + 16 = 90000, one second at 90 kHz.
      pts = (static_cast<int64_t>((b[9] >> 1) & 0x07) << 30) | (static_cast<int64_t>(b[10]) << 22) |
            (static_cast<int64_t>(b[11] >> 1) << 15) | (static_cast<int64_t>(b[12]) << 7) | (b[13] >> 1);
    }
    if (9 + headerLength < size && onVideo) onVideo(pes_.mid(9 + headerLength), pts, codec_);
  }
  pes_.clear();
}

}  // namespace pellavo
