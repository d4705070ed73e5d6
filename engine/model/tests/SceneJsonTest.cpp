/*
 * Checks the JSON form of scenes in both directions. Fixture files are decoded, compared with the
 * scenes built in code and encoded again to the same bytes. Other tests take the JSON of a valid
 * scene, change one place in it with edited() and read the result, which shows where the reader is
 * lenient (optional members, groups, background motion, unknown members) and where it refuses the
 * whole list with an error code and a path. Encoding can fail too, when a number is not finite.
 * Many tests pick fixtures by index, so the order of fixtureScenes() matters to them.
 */
#include "TestSupport.h"

#include "engine/model/SceneJson.h"
#include "support/JsonFile.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <functional>
#include <limits>

using namespace pellavo;
using namespace pellavo::testing;

// Each fixture is a scene file as this code writes it: it reads to the scene
// it was made from, and writing that back gives the same bytes.
TEST(SceneJson, FixturesReadToTheirScenesAndWriteBackByteForByte) {
  const auto fixtures = fixtureScenes();
  ASSERT_EQ(fixtures.size(), 11u);  // one per layer kind
  for (const auto& [name, expected] : fixtures) {
    SCOPED_TRACE(name.toStdString());
    // The fixture's name picks its file, and below it must also equal the case name of the first
    // layer's kind.
    const QByteArray bytes = readFile(fixturePath(name));
    ASSERT_FALSE(bytes.isEmpty());
    auto scenes = decodeScenes(bytes);
    ASSERT_TRUE(scenes.ok()) << scenes.failure().detail.toStdString();
    ASSERT_EQ(scenes->size(), 1u);
    EXPECT_EQ(scenes->front(), expected);
    EXPECT_EQ(QString::fromLatin1(scenes->front().layers.front().kind.caseName()), name);
    auto again = encodeScenes(*scenes);
    ASSERT_TRUE(again.ok());
    // Comparing bytes also fixes the member order, the spacing and the way numbers are written,
    // which comparing parsed values would not notice.
    EXPECT_EQ(*again, bytes);
  }
}

TEST(SceneJson, AllScenesInOneFileRoundTrip) {
  std::vector<StudioScene> all;
  for (const auto& [name, scene] : fixtureScenes()) all.push_back(scene);
  auto first = encodeScenes(all);
  ASSERT_TRUE(first.ok());
  auto read = decodeScenes(*first);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, all);
  // Comparing the two encodings as well as the scenes shows that reading loses nothing that
  // writing depends on.
  EXPECT_EQ(*encodeScenes(*read), *first);
}

TEST(SceneJson, LayerKindIsOneMemberNamedAfterTheCase) {
  // Both sides are compared as parsed JSON, so member order and spacing play no part here. The
  // contents of a kind are numbered _0, _1 in order.
  EXPECT_EQ(QJsonValue(toJson(LayerKind(LayerKind::Source{"cam:1"}))), parseJson(R"({"source": {"_0": "cam:1"}})"));
  EXPECT_EQ(QJsonValue(toJson(LayerKind(LayerKind::Image{"/a.png"}))), parseJson(R"({"image": {"_0": "/a.png"}})"));
  // The text style as the design writes it, with the text first and the style second.
  TextStyle style;
  style.size = 72;
  style.weight = TextStyle::Weight::bold;
  style.align = TextStyle::Align::center;
  EXPECT_EQ(QJsonValue(toJson(LayerKind(LayerKind::Text{"Merhaba", style}))),
            parseJson(R"({"text": {"_0": "Merhaba", "_1": {"align": "center", "color": {"a": 1, "b": 1, "g": 1, "r": 1},
                          "shadow": true, "size": 72, "uppercase": false, "vertical": "center", "weight": "bold"}}})"));
  // A clock has the same contents as a text, so the outer member name is the only thing that tells
  // the two apart when read.
  const QJsonObject clock = toJson(LayerKind(LayerKind::Clock{"HH:mm", TextStyle{}}));
  EXPECT_EQ(clock.keys(), QStringList{"clock"});
  EXPECT_EQ(clock.value("clock").toObject().keys(), (QStringList{"_0", "_1"}));
}

TEST(SceneJson, IdsAreWrittenUpperCaseAndReadInEitherCase) {
  const StudioScene scene = fixtureScenes().front().second;
  const QJsonObject json = toJson(scene);
  EXPECT_EQ(json.value("id").toString(), "ABCDEF00-0000-4000-8000-000000000001");
  // Only the letters change case, so the id read back must equal the original, which is written in
  // upper case.
  const QJsonValue lower = edited(json, "id", QJsonValue("abcdef00-0000-4000-8000-000000000001"));
  auto read = fromJson<StudioScene>(lower);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->id, scene.id);
}

