// What the phones receive: the round after a hello, the pushes of changes
// (catalogue, state, levels, chat as differences), thumbnails, and what their
// messages do in the studio. Real TLS connections over loopback.

#include "control/remote/tests/RemoteServerFixture.h"

#include <QImage>

using namespace pellavo;
using namespace pellavo::test;

namespace {

class RemotePushTest : public RemoteServerTest {
 protected:
  RemotePushTest() { server->setEnabled(true); }

  // Makes the server push now (a knob press it does not know) and returns what came before the sync.
  static std::vector<RemoteMessage> pushed(PhoneClient& p) {
    p.sendLine(R"({"t":"press","dial":{"kind":"none"}})");
    return p.sync();
  }
  static QStringList typesOf(const std::vector<RemoteMessage>& messages) {
    QStringList out;
    for (const auto& m : messages) out << m.t;
    return out;
  }
  static RemoteChat line(int n, bool mod = false) {
    RemoteChat c{QStringLiteral("m%1").arg(n), QStringLiteral("twitch"), QStringLiteral("izleyici"),
                 QStringLiteral("merhaba %1").arg(n), {}, {}, 1.7e9 + n, true, {}, {}};
    if (mod) c.mod = true;
    return c;
  }
};

TEST_F(RemotePushTest, AHelloGetsTheWholePictureInOrderAndNobodyElseIsDisturbed) {
  auto first = phone();
  ASSERT_TRUE(first->waitEncrypted());
  first->sendLine(R"({"t":"hello","version":1})");
  ASSERT_TRUE(first->waitFor(QStringLiteral("chat.reset")));
  EXPECT_EQ(first->types(), (QStringList{"welcome", "catalog", "state", "levels", "chat.reset"}));
  EXPECT_EQ(first->received[2].state->title, fake.liveState.title);
  EXPECT_EQ(first->received[3].levels->size(), 2u);
  EXPECT_TRUE(first->received[4].chat->empty());
  EXPECT_EQ(server->devices(), QStringList{QStringLiteral("Cihaz")});
  EXPECT_EQ(server->lastJoined(), QStringLiteral("Cihaz"));
  EXPECT_EQ(server->known().front().name, QStringLiteral("Cihaz"));
  EXPECT_TRUE(server->lastJoinedNew());
  EXPECT_TRUE(server->everPaired());
  EXPECT_EQ(defaults->boolean(QStringLiteral("remote.paired")), true);

  // A second phone gets its own round; the first, whose view has not changed, nothing.
  auto second = pairedPhone(QStringLiteral("Tablet"));
  EXPECT_EQ(second->types(), (QStringList{"welcome", "catalog", "state", "levels", "chat.reset"}));
  EXPECT_TRUE(first->sync().empty());
  EXPECT_EQ(server->devices(), (QStringList{"Cihaz", "Tablet"}));
  EXPECT_EQ(server->joins(), 2);

  // A second hello on one connection runs the handshake again and resends everything.
  const size_t before = first->received.size();
  first->sendLine(R"({"t":"hello","name":"Cihaz"})");
  ASSERT_TRUE(first->waitFor(QStringLiteral("chat.reset"), before));
  EXPECT_EQ(first->types(before), (QStringList{"welcome", "catalog", "state", "chat.reset"}));
  EXPECT_FALSE(server->lastJoinedNew());
  EXPECT_EQ(server->joins(), 3);

  // A name is one line of at most 64 characters; nothing but spaces counts as none.
  const struct {
    QString given;
    QString shown;
  } names[] = {{QStringLiteral("Ayşe\n[kumanda] bağlandı: X"), QStringLiteral("Ayşe [kumanda] bağlandı: X")},
               {QStringLiteral("x").repeated(80), QStringLiteral("x").repeated(64)},
               {QStringLiteral(" \t "), QStringLiteral("Cihaz")}};
  for (const auto& n : names) {
    const size_t from = second->received.size();
    second->sendLine(QJsonDocument(QJsonObject{{"t", "hello"}, {"name", n.given}}).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(second->waitFor(QStringLiteral("chat.reset"), from));
    EXPECT_EQ(server->lastJoined(), n.shown);
  }
}

TEST_F(RemotePushTest, ActionsTitlesAndChatReachTheStudio) {
  auto p = pairedPhone(QStringLiteral("Ayşe"));
  // Lines that are not messages are dropped and the connection stays.
  p->sendLine("not json");
  p->sendLine(R"({"t":"run","action":{"target":"x"}})");
  p->sendLine(QStringLiteral(R"({"t":"run","action":{"kind":"scene","target":"%1"}})")
                  .arg(two.id.toString(QUuid::WithoutBraces))
                  .toUtf8());
  p->sync();
  advance(5);
  EXPECT_EQ(switcher->program().programSceneUUID(), two.id);
  putProgram();

  const QString thumbsUp = QString::fromUtf8("👍🏽");
  const QString title = thumbsUp.repeated(200);
  const QString said = QStringLiteral("ç").repeated(600);
  p->sendLine(QJsonDocument(QJsonObject{{"t", "title"}, {"text", title}}).toJson(QJsonDocument::Compact));
  p->sendLine(QJsonDocument(QJsonObject{{"t", "say"}, {"text", said}}).toJson(QJsonDocument::Compact));
  p->sync();
  EXPECT_TRUE(fake.calls.contains(QStringLiteral("title ") + thumbsUp.repeated(140)));
  EXPECT_TRUE(fake.calls.contains(QStringLiteral("send ") + said.left(500)));

  // While going live, ending or on the air the title stays.
  for (const char* phase : {"starting", "live", "ending"}) {
    fake.calls.clear();
    fake.liveState.phase = QString::fromLatin1(phase);
    p->sendLine(R"({"t":"title","text":"Yeni"})");
    p->sync();
    EXPECT_TRUE(fake.calls.filter(QStringLiteral("title")).isEmpty()) << phase;
  }

  fake.liveState.phase = QStringLiteral("idle");
  fake.calls.clear();
  p->sendLine(R"({"t":"platform","id":"nowhere","on":true})");
  p->sendLine(R"({"t":"platform","id":"kick"})");
  p->sendLine(R"({"t":"platform","id":"kick","on":true})");
  p->sendLine(R"({"t":"liveset","id":"privacy","text":"unlisted"})");
  p->sendLine(R"({"t":"dial","dial":{"kind":"volume","target":"master"},"delta":4})");
  p->sync();
  EXPECT_EQ(fake.calls, (QStringList{"enable kick 1", "connectChats", "privacy unlisted"}));
  EXPECT_FLOAT_EQ(fake.master, 2.0f);
}

TEST_F(RemotePushTest, HeldMomentsAreLetGoWhenThePhoneLeaves) {
  auto p = pairedPhone(QStringLiteral("Ayşe"));
  p->sendLine(R"({"t":"hold","action":{"kind":"moment","target":"x"}})");
  p->sendLine(R"({"t":"hold","action":{"kind":"scene","target":"x"},"on":true})");
  p->sync();
  EXPECT_TRUE(fake.calls.filter(QStringLiteral("hold")).isEmpty());
  p->sendLine(R"({"t":"hold","action":{"kind":"moment","target":"x"},"on":true})");
  p->sync();
  const QStringList holds = fake.calls.filter(QStringLiteral("hold x 1 kumanda:"));
  ASSERT_EQ(holds.size(), 1);
  const QString holder = holds.front().mid(QStringLiteral("hold x 1 ").size());
  EXPECT_EQ(holder.size(), QStringLiteral("kumanda:").size() + 36 + 1);
  EXPECT_EQ(holder, holder.toUpper().replace(QStringLiteral("KUMANDA:"), QStringLiteral("kumanda:")));

  p->socket.disconnectFromHost();
  ASSERT_TRUE(waitUntil([&] { return server->devices().isEmpty(); }));
  EXPECT_EQ(fake.released, QStringList{holder});
  EXPECT_EQ(server->known().front().name, QStringLiteral("Ayşe"));
}

TEST_F(RemotePushTest, LevelsGoOutOnlyWhenAMeterMovesMoreThanTwoHundredths) {
  auto p = pairedPhone(QStringLiteral("Ayşe"));
  EXPECT_DOUBLE_EQ(server->levels().at(QStringLiteral("volume:master")), 0.5);
  fake.masterPeak = -29.1f;  // 0.515
  EXPECT_FALSE(typesOf(pushed(*p)).contains(QStringLiteral("levels")));
  fake.masterPeak = -28.2f;  // 0.53
  const auto sent = pushed(*p);
  ASSERT_EQ(typesOf(sent), QStringList{QStringLiteral("levels")});
  EXPECT_EQ(sent.front().levels->size(), 2u);
  EXPECT_NEAR(sent.front().levels->at(QStringLiteral("volume:master")), 0.53, 1e-6);

  // Beyond the scale the levels stop at 0 and 1; a switched-off channel has none.
  fake.masterPeak = 6;
  fake.mix.front().peakDb = -75;
  fake.mix.push_back({QStringLiteral("off"), QStringLiteral("Kapalı"), false, false, 0, 0});
  const auto edges = server->levels();
  EXPECT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges.at(QStringLiteral("volume:master")), 1.0);
  EXPECT_EQ(edges.at(QStringLiteral("volume:mic")), 0.0);
}

TEST_F(RemotePushTest, ChatGoesOutAsDifferencesUntilItsFlagsChange) {
  for (int n = 1; n <= 151; ++n) fake.chat.push_back(line(n));
  auto p = pairedPhone(QStringLiteral("Ayşe"));
  const RemoteMessage& reset = p->received.back();
  ASSERT_EQ(reset.chat->size(), 150u);
  EXPECT_EQ(reset.chat->front().id, QStringLiteral("m2"));
  EXPECT_EQ(reset.chat->back(), line(151));

  fake.chat.push_back(line(152));
  auto sent = pushed(*p);
  ASSERT_EQ(typesOf(sent), (QStringList{"chat.remove", "chat"}));
  EXPECT_EQ(*sent[0].ids, QStringList{QStringLiteral("m2")});
  ASSERT_EQ(sent[1].chat->size(), 1u);
  EXPECT_EQ(sent[1].chat->front(), line(152));
  EXPECT_TRUE(pushed(*p).empty());

  // A moderator in the window changes the flags: the phone gets its chat again.
  fake.chat[100].mod = true;
  sent = pushed(*p);
  ASSERT_EQ(typesOf(sent), QStringList{QStringLiteral("chat.reset")});
  EXPECT_EQ(sent[0].chat->size(), 150u);
  // So does a platform whose moderation stops being ready.
  fake.mod.readiness[QStringLiteral("kick")] = QStringLiteral("Kick'e yeniden bağlanın");
  EXPECT_TRUE(typesOf(pushed(*p)).contains(QStringLiteral("chat.reset")));

  // A line deleted from the hub leaves every phone.
  fake.chat.erase(fake.chat.begin() + 120);
  sent = pushed(*p);
  ASSERT_EQ(typesOf(sent), (QStringList{"chat.remove", "chat"}));  // the oldest line comes back into the window
  EXPECT_EQ(*sent[0].ids, QStringList{QStringLiteral("m121")});
  EXPECT_EQ(sent[1].chat->front().id, QStringLiteral("m2"));
}

TEST_F(RemotePushTest, ThumbnailsAreCappedScaledAndAnsweredUnderTheRequestedId) {
  auto p = pairedPhone(QStringLiteral("Ayşe"));
  const QString sceneID = one.id.toString(QUuid::WithoutBraces);
  putPicture(frames, QStringLiteral("scene:") + sceneID.toUpper(), 1920, 1080);
  QJsonArray ids;
  for (int i = 0; i < 41; ++i) ids.append(sceneID.toLower());
  const size_t from = p->received.size();
  p->sendLine(QJsonDocument(QJsonObject{{"t", "thumbs"}, {"ids", ids}}).toJson(QJsonDocument::Compact));
  const auto before = p->sync();
  EXPECT_EQ(typesOf(before).filter(QStringLiteral("thumb")).size(), 40);
  const RemoteMessage& thumb = p->received[from];
  EXPECT_EQ(thumb.id, sceneID.toLower());
  const QImage picture = QImage::fromData(QByteArray::fromBase64(thumb.data->toLatin1()), "JPEG");
  EXPECT_EQ(picture.size(), QSize(400, 225));
  EXPECT_EQ(server->lastThumb(), clock.now());

  // The program picture is 480 wide; no picture, a stale one or no UUID: no answer.
  const QImage program = QImage::fromData(QByteArray::fromBase64(p->received.back().data->toLatin1()), "JPEG");
  EXPECT_EQ(program.size(), QSize(480, 270));
  frames.remove(QStringLiteral("__program__"));
  const size_t later = p->received.size();
  p->sendLine(QJsonDocument(QJsonObject{{"t", "thumbs"}, {"ids", QJsonArray{"program", "kamera", sceneID}}})
                  .toJson(QJsonDocument::Compact));
  ASSERT_TRUE(p->waitFor(QStringLiteral("thumb"), later));
  EXPECT_EQ(p->received[later].id, sceneID);
  clock.advance(6);
  EXPECT_FALSE(server->thumbnail(sceneID, false));
  EXPECT_EQ(server->lastThumb(), clock.now() - 6);
}

TEST_F(RemotePushTest, PressingKnobsMutesAndSilences) {
  auto p = pairedPhone(QStringLiteral("Ayşe"));
  fake.moments = 0.3;
  p->sendLine(R"({"t":"press","dial":{"kind":"moments"}})");
  p->sendLine(R"({"t":"press","dial":{"kind":"volume","target":"mic"}})");
  p->sync();
  EXPECT_EQ(fake.moments, 0.0);
  EXPECT_TRUE(fake.mix.front().muted);
  p->sendLine(R"({"t":"press","dial":{"kind":"moments"}})");
  p->sendLine(R"({"t":"press","dial":{"kind":"volume","target":"master"}})");
  const auto sent = p->sync();
  EXPECT_EQ(fake.moments, 0.8);
  EXPECT_TRUE(fake.masterMute);
  // The change shows in the state that follows the press.
  const auto state = std::find_if(sent.rbegin(), sent.rend(), [](const RemoteMessage& m) { return m.state.has_value(); });
  ASSERT_NE(state, sent.rend());
  EXPECT_TRUE(state->state->dials.at(QStringLiteral("volume:master")).off);
  EXPECT_EQ(state->state->dials.at(QStringLiteral("moments")).value, 0.8);
}

}  // namespace

