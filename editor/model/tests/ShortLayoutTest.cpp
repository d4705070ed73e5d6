// How a wide picture fills a vertical short: the framing decision between one
// crop, a split and nothing, the split scene's two windows, and a box track
// read at any time. All boxes are fractions of the source picture.

#include "editor/model/ShortInfo.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pellavo;

namespace {

constexpr double kWide = 16.0 / 9, kTall = 0.5625;

std::vector<ShortInfo::FaceKey> steady(int count, double x, double y, double w, double h) {
  std::vector<ShortInfo::FaceKey> out;
  for (int i = 0; i < count; ++i) out.push_back({double(i), x, y, w, h});
  return out;
}

}  // namespace

TEST(ShortLayout, FramingDecidesBetweenCropSplitAndNothing) {
  struct Case {
    const char* name;
    std::optional<ShortInfo::FaceKey> face;
    std::vector<ShortInfo::FaceKey> subjects;
    double duration;
    double sourceAspect;
    // "none", "split" at x, or a crop (x, y, w, h)
    const char* kind;
    NRect expected;
  };
  const double cw = kTall / kWide;  // 0.3164: the vertical window of a 16:9 picture
  const Case cases[] = {
      // Too few keys for the duration: floor(10 × 0.4) = 4 wanted, 3 there.
      {"three keys over 10 s", std::nullopt, steady(3, 0.5, 0.5, 0.1, 0.1), 10, kWide, "none", {}},
      // floor(7 × 0.4) = 2: three keys are enough; the subject alone is centred.
      {"three keys over 7 s", std::nullopt, steady(3, 0.5, 0.5, 0.1, 0.1), 7, kWide, "crop", {0.5 - cw / 2, 0, cw, 1}},
      {"one key is never enough", std::nullopt, steady(1, 0.5, 0.5, 0.1, 0.1), 0, kWide, "none", {}},
      // Subject alone near the right edge: centred, then held inside the picture.
      {"subject alone at the edge", std::nullopt, steady(4, 0.95, 0.5, 0.1, 0.1), 4, kWide, "crop",
       {1 - cw, 0, cw, 1}},
      // Subject alone but wider than the fit limit: the window starts at its median centre less half a window.
      {"wide subject alone", std::nullopt, steady(4, 0.4, 0.5, 0.5, 0.5), 4, kWide, "crop", {0.4 - cw / 2, 0, cw, 1}},
      // Face 0.44…0.56 and subject 0.54…0.66 make a box 0.22 wide, under 0.92 × 0.3164: one window on both.
      {"small subject beside the face", ShortInfo::FaceKey{0, 0.5, 0.35, 0.12, 0.22}, steady(6, 0.6, 0.6, 0.12, 0.15),
       10, kWide, "crop", {0.55 - cw / 2, 0, cw, 1}},
      {"subject far from the face", ShortInfo::FaceKey{0, 0.3, 0.35, 0.12, 0.22}, steady(6, 0.82, 0.55, 0.15, 0.2), 10,
       kWide, "split", {0.82, 0, 0, 0}},
      // A portrait picture (aspect 0.5): the whole width, 0.5 / 0.5625 of the height, centred on the subject.
      {"portrait source", std::nullopt, steady(2, 0.5, 0.5, 0.2, 0.2), 2, 0.5, "crop",
       {0, 0.5 - 0.5 / kTall / 2, 1, 0.5 / kTall}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShortMaker::Plan plan = ShortMaker::framingPlan(c.face, c.subjects, c.duration, c.sourceAspect, kTall);
    const std::string kind = c.kind;
    if (kind == "none") {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(plan));
    } else if (kind == "split") {
      ASSERT_TRUE(std::holds_alternative<ShortMaker::Split>(plan));
      EXPECT_DOUBLE_EQ(std::get<ShortMaker::Split>(plan).x, c.expected.x);
    } else {
      ASSERT_TRUE(std::holds_alternative<NRect>(plan));
      const NRect r = std::get<NRect>(plan);
      EXPECT_NEAR(r.x, c.expected.x, 1e-9);
      EXPECT_NEAR(r.y, c.expected.y, 1e-9);
      EXPECT_NEAR(r.w, c.expected.w, 1e-9);
      EXPECT_NEAR(r.h, c.expected.h, 1e-9);
    }
  }
}

TEST(ShortLayout, FramingTakesTheUpperMiddleOfAnEvenCount) {
  // Four x values 0.2, 0.3, 0.7, 0.8: the upper middle is 0.7, not the mean 0.5.
  std::vector<ShortInfo::FaceKey> subjects{
      {0, 0.2, 0.5, 0.1, 0.1}, {1, 0.8, 0.5, 0.1, 0.1}, {2, 0.3, 0.5, 0.1, 0.1}, {3, 0.7, 0.5, 0.1, 0.1}};
  const auto plan = ShortMaker::framingPlan(ShortInfo::FaceKey{0, 0.05, 0.5, 0.05, 0.1}, subjects, 4, kWide, kTall);
  ASSERT_TRUE(std::holds_alternative<ShortMaker::Split>(plan));
  EXPECT_DOUBLE_EQ(std::get<ShortMaker::Split>(plan).x, 0.7);
}

