/*
 * Checks how `MomentMods::make` turns kit settings and a vector of floats into modifiers. The
 * helpers build one setting of each kind with fixed defaults, and a table pairs settings and
 * vector with a check that runs on the result. Input that modifies nothing has to give no result,
 * and the last test covers how a shared sprite entry combines with one for a single sprite.
 */
#include "kits/library/MomentMods.h"

#include <gtest/gtest.h>

namespace pellavo {

namespace {

// `number` is 1, which the short vector case below expects back as `zoom` when the vector has no
// entry for the slot.
KitSetting slider(const QString& id, int slot, std::vector<KitDrive> drives, double min = 0, double max = 4) {
  KitSetting s;
  s.id = id;
  s.kind = KitSetting::Slider{min, max};
  s.number = 1;
  s.slot = slot;
  s.drives = std::move(drives);
  return s;
}

// Builds on `slider`, then replaces the kind and sets `number` to 0. The three options line up
// with the three `factors` of the table.
KitSetting choice(const QString& id, int slot, std::vector<KitDrive> drives) {
  KitSetting s = slider(id, slot, std::move(drives));
  s.kind = KitSetting::Choice{{"a", "b", "c"}};
  s.number = 0;
  return s;
}

// `slot` is the first of three consecutive numbers: the colours case uses slot 2 and fills entries
// 2, 3 and 4.
KitSetting color(const QString& id, int slot, std::vector<KitDrive> drives) {
  KitSetting s = slider(id, slot, std::move(drives));
  s.kind = KitSetting::Color{};
  s.color = "#FF8000";
  return s;
}

// Entries not named are 0. Indexes must stay within 0…15, because `v[i]` is unchecked.
std::vector<float> vectorWith(std::initializer_list<std::pair<int, float>> values) {
  std::vector<float> v(16, 0.f);
  for (auto [i, x] : values) v[i] = x;
  return v;
}

}  // namespace

TEST(MomentMods, Make) {
  const std::vector<double> factors{0.4, 1, 2};
  struct Case {
    const char* what;
    std::vector<KitSetting> settings;
    std::vector<float> vector;
    std::function<void(const MomentMods&)> check;
  };
  // The key -1 in `emitters` holds the entry shared by all emitters. Choice values outside the
  // options are expected at the nearest end: 5 gives the last factor, 2, and -2 the first, 0.4.
  const Case cases[] = {
      {"one slider", {slider("a", 0, {{"zoom", {}}})}, vectorWith({{0, 2.5f}}),
       [](const MomentMods& m) { EXPECT_EQ(m.tracks.at("zoom"), 2.5); }},
      {"two sliders multiply", {slider("a", 0, {{"zoom", {}}}), slider("b", 1, {{"zoom", {}}})},
       vectorWith({{0, 2.5f}, {1, 2.5f}}), [](const MomentMods& m) { EXPECT_EQ(m.tracks.at("zoom"), 6.25); }},
      {"clamped to 4", {slider("a", 0, {{"zoom", {}}})}, vectorWith({{0, 6}}),
       [](const MomentMods& m) { EXPECT_EQ(m.tracks.at("zoom"), 4); }},
      {"choice index 1", {choice("c", 0, {{"emitters.rate", factors}})}, vectorWith({{0, 1}}),
       [](const MomentMods& m) { EXPECT_EQ(m.emitters.at(-1).rate, 1); }},
      {"choice past the end", {choice("c", 0, {{"emitters.rate", factors}})}, vectorWith({{0, 5}}),
       [](const MomentMods& m) { EXPECT_EQ(m.emitters.at(-1).rate, 2); }},
      {"choice below zero", {choice("c", 0, {{"emitters.rate", factors}})}, vectorWith({{0, -2}}),
       [](const MomentMods& m) { EXPECT_EQ(m.emitters.at(-1).rate, 0.4); }},
      {"toggle off", {slider("t", 0, {{"bars", {}}})}, vectorWith({}),
       [](const MomentMods& m) { EXPECT_EQ(m.tracks.at("bars"), 0); }},
      {"voice", {slider("v", 0, {{"voice.pitch", {}}, {"voice.echo", {}}})}, vectorWith({{0, 0.5f}}),
       [](const MomentMods& m) {
         EXPECT_EQ(m.pitch, 0.5);
         EXPECT_EQ(m.echo, 0.5);
         // No drive names the robot value, so it has to stay at 1.
         EXPECT_EQ(m.robot, 1);
       }},
      {"colours", {color("r", 2, {{"tint", {}}, {"text.outline", {}}, {"sprites[1].tint", {}}})},
       vectorWith({{2, 1}, {3, 0.5f}, {4, 0.25f}}),
       [](const MomentMods& m) {
         const MomentMods::RGB c{1, 0.5f, 0.25f};
         EXPECT_EQ(m.tint, c);
         EXPECT_EQ(m.textOutline, c);
         // Only the driven colours may be set; an undriven one stays empty.
         EXPECT_EQ(m.textColor, std::nullopt);
         EXPECT_EQ(m.sprites.at(1).tint, c);
       }},
      {"short vector takes the defaults", {slider("a", 0, {{"zoom", {}}})}, {},
       [](const MomentMods& m) { EXPECT_EQ(m.tracks.at("zoom"), 1); }},
      {"past the sixteenth number", {color("r", 14, {{"tint", {}}})}, vectorWith({}),
       [](const MomentMods& m) { EXPECT_EQ(m.tint, std::nullopt); }},
  };
  for (const auto& c : cases) {
    const auto mods = MomentMods::make(c.settings, c.vector);
    // Has to stop the test here, since the check dereferences `mods`.
    ASSERT_TRUE(mods) << c.what;
    SCOPED_TRACE(c.what);
    c.check(*mods);
  }
  // A setting without drives counts as nothing, even with a value of 3 in its slot.
  EXPECT_EQ(MomentMods::make({slider("a", 0, {})}, vectorWith({{0, 3}})), std::nullopt);
  EXPECT_EQ(MomentMods::make({}, {}), std::nullopt);
}

TEST(MomentMods, SpritesCombineTheSharedAndTheirOwnEntry) {
  const auto mods = MomentMods::make({slider("a", 0, {{"sprites.size", {}}}), slider("b", 1, {{"sprites[1].size", {}}})},
                                     vectorWith({{0, 0.5f}, {1, 3}}));
  ASSERT_TRUE(mods);
  // The shared 0.5 times the sprite's own 3 gives 1.5; sprite 0 has no entry of its own and gets
  // the shared 0.5.
  EXPECT_EQ(mods->sprite(1).size, 1.5);
  EXPECT_EQ(mods->sprite(0).size, 0.5);
  EXPECT_EQ(mods->emitter(0), MomentMods::Part{});
  EXPECT_EQ(MomentMods{}.sprite(3), MomentMods::Part{});
}

}  // namespace pellavo
