#pragma once
// The live encoder's renditions and their encoding sessions; private to the
// encoder's sources.

#include "output/encoder/LiveEncoder.h"
#include "platform/media/Encoder.h"
#include "platform/media/PictureScaler.h"

#include <atomic>
#include <limits>

namespace pellavo {

// One H.264 encoder on a thread of its own, so renditions encode in parallel
// and the encoder's queue never waits for a frame. Pictures of another size
// or still in BGRA are scaled (letterboxed) and converted here, off the
// encoder's queue, in row bands over band workers.
class LiveEncoder::VideoSession {
 public:
  using Done = std::function<void(bool ok, std::vector<EncodedPacket>& packets)>;

  static Result<std::unique_ptr<VideoSession>> open(const Settings& settings, const QString& preset);
  // Waits for the frames already submitted.
  ~VideoSession();

  void submit(PixelBufferRef picture, int64_t pts, bool forceKeyframe, Done done);
  // From the next frame on.
  void setBitrate(int kbps) { pendingKbps_.store(kbps); }
  // Reopens the encoder with `preset` after the frames already submitted; the
  // next frame starts the new stream with a keyframe. `done` gets whether it
  // took (the old encoder stays when the new one cannot be opened).
  void setPreset(const QString& preset, std::function<void(bool ok)> done);
  // Returns once every submitted frame has been handed to its Done.
  void complete() { queue_->sync([] {}); }

 private:
  VideoSession(const Settings& settings, const VideoEncoderConfig& config, std::unique_ptr<VideoEncoder> encoder);

  const Settings settings_;
  VideoEncoderConfig config_;
  std::unique_ptr<VideoEncoder> encoder_;
  PictureScaler scaler_;
  std::shared_ptr<PixelBufferPool> scalePool_;
  std::atomic<int> pendingKbps_{0};
  int appliedKbps_ = 0;
  int64_t lastKeyframe_ = std::numeric_limits<int64_t>::min() / 2;
  std::unique_ptr<SerialQueue> queue_;
};

struct LiveEncoder::Rendition {
  Settings settings;
  std::vector<LiveSinkPtr> sinks;
  bool records = false;
  std::unique_ptr<VideoSession> session;
  std::optional<QByteArray> videoHeader;  // the last sequence header handed to the sinks
  QByteArray avcC;                        // the record inside it, for the recorder
  QString preset;  // the x264 speed preset the session encodes with now
  bool presetChanging = false;
  bool skipSaid = false;  // the first skipped frame has been logged
  int inFlight = 0;
  int64_t encoded = 0;
  int64_t skipped = 0;
  int64_t lastSlot = -1;  // the frame-grid slot of the last picture taken
  int kbps = 0;
  double lastChange = 0;
  bool forceKey = false;
  int ceiling = 0;
  double lastCongested = 0;

  explicit Rendition(const Settings& s) : settings(s), kbps(s.videoKbps), ceiling(s.videoKbps) {}
  bool holds(const LiveSink* sink) const {
    for (const auto& s : sinks)
      if (s.get() == sink) return true;
    return false;
  }
};

// 90 kHz: the presentation time scale of the video.
inline constexpr int64_t kVideoTimescale = 90000;
inline constexpr int kSampleRate = 48000;
inline constexpr int kChunkFrames = 1024;

}  // namespace pellavo
