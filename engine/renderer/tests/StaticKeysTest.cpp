/*
 * Checks the strings by which the renderer decides whether a layer or background can be reused
 * from one frame to the next. A key must stay equal while the drawing stays equal and change with
 * anything that alters it, and content that moves or arrives live gets no key at all. The fakes
 * for live data and fonts are shared with the renderer through its services, so a test changes
 * their public fields and asks for the key again. The background tests also draw: gradients, the
 * colour behind a missing image, and image placement.
 */
#include "engine/renderer/tests/RendererTestSupport.h"

namespace pellavo {
namespace {

using namespace rendertest;

// Stands in for live data with a single placeholder, {{score}}; the other two arguments have no
// effect on the result.
class FakeLiveData : public LiveData {
 public:
  QString value = QStringLiteral("12");
  QString fillDataTemplate(const QString& text, const QString&, int) override {
    QString out = text;
    return out.replace(QStringLiteral("{{score}}"), value);
  }
};

// Reports whatever generation a test sets, so a font change can be played without loading a font.
class FakeFonts : public PathPictures {
 public:
  int64_t generation = 0;
  int64_t fontGeneration() const override { return generation; }
};

// Handed to staticKey separately from the layer's own frame, so a test can move the drawn
// rectangle and leave the layer untouched.
const RectF kRect(100, 200, 300, 80);

TEST(StaticKeys, WhichLayersAreStatic) {
  struct Case {
    const char* name;
    Layer layer;
    bool isStatic;
  };
  // Takes the layer by value, so each case changes its own copy and the shared shape stays plain.
  auto with = [](Layer l, auto change) {
    change(l);
    return l;
  };
  const Layer shape = shapeLayer({0, 0, 0.1, 0.1}, {1, 0, 0, 1});
  // The pairs mark where static ends. The file extension decides regardless of case, a web address
  // is live even when it ends in .png, and a fixed rotation is harmless while a motion is not. A
  // look rules a layer out by being set at all, even at amount 0.
  const Case cases[] = {
      {"shape", shape, true},
      {"still image", imageLayer(QStringLiteral("/pictures/a.png"), {0, 0, 1, 1}), true},
      {"GIF", imageLayer(QStringLiteral("/pictures/a.gif"), {0, 0, 1, 1}), false},
      {"video in capitals", imageLayer(QStringLiteral("/films/a.MOV"), {0, 0, 1, 1}), false},
      {"web picture", imageLayer(QStringLiteral("https://example.com/a.png"), {0, 0, 1, 1}), false},
      {"camera", sourceLayer(QStringLiteral("av:x"), {0, 0, 1, 1}), false},
      {"static rotation", with(shape, [](Layer& l) { l.rotation = 12; }), true},
      {"look at amount 0", with(shape, [](Layer& l) { l.look = LookSettings{QStringLiteral("a"), 0}; }), false},
      {"loop motion", with(shape, [](Layer& l) { l.motion = LayerMotion{}; }), false},
      {"enter motion", with(shape, [](Layer& l) { l.enter = LayerMotion{}; }), false},
      {"shader", with(shape, [](Layer& l) { l.shader = LayerShader{QStringLiteral("a.metal"), 1, std::nullopt}; }),
       false},
  };
  for (const Case& c : cases) {
    SceneRenderer renderer{RendererServices{}};
    EXPECT_EQ(renderer.staticKey(c.layer, kRect, 1).has_value(), c.isStatic) << c.name;
  }
}

TEST(StaticKeys, KeysFollowEverythingThePictureDependsOn) {
  SceneRenderer renderer{RendererServices{}};
  Layer layer = shapeLayer({0, 0, 0.1, 0.1}, {1, 0, 0, 1});
  const QString key = *renderer.staticKey(layer, kRect, 1);
  EXPECT_EQ(*renderer.staticKey(layer, kRect, 1), key);
  EXPECT_NE(*renderer.staticKey(layer, RectF(101, 200, 300, 80), 1), key) << "moved";
  EXPECT_NE(*renderer.staticKey(layer, kRect, 2), key) << "scale";
  Layer recoloured = layer;
  recoloured.kind = LayerKind::Shape{ShapeStyle{{1, 0, 0, 0.5}, std::nullopt}};
  EXPECT_NE(*renderer.staticKey(recoloured, kRect, 1), key);
  Layer bordered = layer;
  // The tiny width checks that numbers enter the key at full precision: written with six decimals,
  // 1e-9 would read as 0 and the key would not change.
  bordered.borderWidth = 1e-9;
  EXPECT_NE(*renderer.staticKey(bordered, kRect, 1), key) << "every field takes part";
}

TEST(StaticKeys, TextKeysChangeWithTheLiveValuesTheyShow) {
  // The test keeps its own pointer to the fake, so it can change the score after the renderer has
  // been built.
  auto data = std::make_shared<FakeLiveData>();
  RendererServices services = RendererServices::defaults();
  services.liveData = data;
  SceneRenderer renderer(services);
  const Layer layer = Layer::make(QStringLiteral("score"), LayerKind::Text{QStringLiteral("Skor: {{score}}"), {}},
                                  {0, 0, 0.2, 0.1});
  const QString first = *renderer.staticKey(layer, kRect, 1);
  // The key ends in the filled-in text rather than the template, which is why a new score changes
  // it though the layer is the same.
  EXPECT_TRUE(first.endsWith(QLatin1String("|Skor: 12")));
  EXPECT_EQ(*renderer.staticKey(layer, kRect, 1), first);
  data->value = QStringLiteral("13");
  EXPECT_NE(*renderer.staticKey(layer, kRect, 1), first);
}

TEST(StaticKeys, ClockKeysChangeWhenTheShownTimeChanges) {
  SceneRenderer renderer{RendererServices{}};
  QDateTime now(QDate(2026, 3, 1), QTime(12, 0, 5));
  // Captures now by reference, so each addSecs below moves the renderer's clock too.
  renderer.wallClock = [&now] { return now; };
  const Layer clock = Layer::make(QStringLiteral("clock"), LayerKind::Clock{QStringLiteral("HH:mm"), {}},
                                  {0, 0, 0.2, 0.1});
  const QString key = *renderer.staticKey(clock, kRect, 1);
  now = now.addSecs(50);
  EXPECT_EQ(*renderer.staticKey(clock, kRect, 1), key) << "12:00:55 shows the same minute";
  // 12:00:55 plus 5 s is 12:01:00, the first moment at which HH:mm shows something else.
  now = now.addSecs(5);
  EXPECT_NE(*renderer.staticKey(clock, kRect, 1), key) << "12:01";
}

TEST(StaticKeys, ANewFontGenerationChangesEveryKey) {
  FakeMediaClock clock;
  auto fonts = std::make_shared<FakeFonts>();
  RendererServices services = RendererServices::defaults();
  services.paths = fonts;
  SceneRenderer renderer(services);
  const Layer shape = shapeLayer({0, 0, 0.1, 0.1}, {1, 0, 0, 1});
  const QString before = *renderer.staticKey(shape, kRect, 1);
  fonts->generation = 1;
  // Drawing even an empty scene brings the renderer's fontGeneration up to the new value, so this
  // has to come before the second key is taken.
  renderer.render(sceneOf({}), false, 64, 64, 1);
  EXPECT_EQ(renderer.fontGeneration, 1);
  // The layer is a shape without any text, which shows that the generation goes into keys
  // regardless of the layer's kind.
  EXPECT_NE(*renderer.staticKey(shape, kRect, 1), before);
}

TEST(StaticKeys, StillPathsOfTemplatesAreNeverRemembered) {
  auto data = std::make_shared<FakeLiveData>();
  RendererServices services = RendererServices::defaults();
  services.liveData = data;
  SceneRenderer renderer(services);
  data->value = QStringLiteral("a");
  EXPECT_EQ(renderer.stillPath(QStringLiteral("/p/{{score}}.png")), QStringLiteral("/p/a.png"));
  data->value = QStringLiteral("b");
  // The same template now has to give another file; a path remembered from the first call would
  // still be /p/a.png.
  EXPECT_EQ(renderer.stillPath(QStringLiteral("/p/{{score}}.png")), QStringLiteral("/p/b.png"));
  EXPECT_FALSE(renderer.stillCache.contains(QStringLiteral("/p/{{score}}.png")));
  EXPECT_FALSE(renderer.stillPath(QStringLiteral("https://x/a.png"))) << "remote even with a picture extension";
}

TEST(Backgrounds, KeysAndMemos) {
  SceneRenderer renderer{RendererServices{}};
  const RectF frame(0, 0, 1920, 1080);
  Background colour = colorBackground({0.2, 0.3, 0.4, 1});
  EXPECT_TRUE(renderer.backgroundKey(colour, frame)->startsWith(QLatin1String("B|")));
  Background image;
  image.kind = Background::Kind::image;
  EXPECT_FALSE(renderer.backgroundKey(image, frame)) << "no path: live";
  image.imagePath = QStringLiteral("/p/{{score}}.png");
  // Taken after the colour's key was asked for, so the comparison below sees only what the
  // template image adds.
  const size_t remembered = renderer.bgKeys.size();
  EXPECT_TRUE(renderer.backgroundKey(image, frame));
  EXPECT_EQ(renderer.bgKeys.size(), remembered) << "template keys are not remembered";
  Background animated;
  animated.kind = Background::Kind::animated;
  EXPECT_FALSE(renderer.backgroundKey(animated, frame));

  // After nine different backgrounds at one size the first is computed again.
  SceneRenderer fresh{RendererServices{}};
  // Dividing by 10.0 gives nine different reds, 0 to 0.8; an integer division would make all nine
  // backgrounds equal.
  for (int i = 0; i < 9; ++i) fresh.backgroundKey(colorBackground({i / 10.0, 0, 0, 1}), frame);
  // The list holds eight entries, and the ninth background pushes out the oldest, so the front is
  // no longer the red of 0.
  EXPECT_EQ(fresh.bgKeys.size(), 8u);
  EXPECT_FALSE(fresh.bgKeys.front().background == colorBackground({0, 0, 0, 1}));
}

TEST(Backgrounds, GradientsRunAlongTheirAngle) {
  SceneRenderer renderer{RendererServices{}};
  Background g;
  g.kind = Background::Kind::gradient;
  g.color = {1, 0, 0, 1};
  g.color2 = {0, 0, 1, 1};
  for (double angle : {0.0, 90.0}) {
    g.angle = angle;
    const Pixels px(renderer.backgroundImage(g, RectF(0, 0, 200, 100), 0), 200, 100);
    // Angle 0 runs from left to right and 90 from bottom to top, so the sample points lie one
    // pixel in from the matching edges.
    const Pixel start = angle == 0 ? px.at(1, 50) : px.at(100, 1);
    const Pixel end = angle == 0 ? px.at(198, 50) : px.at(100, 98);
    EXPECT_GT(start[0], start[2]) << angle << ": red end first";
    EXPECT_GT(end[2], end[0]) << angle;
    // If the gradient began right at the edge, a linear blend would give this pixel only about 1.5
    // / 200 = 0.0075 blue at angle 0.
    EXPECT_GT(start[2], 0.05) << angle << ": both ends lie outside the frame";
  }
}

TEST(Backgrounds, MissingImageDrawsItsColourAndPlacementFillsOrFits) {
  FakeMediaClock clock;
  SceneRenderer renderer{RendererServices{}};
  Background image;
  image.kind = Background::Kind::image;
  image.color = {0, 1, 0, 1};
  image.imagePath = QStringLiteral("/no/such/picture.png");
  // A file that cannot be read must not leave the frame empty: the background's own colour fills
  // it.
  EXPECT_TRUE(near(Pixels(renderer.backgroundImage(image, RectF(0, 0, 32, 32), 0), 32, 32).at(5, 5), {0, 1, 0, 1}));

  const Picture still = Picture::color({1, 1, 1, 1}).cropped(RectF(0, 0, 400, 300));
  const RectF frame(0, 0, 1920, 1080);
  // Filling takes the larger of 1920 / 400 = 4.8 and 1080 / 300 = 3.6, which makes the still 1440
  // high and cuts 360 of it. Fitting takes 3.6, so it is 1440 wide and starts at (1920 - 1440) / 2
  // = 240.
  EXPECT_EQ(SceneRenderer::placeImage(still, false, frame).extent(), frame) << "fill: 4.8, top and bottom cut";
  EXPECT_EQ(SceneRenderer::placeImage(still, true, frame).extent(), RectF(240, 0, 1440, 1080)) << "fit: 3.6, bars";
}

}  // namespace
}  // namespace pellavo
