/*
 * Checks the message dictionary and its helpers against fixed tables and hand-built edge cases.
 * Each test starts from plain(), changes the fields it is about, and compares the resulting keys
 * or strings. The fixture fixes the language before every test, because the expected lines are
 * Turkish. The set of permitted avatar addresses is passed in empty, or cleared, before the calls
 * whose effect on it is checked.
 */
#include "kits/overlays/message/KitMessage.h"

#include "support/Localized.h"

#include <gtest/gtest.h>

using namespace pellavo;

namespace {

// Sets just id, platform, author and text; colour, avatar and support stay unset, so the optional
// keys appear only in tests that fill them.
ChatMessage plain(const QString& author = QStringLiteral("ayşe"), const QString& text = QStringLiteral("merhaba")) {
  ChatMessage m;
  m.id = QStringLiteral("yt-1");
  m.platform = Platform::youtube;
  m.author = author;
  m.text = text;
  return m;
}

std::string s(const QVariant& v) { return v.toString().toStdString(); }

class KitMessageTest : public ::testing::Test {
 protected:
  // Raid detection depends on this as well: it looks for the localized word in the tip's text.
  void SetUp() override { forTesting::setRunningLanguage(QStringLiteral("tr")); }
};

}  // namespace

TEST_F(KitMessageTest, KindsTable) {
  struct Case {
    ChatMessage::Kind kind;
    const char* kindText;
    const char* detail;
    const char* eventColor;  // "" absent
    const char* line;
  };
  using M = ChatMessage;
  // Member and Subscription appear with and without text to reach both wordings, and the two Tip
  // rows differ in whether they hold the raid word.
  const Case cases[] = {
      {M::Message{}, "message", "", "", ""},
      {M::Follow{}, "follow", "", "#FF5C8F", "takip etti"},
      {M::SuperChat{"₺50"}, "superchat", "₺50", "#FFB82E", "Süper Sohbet · ₺50"},
      {M::Member{""}, "member", "", "#AD7AFF", "üye oldu"},
      {M::Member{"Altın üye"}, "member", "Altın üye", "#AD7AFF", "Altın üye"},
      {M::Subscription{""}, "subscription", "", "#AD7AFF", "abone oldu"},
      {M::Subscription{"3. ay"}, "subscription", "3. ay", "#AD7AFF", "abone oldu · 3. ay"},
      {M::Gift{"5 abonelik hediye etti"}, "gift", "5 abonelik hediye etti", "#33DBC7", "5 abonelik hediye etti"},
      {M::Tip{"100 bit"}, "tip", "100 bit", "#54FC17", "100 bit"},
      {M::Tip{"Baskın · 40 kişi"}, "raid", "Baskın · 40 kişi", "#54FC17", "Baskın · 40 kişi"},
  };
  for (const Case& c : cases) {
    ChatMessage m = plain();
    m.kind = c.kind;
    QSet<QString> allowed;
    const QVariantMap o = kitMessageObject(m, allowed);
    EXPECT_EQ(s(o["kind"]), c.kindText);
    EXPECT_EQ(s(o["detail"]), c.detail) << c.kindText;
    // An empty string in the table means the key must be missing, not present with an empty value.
    EXPECT_EQ(o.contains("eventColor"), *c.eventColor != 0) << c.kindText;
    if (*c.eventColor) {
      EXPECT_EQ(s(o["eventColor"]), c.eventColor);
    }
    EXPECT_EQ(s(o["line"]), c.line) << c.kindText;
    EXPECT_EQ(s(o["title"]), m.kindLabel().value_or(QString()).toStdString());
    // These keys must exist for each kind in the table, even where their value is empty, so a
    // script can read them without checking.
    for (const char* key : {"id", "platform", "author", "text", "owner", "mod", "kind", "title", "detail", "nameColor", "line"})
      EXPECT_TRUE(o.contains(key)) << key;
  }
}

TEST_F(KitMessageTest, TextIsCleanedAndCut) {
  struct Case { QString in; QString out; };
  // Controls vanish, newline and tab included, and direction controls go without leaving a gap.
  // The joiner and the zero-width space are format characters outside the dropped ranges, so they
  // stay.
  const Case cases[] = {
      {QStringLiteral("\u0001\u0007\n\t"), QString()},
      {QStringLiteral("ab\u202Ecd\u2066e\u2069"), QStringLiteral("abcde")},
      {QStringLiteral("👨\u200D👩\u200D👧"), QStringLiteral("👨\u200D👩\u200D👧")},
      {QStringLiteral("a\u200Bb"), QStringLiteral("a\u200Bb")},
  };
  for (const Case& c : cases) EXPECT_EQ(cleanScriptText(c.in), c.out) << c.in.toStdString();

  QSet<QString> allowed;
  // The author consists of controls alone and cleans to nothing. The text is 699 letters and one
  // joined emoji, 700 characters in all; the first 600 are single-unit letters, so size() is
  // exactly 600.
  ChatMessage m = plain(QStringLiteral("\u0001\u0002"), QString(699, 'x') + QStringLiteral("👨\u200D👩\u200D👧"));
  QVariantMap o = kitMessageObject(m, allowed);
  EXPECT_EQ(s(o["author"]), "");
  EXPECT_EQ(o["text"].toString().size(), 600);
  // A cut never splits a letter from its combining mark or an emoji sequence.
  m.text = QString(599, 'x') + QStringLiteral("e\u0301") + QStringLiteral("zz");
  // The accented letter is character 600 although it takes two code points, so it must survive
  // whole while "zz" falls away.
  o = kitMessageObject(m, allowed);
  EXPECT_TRUE(o["text"].toString().endsWith(QStringLiteral("e\u0301")));
  // Here character 600 is an emoji of five code points, three people and two joiners.
  m.text = QString(599, 'x') + QStringLiteral("👨\u200D👩\u200D👧") + QStringLiteral("zz");
  o = kitMessageObject(m, allowed);
  EXPECT_TRUE(o["text"].toString().endsWith(QStringLiteral("👨\u200D👩\u200D👧")));
  // Each of these letters is one UTF-16 unit but two UTF-8 bytes, so a result of 80 shows that the
  // limit does not count bytes.
  m.author = QString(100, QChar(0x015F));
  EXPECT_EQ(kitMessageObject(m, allowed)["author"].toString().size(), 80);
}

