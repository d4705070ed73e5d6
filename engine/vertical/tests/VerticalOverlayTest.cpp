#include "engine/vertical/VerticalLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

using Box = VerticalLayout::Box;

Layer source(const QString& id, NRect frame) { return Layer::make(id, LayerKind::Source{id}, frame); }
Layer text(const QString& name, NRect frame) { return Layer::make(name, LayerKind::Text{name, TextStyle{}}, frame); }
Layer shape(const QString& name, NRect frame) { return Layer::make(name, LayerKind::Shape{}, frame); }

const Layer* find(const StudioScene& s, const QString& name) {
  for (const Layer& l : s.layers)
    if (l.name == name) return &l;
  return nullptr;
}

// Where a derived layer sits, in pixels of the tall frame.
Box pixels(const Layer* l) {
  if (!l) return {-1, -1, -1, -1};
  return {l->frame.x * 1080, l->frame.y * 1920, l->frame.w * 1080, l->frame.h * 1920};
}

void expectBox(const Box& got, const Box& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-6) << what;
  EXPECT_NEAR(got.y, want.y, 1e-6) << what;
  EXPECT_NEAR(got.w, want.w, 1e-6) << what;
  EXPECT_NEAR(got.h, want.h, 1e-6) << what;
}

StudioScene derive(std::vector<Layer> layers, const VerticalLayout::PictureFacts& facts = {}) {
  StudioScene s;
  s.layers = std::move(layers);
  return VerticalLayout::derive(s, VerticalLayout::Style::automatic, VerticalLayout::wholePicture, 0, facts);
}

TEST(VerticalOverlay, FaceZoneOfAPlaceholderCamera) {
  const auto z = VerticalLayout::faceZone({0, 0, 1080, 1920}, {0.5, 0.43, 0.13, 0.2}, 16.0 / 9, {0, 0, 1, 1});
  ASSERT_TRUE(z);
  EXPECT_NEAR(z->rect.x, 264.885, 1e-3);
  EXPECT_NEAR(z->rect.y, 518.4, 1e-9);
  EXPECT_NEAR(z->rect.w, 550.229, 1e-3);
  EXPECT_NEAR(z->rect.h, 556.8, 1e-9);
  expectBox(z->bounds, {36, 110, 1008, 1560}, "bounds are the camera within the safe area");
  EXPECT_NEAR(z->faceY, 464.4, 1e-9);
}

// Each case places overlays about a known main content and cameras; the
// expected rectangles follow from the safe area (36, 110, 1008, 1560) and
// the margins the overlay had in its 16:9 reference.
TEST(VerticalOverlay, OverlaysFollowTheirHostOrTheirBand) {
  const Layer screen = source("screen:1", {0, 0, 1, 1});
  const Layer cam = source("cam", {0.05, 0.55, 0.4, 0.4});  // placed (0, 607.5, 1080, 1312.5)
  struct Case {
    const char* name;
    std::vector<Layer> layers;
    QString probe;
    Box want;
  };
  const Case cases[] = {
      // Inside the camera shrunk by 16 at top and bottom, at its relative spot.
      {"a name tag stays on its camera", {screen, cam, text("tag", {0.07, 0.85, 0.15, 0.05})}, "tag",
       {36 + 720 * 0.08, 623.5 + 992.5 * (324.0 / 378), 288, 54}},
      // A frame around the camera keeps its pixel margins, without a slot.
      {"a picture frame follows its camera", {screen, cam, shape("frame", {0.04, 0.53, 0.42, 0.44})}, "frame",
       {-19.2, 585.9, 1118.4, 1355.7}},
      // Over the screen share, no room above the placed layers: the safe area
      // with the margins of the whole 16:9 frame.
      {"a logo above the content",
       {source("screen:1", {0, 0.15, 0.7, 0.85}), source("cam", {0.7, 0.5, 0.3, 0.3}),
        Layer::make("logo", LayerKind::Image{"logo.png"}, {0.02, 0.02, 0.08, 0.08})},
       "logo", {36 + 854.4 * (38.4 / 1766.4), 110 + 1473.6 * (21.6 / 993.6), 153.6, 86.4}},
      // On the seam between the content and the two cameras.
      {"a full-width ticker",
       {source("screen:1", {0, 0, 0.6, 0.6}), source("c1", {0.62, 0, 0.38, 0.45}), source("c2", {0.62, 0.45, 0.38, 0.45}),
        Layer::make("ticker", LayerKind::Ticker{}, {0, 0.92, 1, 0.08})},
       "ticker", {0, 607.5, 1080, 86.4}},
      // At most 92 % of the area wide and 32 % high.
      {"a chat box", {source("cam", {0, 0, 1, 1}), Layer::make("chat", LayerKind::Chat{}, {0.5, 0.1, 0.45, 0.8})},
       "chat", {36 + 144 * (960.0 / 1056), 110 + (1560 - 499.2) / 2, 864, 499.2}},
  };
  for (const Case& c : cases) expectBox(pixels(find(derive(c.layers), c.probe)), c.want, c.name);
}

