/*
 * Answers one guest's WebRTC offer and carries media and messages both ways. start() builds the
 * connection and its callbacks and must come before setOffer(), which gives up silently without a
 * connection. The offer is applied, waiting candidates are flushed, audio starts, and the answer
 * is created, edited, applied locally and only then reported. Engine callbacks hold weak
 * references to the shared state and go back to the queue before touching what belongs to it.
 * Decoded voice and outgoing pictures bypass the queue under locks of their own.
 */
#include "guests/peer/GuestPeer.h"

#include "audio/guestline/GuestLine.h"
#include "guests/peer/GuestAudioDevice.h"
#include "guests/peer/GuestVideoSink.h"
#include "guests/rtc/RtcConnection.h"
#include "platform/SerialQueue.h"

#include <QJsonDocument>

#include <atomic>
#include <deque>
#include <mutex>

namespace pellavo {

QString guestpeer::toString(State state) {
  switch (state) {
    case State::connecting: return QStringLiteral("connecting");
    case State::connected: return QStringLiteral("connected");
    case State::unstable: return QStringLiteral("unstable");
    case State::failed: return QStringLiteral("failed");
    case State::closed: return QStringLiteral("closed");
  }
  // Reached only by a value outside the enum, which gives a null string.
  return {};
}

namespace {

// The guest's decoded voice between the engine and the device thread: at
// most 100 ms, the oldest dropped beyond, silence when it runs dry.
class VoiceRing {
 public:
  // With 4700 samples held, a push of 480 makes 5180 and drops the oldest 380. A single block
  // longer than the limit keeps only its tail.
  void push(const int16_t* samples, int count) {
    std::lock_guard guard(lock_);
    samples_.insert(samples_.end(), samples, samples + count);
    while (samples_.size() > kLimit) samples_.pop_front();
  }
  // Fills the whole block whatever is held: with 100 samples left and 480 asked for, 100 are
  // copied and 380 zeros follow. Running dry still returns 0, so it does not count as a failure.
  int pull(int16_t* into, int count) {
    std::lock_guard guard(lock_);
    for (int i = 0; i < count; ++i) {
      if (samples_.empty()) {
        into[i] = 0;
        continue;
      }
      into[i] = samples_.front();
      samples_.pop_front();
    }
    return 0;
  }

 private:
  static constexpr size_t kLimit = 4800;
  std::mutex lock_;
  std::deque<int16_t> samples_;
};

// The "a=mid:" of each media section, by position.
QStringList offerMids(const QString& sdp) {
  QStringList mids;
  for (const QString& line : sdp.split(QStringLiteral("\r\n"))) {
    // An empty entry goes in for each section first, so positions stay aligned when a section has
    // no mid. An "a=mid:" line ahead of the first section is ignored; mid(6) cuts off the six
    // characters of the prefix.
    if (line.startsWith(QLatin1String("m="))) mids.append(QString());
    else if (line.startsWith(QLatin1String("a=mid:")) && !mids.isEmpty()) mids.last() = line.mid(6);
  }
  return mids;
}

}  // namespace

// Kept apart from the peer and shared, so queued work and engine callbacks can test whether it
// still exists without keeping the peer itself alive.
struct GuestPeer::Impl {
  std::shared_ptr<GuestLine> line;
  std::shared_ptr<GuestVideoSink> camera;
  std::shared_ptr<GuestVideoSink> screen;
  Events events;
  std::unique_ptr<SerialQueue> queue = std::make_unique<SerialQueue>("guest-peer");
  std::unique_ptr<GuestAudioDevice> device;
  VoiceRing voice;
  // Queue only.
  std::shared_ptr<rtc::RtcConnection> pc;
  std::mutex pcLock;  // shared: the return feed's thread reads it
  std::shared_ptr<rtc::RtcConnection> shared;
  // Candidates that came before the remote description was set, in order of arrival.
  QList<GuestCandidate> pending;
  bool remoteSet = false;
  bool closed = false;
  rtc::StatsMemory memory;
  // Crossing threads.
  std::atomic<bool> channelReady{false};
  std::atomic<bool> gone{false};  // closed: no further events
  std::mutex midsLock;
  // Written on the queue when an offer arrives, read by the candidate callback, hence the lock.
  QStringList mids;

