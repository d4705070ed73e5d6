/*
 * Checks the three rules of reading matte settings: absent or null members take defaults, valid
 * ones survive a round trip, and present but invalid ones fail.
 */
#include "engine/model/values/MatteSettings.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace pellavo;

namespace {
// Text that is not valid JSON would give an empty object here, which reads as all defaults, so the
// literals below have to be well formed.
QJsonValue parse(const char* text) { return QJsonDocument::fromJson(text).object(); }
}  // namespace

TEST(MatteSettings, MissingAndNullMembersTakeTheDefaults) {
  const MatteSettings defaults;
  EXPECT_EQ(defaults.quality, MatteSettings::Quality::automatic);
  EXPECT_FALSE(defaults.keepObjects);
  EXPECT_FALSE(defaults.mainOnly);
  EXPECT_EQ(defaults.desk, 0);
  EXPECT_TRUE(defaults.matchLight);
  EXPECT_TRUE(defaults.usePlate);
  EXPECT_TRUE(defaults.matchGrain);
  // The second text also has an unknown key, which must not cause a failure.
  for (const char* text : {"{}", R"({"quality":null,"keepObjects":null,"mainOnly":null,"desk":null,
                                  "matchLight":null,"usePlate":null,"matchGrain":null,"other":5})"}) {
    auto s = matteSettingsFromJson(parse(text));
    ASSERT_TRUE(s.ok()) << text;
    EXPECT_EQ(*s, defaults);
  }
}

TEST(MatteSettings, ReadsEveryMemberAndWritesItBack) {
  auto s = matteSettingsFromJson(parse(R"({"quality":"best","keepObjects":true,"mainOnly":true,"desk":0.25,
                                           "matchLight":false,"usePlate":false,"matchGrain":false})"));
  ASSERT_TRUE(s.ok());
  // Each member differs from its default, so one that was not read would make the comparison fail.
  const MatteSettings expected{MatteSettings::Quality::best, true, true, 0.25, false, false, false};
  EXPECT_EQ(*s, expected);
  EXPECT_EQ(*matteSettingsFromJson(toJson(expected)), expected);
  EXPECT_EQ(toJson(MatteSettings{}).value("quality").toString(), "auto");
}

TEST(MatteSettings, PresentMembersMustBeValid) {
  // In order: a name in the wrong case, a number for a name, a string for a number and a number
  // for a flag.
  for (const char* text : {R"({"quality":"Auto"})", R"({"quality":1})", R"({"desk":"0"})", R"({"usePlate":1})"}) {
    auto s = matteSettingsFromJson(parse(text));
    EXPECT_FALSE(s.ok()) << text;
  }
  EXPECT_FALSE(matteSettingsFromJson(QJsonValue(3)).ok());
}
