#include "engine/vertical/VerticalLayout.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

Layer source(const QString& id, NRect frame) { return Layer::make(id, LayerKind::Source{id}, frame); }

NRect askedCrop(const QString&, double aspect, double) { return {0.1, 0.2, aspect / 10, 0.5}; }

const Layer* find(const StudioScene& s, const QString& name) {
  for (const Layer& l : s.layers)
    if (l.name == name) return &l;
  return nullptr;
}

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
  cam.cornerRadius = 20;
  cam.fit = Layer::Fit::fit;
  s.layers = {cam};
  const StudioScene d = VerticalLayout::derive(s, VerticalLayout::Style::automatic, askedCrop, 3);
  ASSERT_EQ(d.layers.size(), 1u);
  expectFrame(&d.layers[0], {0, 0, 1, 1});
  EXPECT_EQ(d.layers[0].fit, Layer::Fit::fill);
  EXPECT_EQ(d.layers[0].cornerRadius, 0);
  EXPECT_NEAR(d.layers[0].crop.w, 0.05625, 1e-9);
  EXPECT_EQ(d.id, s.id);
}

TEST(VerticalLayout, ScreenOnTopAndTheTwoLargestCamerasBelowLeftToRight) {
  StudioScene s;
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

TEST(VerticalLayout, ATestPatternIsContentShownWholeAboveTheCamera) {
  // The first start's camera across the canvas and a test pattern in its
  // middle: the pattern's name is written in its picture at the left, so a
  // crop as a camera's would cut it ("st Pattern"); it is shown whole on top.
  StudioScene s;
  s.layers = {source("kamera", {0, 0, 1, 1}), source("test.desen", {0.25, 0.25, 0.5, 0.5})};
  const StudioScene d = VerticalLayout::derive(s, VerticalLayout::Style::automatic, askedCrop, 0);
  const double top = 607.5 / 1920;
  expectFrame(find(d, "test.desen"), {0, 0, 1, top});
  EXPECT_EQ(find(d, "test.desen")->crop, (NRect{0, 0, 1, 1}));
  expectFrame(find(d, "kamera"), {0, top, 1, 1 - top});
}

TEST(VerticalLayout, StylesAndHiddenLayers) {
  struct Case {
    const char* name;
    VerticalLayout::Style style;
    std::vector<Layer> layers;
    std::vector<QString> expected;
  };
  Layer faint = source("faint", {0, 0, 1, 1});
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
    s.groups = {off};
    const StudioScene d = VerticalLayout::derive(s, c.style, VerticalLayout::wholePicture, 0);
    std::vector<QString> names;
    for (const Layer& l : d.layers) names.push_back(l.name);
    EXPECT_EQ(names, c.expected) << c.name;
  }
  // The camera style fills the frame with the one camera.
  StudioScene s;
  s.layers = cases[0].layers;
  expectFrame(&VerticalLayout::derive(s, VerticalLayout::Style::camera, {}, 0).layers[0], {0, 0, 1, 1});
}

TEST(VerticalLayout, MainContentWithoutCamerasSitsAtFourTenthsOfTheRest) {
  StudioScene s;
  // Aspect 1.125: 960 high in the tall frame.
  s.layers = {source("screen:1", {0, 0, 0.5, 0.5 * 1920 / (1.125 * 1080)})};
  const StudioScene d = VerticalLayout::derive(s, VerticalLayout::Style::automatic, {}, 0);
  expectFrame(find(d, "screen:1"), {0, 384.0 / 1920, 1, 960.0 / 1920});
}

