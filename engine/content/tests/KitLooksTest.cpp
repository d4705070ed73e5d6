/*
 * Checks when layer looks, layer shaders and packaged backgrounds run, and with which inputs. The
 * runtimes are replaced by fakes that record each call and answer with a plain colour, so a test
 * reads either the recorded inputs or the colour of a pixel. The layer tests call StudioLayerLooks
 * directly; the background test goes through a SceneRenderer with the fakes installed. Records
 * pile up within a test, so the checks look at the latest entry or at a count.
 */
#include "engine/content/KitLooks.h"
#include "engine/content/tests/ContentTestSupport.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using namespace contenttest;
using rendertest::Pixels;

// Loads a single path, "ok.shader", so any other path plays a shader that fails to load. The
// inputs of each run are kept in order.
struct FakeShaders : KitShaders {
  std::vector<Inputs> runs;
  bool load(const QString& path) override { return path == QLatin1String("ok.shader"); }
  std::optional<Picture> apply(const QString&, const Picture&, const Inputs& in) override {
    runs.push_back(in);
    return Picture::color({1, 0, 0, 1});  // covers everything: the caller keeps it inside the layer
  }
};

// Gives the picture back unchanged, so the counter is what tells whether a look was applied.
struct FakeLooks : LayerLooks {
  int applied = 0;
  // Empty until a look has run, so comparing it with false also fails when the look was skipped.
  std::optional<bool> lastLowPower;
  bool hasLook(const QString& id) override { return id == QStringLiteral("sıcak"); }
  Picture applyLook(const Picture& p, const QString&, bool lowPower, double, double) override {
    ++applied;
    lastLowPower = lowPower;
    return p;
  }
};

// A layer over the whole frame with the loadable shader. Without `params` the shader gets no
// parameter list at all, which differs from an empty one.
Layer shaded(double amount, std::optional<std::vector<double>> params = std::nullopt) {
  Layer l = Layer::make(QStringLiteral("kamera"), LayerKind::Shape{}, NRect{0, 0, 1, 1});
  l.shader = LayerShader{QStringLiteral("ok.shader"), amount, params};
  return l;
}

TEST(LayerLooks, ThresholdsAndParameters) {
  auto shaders = std::make_shared<FakeShaders>();
  auto looks = std::make_shared<FakeLooks>();
  StudioLayerLooks finish(looks, shaders);
  const Picture square = Picture::color({0, 0, 1, 1}).cropped(RectF(10, 10, 40, 40));
  (void)finish.finish(square, shaded(0.001), RectF(), 1, false, 0);
  EXPECT_TRUE(shaders->runs.empty()) << "amount 0.001 does not run";
  (void)finish.finish(Picture::color({0, 0, 1, 1}).cropped(RectF(0, 0, 2, 40)), shaded(1), RectF(), 1, false, 0);
  // The picture is 40 pixels high, so its width alone keeps the shader from running.
  EXPECT_TRUE(shaders->runs.empty()) << "a picture 2 pixels wide does not run";
  Layer unknown = shaded(1);
  unknown.shader->path = QStringLiteral("broken.shader");
  (void)finish.finish(square, unknown, RectF(), 1, false, 0);
  EXPECT_TRUE(shaders->runs.empty());

  struct Case {
    std::optional<std::vector<double>> params;
    std::array<float, 4> p;
  };
  // The shader takes exactly four parameters: missing ones are filled with 0, and the fifth and
  // sixth are dropped.
  const Case cases[] = {{std::nullopt, {0, 0, 0, 0}},
                        {std::vector<double>{0.5}, {0.5f, 0, 0, 0}},
                        {std::vector<double>{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}}};
  for (const Case& c : cases) {
    (void)finish.finish(square, shaded(0.003, c.params), RectF(), 2.5, false, 0);
    // Stops the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(shaders->runs.empty());
    EXPECT_EQ(shaders->runs.back().p, c.p);
    // The width comes from the picture, which spans 40 pixels from x = 10; the rectangle passed in
    // is empty.
    EXPECT_EQ(shaders->runs.back().width, 40);
    EXPECT_EQ(shaders->runs.back().time, 2.5);
    // An amount of 0.003 runs where 0.001 did not, so the lower limit lies between the two.
    EXPECT_DOUBLE_EQ(shaders->runs.back().amount, 0.003);
  }

  Layer looked = Layer::make(QStringLiteral("x"), LayerKind::Shape{}, NRect{0, 0, 1, 1});
  looked.look = LookSettings{QStringLiteral("sıcak"), 0.01};
  (void)finish.finish(square, looked, RectF(), 0, false, 0);
  EXPECT_EQ(looks->applied, 0) << "amount 0.01 is no look";
  looked.look->amount = 0.02;
  (void)finish.finish(square, looked, RectF(), 0, false, 0);
  // The look's limit lies between 0.01 and 0.02, higher than the shader's.
  EXPECT_EQ(looks->applied, 1);
  looked.look->id = QStringLiteral("bilinmeyen");
  (void)finish.finish(square, looked, RectF(), 0, false, 0);
  // The count stays at 1 because FakeLooks does not know this id.
  EXPECT_EQ(looks->applied, 1);
}

