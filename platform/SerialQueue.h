#pragma once
// A named serial queue: one worker thread running work in FIFO order, with
// timers on absolute deadlines on the media clock (so a FakeMediaClock drives
// them). Never touch main-thread state from a queue; hand results back with
// onMain().

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

namespace pellavo {

// How a queue's thread fares against the others when cores are short, from
// the drawing's, which must not wait, down to work nobody waits for. The
// kernel sees it as the thread's niceness, a few steps above the process's
// own per level: the drawing keeps the process's.
// The user-initiated tier (the analyses of the live picture a user turned
// on) also yields to the drawing while it misses frames (DrawingTicks).
enum class QueuePriority { userInteractive, userInitiated, utility, background };

// Lowers the calling thread to `priority` (it cannot be raised again).
void lowerThreadPriority(QueuePriority priority);

class DrawingTicks;

class SerialQueue {
 public:
  using TimerId = uint64_t;

  // A user-initiated queue yields to `drawing`, the studio's when none is given.
  explicit SerialQueue(std::string name, QueuePriority priority = QueuePriority::userInteractive,
                       DrawingTicks* drawing = nullptr);
  // Runs the work already queued, drops timers that are not yet due, joins.
  // Destroyed from its own work, it lets that work finish and then ends.
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(std::function<void()> work);

  // Runs `f` on the queue and waits for its result; inline when already on it.
  // It never yields to the drawing: its caller waits, and may be the drawing.
  template <class F>
  auto sync(F&& f) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (isCurrent()) return f();
    std::packaged_task<R()> task(std::forward<F>(f));
    auto future = task.get_future();
    push([&task] { task(); }, false);
    return future.get();
  }

  // Seconds the work running on the calling thread waited for the drawing
  // before it started; 0 off a queue. A job that times itself counts them,
  // as the time a thread loses to a higher tier counts where the studio was
  // designed, so its automatic quality sees the machine it runs on.
  static double yieldedBeforeThisWork();

  // Times are media-clock seconds. A timer that was due when some work was
  // queued runs before that work, so after moving a fake clock, a sync() on
  // the queue returns only once the timers that fell due have run.

  // Runs once `seconds` from now.
  TimerId after(double seconds, std::function<void()> work);
  // Runs every `interval` seconds on absolute deadlines; a late run does not
  // shift later deadlines, and deadlines missed entirely are skipped.
  TimerId every(double interval, std::function<void()> work);
  void cancel(TimerId id);

  bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }
  const std::string& name() const { return state_->name; }

 private:
  struct Timer {
    TimerId id;
    double interval;  // zero for a one-shot timer
    std::function<void()> work;
  };
  struct Work {
    double queued;  // on MediaClock::timeline()
    std::function<void()> run;
    bool yields = true;
  };
  // Shared with the worker thread, so that a queue destroyed from its own
  // work leaves the thread something valid to finish with.
  struct State {
    std::string name;
    QueuePriority priority = QueuePriority::userInteractive;
    DrawingTicks* drawing = nullptr;  // set when the queue yields to it
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Work> work;
    std::multimap<double, Timer> timers;  // by deadline on MediaClock::timeline()
    TimerId nextTimer = 1;
    bool stopping = false;
  };

  static void run(std::shared_ptr<State> state);
  static void loop(State& state);
  static void runWork(State& state, std::function<void()>& work, bool yields);
  void push(std::function<void()> work, bool yields);
  TimerId addTimer(double delay, double interval, std::function<void()> work);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace pellavo