TEST_F(KitMessageTest, NameColours) {
  struct Case { std::optional<QString> color; QString author; const char* expected; };
  // Black lifts to 0.45 per channel, 114.75 cut down to 114, which is 0x72. #ff8000 has a
  // brightness near 0.59 and changes only in letter case. #GG0000 has the right length but fails
  // to parse as hexadecimal, so it falls through to the palette.
  const Case cases[] = {
      {QStringLiteral("#000000"), QStringLiteral("a"), "#727272"},
      {QStringLiteral("#FFFFFF"), QStringLiteral("a"), "#FFFFFF"},
      {QStringLiteral("#ff8000"), QStringLiteral("a"), "#FF8000"},  // bright enough: kept
      {QStringLiteral("#000080"), QStringLiteral("a"), "#7272B9"},
      {QStringLiteral("000000"), QString(), "#FFC93C"},             // six characters: palette; empty author: index 1
      {QStringLiteral("red"), QString(), "#FFC93C"},
      {QStringLiteral("#GG0000"), QString(), "#FFC93C"},
  };
  for (const Case& c : cases) {
    ChatMessage m = plain(c.author);
    m.color = c.color;
    EXPECT_EQ(kitNameColor(m).toStdString(), c.expected) << c.color.value_or("none").toStdString();
  }
  // Without a colour: FNV-1a of the author's UTF-8 bytes picks the entry.
  static const char* palette[10] = {"#FF8A4C", "#FFC93C", "#7EE07A", "#45D4C8", "#62B0FF",
                                    "#A88BFF", "#FF79C6", "#FF6B6B", "#B8E05A", "#5CE1FF"};
  // "Şule" brings in bytes above 0x7F, where signed and unsigned char would hash differently. The
  // name with a control character shows that the raw author is hashed, not the cleaned one.
  for (const QString& author : {QStringLiteral("a"), QStringLiteral("Şule"), QStringLiteral("\u0001x")}) {
    uint32_t h = 2166136261u;
    for (char b : author.toUtf8()) h = (h ^ uint8_t(b)) * 16777619u;
    EXPECT_EQ(kitNameColor(plain(author)).toStdString(), palette[h % 10]) << author.toStdString();
  }
  EXPECT_EQ(kitNameColor(plain(QStringLiteral("a"))).toStdString(), "#FF8A4C");  // 0xE40C292C % 10 == 0
}

TEST_F(KitMessageTest, OptionalKeysAndAvatarPermission) {
  ChatMessage m = plain();
  m.color = QStringLiteral("#12ab34");
  m.avatar = QUrl(QStringLiteral("https://127.0.0.1/a.png"));
  m.support = ChatMessage::Support{ChatMessage::Support::Unit::money, 12.5, QStringLiteral("TRY"), 2};
  m.owner = true;
  QSet<QString> allowed;
  QVariantMap o = kitMessageObject(m, allowed);
  EXPECT_EQ(s(o["color"]), "#12ab34");
  EXPECT_EQ(s(o["avatar"]), "https://127.0.0.1/a.png");
  EXPECT_TRUE(allowed.contains(QStringLiteral("https://127.0.0.1/a.png")));
  EXPECT_EQ(o["amount"].toDouble(), 12.5);
  EXPECT_EQ(s(o["currency"]), "TRY");
  // The stored types are checked too, since a script would see a number or flag differently if it
  // arrived as text.
  EXPECT_EQ(o["tier"].typeId(), QMetaType::Int);
  EXPECT_EQ(o["owner"].typeId(), QMetaType::Bool);
  EXPECT_EQ(s(o["platform"]), "youtube");

  m.avatar = QUrl(QStringLiteral("http://127.0.0.1/b.png"));
  m.support.reset();
  m.color.reset();
  // The address from the first call has to go, or the emptiness check below would fail whatever
  // the second call did.
  allowed.clear();
  o = kitMessageObject(m, allowed);
  EXPECT_FALSE(o.contains("avatar"));
  EXPECT_TRUE(allowed.isEmpty());
  for (const char* key : {"color", "amount", "currency", "tier", "eventColor"}) EXPECT_FALSE(o.contains(key)) << key;
}
