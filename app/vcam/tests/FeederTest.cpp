#include "app/vcam/Feeder.h"

#include "FakeHelper.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "test/support/WaitUntil.h"

#include <QTemporaryDir>

#include <functional>
#include <map>

#include <gtest/gtest.h>

using namespace pellavo;

namespace {

PixelBufferRef solid(uint8_t blue) {
  PixelBufferRef buffer = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  for (int y = 0; y < 1080; ++y) {
    uint8_t* row = buffer->row(y);
    for (int x = 0; x < 1920; ++x) {
      row[x * 4] = blue;
      row[x * 4 + 1] = 20;
      row[x * 4 + 2] = 30;
      row[x * 4 + 3] = 255;
    }
  }
  return buffer;
}

struct FeederFixture {
  explicit FeederFixture(std::optional<bool> clients, bool acks = true) {
    helper = std::make_unique<test::FakeHelper>(socket(), clients, acks);
    auto bound = feeder.connect(socket(), true);
    EXPECT_TRUE(bound) << (bound ? "" : bound.failure().detail.toStdString());
    EXPECT_TRUE(test::waitUntil([&] { return helper->mapped(); }));
  }
  QString socket() const { return dir.path() + QStringLiteral("/camera.sock"); }
  // Ticks of the media clock for `seconds`, a fresh picture every 1/30 s as
  // the frame engine would put it; the frames the helper received meanwhile.
  int run(double seconds, uint8_t blue = 200) {
    const size_t before = helper->frames();
    const int steps = int(seconds * 30 + 0.5);
    for (int i = 0; i < steps; ++i) {
      store.put(picture(blue), sourceid::vcam);
      clock.advance(1.0 / 30.0);
      feeder.queue().sync([] {});
      // Acknowledged before the next tick, as a helper on time would.
      EXPECT_TRUE(test::waitUntil([&] { return int(helper->frames()) == feeder.framesSent(); }));
    }
    return int(helper->frames() - before);
  }
  // Ticks as run() does, a step at a time, until `done` holds; false when
  // `seconds` of the clock pass first.
  bool runUntil(const std::function<bool()>& done, double seconds) {
    for (int i = int(seconds * 30 + 0.5); i > 0; --i) {
      run(1.0 / 30.0);
      if (done()) return true;
    }
    return false;
  }
  // The timer's first tick runs at once: waited for, so that it reads the
  // clock before the test moves it and every later tick falls where planned.
  void start() {
    feeder.startTimer();
    feeder.queue().sync([] {});
  }
  PixelBufferRef picture(uint8_t blue) {
    if (!pictures.count(blue)) pictures[blue] = solid(blue);
    return pictures[blue];
  }

  FakeMediaClock clock{100.0};
  QTemporaryDir dir;
  FrameStore store;
  Feeder feeder{store};
  std::unique_ptr<test::FakeHelper> helper;
  std::map<uint8_t, PixelBufferRef> pictures;
};

void tick(Feeder& feeder) {
  feeder.queue().sync([&] { feeder.sendFrame(); });
}

}  // namespace

TEST(FeederTest, SendsTheNewestPictureIntoASlotTheHelperDoesNotHold) {
  FeederFixture f(true);
  for (uint8_t blue : {10, 20, 30, 40}) {
    f.store.put(f.picture(blue), sourceid::vcam);
    tick(f.feeder);
    ASSERT_TRUE(test::waitUntil([&] { return int(f.helper->frames()) == f.feeder.framesSent(); }));
  }
  const auto seen = f.helper->seen();
  ASSERT_EQ(seen.size(), 4u);
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].blue, 10 * (i + 1));
    if (i) {
      EXPECT_NE(seen[i].slot, seen[i - 1].slot);  // never over the picture the helper shows
    }
  }
}

