#include "engine/model/ScreenFrame.h"
#include "engine/model/StudioScene.h"

#include <gtest/gtest.h>

using namespace pellavo;

TEST(ScreenFrame, FitsTheShapeCentredWithinTheMaximum) {
  struct Case { double aspect, width, maximum; NRect expected; };
  const Case cases[] = {
      {16.0 / 9, 0.5, 1, {0.25, 0.25, 0.5, 0.5}},          // same shape as the canvas
      {16.0 / 9, 2, 1, {0, 0, 1, 1}},                      // larger than the canvas: capped
      {9.0 / 16, 0.5, 1, {0.341796875, 0, 0.31640625, 1}}, // tall: height caps at 1, width shrinks with it
      {0, 0.5, 1, {(1 - 0.005625) / 2, 0, 0.005625, 1}},   // aspect 0 counts as 0.01
      {4.0 / 3, 0.6, 0.8, {0.2, 0.1, 0.6, 0.8}},
  };
  for (const Case& c : cases) {
    const NRect r = fittedScreenFrame(c.aspect, c.width, c.maximum);
    EXPECT_NEAR(r.x, c.expected.x, 1e-12);
    EXPECT_NEAR(r.y, c.expected.y, 1e-12);
    EXPECT_NEAR(r.w, c.expected.w, 1e-12);
    EXPECT_NEAR(r.h, c.expected.h, 1e-12);
  }
}

// The scene model's aspect change uses the same rule with a maximum of 1,
// about the layer's own centre instead of the canvas centre.
TEST(ScreenFrame, AgreesWithTheLayerAspectChange) {
  for (double aspect : {0.005, 0.3, 9.0 / 16, 1.0, 4.0 / 3, 16.0 / 9, 2.39, 10.0}) {
    for (double width : {0.1, 0.5, 1.0}) {
      StudioScene scene;
      Layer layer = Layer::make("ekran", LayerKind::Source{"screen:1"}, NRect{0.5 - width / 2, 0.25, width, 0.5});
      scene.layers.push_back(layer);
      scene.setLayerAspect(layer.id, aspect);
      const NRect want = fittedScreenFrame(aspect, width, 1);
      EXPECT_NEAR(scene.layers[0].frame.w, want.w, 1e-12) << aspect << " " << width;
      EXPECT_NEAR(scene.layers[0].frame.h, want.h, 1e-12) << aspect << " " << width;
    }
  }
}
