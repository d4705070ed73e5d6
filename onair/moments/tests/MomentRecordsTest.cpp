/*
 * Checks that events and configurations come back from JSON as they went in, and that a missing
 * required key or a face of the wrong type is refused.
 */
#include "onair/moments/MomentRecords.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace pellavo;

TEST(MomentRecords, EventsRoundTripAndRequiredKeysAreChecked) {
  // Between them the two events cover the optional fields: the first has a number and a text that
  // is empty yet present, the second has the list of doubles.
  MomentEngine::Event hold{"hold", "alkış", 12.5, 0, false, true, "tuş:65", 3.0, QStringLiteral(""), std::nullopt};
  EXPECT_EQ(MomentEngine::Event::fromJson(hold.toJson()), hold);
  MomentEngine::Event fire{"fire", "x", 1, 2, true, false, "", std::nullopt, std::nullopt,
                           std::vector<double>{0.5, 0.5, 0.2, 0.3}};
  EXPECT_EQ(MomentEngine::Event::fromJson(fire.toJson()), fire);
  for (const char* key : {"kind", "id", "time", "cooldown", "repeating", "on", "source"}) {
    // A fresh copy each round, so that exactly one key is missing.
    QJsonObject o = fire.toJson();
    o.remove(QLatin1String(key));
    EXPECT_FALSE(MomentEngine::Event::fromJson(o)) << key;
  }
  QJsonObject badFace = fire.toJson();
  badFace.insert("face", "x");
  EXPECT_FALSE(MomentEngine::Event::fromJson(badFace));
}

TEST(MomentRecords, ConfigWritesMutedSortedAndTextsOnlyWhenPresent) {
  MomentEngine::Config c;
  c.stamps = {{"a", "Hi"}};
  c.sets = {{"a", {1, 2}}};
  // Goes in as z, b and must be written as b, z.
  c.muted = {"z", "b"};
  c.stampY = 0.8;
  QJsonObject o = c.toJson();
  EXPECT_FALSE(o.contains("texts"));
  EXPECT_EQ(o.value("muted").toArray().at(0).toString(), "b");
  auto back = MomentEngine::Config::fromJson(o);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->muted, (std::vector<QString>{"b", "z"}));
  o.remove("stampY");
  EXPECT_FALSE(MomentEngine::Config::fromJson(o));
}
