/*
 * Drives CameraCore with a hand-moved clock, a real shared-memory file and one fake output, and
 * checks which picture shows, when watchers are reported and when the helper ends. CoreFixture
 * starts the core and hands it the memory on the queue, and the tests then play studio and reader
 * against it. Time moves only through clock.advance(). The empty queue.sync() after it waits for
 * the work this put on the queue, so results are read only after both.
 */
#include "camera-extension/CameraCore.h"

#include "platform/MediaClock.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace pellavo;
using namespace pellavo::camera;

namespace {

// Keeps the picture's address, not its pixels: that is enough to tell the placeholder from a slot.
struct Written {
  const uint8_t* data;
  double time;
};

// Wants a picture at every tick and logs each write. With `present` false open() fails, as on a
// machine without this output. `watch` is public so that a test can play the readers by calling it
// with +1 or −1.
class FakeOutput final : public CameraOutput {
 public:
  explicit FakeOutput(std::vector<Written>& log, bool present = true) : log_(log), present_(present) {}
  QString name() const override { return QStringLiteral("pipewire"); }
  bool open(WatchChange onWatch) override {
    watch = std::move(onWatch);
    opened_ = present_;
    return opened_;
  }
  bool isOpen() const override { return opened_; }
  bool wants(double) override { return true; }
  void write(const PictureView& picture, double now) override { log_.push_back({picture.data, now}); }
  WatchChange watch;

 private:
  std::vector<Written>& log_;
  bool present_;
  bool opened_ = false;
};

struct CoreFixture {
  explicit CoreFixture(bool present = true) {
    auto output = std::make_unique<FakeOutput>(written, present);
    // Taken before ownership moves into the core, and good only as long as the core lives.
    fake = output.get();
    std::vector<std::unique_ptr<CameraOutput>> outputs;
    outputs.push_back(std::move(output));
    CameraCore::Services hooks;
    hooks.clients = [this](bool on) { clients.push_back(on); };
    hooks.outputs = [this](message::Outputs o) { reported.push_back(o); };
    hooks.exit = [this](int status) { exitStatus = status; };
    core = std::make_unique<CameraCore>(queue, std::move(outputs), hooks);
    memory = *SinkMemory::create();
    queue.sync([this] {
      core->start();
      // map() takes ownership of the descriptor it is given, so it gets a duplicate and `memory`
      // keeps its own. Both map the same file, which is how a byte written through writableSlot()
      // shows up in the core's picture.
      core->setSink(*SinkMemory::map(dup(memory->fd()), standardLayout()));
    });
  }
  bool send(int slot) {
    return queue.sync([&] { return core->takeFrame({slot, 0, kWidth, kHeight, kStride}); });
  }
  const uint8_t* shown(double at) {
    return queue.sync([&] { return core->current(at).data; });
  }

  FakeMediaClock clock{100.0};
  SerialQueue queue{"pellavo.camera"};
  std::vector<Written> written;
  std::vector<bool> clients;
  std::vector<message::Outputs> reported;
  std::atomic<int> exitStatus{-1};
  FakeOutput* fake = nullptr;
  std::shared_ptr<SinkMemory> memory;
  // Declared last and so destroyed first, while the queue, the log and the vectors its hooks write
  // to still exist.
  std::unique_ptr<CameraCore> core;
};

}  // namespace

TEST(CameraCoreTest, TheNewestPictureUntilItIsASecondOldThenThePlaceholder) {
  CoreFixture f;
  const uint8_t* placeholder = f.core->placeholder().data();
  EXPECT_EQ(f.shown(100.0), placeholder);  // nothing fed yet
  ASSERT_TRUE(f.send(1));
  struct Case {
    double age;
    bool fresh;
  };
  // The picture was sent at 100.0 and is fresh for ages from 0 up to but not including 1 s: 0.99
  // still shows it, 1.0 no longer does. Asking for 99.5 gives a negative age, which counts as
  // stale as well.
  for (const Case& c : {Case{0.0, true}, Case{0.99, true}, Case{1.0, false}, Case{-0.5, false}}) {
    const uint8_t* expected = c.fresh ? nullptr : placeholder;
    const uint8_t* got = f.shown(100.0 + c.age);
    if (c.fresh) EXPECT_NE(got, placeholder) << c.age;
    else EXPECT_EQ(got, expected) << c.age;
  }
  // The tick hands the same choice to the outputs.
  f.clock.advance(1.0 / 30.0);
  f.queue.sync([] {});
  ASSERT_FALSE(f.written.empty());
  EXPECT_NE(f.written.back().data, placeholder);
  // The clock now stands at about 101.03, so the picture from 100.0 is past its second and the
  // tick writes the placeholder.
  f.clock.advance(1.0);
  f.queue.sync([] {});
  EXPECT_EQ(f.written.back().data, placeholder);
}

