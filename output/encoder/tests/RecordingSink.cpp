/*
 * Keeps what an encoder sends in arrival order, so tests can read it back and play the network's
 * part through the stored feedback handler. One lock guards the lists and the handler, so sending
 * and reading may happen on different threads.
 */
#include "RecordingSink.h"

namespace pellavo {

void RecordingSink::setHeaders(std::optional<QByteArray> video, std::optional<QByteArray> audio,
                               std::optional<QByteArray> metadata) {
  std::lock_guard guard(lock_);
  headers_.push_back({std::move(video), std::move(audio), std::move(metadata)});
}

// An empty handler detaches the sink: feedback() then returns false.
void RecordingSink::setFeedback(FeedbackHandler handler) {
  std::lock_guard guard(lock_);
  handler_ = std::move(handler);
}

void RecordingSink::sendVideo(bool keyframe, uint32_t timestamp, QByteArray packet) {
  std::lock_guard guard(lock_);
  video_.push_back({keyframe, timestamp, std::move(packet)});
}

void RecordingSink::sendAudio(uint32_t timestamp, QByteArray packet) {
  std::lock_guard guard(lock_);
  audio_.push_back({timestamp, std::move(packet)});
}

bool RecordingSink::feedback(LiveFeedback value) {
  FeedbackHandler handler;
  {
    // Copied under the lock but called after its release, so a handler that calls back into this
    // sink does not block on it. A handler replaced meanwhile may still run once.
    std::lock_guard guard(lock_);
    handler = handler_;
  }
  if (!handler) return false;
  handler(value);
  return true;
}

bool RecordingSink::hasFeedback() const {
  std::lock_guard guard(lock_);
  return static_cast<bool>(handler_);
}

// A copy, so later packets do not disturb a caller's loop.
std::vector<RecordingSink::Video> RecordingSink::video() const {
  std::lock_guard guard(lock_);
  return video_;
}

std::vector<RecordingSink::Audio> RecordingSink::audio() const {
  std::lock_guard guard(lock_);
  return audio_;
}

std::vector<RecordingSink::Headers> RecordingSink::headers() const {
  std::lock_guard guard(lock_);
  return headers_;
}

size_t RecordingSink::videoCount() const {
  std::lock_guard guard(lock_);
  return video_.size();
}

}  // namespace pellavo
