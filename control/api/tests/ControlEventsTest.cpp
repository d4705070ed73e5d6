// Events pushed to ready clients: chat differences, levels and permissions.

#include "control/api/tests/ControlFixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace pellavo::test {
namespace {

// Line n has the id yt:n and the time 1700000000 + n, so a test can name the expected removals and
// times from n alone.
ChatMessage line(int n, ChatMessage::Kind kind = ChatMessage::Message{}) {
  ChatMessage m;
  m.id = QStringLiteral("yt:%1").arg(n);
  m.platform = Platform::youtube;
  m.author = QStringLiteral("Ayşe");
  m.text = QStringLiteral("selam %1").arg(n);
  m.kind = kind;
  m.time = QDateTime::fromSecsSinceEpoch(1700000000 + n, Qt::UTC);
  return m;
}

class ControlEventsTest : public ControlTest {
 protected:
  // The kernel picks the port at the start, so the server must listen before the first tool()
  // reads control->port().
  ControlEventsTest() { control->start(); }
  // Runs a cycle and returns what this client received in it (after a ping that fences it).
  std::vector<QJsonObject> cycle(ToolClient& t, const QByteArray& request = R"({"op":"ping"})") {
    const size_t from = t.received.size();
    t.request(request);  // an ok reply is followed by a push
    // The fence: this reply comes after whatever the first request pushed, and it pushes nothing
    // itself, so by then the push has been collected. Its id lets request() and the loop below
    // tell it from a pushed state.
    t.request(R"({"op":"state","id":0})");
    std::vector<QJsonObject> out;
    for (size_t i = from; i < t.received.size(); ++i) {
      const QString op = t.received[i].value(QLatin1String("op")).toString();
      if (op != QLatin1String("result") && !t.received[i].contains(QLatin1String("id"))) out.push_back(t.received[i]);
    }
    return out;
  }
  static QStringList ops(const std::vector<QJsonObject>& events) {
    QStringList out;
    for (const auto& e : events) out << e.value(QLatin1String("op")).toString();
    return out;
  }
};

TEST_F(ControlEventsTest, ChatIsSentAsDifferencesFromABaseline) {
  // 150 lines fill kChatWindow exactly, so the next line must push one out.
  for (int i = 0; i < 150; ++i) controlServices.chat << line(i);
  auto t = readyTool();
  EXPECT_TRUE(ops(cycle(*t, R"({"op":"subscribe","events":["chat"]})")).isEmpty());  // a baseline, never a backlog

  // A full window: the newest line pushes the oldest out.
  controlServices.chat << line(150, ChatMessage::Follow{});
  // There are 151 lines now and the window is the newest 150, yt:1 to yt:150: yt:0 is reported
  // gone before yt:150 is reported new.
  auto events = cycle(*t);
  ASSERT_EQ(ops(events), (QStringList{QStringLiteral("chat.remove"), QStringLiteral("chat")}));
  EXPECT_EQ(events[0].value(QLatin1String("ids")).toArray(), QJsonArray{QStringLiteral("yt:0")});
  const QJsonObject follow = events[1].value(QLatin1String("messages")).toArray().at(0).toObject();
  EXPECT_EQ(follow.value(QLatin1String("kind")).toString(), QStringLiteral("follow"));
  EXPECT_TRUE(follow.contains(QLatin1String("title")));
  EXPECT_FALSE(follow.contains(QLatin1String("owner")) || follow.contains(QLatin1String("mod")));
  EXPECT_EQ(follow.value(QLatin1String("platform")).toString(), QStringLiteral("youtube"));
  EXPECT_EQ(follow.value(QLatin1String("time")).toDouble(), 1700000150.0);

  // A deletion inside the window: only the removal.
  controlServices.chat.removeFirst();
  // With the first line gone the list is yt:1 to yt:150, and index 150 - 2 = 148 holds yt:149.
  // yt:0 had already left the window, so its going is not reported again.
  controlServices.chat.removeAt(controlServices.chat.size() - 2);
  events = cycle(*t);
  ASSERT_EQ(ops(events), QStringList{QStringLiteral("chat.remove")});
  EXPECT_EQ(events[0].value(QLatin1String("ids")).toArray(), QJsonArray{QStringLiteral("yt:149")});
  controlServices.chat.clear();
  controlServices.chat << line(500);
  auto plain = cycle(*t);
  // Removals may come before the new message, so the last event is the one looked at.
  ASSERT_EQ(ops(plain).last(), QStringLiteral("chat"));
  EXPECT_FALSE(plain.back().value(QLatin1String("messages")).toArray().at(0).toObject().contains(QLatin1String("title")));
}

TEST_F(ControlEventsTest, LevelsMoveByMoreThanTwoHundredths) {
  auto t = readyTool();
  auto first = cycle(*t, R"({"op":"subscribe","events":["levels"]})");
  // Unlike chat, levels have no silent baseline: subscribing sends the current map.
  ASSERT_EQ(ops(first), QStringList{QStringLiteral("levels")});
  const double master = first[0].value(QLatin1String("levels")).toObject().value(QLatin1String("volume:master")).toDouble();
  EXPECT_TRUE(ops(cycle(*t)).isEmpty());
  // A level moved far enough is sent with the whole map; a small move is not.
  fake.masterPeak += 0.1f;
  const auto small = cycle(*t);
  fake.masterPeak += 12;
  const auto big = cycle(*t);
  ASSERT_EQ(ops(big), QStringList{QStringLiteral("levels")}) << master;
  EXPECT_EQ(big[0].value(QLatin1String("levels")).toObject().size(), first[0].value(QLatin1String("levels")).toObject().size());
  EXPECT_TRUE(ops(small).isEmpty());
  // A channel appearing sends the map again.
  fake.mix.push_back({QStringLiteral("music"), QStringLiteral("Müzik"), true, false, 0, -30});
  // No level moved since the last cycle; the new key alone makes the map differ.
  EXPECT_EQ(ops(cycle(*t)), QStringList{QStringLiteral("levels")});
}

TEST_F(ControlEventsTest, PermissionsReachReadyClientsOnly) {
  auto a = readyTool(QStringLiteral("a"));
  auto b = readyTool(QStringLiteral("b"));
  // Connected but without a hello, so not ready.
  auto waiting = tool();
  ASSERT_TRUE(waiting->waitOpen());
  control->setAllowLive(true);
  const auto pa = a->waitFor(QStringLiteral("permissions"));
  ASSERT_TRUE(pa && b->waitFor(QStringLiteral("permissions")));
  EXPECT_EQ(pa->value(QLatin1String("permissions")).toObject().value(QLatin1String("live")), QJsonValue(true));
  // The ping gets an error reply, which serves as a fence: a permissions event sent to this client
  // would have arrived before it.
  waiting->request(R"({"op":"ping"})");
  for (const auto& m : waiting->received) EXPECT_NE(m.value(QLatin1String("op")).toString(), QStringLiteral("permissions"));
}

TEST_F(ControlEventsTest, RenewingTheTokenDropsEveryoneAndReleasesTheirHolds) {
  int relinked = 0;
  control->relink = [&] { ++relinked; };
  const QString old = control->token();
  auto a = readyTool(QStringLiteral("a"));
  control->renewToken();
  EXPECT_TRUE(a->waitClosed());
  EXPECT_EQ(relinked, 1);
  EXPECT_NE(control->token(), old);
  EXPECT_EQ(keychain.stored(QStringLiteral("control.token")), control->token());
  // One client was connected, so one release is expected, although it had held nothing.
  EXPECT_EQ(fake.released.size(), 1);
  // The old token is tried on a new connection, since the renewal closed the first.
  auto late = tool();
  ASSERT_TRUE(late->waitOpen());
  EXPECT_EQ(late->request(QStringLiteral(R"({"op":"hello","token":"%1"})").arg(old).toUtf8()).value(QLatin1String("error")).toString(),
            QStringLiteral("unauthorized"));
}

}  // namespace
}  // namespace pellavo::test