TEST(CameraCoreTest, StoppingTheSinkShowsThePlaceholderAtOnce) {
  CoreFixture f;
  ASSERT_TRUE(f.send(0));
  EXPECT_NE(f.shown(100.1), f.core->placeholder().data());
  f.queue.sync([&] { f.core->studioLeft(); });
  EXPECT_EQ(f.shown(100.1), f.core->placeholder().data());
  EXPECT_FALSE(f.send(1));  // no memory: nothing is read
}

// Each bad frame breaks one bound: the slot number, the height or the stride. The 9 written into
// slot 2 shows afterwards that a refusal leaves the current picture in place.
TEST(CameraCoreTest, AFrameOutsideItsSlotIsRefusedAndTheOldOneStays) {
  CoreFixture f;
  f.memory->writableSlot(2)[0] = 9;
  ASSERT_TRUE(f.send(2));
  for (const message::Frame& bad : {message::Frame{3, 0, kWidth, kHeight, kStride},
                                    message::Frame{0, 0, kWidth, kHeight + 1, kStride},
                                    message::Frame{0, 0, kWidth, kHeight, kStride * 2}})
    EXPECT_FALSE(f.queue.sync([&] { return f.core->takeFrame(bad); }));
  EXPECT_EQ(f.shown(100.1)[0], 9);
}

TEST(CameraCoreTest, WatchersCountStartsAndStopsNeverBelowZero) {
  // The hook hears only of steps between zero and one. The count runs 1, 2, 1, 0, the two extra
  // stops leave it at 0, and the final start brings it to 1 again.
  CoreFixture f;
  f.fake->watch(+1);
  f.fake->watch(+1);
  f.fake->watch(-1);
  EXPECT_TRUE(f.core->watched());
  EXPECT_EQ(f.clients, std::vector<bool>{true});  // one leaving of two changes nothing
  f.fake->watch(-1);
  f.fake->watch(-1);
  f.fake->watch(-1);
  EXPECT_FALSE(f.core->watched());
  EXPECT_EQ(f.clients, (std::vector<bool>{true, false}));
  f.fake->watch(+1);  // more stops than starts left the count at zero, not below
  EXPECT_TRUE(f.core->watched());
}

TEST(CameraCoreTest, OnlyTheTextOneEndsTheHelper) {
  CoreFixture f;
  // Near misses, down to a trailing space, must not count as the text 1. Waiting 0.1 s each time
  // is longer than the 0.05 s an accepted quit takes, so a wrongly accepted one would show.
  for (const QByteArray& value : {QByteArray("0"), QByteArray("true"), QByteArray("\x01\xff", 2), QByteArray("1 ")}) {
    f.core->handleQuit(value);
    f.clock.advance(0.1);
    f.queue.sync([] {});
    EXPECT_EQ(f.exitStatus.load(), -1) << value.toHex().constData();
  }
  f.core->handleQuit("1");
  f.clock.advance(0.04);
  f.queue.sync([] {});
  EXPECT_EQ(f.exitStatus.load(), -1);  // not before 0.05 s
  // 0.04 + 0.02 puts the clock 0.06 s after the request, just past the delay.
  f.clock.advance(0.02);
  f.queue.sync([] {});
  EXPECT_EQ(f.exitStatus.load(), 0);
}

