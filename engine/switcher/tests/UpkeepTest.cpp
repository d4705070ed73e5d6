// The once-a-second upkeep: screen layers follow their pictures, text and
// clock layers follow their text.

#include "engine/switcher/tests/SwitcherFixture.h"

using namespace pellavo;
using namespace pellavo::test;

TEST_F(SwitcherTest, ScreenLayersTakeTheShapeOfTheirPictureOnceASecond) {
  const Layer screen = sourceLayer("screen:1", {0.25, 0.25, 0.5, 0.5});
  writeScenes({makeScene("A", {screen})});
  Switcher& s = start();
  putPicture(frames, "screen:1", 1280, 720);
  QSignalSpy scenes(&s.sceneList(), &SceneList::scenesChanged);
  const size_t pushes = compositor.states.size();
  // Runs the pass directly, without waiting for its timer. The layer covers 960 by 540 pixels of a
  // 1920 by 1080 canvas, which already has the picture's shape.
  s.fitScreenLayers();
  EXPECT_EQ(scenes.count(), 0);  // 16:9 in 16:9: nothing moved, nothing assigned
  EXPECT_EQ(compositor.states.size(), pushes);
  EXPECT_FALSE(s.sceneList().savePending());

  putPicture(frames, "screen:1", 1000, 1000);
  advance(1);
  const NRect f = s.sceneList().scenes()[0].layers[0].frame;
  // The layer keeps its area and its centre: 960 × 540 is 518400 square pixels, so a square
  // picture gets a side of 720, which is 0.375 of the width and 0.667 of the height.
  EXPECT_NEAR(f.w, std::sqrt(960.0 * 540) / 1920, 1e-9);
  EXPECT_NEAR(f.h, f.w * 16 / 9, 1e-9);
  EXPECT_NEAR(f.x + f.w / 2, 0.5, 1e-12);
  EXPECT_EQ(scenes.count(), 1);

  // A very wide picture in a large layer is clamped to the canvas width.
  StudioScene big = s.sceneList().scenes()[0];
  big.layers[0].frame = NRect{0, 0, 1, 1};
  s.sceneList().setScenes({big});
  putPicture(frames, "screen:1", 4000, 500);
  s.fitScreenLayers();
  // At 8:1 the full canvas area would need a width of about 4073 pixels. The width stops at 1920
  // and the height follows the picture's shape, 240 pixels.
  EXPECT_DOUBLE_EQ(s.sceneList().scenes()[0].layers[0].frame.w, 1);
  EXPECT_NEAR(s.sceneList().scenes()[0].layers[0].frame.h, (1920.0 / 8) / 1080, 1e-9);
}

TEST_F(SwitcherTest, TextLayersFollowTheirTextKeepingTheirAlignedEdge) {
  // The layers made here share one frame and one text, so any difference in the result comes from
  // alignment or fixed width.
  const auto layerWith = [](TextStyle::Align align, std::optional<bool> fixed,
                            TextStyle::Align vertical = TextStyle::Align::leading) {
    TextStyle style;
    style.size = 50;  // pad 3
    style.align = align;
    style.fixedWidth = fixed;
    style.vertical = vertical;
    return Layer::make("T", LayerKind::Text{"Merhaba", style}, NRect{0.2, 0.3, 0.2, 0.1});
  };
  const Layer leading = layerWith(TextStyle::Align::leading, std::nullopt);
  const Layer center = layerWith(TextStyle::Align::center, false, TextStyle::Align::center);
  const Layer trailing = layerWith(TextStyle::Align::trailing, std::nullopt, TextStyle::Align::trailing);
  const Layer fixed = layerWith(TextStyle::Align::leading, true);
  Layer clock = Layer::make("Saat", LayerKind::Clock{"HH:mm", TextStyle{}}, NRect{0.5, 0.5, 0.1, 0.1});
  writeScenes({makeScene("A", {leading, center, trailing, fixed, clock})});
  std::vector<double> widths;
  // Records the width limit offered for each text. In the height expected below, the last of the
  // four numbers counts twice: 60 + 35 + 2 × 10.5 = 116 pixels.
  services.measure = [&](const QString& text, const TextStyle&, double maxWidth) {
    widths.push_back(maxWidth);
    return std::array<double, 4>{text == "12:34" ? 300.5 : 569.2, 60, 35, 10.5};
  };
  services.clockText = "12:34";
  Switcher& s = start();
  s.fitTextLayers();
  const auto& layers = s.sceneList().scenes()[0].layers;
  // The measured 569.2 rounds up to 570, which makes 578 pixels in all.
  const double w = (6 + 570 + 2) / 1920.0;  // pad on both sides, width rounded up, 2 more
  const double h = std::ceil(60 + 35 + 21) / 1080.0;
  EXPECT_NEAR(layers[0].frame.x, 0.2, 1e-12);
  EXPECT_NEAR(layers[0].frame.w, w, 1e-12);
  EXPECT_NEAR(layers[0].frame.h, h, 1e-12);
  EXPECT_NEAR(layers[0].frame.y, 0.3, 1e-12);
  // The old frame ran from 0.2 to 0.4, so its middle is 0.3.
  EXPECT_NEAR(layers[1].frame.x + layers[1].frame.w / 2, 0.3, 1e-12);
  EXPECT_NEAR(layers[1].frame.y + layers[1].frame.h / 2, 0.35, 1e-12);  // centred: its middle stays
  EXPECT_NEAR(layers[2].frame.x + layers[2].frame.w, 0.4, 1e-12);
  EXPECT_NEAR(layers[2].frame.y + layers[2].frame.h, 0.4, 1e-12);  // at the foot: its bottom stays
  EXPECT_NEAR(layers[3].frame.w, 0.2, 1e-12);  // fixed width keeps its width, grows in height
  EXPECT_NEAR(layers[3].frame.h, h, 1e-12);
  // The clock has the default style, whose padding is 6% of size 64 on each side; 300.5 rounds up
  // to 301, giving 310.68 pixels.
  EXPECT_NEAR(layers[4].frame.w, (2 * 64 * 0.06 + 301 + 2) / 1920, 1e-12);
  // Text of free width may grow to 90% of the canvas, 1728 pixels. The fixed layer offers its own
  // 384 pixels less the padding, 378.
  EXPECT_NEAR(widths[0], 1728, 1e-12);
  EXPECT_NEAR(widths[3], 0.2 * 1920 - 6, 1e-9);

  // A second in which nothing moved assigns nothing.
  advance(0.5);
  // The half second lets the save caused by the first fit run, so a signal or pending save seen
  // from here on belongs to the second pass.
  QSignalSpy scenes(&s.sceneList(), &SceneList::scenesChanged);
  s.fitTextLayers();
  EXPECT_EQ(scenes.count(), 0);
  EXPECT_FALSE(s.sceneList().savePending());
}
