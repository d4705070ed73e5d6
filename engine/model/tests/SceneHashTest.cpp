/*
 * Checks that strongHash gives equal values equal hashes and tells different values apart. The
 * fixture scenes supply the data: copies and JSON round trips must hash alike, while a table of
 * small edits to one richly filled layer must give a new hash each time. Zero signs, non-finite
 * numbers and use as a container's hash function are covered as well.
 */
#include "TestSupport.h"

#include "engine/model/SceneHash.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <functional>
#include <limits>
#include <unordered_set>

using namespace pellavo;
using namespace pellavo::testing;

TEST(SceneHash, EqualValuesHashAlike) {
  for (const auto& [name, scene] : fixtureScenes()) {
    const StudioScene copy = scene;
    EXPECT_EQ(strongHash(copy), strongHash(scene)) << name.toStdString();
    auto read = fromJson<StudioScene>(toJson(scene));
    EXPECT_EQ(strongHash(*read), strongHash(scene)) << name.toStdString();
  }
  // The two zeros compare equal although their bits differ, so hashing the raw bits of a double
  // would break the rule that equal values hash alike.
  NRect plus{0, 0, 1, 1};
  NRect minus{-0.0, 0, 1, 1};
  ASSERT_EQ(plus, minus);
  EXPECT_EQ(strongHash(plus), strongHash(minus));
}

// Every field takes part: changing any one of them gives another hash, and
// near-identical values (swapped or compensating fields) do not meet.
TEST(SceneHash, EveryChangeGivesAnotherHash) {
  // This layer must have a shader with parameters, a motion with at least two x keys and an enter
  // motion, because the changes below reach into those optionals without checking them.
  const Layer base = fixtureScenes().at(1).second.layers.front();
  std::vector<std::function<void(Layer&)>> changes = {
      [](Layer& l) { l.id = fixedID(7777); },
      [](Layer& l) { l.name += "x"; },
      [](Layer& l) { l.kind = LayerKind::Source{"/home/u/.local/share/Pellavo/Media/1A2B3C4D-logo.png"}; },
      [](Layer& l) { l.frame.x += 1e-15; },
      [](Layer& l) { std::swap(l.frame.w, l.frame.h); },
      [](Layer& l) { l.frame.x += 0.01; l.frame.y -= 0.01; },
      [](Layer& l) { l.visible = false; },
      [](Layer& l) { l.locked = true; },
      [](Layer& l) { l.opacity = 0.81; },
      [](Layer& l) { l.cornerRadius = 0; },
      [](Layer& l) { l.borderWidth = 5; },
      [](Layer& l) { l.borderColor.a = 1; },
      [](Layer& l) { l.shadow = false; },
      [](Layer& l) { l.fit = Layer::Fit::fit; },
      [](Layer& l) { l.crop.w = 0.99; },
      [](Layer& l) { l.circle = false; },
      [](Layer& l) { l.group = fixedID(1); },
      [](Layer& l) { l.backdrop = Layer::Backdrop::keep; },
      [](Layer& l) { l.matte = MatteSettings{}; },
      [](Layer& l) { l.look = LookSettings{"a", 1}; },
      [](Layer& l) { l.lens = LensSettings{"a", 1}; },
      [](Layer& l) { l.shader->params->back() = 2; },
      [](Layer& l) { l.shader->params.reset(); },
      [](Layer& l) { l.rotation = 0.0; },
      [](Layer& l) { (*l.motion->x)[1].ease.reset(); },
      [](Layer& l) { l.motion->loop.reset(); },
      [](Layer& l) { std::swap(l.motion, l.enter); },
      [](Layer& l) { l.enter->y.reset(); },
      [](Layer& l) { l.vertical = VerticalPlacement{}; },
  };
  // The set starts with the hash of the unchanged layer and collects the others, so a change has
  // to differ from the base and from the changes before it.
  std::unordered_set<uint64_t> seen{strongHash(base)};
  for (size_t i = 0; i < changes.size(); ++i) {
    Layer changed = base;
    changes[i](changed);
    // Guards the table itself: a change that sets a value the fixture already has would leave the
    // layer equal, and its hash would then rightly repeat.
    ASSERT_NE(changed, base) << i;
    EXPECT_TRUE(seen.insert(strongHash(changed)).second) << "change " << i;
  }
  // Different content records of a kind, and the same text in a text and a clock layer.
  std::unordered_set<uint64_t, std::hash<uint64_t>> kinds;
  for (const auto& [name, scene] : fixtureScenes())
    for (const Layer& l : scene.layers) EXPECT_TRUE(kinds.insert(strongHash(l.kind)).second) << name.toStdString();
  // The contents are identical here, so only the kind of layer can make the hashes differ.
  EXPECT_NE(strongHash(LayerKind(LayerKind::Text{"12:00", TextStyle{}})),
            strongHash(LayerKind(LayerKind::Clock{"12:00", TextStyle{}})));
}

TEST(SceneHash, NonFiniteValuesStillHash) {
  Layer a = fixtureScenes().at(1).second.layers.front();
  Layer b = a;
  // NaN is not equal to itself, yet the same layer must still give the same hash on every call,
  // and one that differs from infinity's.
  a.opacity = std::numeric_limits<double>::quiet_NaN();
  b.opacity = std::numeric_limits<double>::infinity();
  EXPECT_NE(strongHash(a), strongHash(b));
  EXPECT_EQ(strongHash(a), strongHash(a));
}

TEST(SceneHash, UsableAsContainerHash) {
  std::unordered_set<TextStyle, StrongHash> styles;
  TextStyle a;
  TextStyle b;
  // One differing field is enough to make a second entry, while the repeated insert of a must find
  // the first one.
  b.size = 65;
  styles.insert(a);
  styles.insert(b);
  styles.insert(a);
  EXPECT_EQ(styles.size(), 2u);
}
