#pragma once
// A few seconds of what the offset estimator needs: the raw level of one
// microphone input in 5 ms windows (through the input's probe, before any
// channel processing or delay) and one value per picture of one camera
// (motion for a clap capture, the mouth opening for a lips capture). A clap
// capture also counts claps as they come and reports the count.
//
// The sound handler runs on the capture thread: one lock per block and no
// allocation (the lists are reserved when the session starts).

#include "audio/avsync/AVSync.h"
#include "audio/avsync/LipReader.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pellavo {

class AudioInput;

class AVSyncSession : public std::enable_shared_from_this<AVSyncSession> {
 public:
  using FrameTap = std::function<void(const PixelBufferRef& picture, double time)>;
  // Where the camera's pictures are tapped: set replaces any tap of the
  // identifier, remove leaves it without one.
  struct FrameTaps {
    std::function<void(const QString& id, FrameTap tap)> set;
    std::function<void(const QString& id)> remove;
  };
  struct Snapshot {
    std::vector<AVSync::Sample> audio;
    std::vector<AVSync::Sample> video;  // sorted by time
    double faceRate = 0;
  };

  static std::shared_ptr<AVSyncSession> make(AVSync::Kind kind, QString camera, std::shared_ptr<AudioInput> input,
                                             FrameTaps taps);

  const AVSync::Kind kind;
  const QString camera;

  // Set before start; called on the capture thread with the total count.
  std::function<void(int claps)> onClap;

  void start();
  void stop();
  Snapshot snapshot() const;
  int claps() const;

  // The two handlers (public for tests and the lab).
  void takeAudio(const float* stereo, int64_t frames, double t0);
  void takeFrame(const PixelBufferRef& picture, double t);

 private:
  AVSyncSession(AVSync::Kind kind, QString camera, std::shared_ptr<AudioInput> input, FrameTaps taps);
  // Under lock_: appends the windows and counts claps; true when one was counted.
  bool detectClaps(const AVSync::Sample* windows, int count);

  std::shared_ptr<AudioInput> input_;
  FrameTaps taps_;
  mutable std::mutex lock_;
  std::vector<AVSync::Sample> audio_;
  std::vector<AVSync::Sample> video_;
  AVSync::Motion motion_;
  double lastClap_ = 0;
  float recent_[3] = {0, 0, 0};
  int recentCount_ = 0;
  int claps_ = 0;
  LipReader lips_;
};

}  // namespace pellavo
