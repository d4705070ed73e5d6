#pragma once
// Launch actions whose delayed steps run when the test moves its clock; each
// step's time and every log line land in `calls`, in order.

#include "app/content/LaunchOptions.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace pellavo::test {

class SteppedActions : public LaunchActions {
 public:
  void after(double seconds, std::function<void()> step) override { pending.push_back({now + seconds, std::move(step)}); }
  void log(const QString& line) override { calls.push_back(line); }
  // Runs every step due by `until`, in time order.
  void advance(double until) {
    for (;;) {
      auto it = std::min_element(pending.begin(), pending.end(), [](auto& a, auto& b) { return a.first < b.first; });
      if (it == pending.end() || it->first > until) break;
      now = it->first;
      auto step = std::move(it->second);
      pending.erase(it);
      calls.push_back(QStringLiteral("@%1").arg(now));
      step();
    }
    now = until;
  }

  std::vector<QString> calls;
  std::vector<std::pair<double, std::function<void()>>> pending;
  double now = 0;
};

}  // namespace pellavo::test
