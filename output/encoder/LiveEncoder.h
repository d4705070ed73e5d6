#pragma once
// Turns the program pictures into one or more H.264 renditions and the
// program sound into one AAC stream, and hands both to the renditions'
// sinks as FLV tag bodies; the first rendition's frames and the sound also
// go to an MP4 recorder when one is attached.
//
// Each rendition adapts its own bit rate: a congested sink makes it step
// down at once, and the rate climbs back slowly. All state lives on the
// encoder's serial queue; the public operations hop onto it (pushVideo
// asynchronously, the others synchronously: never call those from the queue).

#include "output/encoder/LiveSink.h"
#include "platform/SerialQueue.h"
#include "platform/picture/PixelBuffer.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class AudioEncoder;
class LiveAudioTap;
class LiveRecorder;
struct EncodedPacket;

class LiveEncoder : public std::enable_shared_from_this<LiveEncoder> {
 public:
  using Settings = LiveEncoderSettings;

  struct RenditionStats {
    QString label;
    int kbps = 0;
    int videoKbps = 0;
    int64_t encoded = 0;
    int64_t skipped = 0;
    QString preset{};  // the x264 speed preset encoding it now
    Settings settings{};
    // On a faster preset than its own, so that the machine keeps its frames.
    bool steppedDown = false;
    bool operator==(const RenditionStats&) const = default;
  };
  struct SinkCount {
    QString label;
    int sinks = 0;
    bool operator==(const SinkCount&) const = default;
  };

  // An empty plan becomes one 1920×1080 rendition at the output frame rate,
  // 6000 kbit/s video and 160 kbit/s audio. The sound is read from `sound`, which the
  // encoder holds while its queue reads it; none: a tap of its own, which stays silent
  // unless a test tone is written into it.
  static std::shared_ptr<LiveEncoder> create(std::vector<Settings> plan, std::shared_ptr<LiveAudioTap> sound = nullptr);
  ~LiveEncoder();
  LiveEncoder(const LiveEncoder&) = delete;
  LiveEncoder& operator=(const LiveEncoder&) = delete;

  const Settings& settings() const { return plan_.front(); }
  // The program sound this encoder reads, for a feeder that writes a test tone into it.
  const std::shared_ptr<LiveAudioTap>& sound() const { return sound_; }
  const std::vector<Settings>& plan() const { return plan_; }

  // Opens every rendition (the i-th gets the i-th sink list) and the sound
  // path, sends the headers and starts pulling the live-audio tap. Called once.
  bool start(std::vector<std::vector<LiveSinkPtr>> sinks, std::shared_ptr<LiveRecorder> recorder);
  // Returns at once; the picture (landscape or portrait) is encoded later.
  // `time` is on the media clock.
  void pushVideo(PixelBufferRef picture, double time);
  // Delivers every frame still being encoded; releases nothing.
  void stop();
  // Releases everything; the attached recorder is finished.
  void teardown();
  void close();
  // Attaches `recorder` (or none), finishing the attached one first when asked.
  void setRecorder(std::shared_ptr<LiveRecorder> recorder, bool finishPrevious);

  // A destination joins while live; false when a new rendition cannot be opened.
  bool addSink(const Settings& settings, LiveSinkPtr sink);
  void removeSink(const LiveSinkPtr& sink);
  std::vector<RenditionStats> renditionStats();
  // Steps a rendition down as a machine that falls behind makes it (the
  // decision itself needs a machine really short of CPU); the result shows
  // later in renditionStats(). For the tests of what the user is shown.
  void stepDownForTesting();
  std::vector<SinkCount> sinkCounts();
  int64_t encodedFrames();
  std::optional<int64_t> maxSkipped();

  // Media-clock time of the start; video and audio timestamps count from it.
  double clockStart() const { return clockStart_.load(); }
  // Some portrait rendition is open: the compositor then pushes the vertical picture too.
  bool portrait() const { return portrait_.load(); }

  // The constant AAC sequence header (AF 00 11 90).
  static QByteArray aacHeader();
  static QByteArray metadata(const Settings& settings);
  // The x264 speed preset for a rendition: faster presets for larger and faster renditions.
  static QString presetFor(const Settings& settings);
  // The next faster x264 preset, none after the fastest.
  static std::optional<QString> cheaperPreset(const QString& preset);

 private:
  class VideoSession;
  struct Rendition;
  using RenditionPtr = std::shared_ptr<Rendition>;

  LiveEncoder(std::vector<Settings> plan, std::shared_ptr<LiveAudioTap> sound);

  bool run(std::vector<std::vector<LiveSinkPtr>> sinkLists, std::shared_ptr<LiveRecorder> recorder);
  bool openSession(Rendition& r);
  void closeSession(Rendition& r);
  void installFeedback(const LiveSinkPtr& sink);
  void routeFeedback(const std::weak_ptr<LiveSink>& sink, LiveFeedback value);
  void handleFeedback(LiveFeedback value, Rendition& r);
  void applyBitrate(Rendition& r, int kbps);
  void encodeVideo(const PixelBufferRef& picture, double time);
  // The rate gate, the in-flight cap and the climb back after congestion;
  // true when the rendition takes the picture in frame slot `slot`.
  bool admits(Rendition& r, int64_t slot);
  // The machine does not keep up: a rendition other than the first moves to
  // a faster preset, the most expensive one first.
  void relieve();
  void submit(const PixelBufferRef& input, int64_t pts, const RenditionPtr& r);
  PixelBufferRef toNv12(const PixelBufferRef& picture);
  void frameReturned(const RenditionPtr& r, bool ok, std::vector<EncodedPacket>& packets);
  void sendVideoFrame(const EncodedPacket& packet, Rendition& r);
  void completeFrames();
  void recomputePortrait();
  void teardownOnQueue();

  bool openAudio();
  void startAudioPull();
  void pumpAudio();
  void encodeAudio();
  void sendAac(const std::vector<EncodedPacket>& packets);
  // Sends what the AAC encoder still holds; its stream ends there.
  void drainAudio();

  const std::vector<Settings> plan_;
  // Declared first among the state so that it is destroyed last.
  std::unique_ptr<SerialQueue> queue_;

  std::vector<RenditionPtr> outs_;
  std::vector<LiveSinkPtr> sinks_;
  std::shared_ptr<LiveRecorder> recorder_;
  double start_ = 0;
  std::atomic<double> clockStart_{0};
  std::atomic<bool> portrait_{false};
  double lastRelief_ = -1e18;  // media-clock time of the last preset step

  // BGRA→NV12 once per picture, shared by the renditions (when more than one
  // takes it, or one of the picture's own size).
  std::shared_ptr<PixelBufferPool> landscapePool_;
  std::shared_ptr<PixelBufferPool> portraitPool_;

  // Sound (all on the queue).
  const std::shared_ptr<LiveAudioTap> sound_;
  int audioReader_ = 0;
  std::unique_ptr<AudioEncoder> aac_;
  std::optional<SerialQueue::TimerId> audioTimer_;
  int64_t audioFramesIn_ = 0;
  int64_t aacPackets_ = 0;
  bool aacRunning_ = false;
  int64_t aacBase_ = 0;
  std::vector<float> chunk_ = std::vector<float>(2048, 0.0f);
};

}  // namespace pellavo

// Until every caller includes it itself.
#include "output/encoder/LiveOutput.h"