// Once the studio has gone the helper shows the still it left while a
// program watches, and ends a minute after the last one stops watching; one
// that comes back within the minute, or a studio that feeds it again, keeps it.
TEST(CameraCoreTest, WithoutAStudioItEndsAMinuteAfterTheLastWatcher) {
  CoreFixture f;
  const auto step = [&f](double seconds) {
    f.clock.advance(seconds);
    f.queue.sync([] {});
  };
  f.memory->writableSlot(1)[0] = 77;
  ASSERT_TRUE(f.send(1));
  f.fake->watch(+1);
  // The order matters: the still is kept first, and only then does the studio leave. The next test
  // leaves out the first call and gets the placeholder instead.
  f.queue.sync([&] {
    f.core->keepClosingStill();
    f.core->studioLeft();
  });
  step(120);
  EXPECT_EQ(f.exitStatus.load(), -1);
  // Asked for 300 s after the frame was sent, where a live picture would have given way to the
  // placeholder after one.
  EXPECT_EQ(f.shown(400)[0], 77);  // the still, however old
  f.fake->watch(-1);
  // The countdown begins at the tick that finds nobody watching, not inside watch(−1), so one tick
  // is run before the long step.
  step(1.0 / 30.0);
  step(30);
  EXPECT_TRUE(f.queue.sync([&] { return f.core->lingering(); }));
  f.fake->watch(+1);  // back within the minute
  step(1.0 / 30.0);
  EXPECT_FALSE(f.queue.sync([&] { return f.core->lingering(); }));
  step(120);
  EXPECT_EQ(f.exitStatus.load(), -1);
  f.fake->watch(-1);
  step(1.0 / 30.0);  // the next tick sees the watcher gone
  // 59 s stays within the minute; the two after it make 61 and end the helper.
  step(59);
  EXPECT_EQ(f.exitStatus.load(), -1);
  step(2);
  EXPECT_EQ(f.exitStatus.load(), 0);
}

TEST(CameraCoreTest, AStudioThatFeedsAgainOrCrashedChangesWhatShows) {
  CoreFixture f;
  ASSERT_TRUE(f.send(0));
  // Gone without its still (a crash): the placeholder, and the countdown at once with nobody watching.
  f.queue.sync([&] { f.core->studioLeft(); });
  EXPECT_EQ(f.shown(100.1), f.core->placeholder().data());
  EXPECT_TRUE(f.queue.sync([&] { return f.core->lingering(); }));
  // A studio that starts again within the minute feeds the same helper.
  f.queue.sync([&] { f.core->setSink(*SinkMemory::map(dup(f.memory->fd()), standardLayout())); });
  EXPECT_FALSE(f.queue.sync([&] { return f.core->lingering(); }));
  // Twice the minute with nobody watching and no new frame: having its memory again is enough to
  // keep the helper.
  f.clock.advance(120);
  f.queue.sync([] {});
  EXPECT_EQ(f.exitStatus.load(), -1);
}

TEST(CameraCoreTest, NoOutputIsReportedAndTriedAgainEveryFiveSeconds) {
  CoreFixture f(false);
  // The single report came from start() in the fixture. The failed attempt five seconds later
  // finds the same state and adds none.
  ASSERT_EQ(f.reported.size(), 1u);
  EXPECT_EQ(f.reported[0], (message::Outputs{false, false}));
  f.clock.advance(5.0);
  f.queue.sync([] {});
  EXPECT_EQ(f.reported.size(), 1u);  // unchanged: not reported again
  EXPECT_TRUE(f.written.empty());
}

TEST(CameraCoreTest, PlaceholderPixels) {
  const auto pixels = CameraCore::makePlaceholder();
  auto at = [&](int x, int y) {
    // Four bytes per pixel, with rows a stride apart.
    const uint8_t* p = pixels.data() + size_t(y) * kStride + size_t(x) * 4;
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  const std::array<int, 4> grey{24, 24, 24, 255}, bar{140, 140, 140, 255};
  struct Probe {
    int x, y;
    std::array<int, 4> colour;
  };
  // The probes sit just inside and just outside the bar's edges: it covers columns 841 to 1079 and
  // rows 538 to 542.
  for (const Probe& p : {Probe{0, 0, grey}, Probe{1919, 1079, grey}, Probe{960, 540, bar}, Probe{841, 538, bar},
                         Probe{1079, 542, bar}, Probe{840, 540, grey}, Probe{1080, 540, grey}, Probe{960, 537, grey},
                         Probe{960, 543, grey}})
    EXPECT_EQ(at(p.x, p.y), p.colour) << p.x << ',' << p.y;
  int barPixels = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) barPixels += at(x, y)[0] == 140;
  // 239 columns by 5 rows are 1195 pixels. The count rules out gaps and stray pixels that the
  // probes would miss.
  EXPECT_EQ(barPixels, 5 * 239);
}
