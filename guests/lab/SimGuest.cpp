/*
 * Plays a guest's browser against the host. connect() builds the connection, starts the microphone
 * and camera tickers and sends the offer through the wire; the owner then passes the answer and
 * candidates back through setAnswer() and addCandidate(). Those two work on queue_, which orders
 * candidates against the answer, while incoming sound, texts and frame counts are guarded by their
 * own locks or atomics. stop() destroys the queues, so the other steps must come before it.
 */
#include "guests/lab/SimGuest.h"

#include "guests/rtc/RtcConnection.h"
#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "support/LogLine.h"

#include <cmath>
#include <numbers>

namespace pellavo {

// The tone index is clamped, so a k of 4 or more shares 3700 Hz with guest 3, while k itself stays
// as given.
SimGuest::SimGuest(int k_, Wire wire)
    : k(k_), tone(kTones[std::clamp(k_, 0, 3)]), wire_(std::move(wire)),
      queue_(std::make_unique<SerialQueue>("lab-guest")), audio_(std::make_unique<SerialQueue>("lab-audio")),
      video_(std::make_unique<SerialQueue>("lab-video")),
      pool_(PixelBufferPool::create(1280, 720, PixelFormat::bgra)) {}

SimGuest::~SimGuest() { stop(); }

void SimGuest::connect() {
  rtc::RtcSetup setup;
  setup.videoWidth = 1280;
  setup.videoHeight = 720;
  setup.videoMaxRate = 30;
  setup.videoKbps = 2500;
  rtc::RtcConnection::Callbacks cb;
  cb.candidate = [this](int line, const QString& text) {
    GuestCandidate c;
    c.sdp = text;
    c.line = line;
    if (wire_.candidate) wire_.candidate(c);
  };
  cb.iceState = [this](rtc::IceState s) {
    if (rtc::mapIceState(s) == rtc::LinkReport::connected) iceConnected = true;
  };
  cb.audioIn = [this](const int16_t* samples, int count) {
    float block[960];
    // Longer deliveries are split to fit the buffer, and each piece gets its own time mark in
    // heard.
    for (int at = 0; at < count; at += 960) {
      const int n = std::min(960, count - at);
      for (int i = 0; i < n; ++i) block[i] = static_cast<float>(samples[at + i]) / 32768.0f;
      std::lock_guard guard(heard.lock);
      heard.append(block, n, 1, MediaClock::now());
    }
  };
  cb.videoIn = [this](int, PixelBufferRef) { ++returnFrames; };
  cb.channelText = [this](const QByteArray& text) {
    std::lock_guard guard(messagesLock_);
    messages_.append(QString::fromUtf8(text));
  };
  pc_ = std::make_shared<rtc::RtcConnection>(setup, std::move(cb));
  // The tickers and the offer callback hold only a weak reference, so they do not keep the
  // connection alive.
  std::weak_ptr<rtc::RtcConnection> weak = pc_;
  // A microphone gives every block, however late its reader runs: a tick
  // sends each block that fell due since the first, so a starved guest's
  // tick makes up for the ones skipped. What waited longer than the
  // connection's own queue holds would only be dropped there.
  audio_->every(0.01, [this, weak, start = MediaClock::now()] {
    auto pc = weak.lock();
    if (!pc) return;
    // The extra one makes the first block due at once: 35 ms after the start, four blocks are due.
    const auto due = static_cast<int64_t>((MediaClock::now() - start) * 100) + 1;
    // After a 0.5 s stall due is 51, so blocks_ jumps to at least 31 and no more than 20 blocks go
    // out.
    blocks_ = std::max(blocks_, due - kMicBacklog);
    int16_t block[480];
    for (; blocks_ < due; ++blocks_) {
      const bool quiet = silent.load();
      for (int i = 0; i < 480; ++i) {
        // The phase also advances while silent, so the tone resumes without restarting its cycle.
        // The peak of 6500 is about −14 dB, well above the −40 and −45 dB thresholds.
        phase_ += tone / guestlab::kRate;
        block[i] = quiet ? int16_t{0} : static_cast<int16_t>(std::sin(2 * std::numbers::pi * phase_) * 6500);
      }
      pc->pushAudio(block, 480);
    }
  });
  video_->every(1.0 / 30, [this, weak] {
    auto pc = weak.lock();
    // Counted before the checks, so the bar skips ahead when a picture cannot be made.
    ++frame_;
    if (!pc || !pool_) return;
    PixelBufferRef picture = pool_->make();
    if (!picture) return;
    guestlab::drawTestPicture(*picture, frame_, k, MediaClock::now());
    pc->pushVideo(picture);
  });
  pc_->createOffer([this, weak](std::optional<QString> offer, const QString& error) {
    auto pc = weak.lock();
    if (!pc) return;
    if (!offer) {
      logLine(QStringLiteral("[konuk] teklif: ") + error);
      return;
    }
    const QString sdp = *offer;
    pc->setLocal(sdp, true, [this, sdp](const QString&) {
      if (wire_.offer) wire_.offer(sdp);
    });
  });
}

void SimGuest::setAnswer(const QString& sdp) {
  queue_->async([this, sdp] {
    if (!pc_) return;
    pc_->setRemote(sdp, false, [this](const QString& error) {
      if (!error.isEmpty()) logLine(QStringLiteral("[konuk] konuk%1 yanıt: %2").arg(k + 1).arg(error));
      // Returns to queue_, because remoteSet_ and pend_ are used only there; the exchange empties
      // the list, so no candidate is added twice.
      queue_->async([this] {
        remoteSet_ = true;
        for (const GuestCandidate& c : std::exchange(pend_, {})) pc_->addCandidate(c.line, c.sdp);
      });
    });
  });
}

void SimGuest::addCandidate(const GuestCandidate& candidate) {
  queue_->async([this, candidate] {
    if (!remoteSet_ || !pc_) pend_.append(candidate);
    else pc_->addCandidate(candidate.line, candidate.sdp);
  });
}

QStringList SimGuest::messages() const {
  std::lock_guard guard(messagesLock_);
  return messages_;
}

bool SimGuest::sendText(const QByteArray& text) { return pc_ && pc_->sendText(text); }

void SimGuest::stop() {
  // The tickers first, so nothing pushes into a closing connection.
  audio_.reset();
  video_.reset();
  // Closing on queue_ keeps it from overlapping with answer or candidate work there.
  if (queue_) queue_->sync([this] {
    if (pc_) pc_->close();
  });
  queue_.reset();
  pc_.reset();
}

}  // namespace pellavo
