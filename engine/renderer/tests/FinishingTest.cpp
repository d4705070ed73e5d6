/*
 * Draws single layers through the renderer's finishing steps and checks the result in one of two
 * ways. Thresholds that pixels would show poorly are read from the picture's node graph, by
 * searching it for a colour matrix, a turning transform or a mask blend. The rest is rasterised
 * into Pixels and probed at points chosen so that a wrong outline, border or gradient changes the
 * colour there. The Finishing tests go through layerImage on a renderer of their own, while the
 * Shapes test calls the static drawing functions directly and so needs no renderer.
 */
#include "engine/renderer/tests/RendererTestSupport.h"
#include "engine/frames/FrameStore.h"

#include "platform/picture/PictureNode.h"

#include <QImage>

namespace pellavo {
namespace {

using namespace rendertest;

// Walks the node graph depth first with its own stack and stops at the first match. A node reached
// through two parents is tested twice, which is harmless for a yes or no answer.
bool hasOp(const Picture& picture, auto test) {
  std::vector<const PictureNode*> todo{picture.node().get()};
  while (!todo.empty()) {
    const PictureNode* n = todo.back();
    todo.pop_back();
    if (test(*n)) return true;
    for (const auto& input : n->inputs) todo.push_back(input.get());
  }
  return false;
}

bool fadedByMatrix(const Picture& p) {
  return hasOp(p, [](const PictureNode& n) { return n.as<pictureop::ColorMatrix>() != nullptr; });
}
// Finding a transform is not enough, since moving or scaling a picture can add one too. It counts
// as turned when the transform does not keep the axes.
bool rotated(const Picture& p) {
  return hasOp(p, [](const PictureNode& n) {
    const auto* t = n.as<pictureop::Transform>();
    return t && !t->transform.keepsAxes();
  });
}

TEST(Finishing, OpacityAndRotationThresholds) {
  FakeMediaClock clock;
  struct Case {
    double opacity;
    std::optional<double> rotation;
    bool faded;
    bool turned;
  };
  // The cases sit on both sides of each cut: 0.999 still counts as opaque and gets no matrix,
  // 0.998 gets one. A turn of 0.0005 is skipped, while 0.002 is applied in either direction, so
  // the sign must not matter.
  const Case cases[] = {{0.999, std::nullopt, false, false},
                        {0.998, std::nullopt, true, false},
                        {1, 0.0005, false, false},
                        {1, 0.002, false, true},
                        {1, -0.002, false, true}};
  for (const Case& c : cases) {
    SceneRenderer renderer{RendererServices{}};
    Layer layer = shapeLayer({0, 0, 0.5, 0.5}, {1, 0, 0, 1});
    layer.opacity = c.opacity;
    layer.rotation = c.rotation;
    const auto finished = renderer.layerImage(layer, RectF(0, 0, 400, 200), 1);
    ASSERT_TRUE(finished.picture);
    EXPECT_EQ(fadedByMatrix(*finished.picture), c.faded) << c.opacity;
    EXPECT_EQ(rotated(*finished.picture), c.turned) << c.rotation.value_or(0);
  }
}

TEST(Finishing, CirclesDrawInACentredSquare) {
  SceneRenderer renderer{RendererServices{}};
  Layer layer = shapeLayer({0, 0, 0.5, 0.5}, {1, 0, 0, 1});
  layer.circle = true;
  layer.borderWidth = 4;
  const auto finished = renderer.layerImage(layer, RectF(0, 0, 400, 200), 1);
  ASSERT_TRUE(finished.picture);
  const Pixels px(*finished.picture, 400, 200);
  // The 400 x 200 frame gives a square of side 200 from x 100 to 300, with the circle's centre at
  // (200, 100). The point (105, 5) is about 134 from that centre, beyond the radius of 100; (200,
  // 199) is 99 away, inside the 4 wide border.
  EXPECT_TRUE(near(px.at(200, 100), {1, 0, 0, 1}));
  EXPECT_TRUE(near(px.at(50, 100), {0, 0, 0, 0})) << "outside the 200 x 200 square";
  EXPECT_TRUE(near(px.at(105, 5), {0, 0, 0, 0})) << "outside the circle, inside the square's corner";
  EXPECT_TRUE(near(px.at(200, 199), {1, 1, 1, 1})) << "the border runs round the circle";
}

TEST(Finishing, FittedPicturesCarryTheirBorderRoundThePicture) {
  FakeMediaClock clock;
  const QString path = outputFolder() + QStringLiteral("/narrow.png");
  QImage image(100, 200, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(path));
  for (Layer::Fit fit : {Layer::Fit::fit, Layer::Fit::fill}) {
    SceneRenderer renderer{RendererServices{}};
    Layer layer = imageLayer(path, {0, 0, 1, 1});
    layer.fit = fit;
    layer.borderWidth = 4;
    layer.borderColor = {1, 1, 1, 1};
    const auto finished = renderer.layerImage(layer, RectF(0, 0, 400, 200), 1);
    ASSERT_TRUE(finished.picture);
    const Pixels px(*finished.picture, 400, 200);
    // The 100 x 200 image fits the 400 x 200 frame at its own size, covering x 150 to 250, so the
    // border starts at 150 and x 1 stays empty. With fill the picture reaches the frame's edges,
    // the border moves to x 0, and x 150 is plain blue inside.
    if (fit == Layer::Fit::fit) {
      EXPECT_TRUE(near(px.at(150, 100), {1, 1, 1, 1})) << "border at the picture's left edge";
      EXPECT_TRUE(near(px.at(1, 100), {0, 0, 0, 0}));
    } else {
      EXPECT_TRUE(near(px.at(0, 100), {1, 1, 1, 1})) << "border at the frame's left edge";
      EXPECT_TRUE(near(px.at(150, 100), {0, 0, 1, 1}));
    }
  }
}

TEST(Finishing, CircledScreensUseTheWholeFrameBeforeTheSquare) {
  FrameStore store;
  FakeMediaClock clock;
  const QString screen = putCamera(store, solidBuffer(160, 90, 0, 255, 0), QStringLiteral("screen:test"));
  SceneRenderer renderer{RendererServices{.frames = &store}};
  Layer layer = sourceLayer(screen, {0, 0, 1, 1});
  layer.circle = true;
  layer.borderWidth = 2;
  const auto finished = renderer.layerImage(layer, RectF(0, 0, 300, 300), 1);
  ASSERT_TRUE(finished.picture);
  const Pixels px(*finished.picture, 300, 300);
  // A circle 300 across reaches y 299. One taken from the 16:9 picture after fitting would be just
  // 168.75 high, from about 66 to 234, and leave this point empty.
  EXPECT_TRUE(near(px.at(150, 299), {1, 1, 1, 1})) << "a circle of the whole 300 x 300 frame";
  EXPECT_TRUE(near(px.at(150, 150), {0, 1, 0, 1}));
}

TEST(Shapes, CornersBordersShadowsAndGradients) {
  const RectF rect(10, 10, 100, 60);
  const Picture solid = Picture::color({1, 0, 0, 1}).cropped(rect);
  // The pixel at the rect's corner is fully covered while the corner is square. An arc of radius
  // 0.6 cuts away about 0.08 of it, enough to fall below 0.99, so the radius takes effect
  // somewhere between 0.4 and 0.6.
  for (const auto& [radius, rounded] : {std::pair{0.4, false}, std::pair{0.6, true}}) {
    Layer layer = sourceLayer(QStringLiteral("av:x"), {0, 0, 1, 1});
    layer.cornerRadius = radius;
    const float corner = Pixels(SceneRenderer::layerFrame(solid, layer, rect, 1), 120, 80).at(10, 10)[3];
    EXPECT_EQ(corner < 0.99f, rounded) << radius;
  }
  // The fill is pure red, so blue at the left edge can come from the border alone. A width of 0.1
  // draws none and 0.11 does.
  for (const auto& [width, drawn] : {std::pair{0.1, false}, std::pair{0.11, true}}) {
    Layer layer = sourceLayer(QStringLiteral("av:x"), {0, 0, 1, 1});
    layer.borderWidth = width;
    layer.borderColor = {0, 0, 1, 1};
    const Pixel edge = Pixels(SceneRenderer::layerFrame(solid, layer, rect, 1), 120, 80).at(10, 40);
    EXPECT_EQ(edge[2] > 0, drawn) << width;
  }
  Layer shape = shapeLayer({0, 0, 1, 1}, {1, 0, 0, 1});
  shape.cornerRadius = 20;
  shape.borderWidth = 2;
  EXPECT_FALSE(hasOp(SceneRenderer::layerFrame(solid, shape, rect, 1),
                     [](const PictureNode& n) { return n.as<pictureop::BlendWithMask>() != nullptr; }))
      << "shapes round their own fill";

  Layer faded = shapeLayer({0, 0, 1, 1}, {1, 0, 0, 1});
  faded.opacity = 0.4;
  const RectF big(0, 0, 600, 600);
  // The shadow carries half the layer's opacity: 0.4 gives 0.2. It is measured 300 pixels from the
  // edges, where their softening does not show.
  const Pixel middle = Pixels(SceneRenderer::shadowImage(faded, big, 1, 0), 600, 600).at(300, 300);
  EXPECT_NEAR(middle[3], 0.2, 0.01);

  // The shape is four times as tall as it is wide, so a gradient that followed the longer side
  // would run vertically. Equal red at y 10 and y 190 rules that out.
  const Picture gradient = SceneRenderer::roundedFill(ShapeStyle{{1, 0, 0, 1}, RGBA{0, 0, 1, 1}}, RectF(0, 0, 50, 200), 0);
  const Pixels g(gradient, 50, 200);
  EXPECT_GT(g.at(1, 100)[0], g.at(48, 100)[0]) << "left to right whatever the shape";
  EXPECT_NEAR(g.at(25, 10)[0], g.at(25, 190)[0], 0.01);
}

}  // namespace
}  // namespace pellavo
