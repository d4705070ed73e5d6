#pragma once
// The studio's end of one guest's WebRTC connection. The guest's browser
// offers, the host answers: microphone in (into the guest's line through the
// guest audio device), camera and screen in (into the two video sinks), the
// return mix ("mix") and the return picture ("studio") out, and a JSON data
// channel opened by the guest. Every operation only queues work on the peer's
// serial queue "guest-peer", so operations take effect in call order; events
// reach the owner's closure from that queue or from the engine's threads.

#include "guests/rtc/RtcStats.h"
#include "guests/signal/GuestSignalMessage.h"
#include "platform/picture/PixelBuffer.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <variant>

namespace pellavo {

struct GuestLine;
class GuestVideoSink;
class SerialQueue;

namespace guestpeer {

enum class State { connecting, connected, unstable, failed, closed };
QString toString(State state);

struct Local {
  QString type;
  QString sdp;
};
struct Candidate {
  GuestCandidate candidate;
};
struct StateChange {
  State state;
};
struct Data {
  QJsonObject m;
};
struct Failed {
  QString text;
};
struct ChannelOpen {};

}  // namespace guestpeer

using GuestPeerEvent = std::variant<guestpeer::Local, guestpeer::Candidate, guestpeer::StateChange, guestpeer::Data,
                                    guestpeer::Failed, guestpeer::ChannelOpen>;

class GuestPeer : public std::enable_shared_from_this<GuestPeer> {
 public:
  using State = guestpeer::State;
  using Event = GuestPeerEvent;
  using Stats = GuestPeerStats;
  using Events = std::function<void(const Event&)>;

  static std::shared_ptr<GuestPeer> make(std::shared_ptr<GuestLine> line, std::shared_ptr<GuestVideoSink> camera,
                                         std::shared_ptr<GuestVideoSink> screen, Events events);
  virtual ~GuestPeer();

  virtual void start(const QList<GuestIceServer>& ice, bool relayOnly);
  virtual void setOffer(const QString& sdp);
  virtual void addCandidate(const GuestCandidate& candidate);
  virtual void send(const QJsonObject& message);
  virtual void stats(std::function<void(Stats)> done);
  virtual void close(bool keepSinks);
  // The return feed's picture (640×360 BGRA), handed to the outgoing track.
  virtual void capture(const PixelBufferRef& picture);

  // Whether this peer's answer step would treat a data channel as open.
  bool channelReady() const;

 protected:
  GuestPeer() = default;  // for stand-ins in tests of the owner

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace pellavo
