#include "output/livetest/PublishStanding.h"

#include <gtest/gtest.h>

#include <vector>

namespace pellavo {
namespace {

using P = RTMPPublisher;
using S = PublishStanding;

TEST(PublishStanding, JudgesByTheLastStateAndHowLongALiveOneHeld) {
  const P::State connecting = P::Connecting{};
  const P::State live = P::Live{};
  const P::State retrying = P::Retrying{1, "sunucu bağlantıyı kapattı"};
  const P::State failed = P::Failed{"Yayın izni yok"};
  const P::State stopped = P::Stopped{};
  struct Case {
    const char* name;
    std::vector<PublishStep> history;
    double now;
    std::optional<double> end;
    PublishStanding expected;
  };
  const std::vector<Case> cases = {
      {"nothing yet", {}, 5, {}, S::connecting},
      {"connecting", {{0, connecting}}, 5, {}, S::connecting},
      {"confirmed a moment ago", {{0, connecting}, {1, live}}, 1.5, {}, S::connecting},
      {"confirmed and held", {{0, connecting}, {1, live}}, 2.0, {}, S::live},
      {"confirmed a moment before a normal end", {{0, connecting}, {1, live}}, 9, 1.2, S::live},
      {"confirmed, then closed at once", {{0, connecting}, {1, live}, {1.05, retrying}}, 5, {}, S::withdrawn},
      {"withdrawn at the end of the run", {{0, connecting}, {1, live}, {1.05, retrying}}, 9, 8, S::withdrawn},
      {"withdrawn twice: refused", {{0, connecting}, {1, live}, {1.05, retrying}, {2.1, live}, {2.11, failed}}, 5, {}, S::failed},
      {"live, then lost for good", {{0, connecting}, {1, live}, {30, retrying}}, 40, {}, S::retrying},
      {"lost, still retrying at the end", {{0, connecting}, {1, live}, {30, retrying}, {40, stopped}}, 45, 39, S::retrying},
      {"lost and back before the end", {{0, connecting}, {1, live}, {30, retrying}, {33, live}, {60, stopped}}, 61, 59, S::live},
      {"live until a normal end, then the run's own stop", {{0, connecting}, {1, live}, {10, stopped}}, 11, 9.9, S::live},
      {"stopped while live, not at the end", {{0, connecting}, {1, live}, {10, stopped}}, 11, {}, S::stopped},
      {"refused outright", {{0, connecting}, {0.5, failed}}, 5, 4, S::failed},
      {"never got through", {{0, connecting}, {10, retrying}}, 12, 11, S::retrying},
      {"closed after the end does not count", {{0, connecting}, {1, live}, {10.5, retrying}}, 11, 10, S::live},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(judgePublish(c.history, c.now, c.end), c.expected);
  }
}

}  // namespace
}  // namespace pellavo
