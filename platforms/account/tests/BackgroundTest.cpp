#include "platforms/account/tests/AccountFixture.h"

#include "test/support/LogCapture.h"

using namespace pellavo;
using namespace pellavo::test;
using pellavo::testing::StandInReply;

namespace {

class BackgroundTest : public AccountFixture {
 protected:
  // The release watch finds "not here" answers, so it sleeps its ten minutes.
  void releaseAbsent() {
    // Six answers leave spares for the times the watch wakes and asks again; with none queued its
    // request would be held, and parked() would not see two sleeps.
    for (int i = 0; i < 6; ++i) service.queueRelease({404, ""});
  }
  std::unique_ptr<AccountCenter> started() {
    AccountSettings s = settings();
    s.background = true;
    return make(s);
  }
  // Both loops parked on the fake clock.
  bool parked(int sleeps = 2) { return waitUntil([&] { return clock.pending() == sleeps; }); }
};

}  // namespace

TEST_F(BackgroundTest, FailedCheckInsCountDownWithAGrowingPause) {
  releaseAbsent();
  service.setHello({{500, ""}, {500, ""}, {500, ""}, {200, "{}"}});
  auto center = started();
  for (int pause : {5, 10, 20}) {
    SCOPED_TRACE(pause);
    // Both sleeps must be registered before each one-second step, so the first pause shows 5, 4,
    // 3, 2, 1 and the next request falls on the fifth step.
    for (int n = pause; n >= 1; --n) {
      ASSERT_TRUE(waitUntil([&] { return center->retryIn() == n && clock.pending() == 2; }));
      clock.advance(1);
    }
  }
  ASSERT_TRUE(waitUntil([&] { return service.count("/v1/app/hello") == 4 && parked(); }));
  EXPECT_FALSE(center->retryIn());
  // After the success the next check-in is ten minutes away.
  clock.advance(599);
  // The release watch's ten minutes end inside that jump (35 s of pauses plus 599 s is 634 s), so
  // it takes another queued 404 before both loops sleep again.
  EXPECT_TRUE(parked());
  EXPECT_EQ(service.count("/v1/app/hello"), 4);
  clock.advance(1);
  EXPECT_TRUE(waitUntil([&] { return service.count("/v1/app/hello") == 5; }));
}

TEST_F(BackgroundTest, ActivationChecksInAtMostEveryTwoMinutes) {
  releaseAbsent();
  auto center = started();
  ASSERT_TRUE(waitUntil([&] { return service.count("/v1/app/hello") == 1 && parked(); }));
  // 100 s is under the two-minute limit, so this activation sends nothing; the one at 130 s does.
  clock.advance(100);
  center->applicationActivated();
  EXPECT_TRUE(parked());
  EXPECT_EQ(service.count("/v1/app/hello"), 1);
  clock.advance(30);
  center->applicationActivated();
  ASSERT_TRUE(waitUntil([&] { return service.count("/v1/app/hello") == 2; }));
  // The loop's own schedule is unchanged: 600 s after its first check-in.
  clock.advance(469);
  EXPECT_TRUE(parked());
  EXPECT_EQ(service.count("/v1/app/hello"), 2);
  clock.advance(1);
  EXPECT_TRUE(waitUntil([&] { return service.count("/v1/app/hello") == 3; }));
}

TEST_F(BackgroundTest, WakeAndNetworkReturnRestartTheChecks) {
  struct Case {
    const char* name;
    std::vector<bool> reports;
    bool wake;
    int restarts;
  };
  // Only the change from offline to online restarts the loops; a repeated online report does
  // nothing.
  const QList<Case> cases = {
      {"offline then online", {false, true}, false, 1},
      {"online twice", {true, true}, false, 0},
      {"woke", {}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    releaseAbsent();
    auto center = started();
    // The service and its counts outlive each case's center, so the checks are relative to the
    // count found here.
    const int base = service.count("/v1/app/hello");
    ASSERT_TRUE(waitUntil([&] { return service.count("/v1/app/hello") == base + 1 && parked(); }));
    LogCapture log;
    for (bool r : c.reports) center->networkReported(r);
    if (c.wake) center->systemWoke();
    if (c.restarts) { ASSERT_TRUE(waitUntil([&] { return service.count("/v1/app/hello") == base + 2; })); }
    EXPECT_EQ(log.count(QStringLiteral("sunucuya yeniden soruluyor")), c.restarts);
    if (c.restarts) {
      // The new release watch asks at once, without waiting for the old one.
      service.queueRelease({404, ""});
      EXPECT_TRUE(parked());
    }
    EXPECT_EQ(service.count("/v1/app/hello"), base + 1 + c.restarts);
    center.reset();
    service.queueRelease({404, ""});  // lets a parked long poll go
  }
}

TEST_F(BackgroundTest, ReleaseWatchChecksInOnlyWhenTheStampChanges) {
  auto center = started();
  ASSERT_TRUE(waitUntil([&] { return service.count("/v1/app/hello") == 1 && service.heldReleaseRequests() == 1; }));
  LogCapture log;
  // The first stamp is only remembered: the next request sends it back, and no check-in follows.
  service.queueRelease({200, R"({"stamp":"a"})"});
  ASSERT_TRUE(waitUntil([&] { return service.heldReleaseRequests() == 1 && service.count("/v1/app/release-wait") == 2; }));
  EXPECT_EQ(service.requests().last().query, "stamp=a");
  service.queueRelease({200, R"({"stamp":"a"})"});
  ASSERT_TRUE(waitUntil([&] { return service.count("/v1/app/release-wait") == 3 && service.heldReleaseRequests() == 1; }));
  EXPECT_EQ(service.count("/v1/app/hello"), 1);
  service.queueRelease({200, R"({"stamp":"b"})"});
  ASSERT_TRUE(waitUntil([&] { return service.count("/v1/app/hello") == 2 && service.heldReleaseRequests() == 1; }));
  EXPECT_EQ(service.requests().last().query, "stamp=b");
  EXPECT_EQ(log.count(QStringLiteral("sunucu sürüm değişikliği bildirdi")), 1);
  EXPECT_FALSE(service.requests().last().hasHeader("Authorization"));

  // Failures back off 2, 4, 8, 16, then 30 s; a body without a stamp is one.
  for (double pause : {2.0, 4.0, 8.0, 16.0, 30.0, 30.0}) {
    service.queueRelease({pause == 2.0 ? 200 : 500, "{}"});
    // A held request is no sleep, so two pending sleeps mean the watch has begun its pause. The
    // pauses add up to 90 s, too little to wake the hello loop.
    ASSERT_TRUE(waitUntil([&] { return clock.pending() == 2; }));
    // The shortest sleep is the watch's; the hello loop sleeps 600 s.
    EXPECT_DOUBLE_EQ(*clock.nextDelay(), pause);
    clock.advance(pause);
    ASSERT_TRUE(waitUntil([&] { return service.heldReleaseRequests() == 1; }));
  }
  EXPECT_EQ(service.requests().last().query, "stamp=b");
  center.reset();
  service.queueRelease({404, ""});
}
