#include "studio/vertical/VerticalLayout.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// The id serves as the layer's name as well, which is what find() searches by.
Layer source(const QString& id, NRect frame) { return Layer::make(id, LayerKind::Source{id}, frame); }

// Carries the aspect it was asked for in the width, so a test can read it back from the crop.
NRect askedCrop(const QString&, double aspect, double) { return {0.1, 0.2, aspect / 10, 0.5}; }

// Gives null for a layer that was left out. The pointer leads into the scene, which must outlive
// it.
const Layer* find(const StudioScene& s, const QString& name) {
  for (const Layer& l : s.layers)
    if (l.name == name) return &l;
  return nullptr;
}

// The failed ASSERT_NE leaves this helper, not the test that called it. The tolerance covers the
// rounding of unit frames turned into pixels and back.
void expectFrame(const Layer* l, NRect f) {
  ASSERT_NE(l, nullptr);
  EXPECT_NEAR(l->frame.x, f.x, 1e-9);
  EXPECT_NEAR(l->frame.y, f.y, 1e-9);
  EXPECT_NEAR(l->frame.w, f.w, 1e-9);
  EXPECT_NEAR(l->frame.h, f.h, 1e-9);
}

TEST(VerticalLayout, AFullFrameCameraFillsTheTallFrameWithTheProvidersCrop) {
  StudioScene s;
  Layer cam = source("cam1", {0, 0, 1, 1});
  // Both values differ from what derive() gives a placed camera, so the checks below see them
  // change.
  cam.cornerRadius = 20;
  cam.fit = Layer::Fit::fit;
  s.layers = {cam};
  const StudioScene d = VerticalLayout::derive(s, VerticalLayout::Style::automatic, askedCrop, 3);
  ASSERT_EQ(d.layers.size(), 1u);
  expectFrame(&d.layers[0], {0, 0, 1, 1});
  EXPECT_EQ(d.layers[0].fit, Layer::Fit::fill);
  EXPECT_EQ(d.layers[0].cornerRadius, 0);
  // The camera fills 1080 by 1920, an aspect of 0.5625, and askedCrop() divides that by ten.
  EXPECT_NEAR(d.layers[0].crop.w, 0.05625, 1e-9);
  EXPECT_EQ(d.id, s.id);
}

TEST(VerticalLayout, ScreenOnTopAndTheTwoLargestCamerasBelowLeftToRight) {
  StudioScene s;
  // The shares of the cameras are 0.1225, 0.09 and 0.01. "big" comes before "mid" both in the
  // scene and by size, so "mid" on the left below shows that position decides the side.
  s.layers = {source("screen:1", {0, 0, 1, 1}), source("big", {0.6, 0.6, 0.35, 0.35}),
              source("mid", {0.05, 0.6, 0.3, 0.3}), source("small", {0.4, 0.7, 0.1, 0.1})};
  const StudioScene d = VerticalLayout::derive(s, VerticalLayout::Style::automatic, VerticalLayout::wholePicture, 0);
  // A 16:9 screen is 607.5 high at the full width (below the cap of 960).
  const double top = 607.5 / 1920;
  expectFrame(find(d, "screen:1"), {0, 0, 1, top});
  expectFrame(find(d, "mid"), {0, top, 0.5, 1 - top});
  expectFrame(find(d, "big"), {0.5, top, 0.5, 1 - top});
  // The third camera is an overlay, kept at full size on the host it sat on.
  const Layer* small = find(d, "small");
  ASSERT_NE(small, nullptr);
  EXPECT_NEAR(small->frame.w * 1080, 192, 1e-9);
  EXPECT_EQ(small->crop, (NRect{0, 0, 1, 1}));
}

TEST(VerticalLayout, StylesAndHiddenLayers) {
  struct Case {
    const char* name;
    VerticalLayout::Style style;
    std::vector<Layer> layers;
    std::vector<QString> expected;
  };
  Layer faint = source("faint", {0, 0, 1, 1});
  // Exactly the limit, which still counts as invisible.
  faint.opacity = 0.001;
  Layer hidden = source("hidden", {0, 0, 1, 1});
  hidden.vertical = VerticalPlacement{std::nullopt, true};
  Layer grouped = source("grouped", {0, 0, 1, 1});
  LayerGroup off{QUuid::createUuid(), "g", false};
  grouped.group = off.id;
  const Case cases[] = {
      {"camera style drops the screen", VerticalLayout::Style::camera,
       {source("screen:1", {0, 0, 1, 1}), source("cam", {0.7, 0.7, 0.2, 0.2})}, {"cam"}},
      {"a small camera alone is no camera but an overlay", VerticalLayout::Style::automatic,
       {source("cam", {0.7, 0.7, 0.2, 0.2})}, {"cam"}},
      {"hidden, faint and grouped layers are missing", VerticalLayout::Style::automatic,
       {faint, hidden, grouped}, {}},
  };
  for (const Case& c : cases) {
    StudioScene s;
    s.layers = c.layers;
    // The hidden group is in every scene, but it affects only the layer that names it.
    s.groups = {off};
    const StudioScene d = VerticalLayout::derive(s, c.style, VerticalLayout::wholePicture, 0);
    std::vector<QString> names;
    for (const Layer& l : d.layers) names.push_back(l.name);
    EXPECT_EQ(names, c.expected) << c.name;
  }
  // The camera style fills the frame with the one camera.
  StudioScene s;
  s.layers = cases[0].layers;
  // The temporary scene lives until the end of the full expression, so the pointer into it holds
  // during the call. The empty provider is allowed, and the camera's share of 0.04 is no obstacle
  // in this style.
  expectFrame(&VerticalLayout::derive(s, VerticalLayout::Style::camera, {}, 0).layers[0], {0, 0, 1, 1});
}

TEST(VerticalLayout, MainContentWithoutCamerasSitsAtFourTenthsOfTheRest) {
  StudioScene s;
  // Aspect 1.125: 960 high in the tall frame.
  s.layers = {source("screen:1", {0, 0, 0.5, 0.5 * 1920 / (1.125 * 1080)})};
  const StudioScene d = VerticalLayout::derive(s, VerticalLayout::Style::automatic, {}, 0);
  expectFrame(find(d, "screen:1"), {0, 384.0 / 1920, 1, 960.0 / 1920});
}

TEST(VerticalLayout, CentredCropFillsTheAskedAspect) {
  const NRect c = centredCrop(16.0 / 9, 9.0 / 16);
  EXPECT_NEAR(c.w, (9.0 / 16) / (16.0 / 9), 1e-12);
  EXPECT_NEAR(c.x, (1 - c.w) / 2, 1e-12);
  EXPECT_EQ(c.h, 1);
  // An aspect of zero gives the whole picture instead of a division by zero.
  EXPECT_EQ(centredCrop(0, 1), (NRect{0, 0, 1, 1}));
}

}  // namespace
}  // namespace pellavo