  void report(const Event& e) {
    if (!gone && events) events(e);
  }
};

std::shared_ptr<GuestPeer> GuestPeer::make(std::shared_ptr<GuestLine> line, std::shared_ptr<GuestVideoSink> camera,
                                           std::shared_ptr<GuestVideoSink> screen, Events events) {
  auto peer = std::shared_ptr<GuestPeer>(new GuestPeer());
  peer->impl_ = std::make_shared<Impl>();
  Impl& im = *peer->impl_;
  im.line = std::move(line);
  im.camera = std::move(camera);
  im.screen = std::move(screen);
  im.events = std::move(events);
  // Takes im.line, because the parameter was moved from above.
  im.device = std::make_unique<GuestAudioDevice>(im.line);
  return peer;
}

GuestPeer::~GuestPeer() {
  // Null for a peer built through the protected constructor alone; the other methods make the same
  // test.
  if (!impl_) return;
  // Everything the connection runs ends before its owner goes on: the work
  // still queued (the engine's start among it), the pipeline and the device
  // thread. Left to end on their own, they ran on after the studio (or the
  // process) had torn down what they use.
  auto impl = impl_;
  // Set ahead of the sync, so work still queued in front of it runs without reporting anything.
  impl->gone = true;
  impl->queue->sync([impl] {
    impl->closed = true;
    // After close() the connection is already null but the device still exists, so it is
    // terminated here a second time before being released.
    impl->device->terminateDevice();
    if (impl->pc) impl->pc->close();
    impl->pc.reset();
    {
      std::lock_guard guard(impl->pcLock);
      impl->shared.reset();
    }
    // Joined here: its thread must never hold the last reference to the peer.
    impl->device.reset();
  });
}

bool GuestPeer::channelReady() const { return impl_ && impl_->channelReady; }

void GuestPeer::start(const QList<GuestIceServer>& ice, bool relayOnly) {
  if (!impl_) return;
  // Weak, because the callbacks below are stored in a connection this state owns; a strong
  // reference would form a cycle and neither would be freed.
  std::weak_ptr<Impl> weak = impl_;
  impl_->queue->async([weak, ice, relayOnly] {
    auto im = weak.lock();
    // A second start, or one after close, does nothing.
    if (!im || im->pc || im->closed) return;
    rtc::RtcSetup setup;
    for (const GuestIceServer& server : ice) setup.ice.append({server.urls, server.username, server.credential});
    setup.relayOnly = relayOnly;
    rtc::RtcConnection::Callbacks cb;
    cb.iceState = [weak](rtc::IceState s) {
      auto im = weak.lock();
      if (!im) return;
      switch (rtc::mapIceState(s)) {
        case rtc::LinkReport::connected: im->report(guestpeer::StateChange{State::connected}); break;
        case rtc::LinkReport::unstable: im->report(guestpeer::StateChange{State::unstable}); break;
        case rtc::LinkReport::failed: im->report(guestpeer::StateChange{State::failed}); break;
        case rtc::LinkReport::closed: im->report(guestpeer::StateChange{State::closed}); break;
        case rtc::LinkReport::none: break;
      }
    };
    cb.candidate = [weak](int line, const QString& text) {
      auto im = weak.lock();
      if (!im) return;
      GuestCandidate c;
      c.sdp = text;
      c.line = line;
      {
        std::lock_guard guard(im->midsLock);
        // The candidate's line is the index of its media section. An index out of range, or a
        // section without a mid, leaves c.mid as it was.
        if (line >= 0 && line < im->mids.size() && !im->mids[line].isEmpty()) c.mid = im->mids[line];
      }
      im->report(guestpeer::Candidate{c});
    };
    cb.channelOpen = [weak] {
      auto im = weak.lock();
      if (!im) return;
      im->queue->async([weak] {
        auto im = weak.lock();
        // exchange returns the former value, so ChannelOpen is reported at most once per peer.
        if (!im || im->closed || im->channelReady.exchange(true)) return;
        im->report(guestpeer::ChannelOpen{});
      });
    };
    cb.channelText = [weak](const QByteArray& bytes) {
      auto im = weak.lock();
      if (!im) return;
      if (auto m = rtc::readChannelMessage(bytes)) im->report(guestpeer::Data{*m});
    };
    cb.audioIn = [weak](const int16_t* samples, int count) {
      if (auto im = weak.lock()) im->voice.push(samples, count);
    };
    cb.videoIn = [weak](int line, PixelBufferRef picture) {
      auto im = weak.lock();
      if (!im) return;
      if (line == 2) im->screen->deliver(std::move(picture));
      else if (line == 1 || line < 0) im->camera->deliver(std::move(picture));
    };
    im->pc = std::make_shared<rtc::RtcConnection>(setup, std::move(cb));
    {
      std::lock_guard guard(im->pcLock);
      im->shared = im->pc;
    }
    im->remoteSet = false;
    GuestAudioDevice::Delegate delegate;
    // Weak, so the device's delegate does not keep the connection alive once close() has let go of
    // it.
    std::weak_ptr<rtc::RtcConnection> pc = im->pc;
    delegate.deliverRecordedData = [pc](const int16_t* samples, int frames) {
      if (auto c = pc.lock()) c->pushAudio(samples, frames);
    };
    delegate.getPlayoutData = [weak](int16_t* samples, int frames) {
      auto im = weak.lock();
      return im ? im->voice.pull(samples, frames) : -1;
    };
    im->device->initializeWithDelegate(std::move(delegate));
    im->report(guestpeer::StateChange{State::connecting});
  });
}

void GuestPeer::setOffer(const QString& sdp) {
  if (!impl_) return;
  std::weak_ptr<Impl> weak = impl_;
  impl_->queue->async([weak, sdp] {
    auto im = weak.lock();
    if (!im || !im->pc || im->closed) return;
    {
      std::lock_guard guard(im->midsLock);
      // Stored before the offer is applied, so candidates gathered from then on find their mids.
      im->mids = offerMids(sdp);
    }
    im->pc->setRemote(sdp, true, [weak, sdp](const QString& error) {
      auto im = weak.lock();
      if (!im) return;
      if (!error.isEmpty()) {
        im->report(guestpeer::Failed{error});
        return;
      }
      // Back on the queue for the queue-only fields; the checks are repeated because a close may
      // have run in between.
      im->queue->async([weak, sdp] {
        auto im = weak.lock();
        if (!im || !im->pc || im->closed) return;
        im->pc->prepareAnswer(sdp);
        im->remoteSet = true;
        // The exchange empties the list, so each waiting candidate is added once. With remoteSet
        // now true, later ones go straight to the connection.
        for (const GuestCandidate& c : std::exchange(im->pending, {})) im->pc->addCandidate(c.line, c.sdp);
        im->device->startRecording();
        im->device->startPlayout();
        im->pc->createAnswer([weak](std::optional<QString> answer, const QString& error) {
          auto im = weak.lock();
          if (!im) return;
          if (!answer) {
            im->report(guestpeer::Failed{error.isEmpty() ? QStringLiteral("answer") : error});
            return;
          }
          // The edited text is both applied locally and reported, so the guest gets the same
          // answer the connection runs on.
          const QString edited = rtc::rewriteOpus(*answer);
          im->queue->async([weak, edited] {
            auto im = weak.lock();
            if (!im || !im->pc || im->closed) return;
            im->pc->setLocal(edited, false, [weak, edited](const QString& error) {
              auto im = weak.lock();
              if (!im) return;
              if (!error.isEmpty()) im->report(guestpeer::Failed{error});
              else im->report(guestpeer::Local{QStringLiteral("answer"), edited});
            });
          });
        });
      });
    });
  });
}

void GuestPeer::addCandidate(const GuestCandidate& candidate) {
  if (!impl_ || candidate.sdp.isEmpty()) return;
  std::weak_ptr<Impl> weak = impl_;
  // A connection can take candidates only after its remote description, so one that overtakes the
  // offer waits in pending.
  impl_->queue->async([weak, candidate] {
    auto im = weak.lock();
    if (!im) return;
    if (im->pc && im->remoteSet && !im->closed) im->pc->addCandidate(candidate.line, candidate.sdp);
    else im->pending.append(candidate);
  });
}

void GuestPeer::send(const QJsonObject& message) {
  if (!impl_) return;
  std::weak_ptr<Impl> weak = impl_;
  impl_->queue->async([weak, message] {
    auto im = weak.lock();
    if (!im || !im->pc || im->closed) return;
    (void)im->pc->sendText(QJsonDocument(message).toJson(QJsonDocument::Compact));
  });
}

// `done` runs on the peer's queue, and not at all when there is no connection or the peer is
// closed, so a caller must not wait for it.
void GuestPeer::stats(std::function<void(Stats)> done) {
  if (!impl_) return;
  std::weak_ptr<Impl> weak = impl_;
  impl_->queue->async([weak, done] {
    auto im = weak.lock();
    if (!im || !im->pc || im->closed) return;
    im->pc->stats([weak, done](QList<rtc::StatsEntry> report) {
      auto im = weak.lock();
      if (!im) return;
      // The pass runs on the queue, which alone touches the memory.
      im->queue->async([weak, done, report] {
        auto im = weak.lock();
        if (!im || im->closed) return;
        done(rtc::readStats(report, im->memory));
      });
    });
  });
}

void GuestPeer::close(bool keepSinks) {
  if (!impl_) return;
  auto im = impl_;
  // Holds a strong reference, unlike the other operations, so the teardown still finds its state
  // if the peer is released meanwhile.
  im->queue->async([im, keepSinks] {
    // The first close decides about the sinks: close(true) followed by close(false) leaves them
    // unretired.
    if (im->closed) return;
    im->closed = true;
    im->gone = true;
    im->device->terminateDevice();
    if (im->pc) im->pc->close();
    im->pc.reset();
    {
      std::lock_guard guard(im->pcLock);
      im->shared.reset();
    }
    if (!keepSinks) {
      im->camera->retire();
      im->screen->retire();
    }
  });
}

// Runs on the caller's thread. The lock covers only the copy of the reference, so a slow push
// never holds up a close; before start and after close the picture is dropped.
void GuestPeer::capture(const PixelBufferRef& picture) {
  if (!impl_) return;
  std::shared_ptr<rtc::RtcConnection> pc;
  {
    std::lock_guard guard(impl_->pcLock);
    pc = impl_->shared;
  }
  if (pc) pc->pushVideo(picture);
}

}  // namespace pellavo