TEST(ShortLayout, SplitSceneWindows) {
  struct Case {
    const char* name;
    ShortInfo::FaceKey face;
    std::optional<double> screenX;
    double sourceAspect;
    NRect screen;  // the top layer's crop
    NRect face_;   // the bottom layer's crop
  };
  const double e = kTall / 0.6 / kWide;  // 0.5273
  const double R = kTall / 0.4;
  const Case cases[] = {
      // A small face on the left: the screen centres at 0.5 + 0.06, running 0.2963…0.8237.
      {"small face on the left", {0, 0.2, 0.4, 0.06, 0.1}, std::nullopt, kWide, {0.56 - e / 2, 0, e, 1},
       {0.2 - R * 0.26 / kWide / 2, 0.4 + 0.08 * 0.26 - 0.13, R * 0.26 / kWide, 0.26}},
      // On the right edge the screen centre 0.5 − 0.3 is held so that the window starts at 0.
      {"face on the right edge", {0, 0.95, 0.5, 0.3, 0.2}, std::nullopt, kWide, {0, 0, e, 1},
       {1 - R * 0.52 / kWide, 0.5 + 0.08 * 0.52 - 0.26, R * 0.52 / kWide, 0.52}},
      // A tall face (height 0.5, narrow): the window is the full height and 0.791 wide.
      {"tall face", {0, 0.5, 0.5, 0.12, 0.5}, 0.5, kWide, {0.5 - e / 2, 0, e, 1}, {0.5 - 0.791 / 2, 0, 0.791, 1}},
      // A short, wide face (height 0.1): 0.26 high and 0.2057 wide.
      {"short wide face", {0, 0.5, 0.5, 0.3, 0.1}, 0.5, kWide, {0.5 - e / 2, 0, e, 1},
       {0.5 - 0.2057 / 2, 0.5 + 0.08 * 0.26 - 0.13, 0.2057, 0.26}},
      // A portrait picture: the face window is capped at the whole width, its height A / R.
      {"portrait source", {0, 0.5, 0.5, 0.2, 0.3}, 0.5, 0.5, {0, 0, 1, 1},
       {0, 0.5 + 0.08 * (0.5 / R) - 0.5 / R / 2, 1, 0.5 / R}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StudioScene scene = ShortMaker::layoutScene(c.face, c.screenX, c.sourceAspect, kTall);
    ASSERT_EQ(scene.layers.size(), 2u);
    const NRect s = scene.layers[0].crop, f = scene.layers[1].crop;
    // The figures to check are known to four places.
    EXPECT_NEAR(s.x, c.screen.x, 1e-4);
    EXPECT_NEAR(s.w, c.screen.w, 1e-4);
    EXPECT_NEAR(s.y, c.screen.y, 1e-9);
    EXPECT_NEAR(s.h, c.screen.h, 1e-9);
    EXPECT_NEAR(f.x, c.face_.x, 1e-4);
    EXPECT_NEAR(f.y, c.face_.y, 1e-4);
    EXPECT_NEAR(f.w, c.face_.w, 1e-4);
    EXPECT_NEAR(f.h, c.face_.h, 1e-4);
  }
  // The figures of the small face written out.
  const StudioScene left = ShortMaker::layoutScene({0, 0.2, 0.4, 0.06, 0.1}, std::nullopt, kWide, kTall);
  EXPECT_NEAR(left.layers[0].crop.x, 0.2963, 1e-4);
  EXPECT_NEAR(left.layers[0].crop.x + left.layers[0].crop.w, 0.8237, 1e-4);
}

TEST(ShortLayout, SplitSceneFixedValues) {
  const StudioScene scene = ShortMaker::layoutScene({0, 0.3, 0.4, 0.1, 0.2}, std::nullopt, kWide, kTall);
  const StudioScene again = ShortMaker::layoutScene({0, 0.3, 0.4, 0.1, 0.2}, std::nullopt, kWide, kTall);
  EXPECT_NE(scene.id, again.id);
  EXPECT_EQ(scene.name, "Bölünmüş");
  EXPECT_EQ(scene.background, Background{});
  ASSERT_EQ(scene.layers.size(), 2u);
  const Layer& screen = scene.layers[0];
  const Layer& face = scene.layers[1];
  EXPECT_EQ(screen.name, localized("Ekran"));
  EXPECT_EQ(face.name, localized("Yüz"));
  EXPECT_EQ(screen.frame, (NRect{0, 0, 1, 0.6}));
  EXPECT_EQ(face.frame, (NRect{0, 0.6, 1, 0.4}));
  EXPECT_NE(screen.id, face.id);
  for (const Layer* layer : {&screen, &face}) {
    EXPECT_EQ(layer->sourceID(), QStringLiteral("cam"));
    EXPECT_TRUE(layer->visible);
    EXPECT_FALSE(layer->locked);
    EXPECT_EQ(layer->opacity, 1);
    EXPECT_EQ(layer->fit, Layer::Fit::fill);
    EXPECT_FALSE(layer->shadow);
  }
}

TEST(ShortLayout, TrackReadAtAnyTime) {
  const std::vector<ShortInfo::FaceKey> keys{{1, 0.2, 0.2, 0.1, 0.1}, {3, 0.6, 0.4, 0.3, 0.1}, {3, 0.8, 0.4, 0.3, 0.1}};
  struct Case {
    double t;
    double x, w;
  };
  const Case cases[] = {
      {-5, 0.2, 0.1},  // before the first key: held
      {1, 0.2, 0.1},   // at a key's time: that key
      {2, 0.4, 0.2},   // half way
      {3, 0.8, 0.3},   // two keys at one time: the later one counts from then on
      {9, 0.8, 0.3},   // after the last key: held
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const ShortInfo::FaceKey box = interpolatedFaceBox(keys, c.t);
    EXPECT_NEAR(box.x, c.x, 1e-12);
    EXPECT_NEAR(box.w, c.w, 1e-12);
  }
}
