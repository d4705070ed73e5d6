/*
 * Checks how colours get onto the panel's shelves and how the built-in self-check reports. Scene
 * colours are tallied from a scene and ranked, recent ones go through a Defaults store in a
 * temporary folder, and presets are a fixed list. Colours are mostly compared as hex text, which
 * avoids comparing doubles and makes failures readable. The last two tests run the self-check on
 * its own list of checks, once as it is and once with one check made to fail, and read the result
 * from the captured log.
 */
#include "studio/widgets/color/ColorSelfCheck.h"
#include "studio/widgets/color/ColorShelves.h"
#include "studio/widgets/color/ColorValues.h"
#include "engine/model/SceneJson.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"
#include "test/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace pellavo;

namespace {

// Only the fill is chosen here. The border colour stays as Layer::make sets it, and the counts
// below rely on it being opaque white.
Layer shape(const RGBA& fill) {
  return Layer::make(QStringLiteral("s"), LayerKind::Shape{ShapeStyle{fill, std::nullopt}}, kWholeCanvas);
}

// The scene of the self-check: black background with its second colour,
// three white-bordered shapes, two 9146FF and one transparent 53FC18.
StudioScene checkScene() {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("deneme");
  scene.background.color = kOpaqueBlack;
  scene.background.color2 = {28 / 255.0, 28 / 255.0, 40 / 255.0, 1};
  scene.layers = {shape(*fromHex("9146FF")), shape(*fromHex("9146FF")), shape({83 / 255.0, 252 / 255.0, 24 / 255.0, 0})};
  return scene;
}

// Keeps the order of the input, so callers can compare sequences as well as contents.
QStringList hexes(const std::vector<RGBA>& colors) {
  QStringList out;
  for (const RGBA& c : colors) out << hex8(c);
  return out;
}

// Feeds JSON text straight to walkColors, without a scene around it. The result follows the order
// of the hash, which is unspecified, so use it only where at most one colour is expected.
std::vector<RGBA> walk(const char* json) {
  QHash<QString, ColorTally> tally;
  int order = 0;
  walkColors(QJsonDocument::fromJson(json).array(), tally, order);
  std::vector<RGBA> out;
  for (const auto& e : tally) out.push_back(e.color);
  return out;
}

}  // namespace

TEST(SceneColors, MostUsedFirstThenInOrderMet) {
  const auto colors = gatherSceneColors(checkScene(), 10);
  // Four different colours remain: white three times, 9146FF twice, black and 1C1C28 once each.
  // The assertion also guards the indexing below.
  ASSERT_EQ(colors.size(), 4u) << hexes(colors).join(' ').toStdString();
  EXPECT_EQ(hex8(colors[0]), "FFFFFFFF");  // three border colours
  EXPECT_EQ(hex8(colors[1]), "9146FFFF");
  // Black and (28, 28, 40) once each, in the order the walk met them.
  EXPECT_EQ(QSet<QString>({hex8(colors[2]), hex8(colors[3])}), QSet<QString>({"000000FF", "1C1C28FF"}));
  // hex6 leaves the alpha out, so the transparent fill would be caught whatever opacity it came
  // back with.
  for (const RGBA& c : colors) EXPECT_NE(hex6(c), "53FC18");
}

TEST(SceneColors, LimitAndTransparentScenes) {
  StudioScene many = checkScene();
  many.layers.clear();
  // Eleven distinct fills, with red from 0 to 0.5, join the two background colours and the white
  // border. That makes 14 candidates for 10 places.
  for (int i = 0; i < 11; ++i) many.layers.push_back(shape({i / 20.0, 0.5, 0.5, 1}));
  EXPECT_EQ(gatherSceneColors(many, 10).size(), 10u);
  // Every colour at alpha ≤ 0.004: nothing for the shelf.
  StudioScene clear;
  clear.background.color = {1, 0, 0, 0};
  clear.background.color2 = {0, 1, 0, 0.004};
  clear.layers = {shape({0, 0, 1, 0})};
  // The border has to be cleared as well, or its opaque white alone would fill a place.
  clear.layers[0].borderColor = {1, 1, 1, 0};
  EXPECT_TRUE(gatherSceneColors(clear, 10).empty());
}

TEST(SceneColors, WhatCountsAsAColourObject) {
  struct Case {
    const char* json;
    QStringList expected;
  };
  // An object counts as a colour when r, g and b are numbers and no key other than a is present. A
  // missing or non-numeric alpha reads as opaque, while one of 0.004 or less drops the colour;
  // 0.005 is just enough and gives byte 01, as 0.005 * 255 is 1.275. Nested arrays are descended
  // into, and plain numbers, texts, null and booleans are passed over.
  const Case cases[] = {
      {R"([{"r":1,"g":0,"b":0,"x":1}])", {}},
      {R"([{"r":1,"g":0,"b":0}])", {"FF0000FF"}},
      {R"([{"r":1,"g":0,"b":0,"a":0.004}])", {}},
      {R"([{"r":1,"g":0,"b":0,"a":0.005}])", {"FF000001"}},
      {R"([{"r":"1","g":0,"b":0}])", {}},
      {R"([{"r":1,"g":0,"b":0,"a":"x"}])", {"FF0000FF"}},
      // Not a colour: its members are looked into.
      {R"([{"r":1,"g":0,"b":0,"x":{"r":0,"g":0,"b":1}}])", {"0000FFFF"}},
      // A colour is not looked into.
      {R"([[{"r":0,"g":1,"b":0}], 3, "t", null, true])", {"00FF00FF"}},
  };
  for (const Case& c : cases) EXPECT_EQ(hexes(walk(c.json)), c.expected) << c.json;
}

