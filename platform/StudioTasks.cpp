/*
 * Hands out cancellation tokens, runs work on a private thread pool and winds both down at quit.
 * The list of tokens holds them weakly, and quit() raises its flag and collects them under the
 * lock token() takes, so a token is either collected or born cancelled. Stop actions run on the
 * cancelling thread with no lock of this code held.
 */
#include "platform/StudioTasks.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <vector>

namespace pellavo {

namespace {

// Process-wide: the running thread's own context, which no other thread reads.
thread_local TaskToken* currentToken = nullptr;

}  // namespace

void TaskToken::cancel() {
  std::map<uint64_t, std::function<void()>> stops;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (cancelled_.exchange(true)) return;
    stops.swap(stops_);
  }
  // Run after the lock is released, since a stop may call forget() or onCancel() on this same
  // token and the mutex is not recursive.
  for (auto& [id, stop] : stops) stop();
}

uint64_t TaskToken::onCancel(std::function<void()> stop) {
  {
    // Shares the lock with cancel(), so a stop is either in the map before the swap or runs below,
    // never lost. Real ids start at 1, which leaves 0 for "nothing to forget".
    std::lock_guard<std::mutex> hold(lock_);
    if (!cancelled_.load()) {
      stops_.emplace(++next_, std::move(stop));
      return next_;
    }
  }
  stop();
  return 0;
}

void TaskToken::forget(uint64_t id) {
  std::lock_guard<std::mutex> hold(lock_);
  // An id that is 0 or already taken by cancel() erases nothing; its stop may still be running.
  stops_.erase(id);
}

struct StudioTasks::Holds {
  std::mutex lock;
  std::condition_variable ended;
  int count = 0;
};

StudioTasks& StudioTasks::shared() {
  static StudioTasks* tasks = new StudioTasks();
  return *tasks;
}

StudioTasks::StudioTasks()
    : lifetime_(std::make_shared<TaskToken>()), pool_(std::make_unique<QThreadPool>()), holds_(std::make_shared<Holds>()) {
  // Most of the pool's work waits on a child process, not on a core.
  pool_->setMaxThreadCount(std::max(8, QThread::idealThreadCount()));
  tokens_.push_back(lifetime_);
}

StudioTasks::~StudioTasks() {
  quit(30);
}

TaskTokenPtr StudioTasks::token() {
  auto token = std::make_shared<TaskToken>();
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!quitting_.load()) {
      std::erase_if(tokens_, [](const std::weak_ptr<TaskToken>& t) { return t.expired(); });
      tokens_.push_back(token);
      return token;
    }
  }
  token->cancel();
  return token;
}

TaskTokenPtr StudioTasks::lifetime() { return lifetime_; }

void StudioTasks::start(std::function<void()> work) { pool_->start(std::move(work)); }

std::shared_ptr<void> StudioTasks::hold() {
  std::shared_ptr<Holds> holds = holds_;
  {
    std::lock_guard<std::mutex> guard(holds->lock);
    ++holds->count;
  }
  // A shared_ptr to null still calls its deleter when the last copy goes. The captured Holds lets
  // a hold outlive the StudioTasks.
  return std::shared_ptr<void>(nullptr, [holds](void*) {
    {
      std::lock_guard<std::mutex> guard(holds->lock);
      --holds->count;
    }
    holds->ended.notify_all();
  });
}

bool StudioTasks::quit(double limit) {
  std::vector<TaskTokenPtr> live;
  {
    std::lock_guard<std::mutex> hold(lock_);
    quitting_.store(true);
    for (const std::weak_ptr<TaskToken>& t : tokens_)
      if (TaskTokenPtr token = t.lock()) live.push_back(std::move(token));
    tokens_.clear();
  }
  for (const TaskTokenPtr& token : live) token->cancel();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(limit * 1000));
  const auto left = [&] {
    return int(std::max<int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count()));
  };
  // Pool and holds share one deadline: with a limit of 30, a pool that takes 20 seconds leaves the
  // holds 10.
  const bool poolDone = pool_->waitForDone(left());
  std::unique_lock<std::mutex> guard(holds_->lock);
  const bool held = holds_->ended.wait_until(guard, deadline, [this] { return holds_->count == 0; });
  return poolDone && held;
}

StudioTasks::Current::Current(TaskToken* token) : previous_(currentToken) { currentToken = token; }

StudioTasks::Current::~Current() { currentToken = previous_; }

TaskToken* StudioTasks::currentTask() { return currentToken; }

bool StudioTasks::currentCancelled() { return currentToken && currentToken->cancelled(); }

}  // namespace pellavo
