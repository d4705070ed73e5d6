// Where caption words stand among a scene's texts.

#include "engine/model/CaptionPlace.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pellavo;

namespace {

// Spans y 0.74 to 0.96 and x 0.12 to 0.88, so it overlaps the plate below in both directions.
constexpr NRect kLowerThird{0.12, 0.74, 0.76, 0.22};

// A name tag low on the left: its plate and two texts in one group.
StudioScene tagged(std::function<void(StudioScene&)> change = {}) {
  StudioScene scene;
  const QUuid group = QUuid::createUuid();
  scene.groups = {LayerGroup{group, QStringLiteral("tag"), true, false}};
  Layer plate = Layer::make(QStringLiteral("plate"), LayerKind::Shape{}, NRect{0.045, 0.79, 0.3, 0.14});
  Layer name = Layer::make(QStringLiteral("name"), LayerKind::Text{}, NRect{0.061, 0.81, 0.28, 0.05});
  Layer title = Layer::make(QStringLiteral("title"), LayerKind::Text{}, NRect{0.061, 0.865, 0.28, 0.04});
  // The group is set on the locals first, because the scene takes copies of them in the next step.
  for (Layer* l : {&plate, &name, &title}) l->group = group;
  scene.layers = {plate, name, title};
  // The change runs last, on a complete scene, so a case can edit groups and layers by index. An
  // empty function must be skipped, as calling it would throw.
  if (change) change(scene);
  return scene;
}

TEST(CaptionPlace, CaptionsStandWhereTheyCoverNoText) {
  struct Case {
    const char* name;
    StudioScene scene;
    NRect frame;
    double y;
  };
  // The expected heights follow from the frames. The plate starts at 0.79 and the captions are
  // 0.22 high, so they end on its top edge at 0.57. The clock covers 0.02 to 0.12; above it the
  // captions would start at -0.2, off the canvas, so they go down to 0.12.
  const Case cases[] = {
      {"a name tag lifts them just above its plate", tagged(), kLowerThird, 0.57},
      {"a hidden group is no text", tagged([](StudioScene& s) { s.groups[0].visible = false; }), kLowerThird, 0.74},
      {"nor a hidden text", tagged([](StudioScene& s) { s.layers.resize(1); }), kLowerThird, 0.74},
      {"nor a text without opacity", tagged([](StudioScene& s) {
         for (Layer& l : s.layers) l.opacity = 0;
       }), kLowerThird, 0.74},
      {"a plate outside a text's group is a picture", tagged([](StudioScene& s) {
         s.layers.resize(1);
         s.layers[0].group.reset();
       }), kLowerThird, 0.74},
      {"captions already clear stay", tagged(), NRect{0.12, 0.1, 0.76, 0.22}, 0.1},
      {"texts from top to bottom leave nowhere: their own place", tagged([](StudioScene& s) {
         // This strip is as high as the canvas and crosses the captions' width, so no height is
         // free.
         s.layers.push_back(Layer::make(QStringLiteral("t"), LayerKind::Ticker{}, NRect{0.45, 0, 0.1, 1}));
       }), kLowerThird, 0.74},
      {"a title at the top sends them down, the nearest way", tagged([](StudioScene& s) {
         s.layers.push_back(Layer::make(QStringLiteral("t"), LayerKind::Clock{}, NRect{0.3, 0.02, 0.4, 0.1}));
       }), NRect{0.12, 0.05, 0.76, 0.22}, 0.12},
  };
  for (const Case& c : cases) {
    const NRect f = captionClearFrame(c.frame, c.scene);
    // Only the height may change. It comes out of a subtraction and needs a tolerance, while the
    // other three must be the very values passed in.
    EXPECT_NEAR(f.y, c.y, 1e-9) << c.name;
    EXPECT_EQ(f.x, c.frame.x) << c.name;
    EXPECT_EQ(f.w, c.frame.w) << c.name;
    EXPECT_EQ(f.h, c.frame.h) << c.name;
  }
}

}  // namespace
