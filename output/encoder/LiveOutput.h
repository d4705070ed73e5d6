#pragma once
// Where the frame engine finds the encoders to feed: the broadcast's and a
// recording's own, set on the main thread and read on the engine's.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class LiveEncoder;

class LiveOutput {
 public:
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
