#pragma once
// The take being recorded, for parts that log into it from any thread (moment
// and page requests): watched through the recorder's take attachment, so it
// is set while a take records and cleared when that take ends.

#include <memory>
#include <mutex>

namespace pellavo {

class RecordCenter;
class Take;

class RecordingTake {
 public:
  // Chains onto the recorder's take attachment; call once, at wiring.
  void watch(RecordCenter& record);
  std::shared_ptr<Take> current() const;

 private:
  struct State {
    std::mutex lock;
    std::weak_ptr<Take> take;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace pellavo
