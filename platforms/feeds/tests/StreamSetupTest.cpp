/*
 * Pins the saved form of a stream setup and the text rules applied to tags, audience labels and
 * language names. The JSON test starts from a valid default object and changes one key at a time,
 * so each refusal has a single cause. The tag tests feed raw user text to three cleaners whose
 * rules differ by platform.
 */
#include "platforms/feeds/StreamSetup.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

TEST(StreamSetup, JsonRoundTripAndStrictReading) {
  StreamSetup s;
  s.title = QStringLiteral("Perşembe");
  s.platforms = {QStringLiteral("youtube"), QStringLiteral("x")};
  s.xChat = XChatAudience::subscribers;
  s.twitchChat = TwitchChatAudience::followers;
  s.kickCategoryID = 15;
  s.language = QStringLiteral("tr");
  const QJsonObject o = s.toJson();
  // The X audience is stored as a number and the Twitch one as a word. Saved setups depend on both
  // forms, so renumbering or renaming would break reading them.
  EXPECT_EQ(o.value(QStringLiteral("xChat")).toInt(), 5);
  EXPECT_EQ(o.value(QStringLiteral("twitchChat")).toString(), QStringLiteral("followers"));
  EXPECT_FALSE(o.contains(QStringLiteral("thumbnail")));
  auto back = StreamSetup::fromJson(o);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);

  const QJsonObject defaults = StreamSetup{}.toJson();
  EXPECT_EQ(defaults.value(QStringLiteral("xChat")).toInt(), 0);
  // One edit to the default object, and whether the result may still be read.
  struct Change {
    const char* key;
    QJsonValue value;  // undefined removes the key
    bool reads;
  } changes[] = {
      {"announceOnX", QJsonValue::Undefined, false}, {"xChat", QStringLiteral("0"), false}, {"xChat", 6, false},
      {"xChat", 1, true},                            {"twitchChat", QStringLiteral("mods"), false},
      {"tags", QJsonArray{1}, false},                {"language", QJsonValue::Undefined, true},
      {"kickCategoryID", 1.5, false},                {"kickCategoryID", 1e300, false},
      {"xChat", -1e300, false},                {"format", QJsonValue::Undefined, false},
  };
  // Reading is strict: the text "0" is not taken for a number, 6 lies outside the known audiences
  // and 1.5 is not rounded. The 1e300 cases need a range check before the conversion, as casting
  // such a double to int is undefined in C++. A missing language is accepted.
  for (const auto& c : changes) {
    QJsonObject changed = defaults;
    if (c.value.isUndefined()) {
      changed.remove(QLatin1String(c.key));
    } else {
      changed.insert(QLatin1String(c.key), c.value);
    }
    EXPECT_EQ(StreamSetup::fromJson(changed).ok(), c.reads) << c.key;
  }
}

TEST(StreamSetup, AudienceLabels) {
  // The two "subscribers" and the two "keep the platform's setting" cases read differently.
  EXPECT_EQ(label(XChatAudience::subscribers), QStringLiteral("Abonelerim"));
  EXPECT_EQ(label(TwitchChatAudience::subscribers), QStringLiteral("Aboneler"));
  EXPECT_EQ(label(XChatAudience::standard), QStringLiteral("X'in ayarı"));
  EXPECT_EQ(label(TwitchChatAudience::unchanged), QStringLiteral("Twitch'teki ayar"));
}

TEST(StreamSetup, TagRules) {
  // Duplicates are found after cleaning and without regard to case, so "oyun-gecesi" falls to
  // "OyunGecesi". A tag with nothing left is dropped, and 30 letters are cut to 25.
  EXPECT_EQ(cleanTags({QStringLiteral("#Oyun Gecesi"), QStringLiteral("oyun-gecesi"), QStringLiteral("!!!"),
                       QString(30, QLatin1Char('a'))}),
            (QStringList{QStringLiteral("OyunGecesi"), QString(25, QLatin1Char('a'))}));
  QStringList twelve;
  for (int i = 0; i < 12; ++i) twelve.append(QStringLiteral("etiket%1").arg(i));
  EXPECT_EQ(cleanTags(twelve).size(), 10);
  // Kick tags keep single spaces between words; a tag made of "#" alone disappears.
  EXPECT_EQ(kickTags({QStringLiteral("  #iki   kelime\n"), QStringLiteral("##")}), QStringList{QStringLiteral("iki kelime")});
  // Angle brackets are replaced by look-alikes, with "<3" taken first as a heart. A comma becomes
  // a space, so one tag can't turn into two.
  EXPECT_EQ(youtubeTags({QStringLiteral("seni <3"), QStringLiteral("a<b>c"), QStringLiteral("x,y")}),
            (QStringList{QStringLiteral("seni \u2764\uFE0F"), QStringLiteral("a\u2039b\u203Ac"), QStringLiteral("x y")}));
  // 50 distinct ten-letter tags: 10 + 44 × 11 = 494 fits, the 46th would reach 505.
  QStringList distinct;
  for (int i = 0; i < 50; ++i) distinct.append(QStringLiteral("etiket%1").arg(1000 + i));
  EXPECT_EQ(youtubeTags(distinct).size(), 45);
}

TEST(StreamSetup, LanguageNames) {
  // A code with no known name is shown itself, capitalised. For "de" just the capital is checked,
  // not the exact wording.
  EXPECT_EQ(languageName(QStringLiteral("qq")), QStringLiteral("Qq"));
  EXPECT_FALSE(languageName(QStringLiteral("de")).isEmpty());
  EXPECT_TRUE(languageName(QStringLiteral("de")).at(0).isUpper());
}

}  // namespace
}  // namespace pellavo
