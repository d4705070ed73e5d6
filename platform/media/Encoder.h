#pragma once
// Video and audio encoders behind our own small interface. Video is H.264
// through libx264, or HEVC through libx265 when asked; audio is AAC-LC. Encoding is synchronous: a frame in, the
// packets that are ready out. Not thread-safe; one owner thread at a time.

#include "platform/media/MediaTypes.h"
#include "support/Result.h"
#include "support/WorkCounters.h"

#include <QString>

#include <memory>
#include <vector>

namespace pellavo {

class PictureScaler;

struct VideoEncoderConfig {
  // "libx264" or "libx265"; the profile names are the codec's own ("main" for HEVC).
  QString codec = QStringLiteral("libx264");
  int width = 1920;
  int height = 1080;
  int fps = 30;
  int kbps = 6000;          // average rate
  // VBV peak rate. Equal to kbps makes a constant-rate stream, the only kind
  // whose average x264 can move while it runs (see setBitrate).
  // 0 for both: no VBV cap, the average rate alone (file clips).
  int maxKbps = 9000;
  int bufferKbits = 9000;   // VBV buffer size
  int keyframeInterval = 60;  // frames; 0 leaves it to the codec
  QString preset = QStringLiteral("veryfast");
  QString tune = QStringLiteral("zerolatency");
  QString profile = QStringLiteral("high");
  int threads = 0;  // 0: as many as the codec likes
  // B-frames between references; -1 leaves them to the preset. Live streams
  // keep 0: every frame leaves the encoder as soon as it is coded.
  int bFrames = 0;
  MediaRational timeBase{1, 90000};
  ColorTags colors{ColorMatrix::bt709, ColorPrimaries::bt709, ColorTransfer::bt709};
  bool fullRange = false;
  // False: parameter sets travel in band on every keyframe (Annex B). True: they
  // are kept apart in extradata().
  bool globalHeader = false;
  // The encoder's name among the studio's work counters.
  QString workName = QStringLiteral("encoder");
};

class VideoEncoder {
 public:
  static Result<std::unique_ptr<VideoEncoder>> create(const VideoEncoderConfig& config);
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // Pictures of another size or format are converted first (BT.709, letterboxed).
  // `pts` is in the configured time base.
  Result<void> encode(const PixelBufferRef& picture, int64_t pts, bool forceKeyframe,
                      std::vector<EncodedPacket>& out);
  // Returns every packet still held by the codec.
  Result<void> flush(std::vector<EncodedPacket>& out);
  // Takes effect from the next frame, without a new keyframe. x264 moves its
  // average only in a stream opened at a constant rate (maxKbps == kbps); there
  // it also holds the peak to the new average. Opened with a higher peak, only
  // the peak and the buffer move and the output settles at the new peak.
  void setBitrate(int kbps, int maxKbps, int bufferKbits);

  QByteArray extradata() const;
  const VideoEncoderConfig& config() const { return config_; }

 private:
  struct Impl;
  explicit VideoEncoder(const VideoEncoderConfig& config);
  Result<void> drain(std::vector<EncodedPacket>& out);

  VideoEncoderConfig config_;
  work::Part* work_ = nullptr;
  std::unique_ptr<Impl> impl_;
};

struct AudioEncoderConfig {
  QString codec = QStringLiteral("aac");
  int sampleRate = 48000;
  int channels = 2;
  int kbps = 160;
};

class AudioEncoder {
 public:
  static Result<std::unique_ptr<AudioEncoder>> create(const AudioEncoderConfig& config);
  ~AudioEncoder();
  AudioEncoder(const AudioEncoder&) = delete;
  AudioEncoder& operator=(const AudioEncoder&) = delete;

  // Samples per packet (1024 for AAC); encode() takes exactly this many frames
  // except for the last block before flush().
  int frameSize() const;
  // Samples of encoder delay at the start of the stream (the priming); packet
  // times already include it, so the first packets carry negative times.
  int initialPadding() const;
  // The decoder configuration (AudioSpecificConfig for AAC).
  QByteArray extradata() const;

  // `frames` interleaved frames at time `pts` (in samples).
  Result<void> encode(const float* interleaved, int frames, int64_t pts, std::vector<EncodedPacket>& out);
  Result<void> flush(std::vector<EncodedPacket>& out);
  // Starts a fresh stream: a new encoder with its own priming.
  Result<void> reset();

  const AudioEncoderConfig& config() const { return config_; }

 private:
  struct Impl;
  explicit AudioEncoder(const AudioEncoderConfig& config);
  Result<void> open();
  Result<void> drain(std::vector<EncodedPacket>& out);

  AudioEncoderConfig config_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pellavo
