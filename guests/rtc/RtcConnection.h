#pragma once
// The WebRTC engine as the guests use it: one GStreamer pipeline around one
// `webrtcbin` per connection. Outgoing sound (S16 mono 48 kHz) and pictures
// (BGRA) are pushed in; received sound and pictures come out decoded through
// callbacks on GStreamer's threads, together with the ICE state, local
// candidates, the data channel and the statistics report. The host answers
// by m-line position; the simulated guest offers. Nothing here knows guests.

#include "guests/rtc/RtcStats.h"
#include "guests/rtc/RtcText.h"
#include "platform/picture/PixelBuffer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pellavo::rtc {

struct RtcIceServer {
  QStringList urls;
  std::optional<QString> username;
  std::optional<QString> credential;
};

struct RtcSetup {
  QList<RtcIceServer> ice;
  bool relayOnly = false;
  // The outgoing picture.
  int videoWidth = 640;
  int videoHeight = 360;
  int videoMaxRate = 20;
  int videoKbps = 900;
};

class RtcConnection {
 public:
  struct Callbacks {
    std::function<void(IceState)> iceState;
    std::function<void(int line, const QString& candidate)> candidate;
    std::function<void()> channelOpen;                   // each adopted channel, once open
    std::function<void(const QByteArray&)> channelText;  // every text message
    std::function<void(const int16_t* samples, int count)> audioIn;
    // `line` is the m-line of the incoming video; -1 when routed by media only.
    std::function<void(int line, PixelBufferRef picture)> videoIn;
  };
  using Done = std::function<void(std::optional<QString> sdpOrNone, QString error)>;

  // Starts the engine once per process; false (with a log line) when a
  // needed GStreamer element is missing.
  static bool available();
  // Loopback-only test runs name the addresses ICE may use ("PELLAVO_ICE_ADDRESSES",
  // comma-separated); without it every interface is used.
  explicit RtcConnection(RtcSetup setup, Callbacks callbacks);
  ~RtcConnection();
  RtcConnection(const RtcConnection&) = delete;
  RtcConnection& operator=(const RtcConnection&) = delete;

  // Descriptions; `done` runs on an engine thread with an error text, empty on success.
  void setRemote(const QString& sdp, bool offer, std::function<void(QString error)> done);
  void setLocal(const QString& sdp, bool offer, std::function<void(QString error)> done);

  // --- Answering (the host) ------------------------------------------------
  // After the offer is set: the transceivers by position (0 audio and 1 video
  // send-and-receive, 2 receive-only) and the outgoing sound and picture on
  // m-lines 0 and 1 with the offer's payload types.
  void prepareAnswer(const QString& offer);
  void createAnswer(Done done);

  // --- Offering (the simulated guest) -----------------------------------------
  // Microphone, camera, a send-only screen slot and a data channel "c"; the
  // offer is not yet set locally.
  void createOffer(Done done);

  void addCandidate(int line, const QString& candidate);
  bool sendText(const QByteArray& text);
  bool channelIsOpen() const;
  void pushAudio(const int16_t* samples, int count);
  // BGRA of the setup's size, converted for the encoder before this returns.
  void pushVideo(const PixelBufferRef& picture);
  void stats(std::function<void(QList<StatsEntry>)> done);
  // Ends the pipeline; no callback runs after it returns.
  void close();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace pellavo::rtc
