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
  // Pictures come out as `VideoFrame::pending`, converted only when asked:
  // a reader that passes over pictures, or wants some in the codec's own
  // planes, pays no conversion for them.
  bool deferPictures = false;
  // Each 4:2:0 picture tells where it differs from the last few before it
  // (PixelBuffer::changes), for a live reader that redraws only there; the
  // compare costs a read of the picture before, which others need not pay.
  bool tellsChanges = false;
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

// A decoded picture still in the codec's own format. Holds the codec's frame
// until it goes; used on its decoder's thread, whose converter it shares.
class DecodedPicture {
 public:
  ~DecodedPicture();
  DecodedPicture(const DecodedPicture&) = delete;
  DecodedPicture& operator=(const DecodedPicture&) = delete;

  int width() const;
  int height() const;
  // In the decoder's picture format, as `VideoFrame::picture` would have been
  // (converted once, then the same buffer); none when that fails.
  PixelBufferRef picture();
  // The codec's planes as video-range NV12 tagged BT.709, where they are that
  // already but for the chroma layout (8-bit 4:2:0, BT.709 or untagged HD,
  // video range): luma copied and chroma interleaved, no colour changed.
  // None for any other picture.
  PixelBufferRef videoRangeNv12();

 private:
  friend class Decoder;
  struct Impl;
  explicit DecodedPicture(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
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