// The frame's power mode reaches the colour look, and the level of the sound
// heard reaches the shader, as the frame engine hands them to the renderer.
TEST(LayerLooks, FramePowerAndSoundLevelReachTheRuntimes) {
  auto shaders = std::make_shared<FakeShaders>();
  auto looks = std::make_shared<FakeLooks>();
  StudioLayerLooks finish(looks, shaders);
  const Picture square = Picture::color({0, 0, 1, 1}).cropped(RectF(10, 10, 40, 40));
  Layer layer = shaded(1);
  // With both a look and a shader on the layer, one call to finish shows both values arriving.
  layer.look = LookSettings{QStringLiteral("sıcak"), 1};
  for (const bool lowPower : {false, true}) {
    for (const float level : {0.0f, 0.35f, 1.0f}) {
      (void)finish.finish(square, layer, RectF(), 1, lowPower, level);
      ASSERT_FALSE(shaders->runs.empty());
      // Compared exactly, because the level should be passed on as it is, without scaling or
      // smoothing.
      EXPECT_EQ(shaders->runs.back().audioLevel, level);
      EXPECT_EQ(looks->lastLowPower, lowPower);
    }
  }
}

TEST(LayerLooks, ShaderOutputStaysInsideTheLayerShape) {
  auto shaders = std::make_shared<FakeShaders>();
  StudioLayerLooks finish(std::make_shared<LayerLooks>(), shaders);
  const RectF round(100, 50, 40, 40);
  // A radius of 20 on a 40 × 40 rectangle makes a circle with its centre at (120, 70).
  const Picture circle = Picture::roundedRectangle(round, 20, {0, 0, 1, 1});
  const Picture out = finish.finish(circle, shaded(1), round, 0, false, 0);
  const Pixels px(out, 200, 120);
  EXPECT_GT(px.at(120, 70)[0], 0.95f) << "the shader's colour inside";
  // This point is inside the rectangle but 19 pixels from the centre on both axes, about 26.9 away
  // and so beyond the radius of 20. The fake shader paints everywhere, so an empty pixel here
  // proves the cut to the shape.
  EXPECT_EQ(px.at(101, 51)[3], 0.0f) << "the round camera stays round";
  EXPECT_EQ(px.at(60, 60)[3], 0.0f);
}

// Plays a package that can be removed (`installed`) and a compute path that can be missing
// (`gpu`). With `gpu` off, renderCompute gives nothing and records nothing, so the drawing falls
// to render().
struct FakeItems : KitBackgroundItems {
  bool installed = true;
  bool gpu = false;
  std::vector<Inputs> runs;
  std::optional<Item> resolve(const Background&) override {
    if (!installed) return std::nullopt;
    return Item{QStringLiteral("aurora"), 0.7, true};
  }
  std::optional<Picture> renderCompute(const Item&, const Inputs& in) override {
    if (!gpu) return std::nullopt;
    runs.push_back(in);
    return Picture::color({0, 1, 0, 1});
  }
  std::optional<Picture> render(const Item&, const Inputs& in) override {
    runs.push_back(in);
    return Picture::color({1, 1, 0, 1});
  }
};

