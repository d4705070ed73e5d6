#pragma once
// What the live encoder hands its outputs: FLV tag bodies with millisecond
// timestamps counted from the encoder's start. A sink (one RTMP publisher per
// destination) wraps them in its own framing and never looks inside them.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

// Signals a sink sends back to the encoder.
enum class LiveFeedback {
  congested,     // the sink's queue is backing up; the rendition lowers its rate
  needKeyframe,  // the next frame must be a keyframe
};

QString toString(LiveFeedback feedback);

// One rendition of a broadcast: its size, rate and targets. Compared and hashed
// over all five fields in this order.
struct LiveEncoderSettings {
  int width = 1920;
  int height = 1080;
  int fps = 30;
  int videoKbps = 6000;
  int audioKbps = 160;  // only the first rendition's value is used

  bool portrait() const { return width < height; }
  // "1080×1920" for a portrait rendition, "1080p" otherwise (log lines).
  QString label() const;
  bool operator==(const LiveEncoderSettings&) const = default;
};

size_t qHash(const LiveEncoderSettings& settings, size_t seed = 0) noexcept;

// An output of the live encoder. Sinks are shared objects compared by
// identity (the shared_ptr's address); the encoder holds them strongly and
// the handlers it installs hold them weakly.
//
// Every operation must return at once: the sink performs it on its own serial
// queue, in the order of the calls. The encoder never waits for a sink and
// never drops packets itself; what a slow sink drops is its own decision.
class LiveSink {
 public:
  using FeedbackHandler = std::function<void(LiveFeedback)>;

  virtual ~LiveSink() = default;

  // Each payload that is present replaces the stored one; an absent one keeps
  // the stored one. The sink sends the stored payloads (metadata, then the
  // video and audio sequence headers) when it publishes.
  virtual void setHeaders(std::optional<QByteArray> video, std::optional<QByteArray> audio,
                          std::optional<QByteArray> metadata) = 0;
  // Installs the handler (an empty function removes it). The sink calls it from
  // its own queue.
  virtual void setFeedback(FeedbackHandler handler) = 0;
  // One FLV video tag body; `keyframe` so the sink need not parse it.
  virtual void sendVideo(bool keyframe, uint32_t timestamp, QByteArray packet) = 0;
  // One FLV audio tag body.
  virtual void sendAudio(uint32_t timestamp, QByteArray packet) = 0;
};

using LiveSinkPtr = std::shared_ptr<LiveSink>;

}  // namespace pellavo