TEST(SceneJson, OptionalMembersMissingOrNullReadAsAbsentAndAreNotWritten) {
  const QJsonValue base = toJson(fixtureScenes().front().second);  // the screen layer has circle, rotation, vertical
  struct Case { const char* what; std::optional<QJsonValue> value; };
  // An empty optional makes edited() remove the member, while a default QJsonValue sets it to
  // null. Both have to read the same way.
  const Case cases[] = {{"missing", std::nullopt}, {"null", QJsonValue()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QJsonValue json = base;
    for (const char* member : {"circle", "rotation", "vertical", "group"})
      json = edited(json, QStringLiteral("layers/1/") + member, c.value);
    auto scene = fromJson<StudioScene>(json);
    ASSERT_TRUE(scene.ok()) << scene.failure().detail.toStdString();
    const Layer& l = scene->layers.at(1);
    EXPECT_FALSE(l.circle);
    EXPECT_FALSE(l.rotation);
    EXPECT_FALSE(l.vertical);
    EXPECT_FALSE(l.group);
    // Absent members are left out when writing instead of being written as null, so a file read
    // with nulls comes back without them.
    const QJsonObject written = toJson(l);
    for (const char* member : {"circle", "rotation", "vertical", "group", "matte", "look", "motion"})
      EXPECT_FALSE(written.contains(member)) << member;
  }
}

TEST(SceneJson, GroupsMayBeMissingAndAreAlwaysWritten) {
  // The first value removes the member and the second sets it to null; either way the scene has no
  // groups.
  for (const std::optional<QJsonValue>& groups : {std::optional<QJsonValue>(), std::optional<QJsonValue>(QJsonValue())}) {
    const QJsonValue json = edited(toJson(fixtureScenes().at(1).second), "groups", groups);
    auto scene = fromJson<StudioScene>(json);
    ASSERT_TRUE(scene.ok());
    EXPECT_TRUE(scene->groups.empty());
    // Unlike the optional layer members, groups is written even when empty, as an empty array.
    EXPECT_EQ(toJson(*scene).value("groups"), QJsonValue(QJsonArray{}));
  }
}

TEST(SceneJson, WholeNumbersReadAsDoubles) {
  // The value is stored as an integer, and a Double member has to accept it.
  QJsonValue json = edited(toJson(fixtureScenes().at(1).second), "layers/0/opacity", QJsonValue(1));
  auto scene = fromJson<StudioScene>(json);
  ASSERT_TRUE(scene.ok());
  EXPECT_EQ(scene->layers[0].opacity, 1.0);
}

TEST(SceneJson, BackgroundMotionIsReadForgivingly) {
  struct Case { const char* json; BackgroundMotion expected; };
  // A member that is missing, null or of the wrong type falls back on its own: style to empty
  // text, speed to 1 and multicolor to absent. In the third case all three are wrong, and the
  // reading still succeeds.
  const Case cases[] = {
      {R"({"speed": "fast"})", BackgroundMotion{"", 1, {}}},
      {R"({})", BackgroundMotion{"", 1, {}}},
      {R"({"style": 5, "speed": null, "multicolor": "yes"})", BackgroundMotion{"", 1, {}}},
      {R"({"style": "aurora", "speed": 0.5, "multicolor": false})", BackgroundMotion{"aurora", 0.5, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const QJsonValue json = edited(toJson(Background{}), "motion", parseJson(c.json));
    auto background = fromJson<Background>(json);
    ASSERT_TRUE(background.ok());
    EXPECT_EQ(background->motion, c.expected);
  }
  // Written with style and speed always, multicolor only when present.
  EXPECT_EQ(QJsonValue(toJson(BackgroundMotion{"x", 2, {}})), parseJson(R"({"style": "x", "speed": 2})"));
  // The member itself must still be an object.
  EXPECT_FALSE(fromJson<Background>(edited(toJson(Background{}), "motion", QJsonValue("aurora"))).ok());
  // Written values read back equal, with and without a multicolour choice; absent is not false.
  for (const BackgroundMotion& m : {BackgroundMotion{"flow", 2, true}, BackgroundMotion{"x", 2, {}}}) {
    Background bg;
    bg.motion = m;
    auto back = fromJson<Background>(QJsonValue(toJson(bg)));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->motion, m);
  }
  // The choice has three states, and leaving it open must not compare equal to switching it off.
  EXPECT_NE((BackgroundMotion{"x", 2, {}}), (BackgroundMotion{"x", 2, false}));
}

// Strict reading: each case changes one member of a valid scene file and the
// whole list fails with the reader's error at that place.
TEST(SceneJson, StrictRejectionTable) {
  std::vector<StudioScene> scenes;
  for (const auto& [name, scene] : fixtureScenes()) scenes.push_back(scene);
  // The paths in the table start with the scene's index in this list, then follow member names and
  // array indexes. "1/layers/0/motion/x/1/t" is the time of the second x key in the first layer of
  // scene 1.
  const QJsonValue file = toJson(scenes);
  // Scene 0 is the camera scene (layers: camera, screen); 2 the text scene; 5 the clock.
  struct Case { const char* path; std::optional<QJsonValue> value; const char* code; const char* detail; };
  // A missing member and a null one give different codes, keyNotFound and valueNotFound. Nothing
  // is converted: the text "1" is no number and the number 1 is no Bool. Names of choices must
  // match in case, so "Fill" fails. An id in braces is refused although QUuid itself can parse
  // that form.
  const Case cases[] = {
      {"0/layers/0/crop", std::nullopt, "keyNotFound", "0/layers/0: No value associated with key \"crop\"."},
      {"0/layers/0/crop", QJsonValue(), "valueNotFound", "0/layers/0/crop: Expected"},
      {"0/layers/0/opacity", QJsonValue("1"), "typeMismatch", "0/layers/0/opacity: Expected to decode Double but found a string"},
      {"0/layers/0/visible", QJsonValue(1), "typeMismatch", "visible: Expected to decode Bool"},
      {"0/layers/0/name", QJsonValue(3), "typeMismatch", "name: Expected to decode String"},
      {"0/layers/0/fit", QJsonValue("Fill"), "dataCorrupted", "Cannot initialize Fit from invalid String value Fill"},
      {"0/layers/0/backdrop", QJsonValue("blurred"), "dataCorrupted", "Backdrop"},
      {"0/layers/0/id", QJsonValue("not-a-uuid"), "dataCorrupted", "invalid UUID string"},
      {"0/layers/0/id", QJsonValue("{ABCDEF00-0000-4000-8000-000000000011}"), "dataCorrupted", "invalid UUID string"},
      {"0/layers/0/id", QJsonValue("ABCDEF00-0000-4000-8000-00000000001G"), "dataCorrupted", "invalid UUID string"},
      {"0/layers/0/group", QJsonValue("x"), "dataCorrupted", "invalid UUID string"},
      {"0/layers/0/kind", parseJson("{}"), "typeMismatch", "Invalid number of keys found, expected one."},
      {"0/layers/0/kind", parseJson(R"({"other": {"_0": "x"}})"), "typeMismatch", "Invalid number of keys found, expected one."},
      {"0/layers/0/kind", parseJson(R"({"source": {"_0": "a"}, "image": {"_0": "b"}})"), "typeMismatch",
       "Invalid number of keys found, expected one."},
      {"0/layers/0/kind", parseJson(R"({"source": {}})"), "keyNotFound", "kind/source: No value associated with key \"_0\"."},
      {"0/layers/0/kind", parseJson(R"({"source": "cam"})"), "typeMismatch", "kind/source: Expected to decode Dictionary"},
      {"2/layers/0/kind/text/_1", std::nullopt, "keyNotFound", "\"_1\""},
      {"2/layers/0/kind/text/_1/weight", QJsonValue("Bold"), "dataCorrupted", "Weight"},
      {"2/layers/0/kind/text/_1/vertical", std::nullopt, "keyNotFound", "\"vertical\""},
      {"0/layers/0/matte/quality", QJsonValue("fast"), "dataCorrupted", "quality"},
      {"0/layers/0/look/amount", std::nullopt, "keyNotFound", "look: No value associated with key \"amount\"."},
      {"0/layers/1/vertical/hidden", QJsonValue("no"), "typeMismatch", "vertical/hidden"},
      {"1/layers/0/motion/x/1/t", std::nullopt, "keyNotFound", "motion/x/1: No value associated with key \"t\"."},
      {"1/layers/0/shader/params/1", QJsonValue("0.5"), "typeMismatch", "shader/params/1"},
      {"0/background/kind", QJsonValue("colour"), "dataCorrupted", "Kind"},
      {"0/background/angle", std::nullopt, "keyNotFound", "0/background: No value associated with key \"angle\"."},
      {"4/background/itemNumbers/hiz", QJsonValue("1.5"), "typeMismatch", "itemNumbers/hiz"},
      {"0/groups/0/locked", std::nullopt, "keyNotFound", "\"locked\""},
      {"0/origin/revision", std::nullopt, "keyNotFound", "origin: No value associated with key \"revision\"."},
      {"0/id", std::nullopt, "keyNotFound", "\"id\""},
      {"0/name", std::nullopt, "keyNotFound", "\"name\""},
      {"0/background", std::nullopt, "keyNotFound", "\"background\""},
      {"0/layers", std::nullopt, "keyNotFound", "\"layers\""},
      {"0/layers", QJsonValue(QJsonObject{}), "typeMismatch", "0/layers: Expected to decode Array"},
      {"0/groups", QJsonValue(QJsonObject{}), "typeMismatch", "0/groups: Expected to decode Array"},
      {"5", QJsonValue(7), "typeMismatch", "5: Expected to decode Dictionary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The edit starts from the untouched file each time, so a case has exactly one error and the
    // reported place must be that one.
    const QJsonValue json = edited(file, QString::fromLatin1(c.path), c.value);
    auto read = scenesFromJson(json);
    ASSERT_FALSE(read.ok());
    // The code is checked exactly, apart from the detail text. The message must only be there, so
    // its wording can change without breaking this table.
    EXPECT_EQ(read.failure().code, QString::fromLatin1(c.code));
    EXPECT_TRUE(read.failure().detail.contains(QString::fromUtf8(c.detail)))
        << read.failure().detail.toStdString();
    EXPECT_FALSE(read.failure().message.isEmpty());
  }
  // The unedited file must read without error, otherwise the failures above could come from the
  // fixtures instead of the edits.
  ASSERT_TRUE(scenesFromJson(file).ok());
  // The top level has to be an array, so even an empty object is refused.
  EXPECT_FALSE(scenesFromJson(QJsonValue(QJsonObject{})).ok());
}

TEST(SceneJson, UnknownMembersAreIgnored) {
  const QJsonValue base = toJson(fixtureScenes().at(2).second);
  // Beside the case name, an unknown member does not count as a second case.
  QJsonValue json = edited(base, "layers/0/kind/comment", QJsonValue("eski sürüm"));
  // Unknown members are added at three depths, in the kind, in the layer and in the scene, because
  // each of these levels is read separately.
  json = edited(json, "layers/0/extra", QJsonValue(QJsonArray{1, 2}));
  json = edited(json, "future", QJsonValue(true));
  auto scene = fromJson<StudioScene>(json);
  ASSERT_TRUE(scene.ok());
  // The scene must equal the fixture exactly, so the unknown members leave no trace in it.
  EXPECT_EQ(*scene, fixtureScenes().at(2).second);
}

TEST(SceneJson, ANonFiniteNumberFailsTheEncodingAndGivesNoBytes) {
  // JSON has no notation for these values, and Qt writes them as null. The strict reader refuses
  // null for a required number, so a file written that way could not be read again.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<StudioScene> scenes;
  for (const auto& [name, scene] : fixtureScenes()) scenes.push_back(scene);
  struct Case { const char* what; std::function<void(std::vector<StudioScene>&)> spoil; };
  // The bad numbers sit at different depths: directly in a layer, in its frame, in a parameter
  // list, in a keyframe and in a kit value. The changes rely on their scenes having those optional
  // parts, such as a chat box with values in scene 8.
  const Case cases[] = {
      {"layer opacity NaN", [&](std::vector<StudioScene>& s) { s[0].layers[0].opacity = nan; }},
      {"frame infinite", [&](std::vector<StudioScene>& s) { s[1].layers[0].frame.x = inf; }},
      {"shader parameter -inf", [&](std::vector<StudioScene>& s) { s[3].background.shaderParams->push_back(-inf); }},
      {"keyframe value NaN", [&](std::vector<StudioScene>& s) { (*s[1].layers[0].motion->x)[0].v = nan; }},
      {"kit value NaN", [&](std::vector<StudioScene>& s) { s[8].layers[0].kind.as<LayerKind::Chat>()->box.values->insert("k", KitValue::number(nan)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so the number under test is the only one that can make the
    // encoding fail.
    std::vector<StudioScene> spoilt = scenes;
    c.spoil(spoilt);
    auto bytes = encodeScenes(spoilt);
    ASSERT_FALSE(bytes.ok());
    // The encoder reports its own code, so the caller learns the reason and gets no partly written
    // data.
    EXPECT_EQ(bytes.failure().code, "nonfinite");
  }
}