TEST(KitBackgrounds, PackagesClocksSpeedsAndShaders) {
  auto shaders = std::make_shared<FakeShaders>();
  auto items = std::make_shared<FakeItems>();
  RendererServices services = servicesWith(std::make_shared<TableData>());
  // servicesWith has already installed the content without fakes; this second call puts them in
  // place before the renderer is built.
  installRendererContent(services, shaders, items);
  SceneRenderer r(services);
  Background b;
  b.kind = Background::Kind::animated;
  b.color = {0, 0, 1, 1};
  const RectF frame(0, 0, 64, 36);

  items->installed = false;
  // Channel 2 is blue, the background's own colour; neither of the fake's pictures has any blue.
  EXPECT_GT(Pixels(r.backgroundImage(b, frame, 10), 64, 36).at(5, 5)[2], 0.95f) << "a removed package draws its colour";
  items->installed = true;
  EXPECT_GT(Pixels(r.backgroundImage(b, frame, 10), 64, 36).at(5, 5)[1], 0.95f);
  // The removed package recorded nothing, and the failed compute attempt did not either, so one
  // run is left.
  ASSERT_EQ(items->runs.size(), 1u);
  EXPECT_EQ(items->runs.back().time, 10);
  EXPECT_FALSE(items->runs.back().frameExact);
  EXPECT_DOUBLE_EQ(items->runs.back().speed, 0.7) << "the package's speed without a motion";

  r.motionClock = 3.5;
  b.motion = BackgroundMotion{};
  b.motion->speed = 2;
  // "tint" is given both as a number and as a colour to show which one wins; the check below
  // expects the colour.
  b.itemNumbers = QMap<QString, double>{{QStringLiteral("glow"), 0.4}, {QStringLiteral("tint"), 1}};
  b.itemColors = QMap<QString, QString>{{QStringLiteral("tint"), QStringLiteral("#ff0000")}};
  (void)r.backgroundImage(b, frame, 10);
  // The motion clock's 3.5 replaces the 10 passed to the call.
  EXPECT_EQ(items->runs.back().time, 3.5) << "frame-exact rendering follows the motion clock";
  EXPECT_TRUE(items->runs.back().frameExact);
  EXPECT_EQ(items->runs.back().speed, 2);
  EXPECT_EQ(items->runs.back().values.value(QStringLiteral("glow")).toDouble(), 0.4);
  EXPECT_EQ(items->runs.back().values.value(QStringLiteral("tint")).toString(), QStringLiteral("#ff0000"));
  items->gpu = true;
  (void)r.backgroundImage(b, frame, 10);
  EXPECT_TRUE(items->runs.back().values.isEmpty()) << "the compute path takes no named values";
  // Without this the shader background below would not run on the time passed in.
  r.motionClock.reset();

  Background s;
  s.kind = Background::Kind::shader;
  s.color = {0, 0, 1, 1};
  s.shaderPath = QStringLiteral("broken.shader");
  EXPECT_GT(Pixels(r.backgroundImage(s, frame, 4), 64, 36).at(5, 5)[2], 0.95f) << "a shader that does not load";
  s.shaderPath = QStringLiteral("ok.shader");
  s.shaderSpeed = 0.5;
  s.shaderParams = std::vector<double>{0.25, 0.75};
  r.audio.level = 0.3f;
  EXPECT_GT(Pixels(r.backgroundImage(s, frame, 4), 64, 36).at(5, 5)[0], 0.95f);
  // The shader's clock is the time multiplied by the speed: 4 × 0.5 = 2.
  EXPECT_EQ(shaders->runs.back().time, 2);
  // Two parameters are given and the other two are filled with 0, as for layer shaders.
  EXPECT_EQ(shaders->runs.back().p, (std::array<float, 4>{0.25f, 0.75f, 0, 0}));
  EXPECT_FLOAT_EQ(shaders->runs.back().audioLevel, 0.3f);
}

}  // namespace
}  // namespace pellavo
