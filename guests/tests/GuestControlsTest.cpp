// The host's controls of one guest: device requests and their answers, the
// private chat both ways, the audience chat shared while live, and muting.

#include "audio/engine/AudioChannel.h"
#include "guests/tests/GuestFixture.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace pellavo::test {
namespace {

// The services handed to the centre read `live` and `audience` from the fixture at each call, so a
// test can change them after the centre is made. `peer` belongs to the guest admitted last, and
// the helpers look only at what that one was sent.
class GuestControlsTest : public GuestFixture {
 protected:
  Guest& admitted(const QString& id = "a") {
    if (!center) {
      GuestServices links;
      links.isLive = [this] { return live; };
      links.playSound = [this](const QString& name) { sounds.append(name); };
      links.chatMessages = [this] { return audience; };
      makeCenter(std::move(links));
    }
    EXPECT_TRUE(center->door().admit(id, "oda", "Ayşe", {}, {}, {}));
    Guest& g = *center->guest(id);
    peer = std::make_shared<RecordingPeer>();
    g.peer = peer;
    return g;
  }
  // In the order they were sent, and empty when there were none, so back() on the result needs at
  // least one message of that type.
  QList<QJsonObject> sentOf(const char* type) const {
    QList<QJsonObject> list;
    for (const QJsonObject& m : peer->sent)
      if (m.value("t").toString() == QLatin1String(type)) list.append(m);
    return list;
  }
  // `to` itself is left out: (0, 30) adds 0 to 29. The number is in both id and text, so a shared
  // text can be traced to its message.
  void addAudience(int from, int to) {
    for (int i = from; i < to; ++i) {
      ChatMessage m;
      m.id = QStringLiteral("yt:%1").arg(i);
      m.platform = Platform::youtube;
      m.author = QStringLiteral("izleyici %1").arg(i);
      m.text = QStringLiteral("mesaj %1").arg(i);
      audience.append(m);
    }
  }
  QStringList sharedTexts() const {
    QStringList texts;
    const auto shared = sentOf("audience");
    // Looks at the last "audience" message only; what earlier ones shared is not mixed in.
    if (shared.isEmpty()) return texts;
    for (const QJsonValue item : shared.back().value("items").toArray()) texts.append(item["text"].toString());
    return texts;
  }

  bool live = false;
  QStringList sounds;
  QList<ChatMessage> audience;
  std::shared_ptr<RecordingPeer> peer;
};

TEST_F(GuestControlsTest, DeviceRequestsFollowTheirAnswersAndClearAfterEightSeconds) {
  LogCapture log;
  Guest& g = admitted();
  using K = GuestDeviceRequest::Kind;
  using S = GuestDeviceRequest::State;
  center->controls().askDevice(g, K::mic, "mic-2", "USB Mikrofon");
  ASSERT_TRUE(g.request());
  // Kept because the next request replaces this one, and its late answer is then played back under
  // the old id.
  const QString first = g.request()->id;
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}$").match(first).hasMatch()) << first.toStdString();
  EXPECT_EQ(sentOf("askdevice").back(), (QJsonObject{{"t", "askdevice"}, {"req", first}, {"kind", "mic"},
                                                     {"id", "mic-2"}, {"label", "USB Mikrofon"}}));
  EXPECT_EQ(log.count("[konuk] cihaz isteği gönderildi (mic)"), 1);

  // A second request replaces the first; the first one's answer is ignored.
  center->controls().askDevice(g, K::cam, "cam-1", "Kamera");
  const QString second = g.request()->id;
  center->controls().applyDeviceReply(g, {{"t", "devicereply"}, {"req", first}, {"ok", true}});
  EXPECT_EQ(g.request()->state, S::waiting);

