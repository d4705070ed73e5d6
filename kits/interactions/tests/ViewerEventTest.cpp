/*
 * Follows a chat message on its way into a script: ViewerEvent::from turns it into an event or
 * refuses it, supportPoints values a payment, command reads the text, and scriptObject builds the
 * map the script sees. Rewards enter by their own function, twitchReward, instead of through a
 * chat message. The last test covers cleanText, which makes a text fit to show.
 */
#include "kits/interactions/CleanText.h"
#include "kits/interactions/ViewerEvent.h"

#include <gtest/gtest.h>

namespace pellavo::interaction {
namespace {

// Builds a YouTube message without a sender id or avatar; tests add those where they matter. The
// name has capitals to show lower-casing, and the time ends in half a second to show that
// fractions survive.
ChatMessage message(ChatMessage::Kind kind, std::optional<ChatMessage::Support> support = std::nullopt) {
  ChatMessage m;
  m.id = QStringLiteral("yt-1");
  m.platform = Platform::youtube;
  m.author = QStringLiteral("Ayşe Kaya");
  m.text = QStringLiteral("merhaba");
  m.kind = std::move(kind);
  m.time = QDateTime::fromMSecsSinceEpoch(1700000000500);
  m.support = support;
  return m;
}

TEST(ViewerEvent, PaidKindsNeedAnAmountAndCarryTheHubsCaption) {
  const ChatMessage::Support usd{ChatMessage::Support::Unit::money, 5, QStringLiteral("USD"), 0};
  const std::vector<ChatMessage::Kind> paid = {ChatMessage::SuperChat{QStringLiteral("$5")}, ChatMessage::Member{QStringLiteral("Yeni üye")},
                                               ChatMessage::Subscription{QStringLiteral("3. ay")}, ChatMessage::Gift{QStringLiteral("5 hediye")},
                                               ChatMessage::Tip{QStringLiteral("$5")}};
  for (const auto& kind : paid) {
    // A paid kind without an amount gives no event at all, not one worth zero points.
    EXPECT_FALSE(ViewerEvent::from(message(kind)));
    const ChatMessage m = message(kind, usd);
    const auto e = ViewerEvent::from(m);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, ViewerEvent::Kind::support);
    // Compared with the message's own caption, so the test does not depend on its wording.
    EXPECT_EQ(e->label, m.kindLabel());
    EXPECT_EQ(e->points, 500);
  }
  // A follow needs no amount: it passes with zero points, yet still carries a label.
  const auto follow = ViewerEvent::from(message(ChatMessage::Follow{}));
  ASSERT_TRUE(follow);
  EXPECT_EQ(follow->kind, ViewerEvent::Kind::follow);
  EXPECT_EQ(follow->points, 0);
  EXPECT_TRUE(follow->label);
  EXPECT_DOUBLE_EQ(follow->time, 1700000000.5);
}

TEST(ViewerEvent, UserIDsUseTheSenderElseTheLowerCaseName) {
  ChatMessage m = message(ChatMessage::Message{});
  // Without a sender id the name is lower-cased and stands in for it; a sender id is used as it
  // is, capitals included.
  EXPECT_EQ(ViewerEvent::from(m)->userID, QStringLiteral("youtube:ayşe kaya"));
  m.sender = QStringLiteral("UC123");
  EXPECT_EQ(ViewerEvent::from(m)->userID, QStringLiteral("youtube:UC123"));
}

TEST(ViewerEvent, SupportPoints) {
  using U = ChatMessage::Support::Unit;
  // Points are hundredths of a dollar, rounded: 0.125 dollars is 12.5, so 13. Euros count 1.08
  // times as much, which makes 2.50 into 270; the currency code ignores case, and an unknown or
  // missing one counts as dollars. Bits and kicks are one point each. A subscription whose last
  // field is 2 is worth 1000, so three give 3000; with 4 there it is worth 500, the same as a
  // membership.
  struct Case {
    ChatMessage::Support support;
    double points;
  } cases[] = {
      {{U::money, 0.125, QStringLiteral("USD"), 0}, 13},
      {{U::money, 2.50, QStringLiteral("EUR"), 0}, 270},
      {{U::money, 3, QStringLiteral("XYZ"), 0}, 300},
      {{U::money, 3, std::nullopt, 0}, 300},
      {{U::money, 2.50, QStringLiteral("eur"), 0}, 270},
      {{U::bits, 100, std::nullopt, 0}, 100},
      {{U::kicks, 50, std::nullopt, 0}, 50},
      {{U::subscription, 3, std::nullopt, 2}, 3000},
      {{U::subscription, 1, std::nullopt, 4}, 500},
      {{U::membership, 2, std::nullopt, 0}, 1000},
  };
  for (const Case& c : cases) EXPECT_EQ(ViewerEvent::supportPoints(c.support), c.points) << c.support.amount;
}

TEST(ViewerEvent, Commands) {
  // The word after "!" is the name, lower-cased the Turkish way, and the rest are arguments. A
  // single word also counts without the mark, but not one of 25 letters. "!" alone is a command
  // named "!", while "! vote" is none, as the mark must touch its word.
  struct Case {
    const char* text;
    std::optional<ViewerEvent::Command> command;
  } cases[] = {
      {"!Vote evet hayır", ViewerEvent::Command{QStringLiteral("vote"), {QStringLiteral("evet"), QStringLiteral("hayır")}}},
      {"  IŞIK  ", ViewerEvent::Command{QStringLiteral("ışık"), {}}},
      {"!", ViewerEvent::Command{QStringLiteral("!"), {}}},
      {"! vote", std::nullopt},
      {"merhaba dünya", std::nullopt},
      {"abcdefghijklmnopqrstuvwxy", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : cases) {
    ViewerEvent e;
    e.text = QString::fromUtf8(c.text);
    EXPECT_EQ(e.command(), c.command) << c.text;
  }
}

TEST(ViewerEvent, RewardsCutTitlesAndCosts) {
  // A negative cost becomes 0 and a title of 80 characters is cut to 60. The id is the prefix of
  // 14 characters plus eight more, 22 in all.
  const ViewerEvent low = ViewerEvent::twitchReward("42", "izleyici", "girdi", QString(80, QLatin1Char('x')), -5, 10);
  EXPECT_EQ(low.reward->cost, 0);
  EXPECT_EQ(low.reward->title.size(), 60);
  EXPECT_EQ(low.userID, QStringLiteral("twitch:42"));
  EXPECT_TRUE(low.id.startsWith(QStringLiteral("twitch-reward-")));
  EXPECT_EQ(low.id.size(), 22);
  const QVariantMap o = low.scriptObject();
  EXPECT_EQ(o.value("type").toString(), QStringLiteral("reward"));
  EXPECT_EQ(o.value("reward").toMap().value("cost").toDouble(), 0);
  EXPECT_FALSE(o.contains("label"));
}

TEST(ViewerEvent, ScriptObjectOfAPlainMessage) {
  ChatMessage m = message(ChatMessage::Message{});
  m.text = QStringLiteral("merhaba dünya");
  const QVariantMap o = ViewerEvent::from(m)->scriptObject();
  // The map sorts its keys. A message without a command still has the command key, holding an
  // empty value, whereas label and reward are left out when they do not apply.
  EXPECT_EQ(QStringList(o.keys()), (QStringList{"command", "id", "platform", "points", "text", "time", "type", "user"}));
  EXPECT_FALSE(o.value("command").isValid());
  const QVariantMap user = o.value("user").toMap();
  EXPECT_FALSE(user.value("avatar").isValid());
  EXPECT_EQ(user.value("name").toString(), QStringLiteral("Ayşe Kaya"));
  m.text = QStringLiteral("!oy evet");
  m.avatar = QUrl(QStringLiteral("https://example.invalid/a.png"));
  const QVariantMap withCommand = ViewerEvent::from(m)->scriptObject();
  EXPECT_EQ(withCommand.value("command").toMap().value("name").toString(), QStringLiteral("oy"));
  EXPECT_EQ(withCommand.value("user").toMap().value("avatar").toString(), QStringLiteral("https://example.invalid/a.png"));
}

TEST(CleanText, CutsBlanksAndBlockedWords) {
  // Long text keeps 23 characters and gets an ellipsis, 24 in all, and blank text becomes "?".
  // Digits standing in for letters do not hide a blocked word, and one such word replaces the
  // whole text. Only whole words match, so "amkara" stays. Control characters go, emoji remain.
  struct Case {
    QString in;
    QString out;
  } cases[] = {
      {QString(30, QLatin1Char('a')), QString(23, QLatin1Char('a')) + QStringLiteral("…")},
      {QStringLiteral("   \t "), QStringLiteral("?")},
      {QStringLiteral("4mk"), QStringLiteral("•••")},
      {QStringLiteral("amkara"), QStringLiteral("amkara")},
      {QStringLiteral("SH1T happens"), QStringLiteral("•••")},
      {QStringLiteral("a\u0007b"), QStringLiteral("ab")},
      {QStringLiteral("Deniz 🎉"), QStringLiteral("Deniz 🎉")},
  };
  for (const Case& c : cases) EXPECT_EQ(cleanText(c.in), c.out) << c.in.toStdString();
}

}  // namespace
}  // namespace pellavo::interaction
