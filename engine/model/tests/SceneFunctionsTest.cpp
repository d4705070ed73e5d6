#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pellavo;
using namespace pellavo::testing;

namespace {

void expectNear(const NRect& got, const NRect& want, double eps = 1e-12) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.w, want.w, eps);
  EXPECT_NEAR(got.h, want.h, eps);
}

}  // namespace

TEST(StableUUID, Vectors) {
  struct Case { QString name; const char* uuid; };
  const Case cases[] = {
      {"abc", "61636500-0000-4000-8000-000000000000"},
      {"", "00000000-0000-4000-8000-000000000000"},
      {"kamera", "6B626F68-7666-4000-8000-000000000000"},
      // 17 bytes: the 17th ('q' + 16 = 0x81) folds into byte 0 ('a' = 0x61): 0x61 ^ 0x81 = 0xE0.
      {"abcdefghijklmnopq", "E0636567-696B-4D6F-B173-7577797B7D7F"},
      // A multi-byte character counts by its UTF-8 bytes.
      {QString::fromUtf8("ç"), "C3A80000-0000-4000-8000-000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(uuidText(stableUUID(c.name)), QString::fromLatin1(c.uuid));
    EXPECT_EQ(stableUUID(c.name), stableUUID(c.name));
  }
}

// Known property of the rule, kept because stored camera scenes depend on it:
// names that differ only in the high bits of byte 6 or byte 8 share an id.
TEST(StableUUID, CollidesForSomeNames) {
  EXPECT_EQ(stableUUID("abcdefa"), stableUUID("abcdefq"));
  EXPECT_EQ(stableUUID("abcdefghX"), stableUUID("abcdefgh\x18"));  // byte 8 keeps only its low six bits
  EXPECT_NE(stableUUID("abcdefa"), stableUUID("abcdefb"));
  // Long names keep folding (positions wrap at 256) and never fail.
  const QString longName(1000, QLatin1Char('x'));
  EXPECT_EQ(stableUUID(longName), stableUUID(longName));
}

TEST(SceneFunctions, BuiltInCameraScene) {
  const StudioScene a = StudioScene::builtInScene("cam:usb-1", "USB kamera");
  const StudioScene b = StudioScene::builtInScene("cam:usb-1", "USB kamera");
  EXPECT_EQ(a.id, stableUUID("cam:usb-1"));
  EXPECT_EQ(a.id, b.id);
  ASSERT_EQ(a.layers.size(), 1u);
  EXPECT_NE(a.layers[0].id, b.layers[0].id);
  EXPECT_EQ(a.name, "USB kamera");
  EXPECT_EQ(a.layers[0].name, "USB kamera");
  EXPECT_EQ(a.layers[0].kind, LayerKind(LayerKind::Source{"cam:usb-1"}));
  EXPECT_EQ(a.layers[0].frame, kWholeCanvas);
  EXPECT_EQ(a.background, Background{});
  EXPECT_TRUE(a.groups.empty());
  EXPECT_FALSE(a.origin);
}

TEST(SceneFunctions, MotionDuration) {
  using Keys = std::vector<LayerMotion::Key>;
  LayerMotion withLoop;
  withLoop.loop = 0;
  withLoop.x = Keys{{0, 0, {}}, {5, 1, {}}};
  EXPECT_EQ(withLoop.duration(), 0);
  LayerMotion tracks;
  tracks.x = Keys{{0, 0, {}}, {2, 1, {}}};
  tracks.opacity = Keys{{0, 0, {}}, {3, 1, {}}};
  tracks.scale = Keys{};
  EXPECT_EQ(tracks.duration(), 3);
  EXPECT_EQ(LayerMotion{}.duration(), 0);
}

TEST(SceneFunctions, KeyframeValues) {
  using Key = LayerMotion::Key;
  auto keys = [](std::optional<QString> ease) { return std::vector<Key>{{0, 0, {}}, {1, 10, std::move(ease)}}; };
  struct Case { const char* what; std::vector<Key> keys; double time; double want; };
  const Case cases[] = {
      {"linear midway", keys({}), 0.5, 5},
      {"unknown curve is linear", keys(QString("bounce")), 0.5, 5},
      {"hold stays at the earlier key", keys(QString("hold")), 0.5, 0},
      {"in", keys(QString("in")), 0.5, 1.25},
      {"out", keys(QString("out")), 0.5, 8.75},
      {"before the first key", keys({}), -1, 0},
      {"at the first key", keys({}), 0, 0},
      {"after the last key", keys({}), 2, 10},
      {"at the last key", keys({}), 1, 10},
      {"single key", {{3, 7, {}}}, 0, 7},
      {"the curve belongs to the key it leads into",
       {{0, 0, {}}, {1, 10, QString("hold")}, {2, 20, {}}}, 1.5, 15},
      {"keys at the same time never divide by zero", {{0, 0, {}}, {1, 10, {}}, {1, 20, {}}, {2, 30, {}}}, 1.5, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(keyframeValue(c.keys, c.time, -99), c.want, 1e-12);
  }
  EXPECT_EQ(keyframeValue(LayerMotion::Track{}, 0.5, 1.0), 1.0);
  EXPECT_EQ(keyframeValue(LayerMotion::Track{std::vector<Key>{}}, 0.5, 1.0), 1.0);
  // The smallest span is 0.000001 s: a jump inside it is already at its end 1 µs later.
  const std::vector<Key> jump{{0, 0, {}}, {1e-9, 10, {}}};
  EXPECT_NEAR(keyframeValue(jump, 0.5e-9, 0), 10 * 0.5e-9 / 1e-6, 1e-12);
}

TEST(SceneFunctions, FitRotatedFrame) {
  // The whole canvas turned a quarter: scaled by 1080/1920 about the centre.
  const double s = 1080.0 / 1920;
  expectNear(fitRotatedFrame(kWholeCanvas, 90, 1920, 1080), NRect{(1 - s) / 2, (1 - s) / 2, s, s}, 1e-9);
  // Unrotated frames inside the canvas stay as they are.
  expectNear(fitRotatedFrame(NRect{0.1, 0.2, 0.3, 0.4}, 0, 1920, 1080), NRect{0.1, 0.2, 0.3, 0.4});
  // A small layer whose turned box crosses the right edge keeps its size and moves left until it touches.
  const NRect tall{0.94, 0.3, 0.05, 0.4};  // 96 x 432 px, turned 90: box 432 wide
  const NRect moved = fitRotatedFrame(tall, 90, 1920, 1080);
  EXPECT_NEAR(moved.w, 0.05, 1e-12);
  EXPECT_NEAR(moved.h, 0.4, 1e-12);
  EXPECT_NEAR((moved.x + moved.w / 2) * 1920, 1920 - 432.0 / 2, 1e-9);
  EXPECT_NEAR(moved.y, 0.3, 1e-12);
  // Never enlarged, whatever the angle.
  for (double deg : {15.0, 45.0, 135.0, -30.0, 360.0}) EXPECT_LE(fitRotatedFrame(kWholeCanvas, deg, 1920, 1080).w, 1.0 + 1e-12);
}

TEST(SceneFunctions, FitScreenAspect) {
  auto screen = [](NRect frame) { return layer(1, "Ekran", LayerKind::Source{"screen:1"}, frame); };
  const NRect half{0.25, 0.25, 0.5, 0.5};
  struct Case { const char* what; Layer layer; std::optional<QSize> picture; bool changes; };
  Layer circle = screen(half);
  circle.circle = true;
  Layer cropped = screen(half);
  cropped.crop = NRect{0, 0, 0, 1};
  const Case cases[] = {
      {"camera layer", layer(1, "Kamera", LayerKind::Source{"cam:1"}, half), QSize(800, 800), false},
      {"circle", circle, QSize(800, 800), false},
      {"no picture", screen(half), std::nullopt, false},
      {"picture without height", screen(half), QSize(800, 0), false},
      {"picture without width", screen(half), QSize(0, 600), false},
      {"crop without width", cropped, QSize(800, 600), false},
      {"within half a percent", screen(half), QSize(1920, 1085), false},
      {"square picture", screen(half), QSize(800, 800), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Layer l = c.layer;
    EXPECT_EQ(l.fitScreenAspect(c.picture), c.changes);
    if (!c.changes) {
      EXPECT_EQ(l, c.layer);
    }
  }
  // A square picture: same area and centre, square in pixels.
  Layer l = screen(half);
  ASSERT_TRUE(l.fitScreenAspect(QSize(800, 800)));
  EXPECT_NEAR(l.frame.w * 1920, l.frame.h * 1080, 1e-9);
  EXPECT_NEAR(l.frame.w * 1920 * l.frame.h * 1080, 0.5 * 1920 * 0.5 * 1080, 1e-6);
  EXPECT_NEAR(l.frame.x + l.frame.w / 2, 0.5, 1e-12);
  EXPECT_NEAR(l.frame.y + l.frame.h / 2, 0.5, 1e-12);
  // A very tall picture in a large frame is held to the canvas height.
  Layer tall = screen(NRect{0, 0, 1, 1});
  ASSERT_TRUE(tall.fitScreenAspect(QSize(100, 1000)));
  EXPECT_NEAR(tall.frame.h, 1, 1e-12);
  EXPECT_NEAR(tall.frame.w * 1920 / (tall.frame.h * 1080), 0.1, 1e-9);
}

TEST(SceneFunctions, SquareCircleFrame) {
  Layer l = layer(1, "Yuvarlak", LayerKind::Source{"cam:1"}, kWholeCanvas);
  l.squareCircleFrame();
  EXPECT_EQ(l.frame, kWholeCanvas);  // not a circle
  l.circle = true;
  l.squareCircleFrame();
  expectNear(l.frame, NRect{(1 - 1080.0 / 1920) / 2, 0, 1080.0 / 1920, 1});
}

TEST(SceneFunctions, SetLayerAspect) {
  StudioScene s;
  s.layers.push_back(layer(1, "a", LayerKind::Source{"screen:1"}, NRect{0.25, 0.25, 0.5, 0.5}));
  const StudioScene before = s;
  s.setLayerAspect(fixedID(2), 1);  // no such layer
  s.setLayerAspect(fixedID(1), 0);  // no shape
  s.setLayerAspect(fixedID(1), -1);
  EXPECT_EQ(s, before);
  s.setLayerAspect(fixedID(1), 16.0 / 9);
  expectNear(s.layers[0].frame, NRect{0.25, 0.25, 0.5, 0.5});
  s.setLayerAspect(fixedID(1), 1);  // square: the width stays, the height follows
  const double h = 16 * 0.5 / 9;
  expectNear(s.layers[0].frame, NRect{0.25, 0.5 - h / 2, 0.5, h});
  s.setLayerAspect(fixedID(1), 0.5);  // taller than the canvas allows: held at 1, narrower
  const double w = 0.5 / (16 * 0.5 / 9 / 0.5);
  expectNear(s.layers[0].frame, NRect{0.5 - w / 2, 0, w, 1});
}

TEST(SceneFunctions, MatteSettingsDefaults) {
  Layer l = layer(1, "a", LayerKind::Source{"cam:1"}, kWholeCanvas);
  EXPECT_EQ(l.matteSettings(), MatteSettings{});
  EXPECT_TRUE(l.matteSettings().matchLight && l.matteSettings().usePlate && l.matteSettings().matchGrain);
  l.matte = MatteSettings{MatteSettings::Quality::balanced, true, true, 0.3, false, false, false};
  EXPECT_EQ(l.matteSettings(), *l.matte);
}