  struct Reply {
    QJsonObject message;
    S state;
  };
  // Without "ok" the reply counts as declined, whether it gives the reason "busy" or nothing at
  // all; "failed" is the one reason here with a state of its own.
  const Reply replies[] = {{{{"ok", true}}, S::accepted},
                           {{{"ok", false}, {"why", "failed"}}, S::failed},
                           {{{"why", "busy"}}, S::declined},
                           {{}, S::declined}};
  for (const Reply& r : replies) {
    QJsonObject m = r.message;
    m.insert("t", "devicereply");
    // All four replies carry the same id, so a later answer may still change the state an earlier
    // one set.
    m.insert("req", second);
    center->controls().applyDeviceReply(g, m);
    EXPECT_EQ(g.request()->state, r.state);
  }
  // The two are "busy" and the empty reply; the line names the device kind and the state, not the
  // reason.
  EXPECT_EQ(log.count("[konuk] cihaz isteği yanıtı (cam): declined"), 2);
  // Shown for 8 s after the last answer, then gone.
  clock.advance(7.9);
  EXPECT_TRUE(g.request());
  clock.advance(0.2);
  EXPECT_FALSE(g.request());

  // Cancelling: a waiting request is withdrawn, an answered one only cleared; later answers are ignored.
  center->controls().askDevice(g, K::mic, "mic-1", "Dahili");
  const QString third = g.request()->id;
  center->controls().cancelDeviceRequest(g);
  EXPECT_FALSE(g.request());
  // The withdrawal is an askdevice too, with the same id and "cancel" in place of the device.
  EXPECT_EQ(sentOf("askdevice").back(), (QJsonObject{{"t", "askdevice"}, {"req", third}, {"cancel", true}}));
  center->controls().applyDeviceReply(g, {{"t", "devicereply"}, {"req", third}, {"ok", true}});
  EXPECT_FALSE(g.request());
  center->controls().askDevice(g, K::mic, "mic-1", "Dahili");
  center->controls().applyDeviceReply(g, {{"t", "devicereply"}, {"req", g.request()->id}, {"ok", true}});
  const auto sentBefore = peer->sent.size();
  center->controls().cancelDeviceRequest(g);
  EXPECT_EQ(peer->sent.size(), sentBefore);

  // Without a connection no request is made.
  g.peer.reset();
  center->controls().askDevice(g, K::cam, "cam-1", "Kamera");
  EXPECT_FALSE(g.request());
}

TEST_F(GuestControlsTest, PrivateChatTrimsCutsAndKeepsTheNewestLines) {
  Guest& g = admitted();
  // White space alone is no message, so not even the host's own list gets a line.
  center->controls().sendChat(g, "   ");
  EXPECT_TRUE(g.chat().isEmpty());
  const QString long600(600, QLatin1Char('x'));
  // 603 characters go in. Trimming takes the two spaces and the line break, the host keeps the 600
  // that remain, and the guest is sent the first 500.
  center->controls().sendChat(g, "  " + long600 + "\n");
  ASSERT_EQ(g.chat().size(), 1);
  EXPECT_TRUE(g.chat()[0].mine);
  EXPECT_EQ(g.chat()[0].text.size(), 600) << "the host's own line is kept whole";
  EXPECT_EQ(sentOf("chat").back().value("text").toString().size(), 500);
  EXPECT_EQ(sentOf("chat").back().value("name").toString(), center->hostName());
  EXPECT_EQ(g.unread(), 0);

  // Incoming lines are cut to 500 as well, whatever length the guest sends.
  center->controls().receiveChat(g, {{"t", "chat"}, {"text", long600}});
  EXPECT_EQ(g.chat().back().text.size(), 500);
  EXPECT_FALSE(g.chat().back().mine);
  EXPECT_EQ(g.unread(), 1);
  EXPECT_EQ(sounds, QStringList{"Pop"});
  // A text that is a number and one of white space alone are treated alike: no line, no count and
  // no sound.
  center->controls().receiveChat(g, {{"t", "chat"}, {"text", 5}});
  center->controls().receiveChat(g, {{"t", "chat"}, {"text", " \n "}});
  EXPECT_EQ(g.unread(), 1) << "empty lines are dropped";
  center->setSound(false);
  // The two lines already there and these 199 make 201; dropping 50 leaves 151. The numbers start
  // at 0, so the last is "198".
  for (int i = 0; i < 199; ++i) center->controls().receiveChat(g, {{"t", "chat"}, {"text", QString::number(i)}});
  EXPECT_EQ(g.chat().size(), 151) << "the 201st line drops the oldest 50";
  EXPECT_EQ(g.chat().back().text, "198");
  EXPECT_EQ(sounds.size(), 1) << "no sound with sound cues off";
}

