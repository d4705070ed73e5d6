#pragma once
// The one shared place where the compositor finds the encoders to feed.

#include <memory>
#include <mutex>

namespace pellavo {

class LiveEncoder;

class LiveOutput {
 public:
  // Process-wide: a cross-thread exchange where the frame engine's thread finds the encoders it feeds.
  static LiveOutput& shared();

  std::shared_ptr<LiveEncoder> encoder() const;
  void setEncoder(std::shared_ptr<LiveEncoder> encoder);
  std::shared_ptr<LiveEncoder> recording() const;
  void setRecording(std::shared_ptr<LiveEncoder> encoder);
  // The live encoder takes portrait pictures; the recording encoder is not asked.
  bool portrait() const;

 private:
  mutable std::mutex lock_;
  std::shared_ptr<LiveEncoder> encoder_;
  std::shared_ptr<LiveEncoder> recording_;
};

}  // namespace pellavo