namespace {

TEST_F(RemotePushTest, APhoneThatStopsReadingIsCutOffBeforeTheStudioQueuesTooMuch) {
  auto p = pairedPhone(QStringLiteral("Yavaş"));
  // Noise makes big pictures, and at 400 wide nothing needs scaling.
  PixelBufferRef noise = PixelBuffer::make(400, 225, PixelFormat::bgra);
  uint32_t seed = 12345;
  for (int y = 0; y < noise->height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(noise->row(y));
    for (int x = 0; x < noise->width(); ++x) row[x] = (seed = seed * 1664525u + 1013904223u) | 0xFF000000u;
  }
  const QString sceneID = one.id.toString(QUuid::WithoutBraces);
  frames.put(noise, QStringLiteral("scene:") + sceneID.toUpper());
  QJsonArray ids;
  for (int i = 0; i < 40; ++i) ids.append(sceneID);
  const QByteArray ask = QJsonDocument(QJsonObject{{"t", "thumbs"}, {"ids", ids}}).toJson(QJsonDocument::Compact);
  // The phone stops taking bytes off the network and keeps asking.
  QObject::disconnect(&p->socket, &QSslSocket::readyRead, nullptr, nullptr);
  p->socket.setReadBufferSize(1);
  // Until the server gives up on it: how many asks that takes depends on how
  // fast the server's side drains into the socket.
  while (!server->devices().isEmpty()) {
    p->sendLine(ask);
    waitUntil([&] { return p->socket.bytesToWrite() == 0; });
  }
  EXPECT_TRUE(waitUntil([&] { return server->devices().isEmpty(); }));
  EXPECT_EQ(server->known().front().name, QStringLiteral("Yavaş"));
}

}  // namespace
