#pragma once
// Turns an MPEG-2 transport stream, arriving in chunks of any size, into the
// complete PES payloads of its one video stream (H.264 or HEVC), each with its
// presentation time. The bytes come from the network, so every field is
// bounded before it is used and each PES is capped in size; bad input is
// dropped without a report. Used from one thread at a time.

#include "platform/media/FeedCodec.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace pellavo {

class TSDemuxer {
 public:
  using Codec = FeedCodec;
  // Presentation time on the 90 kHz time base; none when the PES carries none.
  using Video = std::function<void(const QByteArray& payload, std::optional<int64_t> pts, Codec codec)>;

  static constexpr int kPacketSize = 188;
  static constexpr uint8_t kSyncByte = 0x47;
  static constexpr int kMaxAdaptationLength = 182;
  static constexpr int kMaxPesBytes = 8 * 1024 * 1024;
  static constexpr int kTimeBase = 90000;

  // Called inside feed(), once per completed PES: a PES is complete when the
  // next one starts, so each payload arrives one PES late.
  Video onVideo;

  void feed(const uint8_t* data, size_t size);
  void feed(const QByteArray& bytes) {
    feed(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
  }

  std::optional<uint16_t> pmtPID() const { return pmtPID_; }
  std::optional<uint16_t> videoPID() const { return videoPID_; }
  Codec codec() const { return codec_; }
  // Bytes waiting for the rest of their packet; always fewer than 188.
  int carried() const { return static_cast<int>(carry_.size()); }

 private:
  void handlePacket(const uint8_t* packet);
  void parsePAT(const uint8_t* payload, int length, bool unitStart);
  void parsePMT(const uint8_t* payload, int length, bool unitStart);
  void flushPES();

  std::optional<uint16_t> pmtPID_;
  std::optional<uint16_t> videoPID_;
  Codec codec_ = Codec::hevc;
  QByteArray pes_;
  QByteArray carry_;
  bool overflow_ = false;
};

}  // namespace pellavo
