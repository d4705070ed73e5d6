#pragma once
// Plain values shared by the media layer's encoders, muxers, demuxers and
// decoders. No codec library header is visible from here.

#include "platform/picture/PixelBuffer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecParameters;

namespace pellavo {

struct MediaRational {
  int num = 0;
  int den = 1;
  double toDouble() const { return den == 0 ? 0.0 : static_cast<double>(num) / den; }
  bool operator==(const MediaRational&) const = default;
};

// One compressed access unit or audio packet, with times in `timeBase`.
struct EncodedPacket {
  QByteArray data;
  int64_t pts = 0;
  int64_t dts = 0;
  int64_t duration = 0;
  MediaRational timeBase{1, 90000};
  bool keyframe = false;

  double seconds() const { return static_cast<double>(pts) * timeBase.toDouble(); }
};

enum class MediaKind { video, audio, other };

// What a demuxer knows of one stream, enough to make its decoder.
struct StreamInfo {
  int index = -1;
  MediaKind kind = MediaKind::other;
  QString codec;  // library codec name: "h264", "hevc", "aac", …
  int width = 0;
  int height = 0;
  int sampleRate = 0;
  int channels = 0;
  MediaRational timeBase{1, 90000};
  MediaRational frameRate;  // 0/1 when unknown
  double duration = -1;     // seconds; negative when unknown
  double start = 0;         // seconds of the first presentation time; 0 when unknown
  // Degrees (0, 90, 180, 270) by which pictures must be turned clockwise to
  // stand upright, from the container's display matrix; other angles give 0.
  int rotation = 0;
  QString pixelFormat;      // library pixel format name of a video stream: "yuv420p", …
  QByteArray extradata;     // avcC, hvcC, AudioSpecificConfig…
  ColorTags colors;
  std::shared_ptr<const AVCodecParameters> parameters;  // set by the demuxer
};

// Interleaved float samples.
struct AudioBlock {
  std::vector<float> samples;
  int sampleRate = 48000;
  int channels = 2;
  double time = 0;  // seconds, on the stream's clock
  int64_t frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

class DecodedPicture;

struct VideoFrame {
  PixelBufferRef picture;
  double time = 0;  // seconds, on the stream's clock
  // Instead of `picture`, from a decoder that defers its pictures.
  std::shared_ptr<DecodedPicture> pending;
};

}  // namespace pellavo
