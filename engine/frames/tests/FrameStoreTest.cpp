/*
 * Checks the frame store through its public calls: pictures go in with put under an identifier and
 * come back through latest and fresh, or reach closures set with setTap and watch. The
 * single-threaded store tests set up a FakeMediaClock before the store, so the times and ages they
 * expect are exact numbers. The last test uses no fake clock and runs writers, readers and a
 * thread of setting changes against one store, then compares call counts. One test covers the
 * helpers that build and classify identifiers.
 */
#include "engine/frames/FrameStore.h"

#include "platform/MediaClock.h"
#include "engine/frames/SourceIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace pellavo {
namespace {

PixelBufferRef smallBuffer() { return PixelBuffer::make(4, 4, PixelFormat::bgra); }

TEST(FrameStore, FreshnessIsStrictlyYoungerThanTheLimit) {
  FakeMediaClock clock(1000.0);
  FrameStore store;
  auto buffer = smallBuffer();
  store.put(buffer, "av:cam");
  struct Case {
    double age;
    bool fresh;
  };
  // The picture is stored once at 1000 and only the clock moves: 1.49 is under the limit of 1.5,
  // while 1.5 itself is already too old.
  for (const Case& c : {Case{0, true}, Case{1.49, true}, Case{1.5, false}, Case{3, false}}) {
    clock.set(1000.0 + c.age);
    EXPECT_EQ(store.fresh("av:cam", 1.5) == buffer, c.fresh) << c.age;
    // latest never looks at the age.
    ASSERT_TRUE(store.latest("av:cam"));
    EXPECT_EQ(store.latest("av:cam")->time, 1000.0);
  }
  // touch re-stamps the same picture.
  store.touch("av:cam");
  EXPECT_EQ(store.fresh("av:cam", 1.5), buffer);
  // 1003 is the clock as the last case left it, 1000 + 3, so changing that case changes this
  // number too.
  EXPECT_EQ(store.latest("av:cam")->time, 1003.0);
}

TEST(FrameStore, TouchAndRemove) {
  FakeMediaClock clock;
  FrameStore store;
  // Re-stamping an identifier that holds nothing must not create an entry for it.
  store.touch("never");
  EXPECT_FALSE(store.latest("never"));
  store.put(smallBuffer(), "test.bars");
  store.remove("test.bars");
  EXPECT_FALSE(store.latest("test.bars"));
  auto again = smallBuffer();
  store.put(again, "test.bars");
  EXPECT_EQ(store.latest("test.bars")->buffer, again);
  store.put(nullptr, "test.bars");  // ignored
  EXPECT_EQ(store.latest("test.bars")->buffer, again);
}

TEST(FrameStore, BlockedIdentifiersAreStoredButWithheld) {
  FakeMediaClock clock;
  FrameStore store;
  store.setBlocked({"av:a"});
  auto buffer = smallBuffer();
  store.put(buffer, "av:a");
  EXPECT_FALSE(store.latest("av:a"));
  EXPECT_EQ(store.fresh("av:a", 10), nullptr);
  // Each call replaces the whole set, so naming only av:b releases av:a. The picture put while it
  // was blocked then shows without a new put.
  store.setBlocked({"av:b"});
  ASSERT_TRUE(store.latest("av:a"));
  EXPECT_EQ(store.latest("av:a")->buffer, buffer);
}

// What a reader could see differently counts as a change; the same picture
// stored again or re-stamped does not. The count is the store's: another
// store's readers (another studio's monitors) see no change.
TEST(FrameStore, ChangesCountWhatAReaderCouldSeeDifferently) {
  FakeMediaClock clock;
  FrameStore store;
  const FrameStore other;
  const auto buffer = smallBuffer();
  struct Case {
    const char* name;
    std::function<void()> act;
    bool change;
  };
  // The cases run in this order on one store and each starts from what the one before left: the
  // repeated picture needs the first, and the removal happens while test.a is still blocked yet
  // counts as a change.
  const Case cases[] = {
      {"a first picture", [&] { store.put(buffer, "test.a"); }, true},
      {"the same picture again", [&] { store.put(buffer, "test.a"); }, false},
      {"a re-stamp", [&] { store.touch("test.a"); }, false},
      {"another picture", [&] { store.put(smallBuffer(), "test.a"); }, true},
      {"another blocked set", [&] { store.setBlocked({"test.a"}); }, true},
      {"the same blocked set", [&] { store.setBlocked({"test.a"}); }, false},
      {"a removal", [&] { store.remove("test.a"); }, true},
      {"removing what is not there", [&] { store.remove("test.a"); }, false},
      {"a null picture", [&] { store.put(nullptr, "test.a"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t before = store.changes(), otherBefore = other.changes();
    c.act();
    EXPECT_EQ(store.changes() != before, c.change);
    EXPECT_EQ(other.changes(), otherBefore);
  }
}

TEST(FrameStore, ReplacedPicturesGoBackToTheirPool) {
  FakeMediaClock clock;
  FrameStore store;
  auto pool = PixelBufferPool::create(8, 8, PixelFormat::bgra);
  store.put(pool->make(), "av:a");
  EXPECT_EQ(pool->outstanding(), 1);
  // The pool's buffers are passed as temporaries, leaving the store as their holder. Replacing the
  // first must release it, so one stays out rather than two.
  store.put(pool->make(), "av:a");
  EXPECT_EQ(pool->outstanding(), 1);
  store.remove("av:a");
  EXPECT_EQ(pool->outstanding(), 0);
}

TEST(FrameStore, InternalIdentifiersSkipTheTapButReachWatchers) {
  FakeMediaClock clock(50.0);
  FrameStore store;
  std::vector<QString> tapped;
  std::vector<double> watchedTimes;
  store.setTap([&](const QString& id, const PixelBufferRef& buffer, double time) {
    EXPECT_TRUE(buffer);
    EXPECT_EQ(time, 50.0);
    tapped.push_back(id);
  });
  // Three internal identifiers come first, then three external ones. All six are watched, but only
  // the last three may reach the tap.
  for (const QString& id : {sourceid::program, sourceid::scene(QUuid::createUuid()), QString("__vcam__"),
                            QString("av:cam"), QString("screen:1"), QString("democam")}) {
    store.watch(id, [&](const PixelBufferRef&, double time) { watchedTimes.push_back(time); });
    store.put(smallBuffer(), id);
  }
  EXPECT_EQ(tapped, (std::vector<QString>{"av:cam", "screen:1", "democam"}));
  EXPECT_EQ(watchedTimes.size(), 6u);

  // A second tap replaces the first; clearing stops all calls.
  int second = 0;
  store.setTap([&](const QString&, const PixelBufferRef&, double) { ++second; });
  store.put(smallBuffer(), "av:cam");
  EXPECT_EQ(tapped.size(), 3u);
  EXPECT_EQ(second, 1);
  store.setTap(nullptr);
  store.unwatch("av:cam");
  store.put(smallBuffer(), "av:cam");
  EXPECT_EQ(second, 1);
  // Six puts in the loop and one under the second tap make 7; the last put came after unwatch and
  // adds none.
  EXPECT_EQ(watchedTimes.size(), 7u);
}

TEST(FrameStore, TapAndWatchersMayChangeTheStoreFromTheirCall) {
  // Closures run with no store lock held, so they may call back in.
  FakeMediaClock clock;
  FrameStore store;
  store.setTap([&](const QString& id, const PixelBufferRef& buffer, double) {
    // This put runs while the tap is still set, so the copy needs an identifier that skips the
    // tap; otherwise the closure would call itself without end.
    store.put(buffer, "__copy__" + id);
    store.setTap(nullptr);  // replacing the tap while it runs keeps this call valid
  });
  store.watch("av:a", [&](const PixelBufferRef&, double) { store.unwatch("av:a"); });
  store.put(smallBuffer(), "av:a");
  EXPECT_TRUE(store.latest("__copy__av:a"));
}

TEST(SourceIds, InternalIdentifiers) {
  EXPECT_TRUE(sourceid::isInternal(sourceid::program));
  EXPECT_TRUE(sourceid::isInternal(sourceid::scene(QUuid("{12345678-1234-1234-1234-123456789abc}"))));
  EXPECT_EQ(sourceid::scene(QUuid("{12345678-1234-1234-1234-123456789abc}")),
            "scene:12345678-1234-1234-1234-123456789ABC");
  EXPECT_FALSE(sourceid::isInternal(sourceid::camera("x")));
  EXPECT_FALSE(sourceid::isInternal(sourceid::guestScreen("7")));
  EXPECT_EQ(sourceid::guestScreen("7"), "screen:guest7");
  EXPECT_FALSE(sourceid::isInternal("_single"));
}

// Writers, readers and a thread that changes the tap, watchers and blocked
// set all at once. Run under ThreadSanitizer as well.
TEST(FrameStore, ManyWritersAndReaders) {
  FrameStore store;
  auto pool = PixelBufferPool::create(16, 16, PixelFormat::bgra, std::nullopt, 64);
  constexpr int kWriters = 8;
  constexpr int kReaders = 4;
  constexpr int kPuts = 400;
  std::atomic<int> tapCalls{0};
  std::atomic<int> externalPuts{0};
  std::atomic<int> watcherCalls{0};
  std::atomic<int> sharedPuts{0};
  std::atomic<bool> stop{false};
  store.setTap([&](const QString&, const PixelBufferRef& buffer, double) {
    if (buffer) ++tapCalls;
  });
  store.watch("shared", [&](const PixelBufferRef&, double) { ++watcherCalls; });

  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      const QString own = QString("av:%1").arg(w);
      const QString internal = QString("__w%1__").arg(w);
      for (int i = 0; i < kPuts; ++i) {
        auto buffer = pool->make();
        // The pool may return no buffer; a plain one keeps every round putting a picture, so the
        // counts below stay complete.
        if (!buffer) buffer = PixelBuffer::make(16, 16, PixelFormat::bgra);
        // Written before put, while no other thread can reach the buffer.
        buffer->row(0)[0] = static_cast<uint8_t>(i);
        // Of 400 rounds, i % 3 gives 134 to the writer's own identifier, 133 to shared and 133 to
        // the internal one. Eight writers thus make 8 * 267 = 2136 external puts and 8 * 133 =
        // 1064 shared ones.
        switch (i % 3) {
          case 0:
            store.put(buffer, own);
            ++externalPuts;
            break;
          case 1:
            store.put(buffer, "shared");
            ++externalPuts;
            ++sharedPuts;
            break;
          default:
            store.put(buffer, internal);
        }
        if (i % 50 == 0) store.touch(own);
      }
    });
  }
  std::atomic<int> reads{0};
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&, r] {
      while (!stop.load()) {
        for (int w = 0; w < kWriters; ++w) {
          if (auto frame = store.latest(QString("av:%1").arg(w))) {
            EXPECT_TRUE(frame->buffer);
            EXPECT_NE(frame->buffer->serial(), 0u);
          }
          if (auto buffer = store.fresh("shared", 100)) ++reads;
        }
        if (r == 0) store.remove("__w0__");
      }
    });
  }
  threads.emplace_back([&] {
    int i = 0;
    while (!stop.load()) {
      store.setBlocked(i % 2 ? QSet<QString>{"av:1", "av:2"} : QSet<QString>{});
      store.watch("av:3", [](const PixelBufferRef&, double) {});
      store.unwatch("av:3");
      ++i;
    }
  });
  // The writers were added first and hold indexes 0 to 7. Readers and the changing thread loop
  // until stop, so it is set only once all puts are done.
  for (int w = 0; w < kWriters; ++w) threads[static_cast<size_t>(w)].join();
  stop = true;
  for (size_t t = kWriters; t < threads.size(); ++t) threads[t].join();

  // Equal counts mean no put lost its call or made two, including puts under av:1 and av:2 while
  // they were blocked.
  EXPECT_EQ(tapCalls.load(), externalPuts.load());
  EXPECT_EQ(watcherCalls.load(), sharedPuts.load());
  // The changing thread may have ended with av:1 and av:2 blocked, which would hide their pictures
  // here.
  store.setBlocked({});
  for (int w = 0; w < kWriters; ++w) EXPECT_TRUE(store.latest(QString("av:%1").arg(w)));
}

}  // namespace
}  // namespace pellavo
