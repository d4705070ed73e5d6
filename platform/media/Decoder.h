#pragma once
// Decodes one stream's packets into pictures (BGRA or NV12 in our pixel
// buffers) or interleaved float sound. Not thread-safe.

#include "platform/media/MediaTypes.h"
#include "support/Result.h"

#include <memory>
#include <vector>

namespace pellavo {

struct DecoderOptions {
  PixelFormat pictureFormat = PixelFormat::bgra;
  int threads = 0;           // 0: as many as the codec likes
  int sampleRate = 48000;    // sound is resampled to this rate …
  int channels = 2;          // … and channel count
};

struct DecodedOutput {
  std::vector<VideoFrame> video;
  std::vector<AudioBlock> audio;
  void clear() {
    video.clear();
    audio.clear();
  }
};

class Decoder {
 public:
  // From a demuxer's stream, or from a hand-made StreamInfo (codec name,
  // extradata and sizes) for packets that arrive from elsewhere.
  static Result<std::unique_ptr<Decoder>> create(const StreamInfo& stream, const DecoderOptions& options = {});
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Decodes one packet and appends what came out; nullptr drains the codec.
  Result<void> decode(const EncodedPacket* packet, DecodedOutput& out);
  // Forgets buffered state, after a seek.
  void reset();
  // Pictures or blocks that failed to decode so far (corrupt input).
  int errors() const { return errors_; }

 private:
  struct Impl;
  Decoder(const StreamInfo& stream, const DecoderOptions& options);
  Result<void> receive(DecodedOutput& out);

  StreamInfo stream_;
  DecoderOptions options_;
  std::unique_ptr<Impl> impl_;
  int errors_ = 0;
};

}  // namespace pellavo
