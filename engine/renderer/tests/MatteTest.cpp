#include "engine/renderer/tests/RendererTestSupport.h"

#include "engine/frames/FrameStore.h"
#include "engine/renderer/MatteGrain.h"

namespace pellavo {
namespace {

using namespace rendertest;

// Both ways of composing add to `composed`, so a cached result shows up as an unchanged count. The
// cutting itself is left to the base class, which keeps the resulting pixels meaningful.
class CountingEdge : public MatteEdge {
 public:
  int composed = 0;
  int noiseCalls = 0;
  int gates = 0;
  Picture cutOut(const Picture& camera, const Picture& mask) override {
    ++composed;
    return MatteEdge::cutOut(camera, mask);
  }
  Picture blurBackdrop(const Picture& camera, const Picture& mask) override {
    ++composed;
    // The qualified call goes round the counting override, so one blurred frame adds one to
    // `composed` and not two. Solid blue stands for the blurred room and is easy to tell from the
    // camera.
    return MatteEdge::cutOut(camera, mask).compositedOver(Picture::color({0, 0, 1, 1}).cropped(camera.extent()));
  }
  std::optional<Picture> noise(const Picture& camera) override {
    ++noiseCalls;
    return Picture::color({0.02, 0, 0, 1}).cropped(camera.extent());
  }
  std::optional<Gate> plateGate(const Picture& mask, const Picture&, const Picture&, float) override {
    ++gates;
    // Half of the room differs.
    return Gate{mask, Picture::color({0.5, 1, 0, 1}).cropped(RectF(0, 0, 64, 36))};
  }
};

// The generation stays at 3 even when a test swaps `stored`, so the renderer gets no sign of the
// change from it. The plate test therefore goes on under a new source id after the swap.
class FakePlates : public MattePlates {
 public:
  std::optional<MattePlate> stored;
  std::vector<double> reports;
  std::optional<MattePlate> plate(const QString&) override { return stored; }
  int64_t generation() const override { return 3; }
  void reportDifference(const QString&, double fraction) override { reports.push_back(fraction); }
};

// Until a test sets `result` there is no mask ready.
class FakePersonMatte : public PersonMatte {
 public:
  std::optional<PersonMatteResult> result;
  std::optional<PersonMatteResult> mask(const QString&, const MatteSettings&) override { return result; }
};

// The left half of the picture is the person.
PixelBufferRef halfMask(int w, int h) {
  auto mask = solidBuffer(w, h, 0, 0, 0);
  for (int y = 0; y < h; ++y) {
    // For a width of 64 the columns 0 to 31 turn white, so x = 5 is the person and x = 50 or 60 is
    // the room. An odd width gives the spare column to the room.
    for (int x = 0; x < w / 2; ++x) {
      uint8_t* p = mask->row(y) + 4 * x;
      p[0] = p[1] = p[2] = 255;
    }
  }
  return mask;
}

// The services hold a bare pointer to the store, so a Fixture must be declared before the renderer
// that uses it. The other three are shared, which lets tests read counters and change answers
// while the renderer runs.
struct Fixture {
  FrameStore store;
  std::shared_ptr<CountingEdge> edge = std::make_shared<CountingEdge>();
  std::shared_ptr<FakePlates> plates = std::make_shared<FakePlates>();
  std::shared_ptr<FakePersonMatte> matte = std::make_shared<FakePersonMatte>();
  RendererServices services() {
    RendererServices s = RendererServices::defaults();
    s.frames = &store;
    s.matteEdge = edge;
    s.plates = plates;
    s.personMatte = matte;
    return s;
  }
};

TEST(Matte, OneResultPerCameraPictureMaskAndMode) {
  FakeMediaClock clock;
  Fixture f;
  SceneRenderer renderer(f.services());
  const auto camera = cameraBuffer(64, 36);
  const auto mask = halfMask(64, 36);
  auto blurred = renderer.mattedFrame("av:a", camera, mask, Layer::Backdrop::blur, false, {0, 0, 1, 1}, false);
  auto again = renderer.mattedFrame("av:a", camera, mask, Layer::Backdrop::blur, false, {0, 0, 1, 1}, false);
  ASSERT_TRUE(blurred && again);
  EXPECT_EQ(again->id(), blurred->id()) << "a second layer of the same camera gets the cached picture";
  EXPECT_EQ(f.edge->composed, 1);
  // Same camera and mask, other mode: the cached blurred picture must not be handed out for a
  // removed backdrop.
  auto removed = renderer.mattedFrame("av:a", camera, mask, Layer::Backdrop::remove, false, {0, 0, 1, 1}, false);
  ASSERT_TRUE(removed);
  EXPECT_EQ(f.edge->composed, 2);
  const Pixels b(*blurred, 64, 36), r(*removed, 64, 36);
  EXPECT_TRUE(near(b.at(50, 10), {0, 0, 1, 1})) << "the backdrop of the blurred result";
  EXPECT_TRUE(near(r.at(50, 10), {0, 0, 0, 0})) << "removed: transparent";
  EXPECT_TRUE(near(r.at(5, 30), b.at(5, 30))) << "the person is the same in both";
  // The camera's height is kept per source id as a side effect of matting.
  EXPECT_EQ(renderer.sourceHeight.value("av:a"), 36);
}

// A cache keyed on the buffer's address would mistake the second picture for the first, since the
// pool hands out the same memory again.
TEST(Matte, ARecycledCameraBufferIsANewPicture) {
  FakeMediaClock clock;
  Fixture f;
  SceneRenderer renderer(f.services());
  auto pool = PixelBufferPool::create(64, 36, PixelFormat::bgra);
  const auto mask = halfMask(64, 36);
  auto fill = [](PixelBuffer& b, uint8_t red) {
    for (int y = 0; y < b.height(); ++y) {
      for (int x = 0; x < b.width(); ++x) {
        uint8_t* p = b.row(y) + 4 * x;
        // The format is BGRA, so red is the third byte.
        p[0] = 0, p[1] = 0, p[2] = red, p[3] = 255;
      }
    }
  };
  auto first = pool->make();
  const uint8_t* memory = first->plane(0);
  fill(*first, 255);
  const Picture a = *renderer.mattedFrame("av:a", first, mask, Layer::Backdrop::remove, false, {0, 0, 1, 1}, false);
  // Giving up the last reference lets the pool reuse the memory. If the renderer still held the
  // camera buffer, the pool could not hand it out again and the ASSERT below would stop the test.
  first.reset();
  auto second = pool->make();  // the same memory, handed out again
  ASSERT_EQ(second->plane(0), memory);
  fill(*second, 60);
  const Picture b = *renderer.mattedFrame("av:a", second, mask, Layer::Backdrop::remove, false, {0, 0, 1, 1}, false);
  EXPECT_NE(a.id(), b.id());
  // A stale result would read 1.0 here, from the red of 255 in the first fill; the new one reads
  // 60 / 255, about 0.235.
  EXPECT_NEAR(Pixels(b, 64, 36).at(5, 5)[0], 60.0 / 255, 0.01) << "not the old camera picture";
}

TEST(Matte, OnePoolPerSourceMadeAgainWhenTheSizeChanges) {
  FakeMediaClock clock;
  Fixture f;
  SceneRenderer renderer(f.services());
  // The sizes shrink and then change shape under one source id. The map must stay at one entry
  // whose pool has the new width, so old pools do not pile up.
  for (auto [w, h] : {std::pair{64, 36}, std::pair{32, 18}, std::pair{48, 48}}) {
    ASSERT_TRUE(renderer.mattedFrame("guest:x", cameraBuffer(w, h), halfMask(w, h), Layer::Backdrop::remove, false,
                                     {0, 0, 1, 1}, false));
    EXPECT_EQ(renderer.mattePools.size(), 1);
    EXPECT_EQ(renderer.mattePools.value("guest:x")->width(), w);
  }
  renderer.mattedFrame("guest:y", cameraBuffer(16, 16), halfMask(16, 16), Layer::Backdrop::remove, false,
                       {0, 0, 1, 1}, false);
  EXPECT_EQ(renderer.mattePools.size(), 2);
}

TEST(Matte, NoiseIsMeasuredAtMostEveryTwoSecondsWithoutAPlate) {
  FakeMediaClock clock(100);
  Fixture f;
  SceneRenderer renderer(f.services());
  const auto mask = halfMask(64, 36);
  // After the measurement at 0 s, those at 1.0 and 1.9 s come too early. The one at 2.1 s starts a
  // new wait, which 3.0 s falls into and 4.2 s is past.
  for (double t : {0.0, 1.0, 1.9, 2.1, 3.0, 4.2}) {
    clock.set(100 + t);
    renderer.mattedFrame("av:a", cameraBuffer(64, 36), mask, Layer::Backdrop::blur, false, {0, 0, 1, 1}, true);
  }
  EXPECT_EQ(f.edge->noiseCalls, 3) << "at 0, 2.1 and 4.2 s";
  // The stored noise is the measured value divided by 0.8: 0.02 / 0.8 = 0.025. The tolerance
  // leaves room for 8-bit rounding, where 5 / 255 / 0.8 gives 0.0245.
  EXPECT_NEAR(renderer.cameraNoise.value("av:a"), 0.02 / 0.8, 0.002);
}

TEST(Matte, PlatesOfAnotherSizeAreIgnoredAndDifferencesReportedOnceASecond) {
  FakeMediaClock clock(100);
  Fixture f;
  // The plate has the same 16:9 shape as the camera below, so it is the pixel size that has to
  // match. With the plate left out, noise is measured from the camera instead.
  f.plates->stored = MattePlate{Picture::color({0, 0, 0, 1}).cropped(RectF(0, 0, 1920, 1080)), 0.01f, 1920, 1080};
  SceneRenderer renderer(f.services());
  renderer.mattedFrame("av:a", cameraBuffer(1280, 720), halfMask(64, 36), Layer::Backdrop::blur, false, {0, 0, 1, 1},
                       true);
  EXPECT_EQ(f.edge->gates, 0) << "a 1920 x 1080 plate for a 1280 x 720 camera";
  EXPECT_EQ(f.edge->noiseCalls, 1);

  f.plates->stored = MattePlate{Picture::color({0, 0, 0, 1}).cropped(RectF(0, 0, 64, 36)), 0.01f, 64, 36};
  for (double t : {0.0, 0.5, 1.2}) {
    clock.set(110 + t);
    renderer.mattedFrame("av:b", cameraBuffer(64, 36), halfMask(64, 36), Layer::Backdrop::blur, false, {0, 0, 1, 1},
                         true);
  }
  // The gate runs for each of the three frames; only the report is held back. The frame at 0.5 s
  // is too close to the report at 0 s, while 1.2 s is over a second later.
  EXPECT_EQ(f.edge->gates, 3);
  ASSERT_EQ(f.plates->reports.size(), 2u) << "at 0 and 1.2 s";
  EXPECT_NEAR(f.plates->reports[0], 0.5, 0.02);
  EXPECT_FLOAT_EQ(renderer.cameraNoise.value("av:b"), 0.01f) << "the plate's noise";
}

TEST(Matte, CameraLayersUseTheMatteWhenAMaskIsReady) {
  FakeMediaClock clock;
  Fixture f;
  const auto camera = solidBuffer(64, 36, 255, 0, 0);
  const QString id = putCamera(f.store, camera);
  // The result carries the camera picture along with its mask, so both belong to the same moment.
  f.matte->result = PersonMatteResult{camera, halfMask(64, 36), 0, 0, {0, 0, 1, 1}, false};
  SceneRenderer renderer(f.services());
  renderer.wantsPlan = true;
  Layer layer = sourceLayer(id, {0, 0, 1, 1});
  layer.backdrop = Layer::Backdrop::remove;
  const Pixels px(renderer.render(sceneOf({layer}, colorBackground({0, 1, 0, 1})), false, 64, 36, 1), 64, 36);
  EXPECT_TRUE(renderer.matted.contains(layer.id));
  // A plan was asked for through wantsPlan, yet none may be left behind, because it could not
  // express the cut-out.
  EXPECT_FALSE(renderer.lastPlan) << "a cut-out has no quad form";
  EXPECT_TRUE(near(px.at(5, 18), {1, 0, 0, 1})) << "the person";
  EXPECT_TRUE(near(px.at(60, 18), {0, 1, 0, 1})) << "the scene shows through the removed room";
}

TEST(Matte, GrainFollowsTheCameraNoiseAndTheLayerSize) {
  struct Case {
    double noise, layerHeight, steps;  // steps: expected grain in 8-bit steps
  } cases[] = {
      {1.0 / 255, 1080, 0},      // a clean camera gives no grain at all
      {0.08, 1080, 4},           // a very noisy one at full size: the cap
      {0.08, 2160, 4},           // shown larger than its frame: not more
      {10.0 / 255, 540, 4},      // at half height, half its noise less one step
      {3.0 / 255, 540, 0.5},
      {2.5 / 255, 540, 0},       // 0.25 of a step is too little to add
  };
  // The noise is scaled by layer height over frame height, then one step is taken off: 10 steps at
  // 540 of 1080 give 5 - 1 = 4, and 3 steps give 1.5 - 1 = 0.5. For 2.5 steps the remaining 0.25
  // becomes 0. The cap holds 0.08, which is 20.4 steps, down to 4.
  for (const auto& c : cases)
    EXPECT_NEAR(matteGrainAmount(c.noise, c.layerHeight, 1080) * 255, c.steps, 1e-9)
        << c.noise * 255 << " at " << c.layerHeight;
}

}  // namespace
}  // namespace pellavo