TEST(VerticalOverlay, OverlaysMoveOffFacesAndAwayFromEachOther) {
  VerticalLayout::PictureFacts facts;
  facts.aspect = [](const QString&) { return std::optional<double>(16.0 / 9); };
  facts.face = [](const QString& s) {
    return s == QStringLiteral("cam") ? std::optional(VerticalLayout::Face{0.5, 0.43, 0.13, 0.2}) : std::nullopt;
  };
  // A title over the face goes 16 below the face zone (the side it lay on).
  const StudioScene faced = derive({source("cam", {0, 0, 1, 1}), text("title", {0.4, 0.45, 0.2, 0.1})}, facts);
  expectBox(pixels(find(faced, "title")), {348, 518.4 + 556.8 + 16, 384, 108}, "off the face");
  // Without a face it stays in the middle.
  expectBox(pixels(find(derive({source("cam", {0, 0, 1, 1}), text("title", {0.4, 0.45, 0.2, 0.1})}), "title")),
            {348, 836, 384, 108}, "no face");

  // Side by side in 16:9: the second goes 16 below the first, centred under it.
  const StudioScene row = derive({text("a", {0.05, 0.5, 0.4, 0.1}), text("b", {0.55, 0.5, 0.4, 0.1})});
  const double y = 110 + 1452 * (540.0 / 972);
  expectBox(pixels(find(row, "a")), {56, y, 768, 108}, "first of a row");
  expectBox(pixels(find(row, "b")), {56, y + 108 + 16, 768, 108}, "second of a row");
  // A narrower first one is centred over the wider second, which shrank.
  const StudioScene narrow = derive({text("a", {0.05, 0.5, 0.2, 0.1}), text("b", {0.3, 0.5, 0.65, 0.1})});
  expectBox(pixels(find(narrow, "a")), {348, y, 384, 108}, "narrow first moved over");
  const Layer* b = find(narrow, "b");
  expectBox(pixels(b), {36, y + 108 + 16, 1008, 108 * 1008.0 / 1248}, "wide second");
  // Text is set 3 % below its box's factor, so that its lines still fit.
  EXPECT_NEAR(b->kind.as<LayerKind::Text>()->style.size, TextStyle{}.size * 1008.0 / 1248 * 0.97, 1e-9);
}

TEST(VerticalOverlay, CaptionsGroupsAndLayersPlacedByHand) {
  // A caption twice as wide as the safe area is rewrapped to four lines.
  Layer caption = Layer::make("caption", LayerKind::Caption{}, {-0.025, 0.8, 1.05, 0.1});
  const StudioScene c = derive({caption});
  expectBox(pixels(find(c, "caption")), {36, pixels(find(c, "caption")).y, 1008, 216}, "caption");
  EXPECT_EQ(find(c, "caption")->kind.as<LayerKind::Caption>()->box.lines, 4);

  // Two layers of one group shrink by one factor and keep their offsets.
  LayerGroup g{QUuid::createUuid(), "g", true};
  Layer a = text("a", {0, 0.1, 0.6, 0.1}), b = text("b", {0.3, 0.25, 0.6, 0.1});
  a.group = b.group = g.id;
  StudioScene grouped;
  grouped.layers = {a, b};
  grouped.groups = {g};
  const StudioScene gd = VerticalLayout::derive(grouped, VerticalLayout::Style::automatic, {}, 0);
  const double k = 1008.0 / 1728;
  EXPECT_NEAR(pixels(find(gd, "b")).x - pixels(find(gd, "a")).x, 576 * k, 1e-6);
  EXPECT_NEAR(pixels(find(gd, "a")).w, 1152 * k, 1e-6);
  EXPECT_NEAR(find(gd, "b")->kind.as<LayerKind::Text>()->style.size, TextStyle{}.size * k * 0.97, 1e-9);

  // Placed by hand: the text size follows the change of size beyond 1 %.
  struct Pinned {
    double scale;
    double size;
  };
  for (const Pinned p : {Pinned{1.005, 64}, Pinned{2, 128 * 0.97}}) {
    Layer t = text("t", {0.1, 0.1, 0.2, 0.1});
    t.cornerRadius = 10;
    t.vertical = VerticalPlacement{NRect{0.1, 0.1, 384 * p.scale / 1080, 108 * p.scale / 1920}, std::nullopt};
    const StudioScene tall = derive({t});
    const Layer* d = find(tall, "t");
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->kind.as<LayerKind::Text>()->style.size, p.size, 1e-9) << p.scale;
    EXPECT_NEAR(d->cornerRadius, p.size == 64 ? 10 : 20, 1e-9) << p.scale;
  }
  // A round camera placed by hand is framed for a square.
  Layer round = source("round", {0.1, 0.1, 0.2, 0.2});
  round.circle = true;
  round.vertical = VerticalPlacement{NRect{0.1, 0.1, 0.5, 0.2}, std::nullopt};
  StudioScene rs;
  rs.layers = {round};
  double asked = 0;
  VerticalLayout::derive(rs, VerticalLayout::Style::automatic,
                         [&](const QString&, double aspect, double) {
                           asked = aspect;
                           return NRect{0, 0, 1, 1};
                         },
                         0);
  EXPECT_EQ(asked, 1);
}

TEST(VerticalOverlay, ThePictureAspectSetsTheHeightOfASourceContent) {
  VerticalLayout::PictureFacts facts;
  facts.aspect = [](const QString&) { return std::optional<double>(4.0 / 3); };
  // A 4:3 screen shown whole: 810 high instead of the 607.5 of its 16:9 frame.
  expectBox(pixels(find(derive({source("screen:1", {0, 0, 1, 1}), source("cam", {0.7, 0.7, 0.3, 0.3})}, facts),
                        "screen:1")),
            {0, 0, 1080, 810}, "4:3 content");
  facts.aspect = [](const QString&) { return std::optional<double>(std::nan("")); };
  expectBox(pixels(find(derive({source("screen:1", {0, 0, 1, 1}), source("cam", {0.7, 0.7, 0.3, 0.3})}, facts),
                        "screen:1")),
            {0, 0, 1080, 607.5}, "an unusable aspect is ignored");
}

}  // namespace
}  // namespace pellavo
