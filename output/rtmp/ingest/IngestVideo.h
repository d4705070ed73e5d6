#pragma once
// The ingest's video path: FLV video message bodies (classic AVC/HEVC tags and
// the extended header) turned into parameter sets and frames in Annex B form,
// the shape a transport-stream demultiplexer hands to the decoder.

#include "platform/media/FeedCodec.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pellavo::rtmp {



struct IngestDelivery {
  QByteArray annexB;
  std::optional<int64_t> ptsMs;  // none for parameter sets
  FeedCodec codec = FeedCodec::h264;
  bool isConfig() const { return !ptsMs.has_value(); }
};

class IngestVideo {
 public:
  // One video message at timestamp `ts`: what to hand to the sink, if anything.
  std::optional<IngestDelivery> handle(uint32_t ts, const uint8_t* data, size_t size);
  std::optional<IngestDelivery> handle(uint32_t ts, const QByteArray& payload) {
    return handle(ts, reinterpret_cast<const uint8_t*>(payload.constData()), static_cast<size_t>(payload.size()));
  }

  FeedCodec codec() const { return codec_; }
  int nalLength() const { return nalLength_; }
  const QByteArray& params() const { return params_; }
  int64_t frames() const { return frames_; }

  // Length-prefixed NAL units (lengths of `nalLength` bytes, big-endian) to
  // Annex B, up to a zero length or a unit that runs past the end. The output
  // grows as needed: tiny units with short lengths grow by up to 2.5 times.
  static QByteArray toAnnexB(const uint8_t* data, size_t size, int nalLength);

 private:
  std::optional<IngestDelivery> config(const uint8_t* data, size_t size);
  std::optional<IngestDelivery> frame(int64_t pts, const uint8_t* data, size_t size);

  FeedCodec codec_ = FeedCodec::h264;
  int nalLength_ = 4;
  QByteArray params_;
  int64_t frames_ = 0;
};

}  // namespace pellavo::rtmp
