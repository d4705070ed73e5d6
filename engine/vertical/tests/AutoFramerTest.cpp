#include "engine/vertical/AutoFramer.h"

#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>

namespace pellavo {
namespace {

constexpr double kTall = 9.0 / 16;
constexpr double kWide = 16.0 / 9;

// Answers the face it is told to, counting the detections.
struct ScriptedFinder : FaceFinder {
  std::vector<VerticalLayout::Face> faces;
  std::atomic<int> calls{0};
  std::mutex lock;
  std::vector<VerticalLayout::Face> find(const PixelBuffer&) override {
    ++calls;
    std::lock_guard guard(lock);
    return faces;
  }
  void show(std::vector<VerticalLayout::Face> f) {
    std::lock_guard guard(lock);
    faces = std::move(f);
  }
};

struct Framing : ::testing::Test {
  FakeMediaClock clock{1000};
  FrameStore store;
  AutoFramer framer{store};
  std::shared_ptr<ScriptedFinder> finder = std::make_shared<ScriptedFinder>();
  PixelBufferRef picture = PixelBuffer::make(64, 36, PixelFormat::bgra);
  void SetUp() override { framer.setFinder(finder); }
  NRect step(double now) {
    const NRect r = framer.cropForPicture("cam", picture, kTall, kWide, now);
    framer.drain();
    return r;
  }
};

TEST_F(Framing, WithoutPictureTheCropIsCentredAndNothingIsAsked) {
  const NRect r = framer.crop("absent", kTall, 5);
  EXPECT_DOUBLE_EQ(r.w, 0.31640625);
  EXPECT_DOUBLE_EQ(r.h, 1);
  EXPECT_DOUBLE_EQ(r.x, 0.341796875);
  EXPECT_DOUBLE_EQ(r.y, 0);
  for (int i = 0; i < 5; ++i) framer.cropForPicture("cam", nullptr, kTall, kWide, 5 + i);
  const auto t = framer.track("cam");
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->busy);
  EXPECT_EQ(t->asked, -100);
  EXPECT_EQ(finder->calls, 0);
  // A slot as wide as the picture shows all of it; a wider one a band of full width.
  EXPECT_EQ(framer.cropForPicture("same", nullptr, kWide, kWide, 1), (NRect{0, 0, 1, 1}));
  const NRect band = framer.cropForPicture("band", nullptr, 3.0, kWide, 1);
  EXPECT_DOUBLE_EQ(band.w, 1);
  EXPECT_LT(band.h, 1);
}

TEST_F(Framing, TheFreshStoredPictureIsFramed) {
  store.put(picture, "cam");
  finder->show({{0.2, 0.4, 0.1, 0.2}});
  framer.crop("cam", kTall, 1);
  framer.drain();
  EXPECT_EQ(finder->calls, 1);
  ASSERT_TRUE(framer.zone("cam"));
  EXPECT_DOUBLE_EQ(framer.zone("cam")->x, 0.2);
  EXPECT_EQ(framer.pictureAspect("cam"), 64.0 / 36);
  // A picture older than 1.5 s is not looked at.
  clock.advance(2);
  framer.crop("cam", kTall, 3);
  framer.drain();
  EXPECT_EQ(finder->calls, 1);
}

TEST_F(Framing, SnapsGlidesHoldsAndStaysInside) {
  finder->show({{0.3, 0.45, 0.08, 0.15}});
  step(0);  // asks; the answer is folded in
  const NRect snapped = step(1.0 / 30);
  EXPECT_NEAR(snapped.x + snapped.w / 2, 0.3, 1e-9);  // the first face snaps the crop onto it

  // Small moves inside the dead zone leave the crop still.
  double t = 1.0 / 30;
  for (double x : {0.305, 0.31, 0.302}) {
    finder->show({{x, 0.45, 0.08, 0.15}});
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(step(t += 1.0 / 30).x, snapped.x, 1e-9);
  }

  // Walking across the frame: the crop follows without jumps and never leaves the picture.
  double previous = snapped.x;
  for (int i = 0; i < 180; ++i) {
    const double x = std::min(0.98, 0.3 + i * 0.01);
    finder->show({{x, 0.45, 0.08, 0.15}});
    const NRect r = step(t += 1.0 / 30);
    EXPECT_LE(std::abs(r.x - previous), 1.0 / 18) << i;
    EXPECT_GE(r.x, -1e-12);
    EXPECT_LE(r.x + r.w, 1 + 1e-12);
    EXPECT_GE(r.y, -1e-12);
    EXPECT_LE(r.y + r.h, 1 + 1e-12);
    previous = r.x;
  }
  EXPECT_NEAR(previous, 1 - 0.31640625, 0.01);  // caught up at the right edge

  // Gone for more than 3 s: it glides back to the centre.
  finder->show({});
  NRect r;
  for (int i = 0; i < 300; ++i) r = step(t += 1.0 / 30);
  EXPECT_NEAR(r.x, 0.341796875, 0.005);
}

TEST_F(Framing, DetectionsAreSpacedAndOnePerSource) {
  finder->show({{0.5, 0.5, 0.1, 0.2}});
  step(0);
  step(0.05);  // too soon
  EXPECT_EQ(finder->calls, 1);
  step(0.12);
  EXPECT_EQ(finder->calls, 2);
  int before = finder->calls;
  for (int i = 1; i <= 30; ++i) step(0.12 + i / 30.0);  // one second at 30 ticks
  EXPECT_LE(finder->calls - before, 9);

  // A detection still running blocks the next one however long it takes.
  struct Blocking : FaceFinder {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> calls{0};
    std::vector<VerticalLayout::Face> find(const PixelBuffer&) override {
      ++calls;
      std::unique_lock guard(m);
      cv.wait(guard, [&] { return open; });
      return {};
    }
  };
  auto slow = std::make_shared<Blocking>();
  framer.setFinder(slow);
  framer.cropForPicture("other", picture, kTall, kWide, 0);
  for (int i = 1; i < 20; ++i) framer.cropForPicture("other", picture, kTall, kWide, i);
  EXPECT_TRUE(framer.track("other")->busy);
  {
    std::lock_guard guard(slow->m);
    slow->open = true;
  }
  slow->cv.notify_all();
  framer.drain();
  EXPECT_EQ(slow->calls, 1);
  EXPECT_FALSE(framer.track("other")->busy);
}

TEST(FaceDetection, GroupsOnlyFacesOfSimilarHeightThatFit) {
  struct Fixed : FaceFinder {
    std::vector<VerticalLayout::Face> f;
    std::vector<VerticalLayout::Face> find(const PixelBuffer&) override { return f; }
  } finder;
  PixelBufferRef picture = PixelBuffer::make(16, 9, PixelFormat::bgra);
  finder.f = {{0.4, 0.5, 0.1, 0.2}, {0.55, 0.5, 0.1, 0.18}};
  auto g = AutoFramer::detectFaces(finder, *picture, 0.85 * 0.31640625);
  ASSERT_TRUE(g);
  EXPECT_NEAR(g->x, 0.475, 1e-9);
  EXPECT_NEAR(g->w, 0.25, 1e-9);
  // Too wide for the crop, or a group width of 0: the largest face alone.
  EXPECT_NEAR(AutoFramer::detectFaces(finder, *picture, 0.2)->x, 0.4, 1e-9);
  EXPECT_NEAR(AutoFramer::detectFaces(finder, *picture, 0)->x, 0.4, 1e-9);
  // A much smaller face is left out of the group.
  finder.f = {{0.4, 0.5, 0.1, 0.2}, {0.45, 0.5, 0.04, 0.09}};
  EXPECT_NEAR(AutoFramer::detectFaces(finder, *picture, 0.3)->x, 0.4, 1e-9);
  finder.f = {};
  EXPECT_FALSE(AutoFramer::detectFaces(finder, *picture, 0.3));
}

TEST(FramingStep, TimeStepIsCappedAndNeverNegative) {
  AutoFramer::Track t;
  t.tx = 0.6;
  t.seen = 14;  // no return to the centre within this test's times
  t.step(0.3, 1, 10);  // first step: dt 0
  EXPECT_DOUBLE_EQ(t.cx, 0.5);
  AutoFramer::Track capped = t, far = t;
  capped.step(0.3, 1, 10.1);
  far.step(0.3, 1, 15);
  EXPECT_DOUBLE_EQ(capped.cx, far.cx);
  EXPECT_GT(far.cx, 0.5);
  const double cx = far.cx;
  far.step(0.3, 1, 12);  // the clock went back
  EXPECT_DOUBLE_EQ(far.cx, cx);
}


// A detection made outside the framer (a lab's, frame by frame) moves the crop
// as the framer's own would; forgetting the source starts it afresh.
TEST_F(Framing, AnOutsideDetectionLocksTheCropAndForgettingCentresItAgain) {
  framer.observe("cam", VerticalLayout::Face{0.25, 0.5, 0.1, 0.2}, 10);
  const NRect locked = framer.cropForPicture("cam", nullptr, kTall, kWide, 10);
  EXPECT_NEAR(locked.x + locked.w / 2, 0.25, 1e-9);
  EXPECT_EQ(finder->calls, 0);
  framer.forget("cam");
  EXPECT_FALSE(framer.track("cam"));
  const NRect fresh = framer.cropForPicture("cam", nullptr, kTall, kWide, 10);
  EXPECT_DOUBLE_EQ(fresh.x + fresh.w / 2, 0.5);
}

}  // namespace
}  // namespace pellavo
