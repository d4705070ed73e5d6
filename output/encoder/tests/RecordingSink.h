#pragma once
// A sink that keeps everything it is given, for tests.

#include "output/encoder/LiveSink.h"

#include <mutex>
#include <vector>

namespace pellavo {

class RecordingSink final : public LiveSink {
 public:
  struct Video {
    bool keyframe;
    uint32_t timestamp;
    QByteArray packet;
  };
  struct Audio {
    uint32_t timestamp;
    QByteArray packet;
  };
  struct Headers {
    std::optional<QByteArray> video, audio, metadata;
  };

  void setHeaders(std::optional<QByteArray> video, std::optional<QByteArray> audio,
                  std::optional<QByteArray> metadata) override;
  void setFeedback(FeedbackHandler handler) override;
  void sendVideo(bool keyframe, uint32_t timestamp, QByteArray packet) override;
  void sendAudio(uint32_t timestamp, QByteArray packet) override;

  // Sends feedback the way a publisher does (the encoder hops onto its queue).
  bool feedback(LiveFeedback value);
  bool hasFeedback() const;

  std::vector<Video> video() const;
  std::vector<Audio> audio() const;
  std::vector<Headers> headers() const;
  size_t videoCount() const;

 private:
  mutable std::mutex lock_;
  FeedbackHandler handler_;
  std::vector<Video> video_;
  std::vector<Audio> audio_;
  std::vector<Headers> headers_;
};

}  // namespace pellavo
