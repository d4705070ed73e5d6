#pragma once
// Long work the studio owns (an agent search, the speech analysis of a long
// take, the agents' child processes). Each run holds a token that the user or
// the quit cancels: cancelling runs the token's stop actions (a child is asked
// to end) and the work looks at the token between its pieces. The quit cancels
// every token and waits, bounded, for the studio's pool and the stops under way.

#include <QFuture>
#include <QPromise>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

class QThreadPool;

namespace pellavo {

class TaskToken {
 public:
  bool cancelled() const { return cancelled_.load(); }
  // Runs the stop actions once, on the calling thread; a second call does nothing.
  void cancel();
  // `stop` runs when the token is cancelled, at once (here) when it already
  // is. The id forgets it again: a child that ended needs no stopping.
  uint64_t onCancel(std::function<void()> stop);
  void forget(uint64_t id);

 private:
  std::atomic<bool> cancelled_{false};
  std::mutex lock_;
  uint64_t next_ = 0;
  std::map<uint64_t, std::function<void()>> stops_;
};

using TaskTokenPtr = std::shared_ptr<TaskToken>;

class StudioTasks {
 public:
  // Lives until the process ends: a task still running after the quit's
  // bounded wait must not hold the exit in a pool's destructor.
  // Process-wide: the task lifetimes: the quit sequence ends every task of the process, whoever started it.
  static StudioTasks& shared();

  // A token the quit cancels; born cancelled once the quit has begun.
  TaskTokenPtr token();
  // The token of children that belong to no run (a chat turn, a probe):
  // only the quit cancels it.
  TaskTokenPtr lifetime();

  // Runs `work` on the studio's pool with `token` as the current task of its
  // thread (`currentTask`), so that code deep inside can look at it.
  template <class F>
  auto run(TaskTokenPtr token, F work) -> QFuture<std::invoke_result_t<F&>>;

  // Keeps the quit waiting while held: work outside the pool that must end
  // first (a child being stopped).
  std::shared_ptr<void> hold();

  // Cancels every token, then waits up to `limit` seconds for the pool's work
  // and the holds. True when everything ended in time. Later tokens are born
  // cancelled.
  bool quit(double limit);
  bool quitting() const { return quitting_.load(); }

  // The token of the task running on this thread, or null.
  static TaskToken* currentTask();
  // True when the task on this thread has been cancelled.
  static bool currentCancelled();

  // Tests: a fresh instance with its own pool (the shared one is never reset).
  StudioTasks();
  ~StudioTasks();
  StudioTasks(const StudioTasks&) = delete;
  StudioTasks& operator=(const StudioTasks&) = delete;

 private:
  class Current {
   public:
    explicit Current(TaskToken* token);
    ~Current();

   private:
    TaskToken* previous_;
  };
  void start(std::function<void()> work);

  std::mutex lock_;
  std::vector<std::weak_ptr<TaskToken>> tokens_;
  TaskTokenPtr lifetime_;
  std::atomic<bool> quitting_{false};
  std::unique_ptr<QThreadPool> pool_;
  struct Holds;
  std::shared_ptr<Holds> holds_;
};

template <class F>
auto StudioTasks::run(TaskTokenPtr token, F work) -> QFuture<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  auto promise = std::make_shared<QPromise<R>>();
  QFuture<R> future = promise->future();
  promise->start();
  start([promise, token = std::move(token), work = std::move(work)]() mutable {
    const Current scope(token.get());
    if constexpr (std::is_void_v<R>) {
      work();
    } else {
      promise->addResult(work());
    }
    promise->finish();
  });
  return future;
}

}  // namespace pellavo