TEST(FeederTest, APictureIsSentWhileYoungerThanOneSecond) {
  struct Case {
    double age;
    bool sent;
  };
  for (const Case& c : {Case{0.99, true}, Case{1.0, false}, Case{5.0, false}}) {
    FeederFixture f(true);
    f.store.put(f.picture(50), sourceid::vcam);
    f.clock.advance(c.age);
    tick(f.feeder);
    EXPECT_EQ(f.feeder.framesSent(), c.sent ? 1 : 0) << c.age;
  }
  FeederFixture f(true);
  tick(f.feeder);  // nothing stored under "__vcam__"
  EXPECT_EQ(f.feeder.framesSent(), 0);
}

TEST(FeederTest, AnUnacknowledgedFrameFillsTheQueueAndTheTicksAreSkipped) {
  FeederFixture f(true, /*acks=*/false);
  f.start();
  f.run(1.0);
  EXPECT_EQ(f.helper->frames(), 1u);
}

TEST(FeederTest, SlowsToTwoASecondWhileNobodyWatchesAndComesBack) {
  FeederFixture f(false);
  f.start();
  f.run(0.5);
  EXPECT_FALSE(f.feeder.fullRate());  // within 0.5 s of "clnt 0"
  const int idle = f.run(2.0);
  EXPECT_GE(idle, 3);
  EXPECT_LE(idle, 5);
  f.helper->sayClients(true);
  // The next idle tick reads the "1": at most half a second of the clock away.
  EXPECT_TRUE(f.runUntil([&] { return f.feeder.fullRate(); }, Feeder::kIdleInterval + 1.0 / 30.0));
  EXPECT_GE(f.run(1.0), 28);
}

// Idle ticks keep their deadlines; the one after a late tick comes a little
// less than half a second after it, and must read "clnt" all the same.
TEST(FeederTest, AnIdleTickReadsClntHoweverLateTheTickBeforeIt) {
  FeederFixture f(false);
  tick(f.feeder);
  ASSERT_FALSE(f.feeder.fullRate());
  f.clock.advance(Feeder::kIdleInterval + 0.02);
  tick(f.feeder);
  f.helper->sayClients(true);
  f.clock.advance(Feeder::kIdleInterval - 0.02);
  tick(f.feeder);
  EXPECT_TRUE(f.feeder.fullRate());
}

TEST(FeederTest, WithoutAnyClntItStaysAtFullRateOnOneTimer) {
  FeederFixture f(std::nullopt);
  f.start();
  f.feeder.startTimer();  // a second start makes no second timer
  const int sent = f.run(2.0);
  EXPECT_TRUE(f.feeder.fullRate());
  EXPECT_GE(sent, 58);
  EXPECT_LE(sent, 62);
}

TEST(FeederTest, TheHelperGoingAwayUnbindsAndTellsTheController) {
  FeederFixture f(true);
  std::atomic<int> closed{0};
  f.feeder.setOnClosed([&] { ++closed; });
  f.helper.reset();
  tick(f.feeder);
  EXPECT_EQ(closed.load(), 1);
  EXPECT_FALSE(f.feeder.bound());
  EXPECT_EQ(f.feeder.clientWatching(), std::nullopt);
}

// The controller binds only a helper it keeps: one of another version is
// about to be asked to quit and must not be handed the shared memory first.
TEST(FeederTest, BindsOnlyAHelperOfTheVersionAskedFor) {
  struct Case {
    const char* onlyVersion;
    bool binds;
  };
  for (const Case& c : {Case{"", true}, Case{"test/1", true}, Case{"test/2", false}}) {
    QTemporaryDir dir;
    const QString socket = dir.path() + QStringLiteral("/camera.sock");
    test::FakeHelper helper(socket, true);
    FrameStore store;
    Feeder feeder(store);
    const auto answer = feeder.connect(socket, true, 0.5, QString::fromLatin1(c.onlyVersion));
    ASSERT_TRUE(answer) << c.onlyVersion;
    EXPECT_EQ(answer->hello.version, QStringLiteral("test/1")) << c.onlyVersion;
    EXPECT_EQ(feeder.bound(), c.binds) << c.onlyVersion;
    if (c.binds) {
      EXPECT_TRUE(test::waitUntil([&] { return helper.mapped(); })) << c.onlyVersion;
    }
  }
}
