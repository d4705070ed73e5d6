// The media path of the publisher: stored headers, audio and video messages,
// the bounded send queue with its drop policy, feedback and statistics.

#include "output/rtmp/publisher/RTMPPublisher.h"

#include "platform/MediaClock.h"

namespace pellavo {

namespace {
constexpr uint32_t kAudioChunkStream = 4;
constexpr uint32_t kDataChunkStream = 5;
constexpr uint32_t kVideoChunkStream = 6;
}  // namespace

void RTMPPublisher::setHeaders(std::optional<QByteArray> video, std::optional<QByteArray> audio,
                               std::optional<QByteArray> metadata) {
  if (queue_->isCurrent()) return setHeadersOnQueue(std::move(video), std::move(audio), std::move(metadata));
  onQueue([video = std::move(video), audio = std::move(audio), metadata = std::move(metadata)](RTMPPublisher& p) {
    p.setHeadersOnQueue(video, audio, metadata);
  });
}

void RTMPPublisher::setFeedback(FeedbackHandler handler) {
  if (queue_->isCurrent()) {
    feedback_ = std::move(handler);
    return;
  }
  onQueue([handler = std::move(handler)](RTMPPublisher& p) { p.feedback_ = handler; });
}

void RTMPPublisher::sendVideo(bool keyframe, uint32_t timestamp, QByteArray packet) {
  if (queue_->isCurrent()) return sendVideoOnQueue(keyframe, timestamp, packet);
  onQueue([keyframe, timestamp, packet = std::move(packet)](RTMPPublisher& p) {
    p.sendVideoOnQueue(keyframe, timestamp, packet);
  });
}

void RTMPPublisher::sendAudio(uint32_t timestamp, QByteArray packet) {
  if (queue_->isCurrent()) return sendAudioOnQueue(timestamp, packet);
  onQueue([timestamp, packet = std::move(packet)](RTMPPublisher& p) { p.sendAudioOnQueue(timestamp, packet); });
}

void RTMPPublisher::setHeadersOnQueue(std::optional<QByteArray> video, std::optional<QByteArray> audio,
                                      std::optional<QByteArray> metadata) {
  if (video) videoHeader_ = std::move(video);
  if (audio) audioHeader_ = std::move(audio);
  if (metadata) metadata_ = std::move(metadata);
  if (publishing_) sendHeaders();
}

void RTMPPublisher::sendHeaders() {
  if (metadata_) send(rtmp::makeChunks(rtmp::kData, kDataChunkStream, streamID_, 0, *metadata_));
  if (videoHeader_) send(rtmp::makeChunks(rtmp::kVideo, kVideoChunkStream, streamID_, 0, *videoHeader_));
  if (audioHeader_) send(rtmp::makeChunks(rtmp::kAudio, kAudioChunkStream, streamID_, 0, *audioHeader_));
}

void RTMPPublisher::signal(LiveFeedback feedback) {
  if (feedback_) feedback_(feedback);
}

void RTMPPublisher::requestKeyframe(double now) {
  if (now - lastKeyRequest_ <= 0.5) return;
  lastKeyRequest_ = now;
  signal(LiveFeedback::needKeyframe);
}

void RTMPPublisher::sendVideoOnQueue(bool keyframe, uint32_t timestamp, const QByteArray& packet) {
  if (!publishing_) {
    // A frame that comes once the publisher is started but while the
    // destination has not confirmed the publish (the first connection still
    // on its way, the link lost and not back yet, or given up) never reaches
    // it. Before the start and after a stop, nothing is meant to be sent.
    if (std::holds_alternative<Idle>(state_) || std::holds_alternative<Stopped>(state_)) return;
    ++dropped_;
    // The first connection's wait costs frames however good the link, as the wait for a keyframe does.
    if (std::holds_alternative<Connecting>(state_)) ++droppedBeforeKeyframe_;
    return;
  }
  const bool hadBase = base_.has_value();
  sendVideoFrame(keyframe, timestamp, packet);
  if (!hadBase && base_) sendHeldAudio();
}

void RTMPPublisher::sendHeldAudio() {
  for (const auto& [t, body] : heldAudio_)
    if (t >= *base_) send(rtmp::makeChunks(rtmp::kAudio, kAudioChunkStream, streamID_, t - *base_, body));
  heldAudio_.clear();
}

void RTMPPublisher::sendVideoFrame(bool keyframe, uint32_t timestamp, const QByteArray& packet) {
  const double now = MediaClock::now();
  if (keyframe) {
    if (!base_) base_ = timestamp;
    if (waitingKeyframe_ && pending_ < maxPending_ / 2) {
      waitingKeyframe_ = false;
      if (dropStart_) {
        log(QStringLiteral("görüntü sürüyor: %1 kare atıldı (%2 sn)")
                .arg(dropCount_)
                .arg(QString::number(now - *dropStart_, 'f', 1)));
        dropStart_.reset();
        dropCount_ = 0;
      }
    }
  }
  if (!base_) {
    // The connection has no keyframe to start from yet: the frame is lost to
    // the destination, and the encoder is asked again should the request
    // made at the publish have gone astray.
    ++dropped_;
    ++droppedBeforeKeyframe_;
    requestKeyframe(now);
    return;
  }
  if (pending_ > maxPending_ / 3 && now - lastCongested_ > 2.0) {
    lastCongested_ = now;
    signal(LiveFeedback::congested);
  }
  if (timestamp < *base_ || waitingKeyframe_) {
    ++dropped_;
    ++dropCount_;
    if (pending_ < maxPending_ / 2) requestKeyframe(now);
    return;
  }
  if (pending_ <= maxPending_) {
    send(rtmp::makeChunks(rtmp::kVideo, kVideoChunkStream, streamID_, timestamp - *base_, packet));
    return;
  }
  waitingKeyframe_ = true;
  ++dropped_;
  dropStart_ = now;
  dropCount_ = 1;
  log(QStringLiteral("ağ yetişmiyor: gönderilmeyi bekleyen %1 KB (sınır %2 KB); kareler atılıyor")
          .arg(pending_ / 1000)
          .arg(maxPending_ / 1000));
  signal(LiveFeedback::congested);
}

void RTMPPublisher::sendAudioOnQueue(uint32_t timestamp, const QByteArray& packet) {
  if (!publishing_ && (std::holds_alternative<Idle>(state_) || std::holds_alternative<Stopped>(state_) ||
                       std::holds_alternative<Failed>(state_)))
    return;
  if (!publishing_ || !base_) {
    // Video comes out of its encoder later than the sound of the same moment:
    // sound that arrives before the first keyframe may belong after it, so a
    // short stretch is held until the keyframe decides. That holds while the
    // publish waits for its confirmation too: the keyframe asked for then is
    // often a picture taken before it, and its sound came while unconfirmed.
    heldAudio_.emplace_back(timestamp, packet);
    while (heldAudio_.size() > kHeldAudioPackets ||
           (heldAudio_.size() > 1 && int64_t(timestamp) - int64_t(heldAudio_.front().first) > kHeldAudioMs))
      heldAudio_.pop_front();
    return;
  }
  if (timestamp < *base_) return;
  send(rtmp::makeChunks(rtmp::kAudio, kAudioChunkStream, streamID_, timestamp - *base_, packet));
}

RTMPPublisher::Stats RTMPPublisher::stats() {
  return queue_->sync([this] {
    const double now = MediaClock::now();
    while (!sentWindow_.empty() && now - sentWindow_.front().first > 2.0) sentWindow_.pop_front();
    int64_t bytes = 0;
    for (const auto& [t, n] : sentWindow_) bytes += n;
    Stats s;
    s.state = state_;
    s.kbps = static_cast<double>(bytes) * 8.0 * 0.5 / 1000.0;
    s.dropped = dropped_;
    s.droppedBeforeKeyframe = droppedBeforeKeyframe_;
    s.reconnects = reconnects_;
    s.liveSince = liveSince_;
    return s;
  });
}

}  // namespace pellavo