TEST(RecentColors, FrontMostRecentTenKeptBadTextsDropped) {
  QTemporaryDir dir;
  Defaults defaults(dir.filePath("d.json"), {});
  EXPECT_TRUE(loadRecents(defaults).empty());
  (void)defaults.set(keys::editorRecentColors.key(), QJsonArray{"FF0000FF", "nonsense", 3, "00FF00"});
  // The word and the number are skipped without losing their neighbours, and the six-digit text
  // gets full opacity.
  EXPECT_EQ(hexes(loadRecents(defaults)), QStringList({"FF0000FF", "00FF00FF"}));
  recordRecent(defaults, {0, 1, 0, 1});  // already there: moves to the front
  // Looks at the stored value itself: recording has rewritten the list in eight-digit form,
  // without the unreadable entries and without a second green.
  EXPECT_EQ(defaults.value(keys::editorRecentColors.key()).toArray(), QJsonArray({"00FF00FF", "FF0000FF"}));
  // Nine new blues, from 0 to 8, on top of the two stored colours make eleven, one more than the
  // list holds. The last one recorded has blue 8 and alpha 0, hence 00000800 at the front.
  for (int i = 0; i < 9; ++i) recordRecent(defaults, {0, 0, i / 255.0, 0});
  const auto list = loadRecents(defaults);
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(hex8(list.front()), "00000800");  // transparent colours are recorded too
  EXPECT_EQ(hex8(list.back()), "00FF00FF");   // the eleventh dropped the oldest (red)
  // The name shows six digits only, so the zero alpha is not visible in it.
  EXPECT_EQ(shelfName(list.front()), "#000008");
  (void)defaults.set(keys::editorRecentColors.key(), QStringLiteral("FF0000"));
  // A stored value that is a text and not an array reads as an empty list.
  EXPECT_TRUE(loadRecents(defaults).empty());
}

TEST(ColorPresets, TwentyInShelfOrder) {
  const auto& presets = colorPresets();
  // Stops the test before the fixed index 17 and the last entry are read from a shorter list.
  ASSERT_EQ(presets.size(), 20u);
  EXPECT_EQ(presets.front().name, localized("Beyaz"));
  EXPECT_EQ(presets.front().color, (RGBA{1, 1, 1, 1}));
  EXPECT_EQ(presets[17].name, localized("Twitch moru"));
  EXPECT_EQ(hex8(presets.back().color), "FF0000FF");
}

TEST(ColorSelfCheck, TwelveLinesThenTheSummary) {
  test::LogCapture log;
  // The return value is the number of failed checks, so 0 means that all held.
  EXPECT_EQ(runColorChecks(colorPanelChecks()), 0);
  const QString text = log.text();
  // The summary line begins with "hepsi" after the tag and so does not add to the twelve.
  EXPECT_EQ(log.count("[renklab] tamam · "), 12) << text.toStdString();
  EXPECT_TRUE(log.contains("[renklab] tamam · RGB → HSB → RGB aynen döner (4096 renk)"));
  EXPECT_TRUE(log.contains("[renklab] tamam · raf en çok 10 renk tutar"));
  EXPECT_TRUE(log.contains("[renklab] hepsi tamam"));
  EXPECT_FALSE(log.contains("HATA"));
}

TEST(ColorSelfCheck, OneBrokenExpectationIsCountedAndTheRestStillRun) {
  std::vector<ColorCheck> checks = colorPanelChecks();
  // The check at index 6 is replaced below, so the list must be that long. In "f80" each digit is
  // doubled to FF8800, and 88 is 136 / 255, about 0.533; expecting 0.5 therefore has to fail.
  ASSERT_EQ(checks.size(), 12u);
  // Expect "f80" to read as something else than it does.
  checks[6].holds = [] { return fromHex("f80") == RGBA{1, 0.5, 0, 1}; };
  test::LogCapture log;
  EXPECT_EQ(runColorChecks(checks), 1);
  EXPECT_TRUE(log.contains("[renklab] HATA · hex okunur: üç hane"));
  // Eleven of the twelve still pass, including those after the broken one, so a failure does not
  // end the run.
  EXPECT_EQ(log.count("[renklab] tamam · "), 11);
  EXPECT_TRUE(log.contains("[renklab] 1 HATA"));
}
