#pragma once
// The one shared place where the compositor finds the encoders to feed.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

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
  // Frames the live and the recording encoder turned away, together (each
  // counts the most any of its renditions skipped); none while neither runs.
  std::optional<int64_t> skipped() const;

 private:
  mutable std::mutex lock_;
  std::shared_ptr<LiveEncoder> encoder_;
  std::shared_ptr<LiveEncoder> recording_;
};

}  // namespace pellavo