TEST_F(GuestControlsTest, AudienceChatReachesTheGuestsWhileLive) {
  admitted();
  addAudience(0, 30);
  center->controls().shareAudienceChat();
  EXPECT_TRUE(sentOf("audience").isEmpty()) << "not live";
  // A call that shares nothing must not mark anything as shared, or the first real one would start
  // too late.
  EXPECT_FALSE(center->controls().lastChat());
  live = true;
  center->setShareChat(false);
  center->controls().shareAudienceChat();
  EXPECT_TRUE(sentOf("audience").isEmpty()) << "sharing off";
  center->setShareChat(true);

  center->controls().shareAudienceChat();
  QStringList newest;
  // With nothing remembered yet, the newest ten of the thirty go out: 20 to 29.
  for (int i = 20; i < 30; ++i) newest << QStringLiteral("mesaj %1").arg(i);
  EXPECT_EQ(sharedTexts(), newest);
  EXPECT_EQ(sentOf("audience").back().value("items").toArray().at(0).toObject().value("p").toString(), "youtube");
  // The newest shared id is remembered, and the next call starts after it; with no message behind
  // it, nothing is sent.
  EXPECT_EQ(center->controls().lastChat(), "yt:29");
  center->controls().shareAudienceChat();
  EXPECT_EQ(sentOf("audience").size(), 1) << "nothing new";

  // Twenty new ones: only the newest twelve.
  addAudience(30, 50);
  center->controls().shareAudienceChat();
  QStringList twelve;
  // After yt:29 the numbers 30 to 49 are new; the newest twelve of them begin at 50 - 12 = 38.
  for (int i = 38; i < 50; ++i) twelve << QStringLiteral("mesaj %1").arg(i);
  EXPECT_EQ(sharedTexts(), twelve);

  // The remembered one trimmed away: the newest ten again.
  audience = audience.mid(45);
  addAudience(50, 52);
  audience.removeIf([](const ChatMessage& m) { return m.id == QLatin1String("yt:49"); });
  center->controls().shareAudienceChat();
  EXPECT_EQ(sharedTexts().size(), 6);  // everything the trimmed list still holds, at most ten
  audience.last().text = QString(400, QLatin1Char('y'));
  addAudience(52, 53);
  // The new last message, yt:52, has 400 characters, of which the guest is sent 300.
  audience.last().text = QString(400, QLatin1Char('y'));
  center->controls().shareAudienceChat();
  EXPECT_EQ(sharedTexts().back().size(), 300);
}

TEST_F(GuestControlsTest, MutingSetsTheChannelAndTellsTheGuestTheVolumeOnlyTheChannel) {
  Guest& g = admitted();
  AudioChannel* ch = center->channel(g);
  ASSERT_TRUE(ch);
  center->controls().setMuted(g, true);
  EXPECT_TRUE(g.muted());
  // The mute has to show in two places, the guest's own flag and the channel that carries the
  // sound.
  EXPECT_TRUE(ch->settings().muted);
  center->controls().setMuted(g, true);
  EXPECT_EQ(sentOf("muted").size(), 2) << "muting again tells the guest again";
  EXPECT_EQ(sentOf("muted").back(), (QJsonObject{{"t", "muted"}, {"on", true}}));
  // Counted just before the volume changes, so an equal count afterwards proves that the guest was
  // sent nothing.
  const auto sent = peer->sent.size();
  center->controls().setVolume(g, -6);
  EXPECT_EQ(ch->settings().gainDb, -6);
  EXPECT_EQ(peer->sent.size(), sent);
  center->controls().setMuted(g, false);
  EXPECT_FALSE(ch->settings().muted);
}

}  // namespace
}  // namespace pellavo::test
