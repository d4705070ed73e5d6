#pragma once
// One token refresh in flight for one account. The caller that starts it
// stores it on the account before its first wait, so callers arriving
// meanwhile wait for its outcome instead of asking the platform again.
// Main thread only.

#include "platforms/account/OAuth.h"
#include "support/Result.h"

#include <coroutine>
#include <optional>
#include <vector>

namespace pellavo {

class TokenRefresh {
 public:
  const std::optional<Result<OAuthToken>>& outcome() const { return outcome_; }

  // Resumes every waiter, in the order they came.
  void finish(Result<OAuthToken> result) {
    outcome_ = std::move(result);
    auto waiting = std::move(waiters_);
    waiters_.clear();
    for (std::coroutine_handle<> h : waiting) h.resume();
  }

  // co_await refresh.done(): resumes once the outcome is there.
  struct Done {
    TokenRefresh& refresh;
    bool await_ready() const { return refresh.outcome_.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) { refresh.waiters_.push_back(handle); }
    void await_resume() const {}
  };
  Done done() { return Done{*this}; }

 private:
  std::optional<Result<OAuthToken>> outcome_;
  std::vector<std::coroutine_handle<>> waiters_;
};

}  // namespace pellavo
