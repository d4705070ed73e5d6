#include "engine/renderer/tests/RendererTestSupport.h"
#include "engine/frames/FrameStore.h"

namespace pellavo {
namespace {

using namespace rendertest;

// Returns a real picture of the requested size, so drawing the placeholder can go on after the
// symbol's name and size are noted.
class RecordingPaths : public PathPictures {
 public:
  std::vector<std::pair<QString, double>> symbols;
  std::optional<Picture> symbolImage(const QString& name, double size) override {
    symbols.emplace_back(name, size);
    return Picture::color({1, 1, 1, 0.4}).cropped(RectF(0, 0, size, size));
  }
};

// Having no frame to give makes the renderer fall back to nothing or to a placeholder, while the
// arguments of the latest call stay readable.
class RecordingThree : public ThreeFrameSource {
 public:
  double width = 0, height = 0;
  bool live = false;
  std::optional<Frame> frame(const QString&, const ThreeBox&, const AudioBands&, double w, double h, double,
                             double, bool isLive) override {
    width = w;
    height = h;
    live = isLive;
    return std::nullopt;
  }
};

// Notes the key and the worker quality of each request. Returning no mask leaves the renderer with
// the camera as it is.
class RecordingMatte : public PersonMatte {
 public:
  std::vector<std::pair<QString, Quality>> isolated;
  std::optional<PersonMatteResult> isolatedMask(const QString& key, Quality quality, const PixelBufferRef&,
                                                const MatteSettings&) override {
    isolated.emplace_back(key, quality);
    return std::nullopt;
  }
};

// The count tells a fresh lens pass from a reused result. The returned picture is derived from the
// camera by a colour change, so it is no longer the plain buffer.
class CountingLenses : public LayerLenses {
 public:
  int applied = 0;
  std::optional<Picture> apply(const QString&, const Picture& camera, const std::optional<Picture>&, const QString&,
                               const PixelBufferRef&, double, double) override {
    ++applied;
    return camera.colorControls(0, 0, 1);
  }
};

TEST(LayerContent, PlaceholdersOfMissingSources) {
  auto paths = std::make_shared<RecordingPaths>();
  RendererServices services = RendererServices::defaults();
  services.paths = paths;
  SceneRenderer renderer(services);
  struct Case {
    QString id;
    RectF rect;
    QString symbol;
    double size;
  };
  // The symbol size follows the box: 160 is a fifth of the shorter side 800, and 26 is 0.26 of the
  // shorter side 100. For the 50 x 30 box a fifth would be 6, yet 12 is expected, so small boxes
  // keep a readable symbol.
  const Case cases[] = {{QStringLiteral("av:gone"), RectF(0, 0, 50, 30), QStringLiteral("video.slash.fill"), 12},
                        {QStringLiteral("av:gone"), RectF(0, 0, 1000, 800), QStringLiteral("video.slash.fill"), 160},
                        {QStringLiteral("screen:gone"), RectF(0, 0, 200, 100), QStringLiteral("macwindow"), 26}};
  for (const Case& c : cases) {
    const Layer layer = sourceLayer(c.id, {0, 0, 1, 1});
    renderer.placeholders = false;
    // With placeholders off a source that is not there gives no picture; the same layer is then
    // asked again with them on.
    EXPECT_FALSE(renderer.layerContent(layer, c.rect, 1, 0));
    renderer.placeholders = true;
    const auto picture = renderer.layerContent(layer, c.rect, 1, 0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->extent(), c.rect);
    // back() on an empty vector is undefined, so the test stops here if no symbol was requested.
    ASSERT_FALSE(paths->symbols.empty());
    EXPECT_EQ(paths->symbols.back().first, c.symbol);
    EXPECT_NEAR(paths->symbols.back().second, c.size, 1e-9);
  }
}

TEST(LayerContent, ThreeDFramesAskForTheDesignSize) {
  auto three = std::make_shared<RecordingThree>();
  RendererServices services = RendererServices::defaults();
  services.three = three;
  SceneRenderer renderer(services);
  const Layer layer = Layer::make(QStringLiteral("3d"), LayerKind::Three{ThreeBox{}}, {0, 0, 1, 1});
  EXPECT_FALSE(renderer.layerContent(layer, RectF(0, 0, 300, 200), 0, 0)) << "nothing to show, no placeholders";
  // The requested size is the box divided by the scale: 300 / 0.01 = 30000 and 200 / 0.01 = 20000.
  // The lower bound on the scale prevents a division by zero.
  EXPECT_EQ(three->width, 30000) << "a scale of 0 counts as 0.01";
  EXPECT_EQ(three->height, 20000);
  EXPECT_TRUE(three->live);
  renderer.placeholders = true;
  const auto placeholder = renderer.layerContent(layer, RectF(0, 0, 300, 200), 2, 0);
  ASSERT_TRUE(placeholder);
  // At scale 2 the same division gives 300 / 2 = 150. Turning placeholders on also turned the live
  // flag off.
  EXPECT_EQ(three->width, 150);
  EXPECT_FALSE(three->live);
  // Pixels come back premultiplied, so each colour channel is expected times the alpha of 0.85;
  // red is 0.16 * 0.85 = 0.136.
  EXPECT_TRUE(near(Pixels(*placeholder, 300, 200).at(10, 10), {0.16f * 0.85f, 0.17f * 0.85f, 0.20f * 0.85f, 0.85f}));
}

TEST(LayerContent, IsolatedMasksUseTheFastWorkerUnlessBalancedIsAsked) {
  FrameStore store;
  FakeMediaClock clock;
  const QString camera = putCamera(store, cameraBuffer(32, 18));
  auto matte = std::make_shared<RecordingMatte>();
  RendererServices services = RendererServices::defaults();
  services.frames = &store;
  services.personMatte = matte;
  SceneRenderer renderer(services);
  renderer.isolation = QStringLiteral("export");
  struct Case {
    MatteSettings::Quality quality;
    bool fastMatte;
    PersonMatte::Quality worker;
  };
  // The balanced worker is used for one combination, balanced quality with fastMatte off. Even
  // `best` goes to the fast worker here, and fastMatte overrides a balanced request.
  const Case cases[] = {{MatteSettings::Quality::best, false, PersonMatte::Quality::fast},
                        {MatteSettings::Quality::automatic, false, PersonMatte::Quality::fast},
                        {MatteSettings::Quality::balanced, false, PersonMatte::Quality::balanced},
                        {MatteSettings::Quality::balanced, true, PersonMatte::Quality::fast}};
  for (const Case& c : cases) {
    Layer layer = sourceLayer(camera, {0, 0, 1, 1});
    // The blurred backdrop gives the layer a use for a mask.
    layer.backdrop = Layer::Backdrop::blur;
    MatteSettings settings;
    settings.quality = c.quality;
    layer.matte = settings;
    renderer.fastMatte = c.fastMatte;
    ASSERT_TRUE(renderer.layerContent(layer, RectF(0, 0, 32, 18), 1, 0)) << "no mask: the plain camera";
    ASSERT_FALSE(matte->isolated.empty());
    // The isolation name prefixes the source id, which keeps the requests of this renderer apart
    // from those of others for the same camera.
    EXPECT_EQ(matte->isolated.back().first, QStringLiteral("export|") + camera);
    EXPECT_EQ(matte->isolated.back().second, c.worker);
  }
}

TEST(LayerContent, LensResultsAreCachedForOneThirtiethOfASecond) {
  FrameStore store;
  FakeMediaClock clock;
  const QString camera = putCamera(store, cameraBuffer(64, 36));
  auto lenses = std::make_shared<CountingLenses>();
  RendererServices services = RendererServices::defaults();
  services.frames = &store;
  services.lenses = lenses;
  SceneRenderer renderer(services);
  renderer.wantsPlan = true;
  Layer layer = sourceLayer(camera, {0, 0, 1, 1});
  layer.lens = LensSettings{QStringLiteral("kit:p/lens"), 0.8};
  renderer.layerContent(layer, RectF(0, 0, 64, 36), 1, 10.001);
  // This is 0.019 s after the first call, under 1/30 s (0.033 s). The call at 10.04 comes 0.039 s
  // after the first and has to apply the lens again.
  renderer.layerContent(layer, RectF(0, 0, 64, 36), 1, 10.02);
  EXPECT_EQ(lenses->applied, 1) << "same picture within 1/30 s";
  EXPECT_FALSE(renderer.planMedia) << "a lensed camera is no plain buffer";
  renderer.layerContent(layer, RectF(0, 0, 64, 36), 1, 10.04);
  EXPECT_EQ(lenses->applied, 2);
  putCamera(store, cameraBuffer(64, 36));
  layer.lens->amount = 0.004;
  // Cleared so that only the next call can set it; with the lens amount near zero the camera
  // counts as a plain buffer again.
  renderer.planMedia.reset();
  renderer.layerContent(layer, RectF(0, 0, 64, 36), 1, 10.04);
  EXPECT_EQ(lenses->applied, 2) << "an amount of 0.004 applies nothing";
  EXPECT_TRUE(renderer.planMedia);
  Layer tiny = sourceLayer(putCamera(store, cameraBuffer(16, 16)), {0, 0, 1, 1});
  tiny.lens = LensSettings{QStringLiteral("kit:p/lens"), 1};
  // The time has moved 0.06 s past the last lens pass, so an unchanged count comes from the small
  // size and not from the cached result.
  renderer.layerContent(tiny, RectF(0, 0, 16, 16), 1, 10.1);
  EXPECT_EQ(lenses->applied, 2) << "16 x 16 is too small";
}

TEST(LayerContent, ProvidersDrawTheirKinds) {
  class Filled : public LayerContentProvider {
   public:
    std::optional<Picture> content(SceneRenderer&, const Layer&, const RectF& rect, double, double) override {
      return Picture::color({0, 1, 0, 1}).cropped(rect);
    }
  };
  const Layer text = Layer::make(QStringLiteral("t"), LayerKind::Text{QStringLiteral("Merhaba"), {}}, {0, 0, 1, 1});
  SceneRenderer without{RendererServices{}};
  EXPECT_FALSE(without.layerContent(text, RectF(0, 0, 10, 10), 1, 0)) << "no provider: nothing drawn";
  RendererServices services = RendererServices::defaults();
  // Factories are looked up by the index of the layer kind in its variant. The empty Text exists
  // only to read that index, which stays right if the order of kinds changes.
  services.makeContent[LayerKind(LayerKind::Text{}).value.index()] = [] { return std::make_unique<Filled>(); };
  SceneRenderer with(services);
  ASSERT_TRUE(with.layerContent(text, RectF(0, 0, 10, 10), 1, 0));
}

}  // namespace
}  // namespace pellavo
