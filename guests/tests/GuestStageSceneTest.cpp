// The generated stage scene from plain inputs: fixed layer ids, the
// background rule, what is carried over from the host's scene, name cards,
// the speaker's placement and border, and what a rebuild compares.

#include "guests/stage/StageScene.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace pellavo::test {
namespace {

// The source id is also used as the layer's name.
Layer source(const QString& id, NRect frame = kWholeCanvas) { return Layer::make(id, LayerKind::Source{id}, frame); }

StudioScene sceneWith(std::vector<Layer> layers) {
  StudioScene s;
  s.id = QUuid::createUuid();
  s.name = QStringLiteral("Stüdyo");
  s.layers = std::move(layers);
  return s;
}

// The plain starting point that tests then change: one full-frame camera, which hostLayerIn()
// picks as the host, and guests whose slots count from 1. Each guest has a handle that differs
// from the name, so a guest's name card has three layers, not two.
StageInputs inputs(int guests, GuestLayout layout = GuestLayout::side) {
  StageInputs in;
  in.id = stageSceneIDs()[0];
  in.base = sceneWith({source("av:cam", {0, 0, 1, 1})});
  in.host = hostLayerIn(*in.base);
  for (int i = 1; i <= guests; ++i)
    in.live.push_back({i, QStringLiteral("Konuk %1").arg(i), QStringLiteral("k%1").arg(i), Layer::Backdrop::keep});
  in.layout = layout;
  in.hostName = QStringLiteral("Deniz");
  return in;
}

// Keeps the order of the layers, which runs from the bottom of the picture to the top, so
// comparing the list also checks the stacking.
std::vector<QString> sources(const StudioScene& s) {
  std::vector<QString> out;
  for (const Layer& l : s.layers)
    if (const auto* src = l.kind.as<LayerKind::Source>()) out.push_back(src->id);
  return out;
}

// The result points into the given scene and is valid only as long as that scene lives. It is null
// when no layer shows the source.
const Layer* layerWithSource(const StudioScene& s, const QString& id) {
  for (const Layer& l : s.layers)
    if (const auto* src = l.kind.as<LayerKind::Source>(); src && src->id == id) return &l;
  return nullptr;
}

TEST(GuestStageScene, LayersKeepTheirIdsAcrossRebuildsByStagePosition) {
  // The last three digits are 100 plus the slot in decimal: slot 5 ends in 105 and slot 90 in 190.
  EXPECT_EQ(stageLayerID(5), QUuid(QStringLiteral("6B0E5C1A-7F0B-4E0D-9C55-5A1E00000105")));
  EXPECT_EQ(stageLayerID(90), QUuid(QStringLiteral("6B0E5C1A-7F0B-4E0D-9C55-5A1E00000190")));
  EXPECT_NE(stageLayerID(100), stageLayerID(100)) << "beyond two digits a fresh id each time";

  const StudioScene a = buildStageScene(inputs(2));
  const StudioScene b = buildStageScene(inputs(2));
  ASSERT_EQ(a.layers.size(), b.layers.size());
  // The two bases have different random ids, so equal layer ids can only come from the stage
  // slots.
  for (size_t i = 0; i < a.layers.size(); ++i) EXPECT_EQ(a.layers[i].id, b.layers[i].id) << i;
  EXPECT_EQ(a.name, localized("Konuklar"));
  // The host's card takes slot 0, the host slot 1, and the guests follow from slot 2.
  EXPECT_EQ(sources(a), (std::vector<QString>{"guestcard:host", "av:cam", "guest:1", "guest:2"}));
  EXPECT_EQ(layerWithSource(a, "guestcard:host")->id, stageLayerID(0));
  EXPECT_EQ(layerWithSource(a, "av:cam")->id, stageLayerID(1));
  EXPECT_EQ(layerWithSource(a, "guest:1")->id, stageLayerID(2));
  EXPECT_EQ(layerWithSource(a, "guest:2")->id, stageLayerID(3));
  // The host card lies under the host with the same frame and corners.
  EXPECT_EQ(layerWithSource(a, "guestcard:host")->frame, layerWithSource(a, "av:cam")->frame);
  EXPECT_EQ(layerWithSource(a, "guest:1")->cornerRadius, 20);

  // The stage slot follows the position in the live list, not the guest's own slot.
  StageInputs swapped = inputs(2);
  // Guest 2 now stands first in the live list and so gets slot 2, which guest 1 had before.
  std::swap(swapped.live[0], swapped.live[1]);
  EXPECT_EQ(layerWithSource(buildStageScene(swapped), "guest:2")->id, stageLayerID(2));
}

TEST(GuestStageScene, ABlackBaseGetsTheDarkDefaultOthersAreCopied) {
  Background black;
  Background navy;
  navy.color = {0, 0, 0.5, 1};
  Background gradient;
  gradient.kind = Background::Kind::gradient;
  // Its first colour is black as well, but the kind is not a plain colour, so it is copied like
  // any other background.
  gradient.color = kOpaqueBlack;
  const RGBA dark{16.0 / 255, 17.0 / 255, 20.0 / 255, 1};
  struct Case {
    const char* what;
    std::optional<Background> base;
    bool copied;
  };
  const Case cases[] = {{"black colour", black, false}, {"navy", navy, true}, {"gradient from black", gradient, true},
                        {"no base scene", std::nullopt, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StageInputs in = inputs(1);
    // Without a base the host layer stays in the inputs, so only the background's origin changes
    // in that case.
    if (c.base) in.base->background = *c.base;
    else in.base.reset();
    const Background got = buildStageScene(in).background;
    if (c.copied) {
      EXPECT_EQ(got, *c.base);
    } else {
      EXPECT_EQ(got.kind, Background::Kind::color);
      EXPECT_EQ(got.color, dark);
      // The second colour and the angle are part of the default too, although the kind is a plain
      // colour.
      EXPECT_EQ(got.color2, (RGBA{28.0 / 255, 28.0 / 255, 40.0 / 255, 1}));
      EXPECT_EQ(got.angle, 90);
    }
  }
}

TEST(GuestStageScene, SmallOverlaysOfTheHostsSceneAreCarriedOver) {
  LayerGroup hidden{QUuid::createUuid(), "gizli", false, false};
  // The areas decide for images: 0.2 * 0.2 = 0.04 is small enough to be carried over, while 0.25 *
  // 0.2 = 0.05 is already too large.
  Layer logo = Layer::make("logo", LayerKind::Image{"logo.png"}, {0.8, 0.05, 0.2, 0.2});       // 0.04
  Layer big = Layer::make("afiş", LayerKind::Image{"afis.png"}, {0, 0, 0.25, 0.2});           // 0.05
  // Covers 0.1 of the canvas, twice the area at which the image above is refused, and is still
  // carried over: the area limit does not apply to tickers.
  Layer ticker = Layer::make("akan", LayerKind::Ticker{}, {0, 0.9, 1, 0.1});
  Layer hiddenTicker = ticker;
  hiddenTicker.id = QUuid::createUuid();
  hiddenTicker.visible = false;
  Layer caption = Layer::make("altyazı", LayerKind::Caption{}, {0.1, 0.8, 0.8, 0.1});
  // The caption itself is visible; its hidden group is what keeps it out.
  caption.group = hidden.id;
  Layer orphan = ticker;
  orphan.id = QUuid::createUuid();
  orphan.group = QUuid::createUuid();  // names no group: counts as shown
  // Covers only 0.01 of the canvas but is left out all the same, because text layers are not
  // carried over.
  Layer text = Layer::make("başlık", LayerKind::Text{"Merhaba", TextStyle{}}, {0.1, 0.1, 0.1, 0.1});
  StageInputs in = inputs(1);
  in.base->layers = {source("av:cam"), logo, big, ticker, hiddenTicker, caption, orphan, text};
  in.base->groups = {hidden};
  // Name cards add shape and text layers of their own, which would end up in the list of carried
  // layers below.
  in.showNames = false;
  const StudioScene s = buildStageScene(in);
  std::vector<QUuid> carried;
  for (const Layer& l : s.layers)
    if (!l.kind.is<LayerKind::Source>()) carried.push_back(l.id);
  // The carried layers keep the order they have in the host's scene.
  EXPECT_EQ(carried, (std::vector<QUuid>{logo.id, ticker.id, orphan.id}));
  // The last layer is the orphan, the one carried layer that named a group in the base.
  EXPECT_FALSE(s.layers.back().group) << "carried layers leave their groups";
}

TEST(GuestStageScene, TheHostIsTheLargestVisibleCameraOfTheBase) {
  LayerGroup hidden{QUuid::createUuid(), "gizli", false, false};
  Layer full = source("av:full", {0, 0, 1, 1});
  Layer pip = source("av:pip", {0.7, 0.7, 0.3, 0.3});
  Layer hiddenFull = full;
  hiddenFull.visible = false;
  Layer grouped = source("av:grouped", {0, 0, 1, 1});
  grouped.group = hidden.id;
  Layer equal = source("av:equal", {0, 0, 1, 1});
  Layer screen = source("screen:ekran", {0, 0, 1, 1});
  Layer guest = source("guest:1", {0, 0, 1, 1});
  struct Case {
    const char* what;
    std::vector<Layer> layers;
    std::optional<QString> host;
  };
  // Size is the area of the frame: the picture-in-picture covers 0.3 * 0.3 = 0.09 and the others
  // 1, so it wins only when the larger layer does not count.
  const Case cases[] = {
      {"full frame over picture-in-picture", {pip, full}, "av:full"},
      {"a hidden larger one is passed over", {pip, hiddenFull}, "av:pip"},
      {"a larger one in a hidden group too", {pip, grouped}, "av:pip"},
      {"equal areas: the earlier", {full, equal}, "av:full"},
      {"screens and guests never", {screen, guest}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StudioScene base = sceneWith(c.layers);
    base.groups = {hidden};
    const auto host = hostLayerIn(base);
    ASSERT_EQ(host.has_value(), c.host.has_value());
    if (host) {
      EXPECT_EQ(host->sourceID(), c.host);
    }
  }
  Layer ownScreen = source("screen:ekran", {0, 0, 0.5, 0.5});
  Layer otherScreen = source("screen:pencere", {0.5, 0.5, 0.5, 0.5});
  Layer guestScreen = source("screen:guest1", {0, 0, 1, 1});
  // The guest's screen is passed over although it comes first and is the largest. The other two
  // both cover 0.25, so the earlier one is taken.
  EXPECT_EQ(hostScreenLayerIn(sceneWith({guestScreen, ownScreen, otherScreen}))->sourceID(), "screen:ekran");
}

TEST(GuestStageScene, SpeakerLayoutShowsOnePersonAndTheBorderMarksTheSpeaker) {
  struct Case {
    const char* what;
    int speaker;
    bool host;
    QString full;
  };
  // A speaker of -1 means that nobody speaks. The choice then falls to the host, and to the first
  // guest only when there is no host.
  const Case cases[] = {{"the speaking guest", 2, true, "guest:2"},
                        {"nobody speaks: the host", -1, true, "av:cam"},
                        {"nobody speaks and no host: the first guest", -1, false, "guest:1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StageInputs in = inputs(3, GuestLayout::speaker);
    in.stageSpeaker = c.speaker;
    if (!c.host) in.host.reset();
    const StudioScene s = buildStageScene(in);
    std::vector<QString> people;
    // The host's card lies under the host's camera and is not a person of its own, so it is left
    // out of the count.
    for (const QString& id : sources(s))
      if (id != "guestcard:host") people.push_back(id);
    EXPECT_EQ(people, std::vector<QString>{c.full});
    const Layer* shown = layerWithSource(s, c.full);
    EXPECT_EQ(shown->frame, kWholeCanvas);
    EXPECT_EQ(shown->cornerRadius, 0);
    EXPECT_EQ(shown->borderWidth, 0) << "one person: no border";
  }
  // With several people in the picture the speaker gets a border of 6, unless highlightSpeaker is
  // off.
  StageInputs in = inputs(2, GuestLayout::grid);
  in.stageSpeaker = 2;
  const StudioScene s = buildStageScene(in);
  EXPECT_EQ(layerWithSource(s, "guest:2")->borderWidth, 6);
  EXPECT_EQ(layerWithSource(s, "guest:1")->borderWidth, 0);
  in.highlightSpeaker = false;
  EXPECT_EQ(layerWithSource(buildStageScene(in), "guest:2")->borderWidth, 0);
}

TEST(GuestStageScene, BackdropsScreensAndTheVerticalPlacement) {
  StageInputs in = inputs(2, GuestLayout::screen);
  in.live[0].backdrop = Layer::Backdrop::blur;
  // Names the guest by slot, not by position in the live list, and so leads to the source
  // "screen:guest2".
  in.screenGuest = 2;
  in.hostScreen = source("screen:host");
  const StudioScene s = buildStageScene(in);
  EXPECT_EQ(layerWithSource(s, "guest:1")->backdrop, Layer::Backdrop::blur);
  EXPECT_FALSE(layerWithSource(s, "guest:2")->backdrop) << "keep is no backdrop";
  const Layer* screen = layerWithSource(s, "screen:guest2");
  ASSERT_TRUE(screen);
  EXPECT_FALSE(layerWithSource(s, "screen:host")) << "a guest's share wins over the host's own screen";
  // Slot 90 lies far from the slots of the people. The host's own capture uses it as well, so the
  // screen layer keeps its id when the share changes hands.
  EXPECT_EQ(screen->id, stageLayerID(90));
  EXPECT_EQ(screen->cornerRadius, 12);
  EXPECT_EQ(&s.layers.front(), screen) << "the screen lies under the people";
  // On the 1080 x 1920 vertical canvas a 16:9 screen of full width is 1080 * 9 / 16 = 607.5 px
  // high; it starts 120 px from the top.
  EXPECT_EQ(screen->vertical->frame, (NRect{0, 120.0 / 1920, 1, 607.5 / 1920}));

  // Without a guest's share the host's own capture is used.
  in.screenGuest.reset();
  const StudioScene own = buildStageScene(in);
  ASSERT_TRUE(layerWithSource(own, "screen:host"));
  EXPECT_EQ(layerWithSource(own, "screen:host")->id, stageLayerID(90));

  // A guest without a tile in the placement gets no layer; solo shows one guest only.
  const StudioScene solo = buildStageScene(inputs(3, GuestLayout::solo));
  // Neither the host nor the host's card appears in this layout.
  EXPECT_EQ(sources(solo), std::vector<QString>{"guest:1"});
}

TEST(GuestStageScene, RebuildsCompareOnlyWhatTheyCanChange) {
  const StudioScene a = buildStageScene(inputs(2));
  StudioScene b = a;
  // The scene's id and name and a layer's corner radius and name may differ without the scenes
  // counting as different.
  b.id = stageSceneIDs()[1];
  b.name = "başka";
  b.layers[2].cornerRadius = 3;
  b.layers[2].name = "yeni ad";
  EXPECT_TRUE(sameStageScene(a, b));
  StageInputs renamed = inputs(2);
  renamed.live[0].name = "Başka Ad";
  EXPECT_FALSE(sameStageScene(a, buildStageScene(renamed))) << "the name text is part of the card's kind";
  // Without names the card layers are missing, so the scenes already differ in the number of their
  // layers.
  StageInputs noNames = inputs(2);
  noNames.showNames = false;
  EXPECT_FALSE(sameStageScene(a, buildStageScene(noNames)));
  // Each change starts again from a fresh copy of the first scene, so one difference at a time has
  // to be noticed.
  b = a;
  b.background.color = {1, 0, 0, 1};
  EXPECT_FALSE(sameStageScene(a, b));
  b = a;
  b.layers[1].look = LookSettings{"sıcak", 0.5};
  EXPECT_FALSE(sameStageScene(a, b));
}

TEST(GuestStageScene, NameCardsFollowTheTileWidthAndTheHandle) {
  struct Case {
    const char* what;
    double width;
    QString name;
    QString handle;
    size_t layers;
    double height;
  };
  // Text is 25 px up to a tile width of 900 and 30 px beyond it. The card is 1.75 times that size
  // high without a handle (25 * 1.75 = 43.75) and 2.5 times with one (30 * 2.5 = 75). A handle
  // that equals the name apart from upper and lower case adds no line, and an empty name gives no
  // card even if there is a handle.
  const Case cases[] = {
      {"900 wide: size 25", 900, "Ayşe", "", 2, 43.75},
      {"901 wide: size 30", 901, "Ayşe", "", 2, 52.5},
      {"with a handle", 900, "Ayşe", "@ayse_k", 3, 62.5},
      {"with a handle, 901", 901, "Ayşe", "@ayse_k", 3, 75},
      {"a handle that only repeats the name", 901, "@Ayse", "@ayse", 2, 52.5},
      {"no name: no card", 901, "", "@ayse", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRectF tile(100, 100, c.width, 500);
    // The tall tile is given in pixels of the 1080 x 1920 canvas and the other in pixels of the
    // 1920 x 1080 one. 12 is the slot of the card's ground; the name and the handle take the slots
    // 10 and 20 above it.
    const auto layers = nameCardLayers(c.name, c.handle, QRectF(0, 0, 1080, 960), 12, tile);
    // Has to stop the test on a mismatch, because the lines below index into the list.
    ASSERT_EQ(layers.size(), c.layers);
    if (layers.empty()) continue;
    const Layer& ground = layers[0];
    EXPECT_EQ(ground.id, stageLayerID(12));
    EXPECT_TRUE(ground.kind.is<LayerKind::Shape>());
    EXPECT_EQ(ground.cornerRadius, 10);
    // Frames are fractions of the canvas, so heights are multiplied by 1080 and widths by 1920 to
    // get pixels.
    EXPECT_NEAR(ground.frame.h * 1080, c.height, 1e-9);
    // The tile starts at x = 100 and the card 20 px further in. The tile's lower edge is at 100 +
    // 500 = 600, which puts the card's at 580.
    EXPECT_NEAR(ground.frame.x * 1920, 120, 1e-9);
    EXPECT_NEAR((ground.frame.y + ground.frame.h) * 1080, 580, 1e-9) << "20 px above the tile's lower edge";
    EXPECT_EQ(layers[1].id, stageLayerID(22));
    EXPECT_EQ(layers[1].kind.as<LayerKind::Text>()->text, c.name);
    EXPECT_EQ(layers[1].kind.as<LayerKind::Text>()->style.size, c.width > 900 ? 30 : 25);
    if (c.layers == 3) {
      EXPECT_EQ(layers[2].id, stageLayerID(32));
      // The handle is set smaller than the name: 0.72 * 25 = 18 px or 0.72 * 30 = 21.6 px.
      EXPECT_EQ(layers[2].kind.as<LayerKind::Text>()->style.size, 0.72 * (c.width > 900 ? 30 : 25));
    }
    EXPECT_FALSE(ground.vertical->hidden);
    // The tall tile ends at 960, and the card keeps the same 20 px from its edge: 940.
    EXPECT_NEAR((ground.vertical->frame->y + ground.vertical->frame->h) * 1920, 940, 1e-9);
  }
  // A long name on a narrow tile: the card takes the tile less 40 px, the text less the inset too.
  const QRectF narrow(0, 0, 320, 200);
  const auto card = nameCardLayers(QString(60, QLatin1Char('W')), "", std::nullopt, 11, narrow);
  ASSERT_EQ(card.size(), 2u);
  // 320 - 2 * 20 = 280 px for the card. The text gets 280 - 0.65 * 25 = 263.75 px, so the inset
  // grows with the text size.
  EXPECT_NEAR(card[0].frame.w * 1920, 280, 1e-9);
  EXPECT_NEAR(card[1].frame.w * 1920, 280 - 0.65 * 25, 1e-9);
  for (const Layer& l : card) EXPECT_EQ(l.vertical->hidden, true) << "no tall tile: hidden in the vertical picture";

  // Cards appear over tiles on the stage only with names on.
  StageInputs in = inputs(1);
  // The host has a name but no handle in these inputs, which is why the host's card is one layer
  // shorter than the guest's.
  size_t withNames = buildStageScene(in).layers.size();
  in.showNames = false;
  EXPECT_EQ(buildStageScene(in).layers.size() + 5, withNames) << "two card layers for the host, three for the guest with a handle";
}

}  // namespace
}  // namespace pellavo::test