// Whole scenes with every frame worked out by hand from the safe area
// (36, 110, 1008, 1560), the caps of 960 and 1560 and each overlay's margins.
TEST(VerticalLayout, FixtureScenesDeriveToTheirFrames) {
  using Face = VerticalLayout::Face;
  struct Want {
    QString name;
    NRect frame;
  };
  struct Scene {
    const char* name;
    std::vector<Layer> layers;
    std::optional<Face> face;  // of every camera
    std::vector<Want> want;    // the whole result, in order
  };
  Layer bubble = source("cam", {0.8, 0.62, 0.16875, 0.3});
  bubble.circle = true;
  Layer pinned = Layer::make("title", LayerKind::Text{"title", TextStyle{}}, {0.1, 0.8, 0.5, 0.1});
  pinned.vertical = VerticalPlacement{NRect{0.1, 0.05, 0.8, 0.05}, std::nullopt};
  const auto text = [](const char* name, NRect f) { return Layer::make(name, LayerKind::Text{name, TextStyle{}}, f); };
  const Scene scenes[] = {
      // The screen (aspect 1.92847) is 560.03 high; the camera fills the rest;
      // the ticker below both goes to the seam between them.
      {"screen share and camera",
       {source("screen:1", {0.02, 0.03, 0.96, 0.885}), bubble,
        Layer::make("ticker", LayerKind::Ticker{}, {0, 0.935, 1, 0.065})},
       std::nullopt,
       {{"screen:1", {0, 0, 1, 0.291683}}, {"cam", {0, 0.291683, 1, 0.708317}},
        {"ticker", {0, 0.291683, 1, 0.0365625}}}},
      // The title's centre lies on the right camera, now the lower half: it
      // keeps its margins there (left edge at the area's, near its top).
      {"two cameras",
       {source("c1", {0, 0, 0.5, 1}), source("c2", {0.5, 0, 0.5, 1}), text("title", {0.3, 0.05, 0.4, 0.1})},
       std::nullopt,
       {{"c1", {0, 0, 1, 0.5}}, {"c2", {0, 0.5, 1, 0.5}}, {"title", {0.033333, 0.525290, 0.711111, 0.05625}}}},
      {"camera only",
       {source("cam", {0, 0, 1, 1}), text("clock", {0.03, 0.035, 0.09, 0.06})},
       std::nullopt,
       {{"cam", {0, 0, 1, 1}}, {"clock", {0.058828, 0.086287, 0.16, 0.03375}}}},
      // The title keeps its hand-placed frame; the tag that would land on it
      // goes 16 pixels below that fixed slot.
      {"hand-placed title",
       {source("cam", {0, 0, 1, 1}), pinned, text("tag", {0.1, 0.05, 0.3, 0.06})},
       std::nullopt,
       {{"cam", {0, 0, 1, 1}}, {"title", {0.1, 0.05, 0.8, 0.05}}, {"tag", {0.090476, 0.108333, 0.533333, 0.03375}}}},
      // The chat's centre is level with the face centre (594): it goes below
      // the zone (1321.6) and shrinks to the 348.4 pixels left there.
      {"chat near a face",
       {source("cam", {0, 0, 1, 1}), Layer::make("chat", LayerKind::Chat{}, {0.5, 0.3, 0.45, 0.5})},
       Face{0.5, 0.55, 0.13, 0.2},
       {{"cam", {0, 0, 1, 1}}, {"chat", {0.154545, 0.688333, 0.8, 0.181458}}}},
  };
  for (const Scene& sc : scenes) {
    SCOPED_TRACE(sc.name);
    StudioScene s;
    s.layers = sc.layers;
    VerticalLayout::PictureFacts facts;
    if (sc.face) facts.face = [f = *sc.face](const QString&) { return std::optional(f); };
    const StudioScene d = VerticalLayout::derive(s, VerticalLayout::Style::automatic, VerticalLayout::wholePicture, 0, facts);
    ASSERT_EQ(d.layers.size(), sc.want.size());
    for (size_t i = 0; i < sc.want.size(); ++i) {
      const Layer& l = d.layers[i];
      EXPECT_EQ(l.name, sc.want[i].name);
      EXPECT_NEAR(l.frame.x, sc.want[i].frame.x, 0.001) << qPrintable(l.name);
      EXPECT_NEAR(l.frame.y, sc.want[i].frame.y, 0.001) << qPrintable(l.name);
      EXPECT_NEAR(l.frame.w, sc.want[i].frame.w, 0.001) << qPrintable(l.name);
      EXPECT_NEAR(l.frame.h, sc.want[i].frame.h, 0.001) << qPrintable(l.name);
    }
  }
}

// A resized text is set slightly below its box's factor: glyph widths do not
// scale exactly with the size, and a title that filled its box would wrap.
TEST(VerticalLayout, ResizedTextKeepsRoomForItsLines) {
  Layer title = Layer::make("title", LayerKind::Text{"title", TextStyle{}}, {0.1, 0.4, 0.8, 0.1});
  StudioScene s;
  s.layers = {title};
  const StudioScene derived = VerticalLayout::derive(s, VerticalLayout::Style::automatic, {}, 0);
  ASSERT_EQ(derived.layers.size(), 1u);
  const Layer& d = derived.layers.at(0);
  const double k = 1008.0 / 1536;
  EXPECT_NEAR(d.frame.w * 1080, 1008, 1e-9);
  EXPECT_LT(d.kind.as<LayerKind::Text>()->style.size, TextStyle{}.size * k * 0.99);
  EXPECT_GT(d.kind.as<LayerKind::Text>()->style.size, TextStyle{}.size * k * 0.95);
}

TEST(VerticalLayout, CentredCropFillsTheAskedAspect) {
  const NRect c = centredCrop(16.0 / 9, 9.0 / 16);
  EXPECT_NEAR(c.w, (9.0 / 16) / (16.0 / 9), 1e-12);
  EXPECT_NEAR(c.x, (1 - c.w) / 2, 1e-12);
  EXPECT_EQ(c.h, 1);
  EXPECT_EQ(centredCrop(0, 1), (NRect{0, 0, 1, 1}));
}

}  // namespace
}  // namespace pellavo
