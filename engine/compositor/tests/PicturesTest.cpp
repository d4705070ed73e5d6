#include "engine/compositor/tests/CompositorTestSupport.h"

#include "engine/frames/SourceIds.h"

#include <gtest/gtest.h>

namespace pellavo::test {
namespace {

TEST(Preview, AStaticPreviewIsDrawnOnceAndReStamped) {
  EngineFixture f;
  CompositorState s;
  s.preview = sceneNamed("preview");
  f.renderer->scripts[s.preview->id].staticKey = "still";
  f.engine->setState(s);
  f.step();
  const auto first = f.store.latest(sourceid::preview);
  ASSERT_TRUE(first);
  f.step(5);
  const auto later = f.store.latest(sourceid::preview);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->buffer, first->buffer);
  EXPECT_GT(later->time, first->time);
  // A changed key draws a new picture.
  f.renderer->scripts[s.preview->id].staticKey = "other";
  f.step();
  EXPECT_NE(f.store.latest(sourceid::preview)->buffer, first->buffer);
}

TEST(Preview, OffWritesNothing) {
  EngineFixture f;
  CompositorState s;
  s.preview = sceneNamed("preview");
  s.renderPreview = false;
  f.engine->setState(s);
  f.step(3);
  EXPECT_FALSE(f.store.latest(sourceid::preview));
  EXPECT_EQ(f.renderer->callsFor(s.preview->id), 0);
}

TEST(Preview, UsesPlaceholdersAndTheQuadPlanWhenThereIsOne) {
  EngineFixture f;
  CompositorState s;
  s.preview = sceneNamed("preview");
  QuadPlan plan;
  Quad q;
  q.source = Quad::Solid{{1, 0, 0, 1}};
  q.clip = RectF(0, 0, 1920, 1080);
  plan.quads = {q};
  f.renderer->scripts[s.preview->id].plan = plan;
  f.engine->setState(s);
  f.step();
  EXPECT_TRUE(f.renderer->calls.back().placeholders);
  const auto preview = f.store.latest(sourceid::preview);
  ASSERT_TRUE(preview);
  EXPECT_EQ(EngineFixture::pixel(*preview->buffer, 5, 5), (std::array<int, 4>{0, 0, 255, 255}));  // the plan, not the picture
}

QuadPlan solidPlan(std::array<float, 4> color, int width, int height) {
  Quad q;
  q.source = Quad::Solid{color};
  q.clip = RectF(0, 0, width, height);
  return QuadPlan{{q}};
}

// On the CPU backend the preview and the thumbnail of a tick are drawn in the
// program's pass of row bands: each scene is still rendered once a tick, each
// picture lands where it did, a static preview is re-stamped rather than
// drawn again, and a thumbnail without a plan takes the picture path (from
// that same render).
TEST(Preview, TheProgramsPassDrawsThePreviewAndTheThumbnailWithIt) {
  EngineFixture f;
  CompositorState s;
  s.program = sceneNamed("program");
  s.preview = sceneNamed("preview");
  s.thumbnails = {sceneNamed("a"), sceneNamed("b")};
  f.renderer->scripts[s.program->id].plan = solidPlan({0, 1, 0, 1}, 1920, 1080);
  f.renderer->scripts[s.preview->id].plan = solidPlan({1, 0, 0, 1}, 1920, 1080);
  f.renderer->scripts[s.preview->id].staticKey = "still";
  f.renderer->scripts[s.thumbnails[0].id].plan = solidPlan({0, 0, 1, 1}, 384, 216);
  f.renderer->scripts[s.thumbnails[1].id].color = PictureColor{1, 1, 1, 1};  // no plan
  f.engine->setState(s);
  f.step();
  const auto program = f.store.latest(sourceid::program);
  const auto preview = f.store.latest(sourceid::preview);
  const auto a = f.store.latest(sourceid::scene(s.thumbnails[0].id));
  ASSERT_TRUE(program && preview && a);
  EXPECT_EQ(EngineFixture::pixel(*program->buffer, 7, 9), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_EQ(EngineFixture::pixel(*preview->buffer, 1919, 1079), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(EngineFixture::pixel(*a->buffer, 383, 0), (std::array<int, 4>{255, 0, 0, 255}));
  for (const QUuid& id : {s.program->id, s.preview->id, s.thumbnails[0].id}) EXPECT_EQ(f.renderer->callsFor(id), 1);
  EXPECT_EQ(f.renderer->callsFor(s.thumbnails[1].id), 0);

  f.step();
  const auto b = f.store.latest(sourceid::scene(s.thumbnails[1].id));
  ASSERT_TRUE(b);
  EXPECT_EQ(EngineFixture::pixel(*b->buffer, 0, 215), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(f.renderer->callsFor(s.thumbnails[1].id), 1);
  f.step(3);
  EXPECT_EQ(f.store.latest(sourceid::preview)->buffer, preview->buffer);
  EXPECT_GT(f.store.latest(sourceid::preview)->time, preview->time);
  EXPECT_EQ(f.renderer->callsFor(s.preview->id), 5);
}

TEST(Editor, TheProgramSceneReusesTheVirtualCameraOnlyAfterTheTake) {
  EngineFixture f;
  CompositorState s;
  s.program = sceneNamed("program");
  s.editing = s.program;
  s.previous = sceneNamed("before");
  s.takeStarted = f.clock.now();
  s.duration = 0.5;
  f.engine->setState(s);
  f.step();
  // During the fade the editor draws its own picture.
  EXPECT_EQ(f.renderer->callsFor(s.program->id), 2);
  EXPECT_NE(f.store.latest(sourceid::edit)->buffer, f.store.latest(sourceid::vcam)->buffer);
  f.step(20);
  const int before = f.renderer->callsFor(s.program->id);
  f.step();
  EXPECT_EQ(f.renderer->callsFor(s.program->id), before + 1);  // the program only
  EXPECT_EQ(f.store.latest(sourceid::edit)->buffer, f.store.latest(sourceid::vcam)->buffer);
}

TEST(Editor, AnotherSceneIsDrawnStillWithoutPlaceholders) {
  EngineFixture f;
  CompositorState s;
  s.editing = sceneNamed("edited");
  s.editPlay = f.clock.now() - 2;
  f.engine->setState(s);
  f.step();
  ASSERT_EQ(f.renderer->callsFor(s.editing->id), 1);
  const auto& call = f.renderer->calls.back();
  EXPECT_FALSE(call.placeholders);
  EXPECT_TRUE(call.setup.still);
  ASSERT_TRUE(call.setup.playSince);
  EXPECT_NEAR(*call.setup.playSince, 2.0 + 1.0 / 30, 1e-6);
  EXPECT_TRUE(f.store.latest(sourceid::edit));
  // The tall layout needs the vertical output, which is absent: no tall picture.
  s.editVertical = true;
  f.engine->setState(s);
  f.step();
  EXPECT_FALSE(f.store.latest(sourceid::editVertical));
}

int thumbnailRenders(const FakeRenderer& r) {
  int n = 0;
  for (const auto& c : r.calls) n += c.width == 384 ? 1 : 0;
  return n;
}

TEST(Thumbnails, MissingFirstThenOneEveryHalfSecondOverTheList) {
  for (bool lowPower : {false, true}) {
    SCOPED_TRACE(lowPower);
    CompositorServices n;
    n.forcedLowPower = [lowPower] { return lowPower; };
    EngineFixture f(30, n);
    CompositorState s;
    s.renderPreview = false;
    for (int i = 0; i < 10; ++i) s.thumbnails.push_back(sceneNamed(QString::number(i)));
    f.engine->setState(s);
    f.step(10);  // one missing thumbnail per tick
    for (const auto& scene : s.thumbnails) EXPECT_TRUE(f.store.latest(sourceid::scene(scene.id)));
    EXPECT_EQ(thumbnailRenders(*f.renderer), 10);
    // Rotation: every 0.05 s (0.15 s in low power), never more than one a tick.
    f.step(90);  // three seconds
    const int rotated = thumbnailRenders(*f.renderer) - 10;
    EXPECT_NEAR(rotated, lowPower ? 20 : 60, 2);
    // A scene added to the list gets its thumbnail on the next tick.
    s.thumbnails.push_back(sceneNamed("new"));
    f.engine->setState(s);
    f.step();
    EXPECT_TRUE(f.store.latest(sourceid::scene(s.thumbnails.back().id)));
  }
}

TEST(Thumbnails, AStaticThumbnailIsNotWrittenAgainButABlockedOneCountsAsMissing) {
  EngineFixture f;
  CompositorState s;
  s.renderPreview = false;
  s.thumbnails = {sceneNamed("a")};
  f.renderer->scripts[s.thumbnails[0].id].staticKey = "same";
  f.engine->setState(s);
  const QString id = sourceid::scene(s.thumbnails[0].id);
  f.step();
  const auto first = f.store.latest(id);
  ASSERT_TRUE(first);
  f.step(30);
  EXPECT_EQ(f.store.latest(id)->buffer, first->buffer);
  f.store.setBlocked({id});
  const int before = thumbnailRenders(*f.renderer);
  f.step(3);
  EXPECT_EQ(thumbnailRenders(*f.renderer), before + 3);  // rendered on every tick while blocked
}

}  // namespace
}  // namespace pellavo::test
