// The render engine's queue: stale requests, the newest still, failures.

#include "editor/playback/EditorRenderEngine.h"
#include "editor/render/EditorRenderer.h"
#include "engine/frames/FrameStore.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <future>

namespace pellavo {
namespace {

// Drives a render engine through two doors: composition requests handed to an EditorCompositor,
// and stills asked of the engine itself. A request finds its engine through its instruction and
// reports back through one of three callbacks, which the tests turn into a number. To make
// requests overlap on purpose, a test blocks the engine's queue first, piles up work and then lets
// it run. The engine's counters, last frame and edit numbers, together with the frame store, then
// show what was really drawn.
std::shared_ptr<EditorRenderEngine> engineFor(double duration, FrameStore& store) {
  auto snap = std::make_shared<EditorSnapshot>();
  snap->duration = snap->storyEnd = duration;
  return std::make_shared<EditorRenderEngine>(std::make_unique<EditorRenderer>(nullptr, snap, true), store);
}

// The callbacks capture this object, so it must outlive the request. A promise takes one value
// only, so a request answered twice would throw instead of passing unnoticed.
struct Outcome {
  std::promise<int> done;  // 0 finished, -1 cancelled, else the error's code
  std::shared_ptr<CompositionRequest> request(std::shared_ptr<const EditorInstruction> instruction, double t) {
    auto r = std::make_shared<CompositionRequest>();
    r->time = t;
    r->instruction = std::move(instruction);
    r->newPixelBuffer = [] { return PixelBuffer::make(64, 36, PixelFormat::bgra); };
    r->finish = [this](PixelBufferRef) { done.set_value(0); };
    r->finishWithError = [this](const Failure& f) { done.set_value(f.status); };
    r->finishCancelled = [this] { done.set_value(-1); };
    return r;
  }
};

// Holds the engine's queue until released, so that requests pile up behind it.
struct QueueGate {
  std::promise<void> open;
  explicit QueueGate(EditorRenderEngine& engine) {
    // The waiting job occupies the queue until the promise is set, so a gate must be created
    // before the requests it is to hold back.
    engine.queue().async([f = open.get_future().share()] { f.wait(); });
  }
  void release() { open.set_value(); }
};

TEST(EditorRenderEngine, StaleRequestsAreCancelledUnrenderedAndFailuresCarryTheirCode) {
  FrameStore store;
  auto engine = engineFor(2, store);
  auto instruction = std::make_shared<EditorInstruction>();
  instruction->engine = engine;
  instruction->end = 2;
  EditorCompositor compositor;
  Outcome before, after;
  QueueGate gate(*engine);
  compositor.startRequest(before.request(instruction, 0.5));
  // Only the request at 0.5 has been started by now. The one at 0.6 comes after the cancel and
  // must still be drawn, which gives one skipped and one frame.
  compositor.cancelAllPending();
  compositor.startRequest(after.request(instruction, 0.6));
  gate.release();
  EXPECT_EQ(before.done.get_future().get(), -1);
  EXPECT_EQ(after.done.get_future().get(), 0);
  EXPECT_EQ(engine->stats().skipped, 1);
  EXPECT_EQ(engine->stats().frames, 1) << "the stale one never reached the renderer";
  ASSERT_TRUE(engine->lastFrame());

  // An edit of no length draws nothing: the renderer's failure is code 3.
  auto empty = engineFor(0, store);
  auto emptyInstruction = std::make_shared<EditorInstruction>();
  emptyInstruction->engine = empty;
  Outcome failed, foreign;
  compositor.startRequest(failed.request(emptyInstruction, 0));
  EXPECT_EQ(failed.done.get_future().get(), 3);
  // The failed attempt counts as a frame, since the renderer was asked, but it leaves no last
  // frame.
  EXPECT_EQ(empty->stats().frames, 1);
  EXPECT_FALSE(empty->lastFrame());
  // Without an instruction there is no engine to turn to, and the request fails with code 1.
  compositor.startRequest(foreign.request(nullptr, 0));
  EXPECT_EQ(foreign.done.get_future().get(), 1);
  // No buffer to draw into is code 2, and the renderer is never asked.
  Outcome unbuffered;
  auto noBuffer = unbuffered.request(instruction, 0.7);
  noBuffer->newPixelBuffer = [] { return PixelBufferRef(); };
  compositor.startRequest(noBuffer);
  EXPECT_EQ(unbuffered.done.get_future().get(), 2);
  EXPECT_EQ(engine->stats().frames, 1);

  EditorInstruction ordered;
  ordered.mediaTracks = {{7, "clip:0"}, {3, "clip:1"}, {5, "ov:x"}};
  // The IDs come back in ascending order, not in track order: 7, 3, 5 becomes 3, 5, 7.
  EXPECT_EQ(ordered.requiredSourceTrackIDs(), (std::vector<int>{3, 5, 7}));
  EXPECT_TRUE(EditorInstruction{}.requiredSourceTrackIDs().empty());
}

TEST(EditorRenderEngine, TheNewestStillReplacesAWaitingOne) {
  FrameStore store;
  auto engine = engineFor(2, store);
  bool firstCalled = false, secondCalled = false;
  {
    QueueGate gate(*engine);
    // Both stills go to the same store name and differ in width, 64 against 96, so the kept buffer
    // tells which one was drawn.
    engine->requestStill(0.5, QSize(64, 36), "__editor-a__", false, [&] { firstCalled = true; });
    engine->requestStill(0.7, QSize(96, 54), "__editor-a__", false, [&] { secondCalled = true; });
    gate.release();
  }
  ASSERT_TRUE(test::waitUntil([&] { return secondCalled; }));
  const auto kept = store.latest("__editor-a__");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->buffer->width(), 96) << "only the newer still was drawn";
  // Lets work queued earlier finish, so that a late call of the first callback would still be
  // caught.
  engine->queue().sync([] {});
  EXPECT_FALSE(firstCalled);
  EXPECT_EQ(engine->stillEdit(), engine->appliedEdit());

  // A new snapshot is installed in order; the still after it sees it.
  auto longer = std::make_shared<EditorSnapshot>();
  longer->duration = longer->storyEnd = 5;
  engine->setSnapshot(longer);
  // The wanted number rises as soon as the snapshot is handed over; the applied one is checked
  // only after the still has finished.
  EXPECT_EQ(engine->wantedEdit(), 1);
  bool third = false;
  // Time 4 lies past the old end of 2 but within the new length of 5.
  engine->requestStill(4, QSize(64, 36), "__editor-b__", true, [&] { third = true; });
  ASSERT_TRUE(test::waitUntil([&] { return third; }));
  EXPECT_EQ(engine->appliedEdit(), 1);
  EXPECT_EQ(engine->stillEdit(), 1);
  EXPECT_TRUE(store.latest("__editor-b__"));
}

}  // namespace
}  // namespace pellavo
