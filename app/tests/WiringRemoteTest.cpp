// The phone remote and the local control API as the studio wires them: a
// paired phone and a control client press the studio's own services.

#include "app/tests/StudioWiringOnce.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/engine/MomentEngine.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "control/api/ControlServer.h"
#include "control/remote/tests/RemoteServerFixture.h"
#include "sources/screen/guard/SecretGuard.h"
#include "speech/captions/Captions.h"
#include "chat/hub/ChatHub.h"
#include "control/remote/RemoteMessage.h"
#include "live/golive/LiveCenter.h"
#include "platforms/chatmessage/ChatMessage.h"

#include <QTimeZone>

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <algorithm>

namespace pellavo::test {
namespace {

RemoteServer& phoneServer() { return *wiredModels().remote; }
ControlServer& controlServer() { return *wiredModels().control; }

bool guardOn() {
  SecretGuard& g = SecretGuard::shared();
  std::lock_guard hold(g.lock);
  return g.on;
}

bool blurAll() {
  SecretGuard& g = SecretGuard::shared();
  std::lock_guard hold(g.lock);
  return g.all;
}

bool held(const QString& id) {
  const auto ids = wiredModels().momentEngine.heldIDs();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A script on this machine: one request, and the reply that names its id.
QJsonObject ask(QWebSocket& socket, const QByteArray& json, int id) {
  QJsonObject reply;
  const auto connection = QObject::connect(&socket, &QWebSocket::textMessageReceived, [&reply, id](const QString& text) {
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    if (message.value(QLatin1String("id")).toInt() == id) reply = message;
  });
  socket.sendTextMessage(QString::fromUtf8(json));
  EXPECT_TRUE(waitUntil([&] { return !reply.isEmpty(); }));
  QObject::disconnect(connection);
  return reply;
}

class StudioRemoteTest : public SwitcherTest {
 protected:
  static void SetUpTestSuite() { wireStudioOnce(); }

  StudioRemoteTest() {
    writeScenes({makeScene(QStringLiteral("Bir"), {textLayer(QStringLiteral("Başlık"))})});
    Switcher& sw = start();
    RemoteServer& remote = phoneServer();
    remote.sw = &sw;
    remote.listenAddress = QHostAddress(QHostAddress::LocalHost);
    remote.setAdvertiser(std::make_unique<FakeAdvertiser>(announced));
    if (remote.code().isEmpty()) remote.renewCode();
    remote.startListening();
    controlServer().sw = &sw;
    controlServer().start();
    // A moment that plays while it is held.
    KitLibraryEntry entry;
    entry.id = QStringLiteral("lab.tut");
    Moment moment;
    moment.title = QStringLiteral("Tut");
    moment.hold = Moment::Hold{};
    MomentLibrary::shared().installLoaded(entry, moment, false);
  }
  ~StudioRemoteTest() override {
    controlServer().stop();
    controlServer().sw = nullptr;
    phoneServer().stopListening();
    phoneServer().sw = nullptr;
  }

  std::unique_ptr<PhoneClient> pairedPhone() {
    auto p = std::make_unique<PhoneClient>(phoneServer().port(), phoneServer().code());
    EXPECT_TRUE(p->waitEncrypted());
    p->sendLine(R"({"t":"hello","name":"Telefon","version":1})");
    EXPECT_TRUE(p->waitFor(QStringLiteral("chat.reset")));
    return p;
  }

  pellavo::testing::KeychainStandIn keychain;
  Announcements announced;
};

TEST_F(StudioRemoteTest, APairedPhoneHoldsAMomentAndSwitchesCaptionsGuardAndBlur) {
  auto phone = pairedPhone();
  phone->sendLine(R"({"t":"hold","action":{"kind":"moment","target":"lab.tut"},"on":true})");
  EXPECT_TRUE(waitUntil([] { return held(QStringLiteral("lab.tut")); }));
  EXPECT_TRUE(phoneServer().snapshotState().active.contains(QStringLiteral("moment:lab.tut")));
  phone->sendLine(R"({"t":"hold","action":{"kind":"moment","target":"lab.tut"},"on":false})");
  EXPECT_TRUE(waitUntil([] { return !held(QStringLiteral("lab.tut")); }));

  struct Switch {
    const char* kind;
    std::function<bool()> on;
  };
  const Switch switches[] = {{"captions", [] { return wiredModels().captions.enabled(); }},
                             {"guard", guardOn},
                             {"blur", blurAll}};
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.kind);
    const bool before = s.on();
    phone->sendLine(QStringLiteral(R"({"t":"run","action":{"kind":"%1"}})").arg(QLatin1String(s.kind)).toUtf8());
    EXPECT_TRUE(waitUntil([&] { return s.on() != before; }));
    EXPECT_EQ(phoneServer().snapshotState().active.contains(QLatin1String(s.kind)), !before);
  }
}

TEST_F(StudioRemoteTest, TheCatalogueOffersTheInstalledMoments) {
  const RemoteCatalog catalog = phoneServer().buildCatalog();
  const auto group = std::find_if(catalog.actions.begin(), catalog.actions.end(),
                                  [](const RemoteCatalog::Group& g) { return g.id == QLatin1String("moment"); });
  ASSERT_NE(group, catalog.actions.end());
  const auto entry = std::find_if(group->items.begin(), group->items.end(), [](const RemoteCatalog::Entry& e) {
    return e.action.target == QStringLiteral("lab.tut");
  });
  ASSERT_NE(entry, group->items.end());
  EXPECT_EQ(entry->sustain, std::optional(true));
}

TEST_F(StudioRemoteTest, ControlRunCaptionsTurnsCaptionsOn) {
  wiredModels().captions.setEnabled(false);
  QWebSocket tool;
  tool.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(controlServer().port())));
  ASSERT_TRUE(waitUntil([&] { return tool.state() == QAbstractSocket::ConnectedState; }));
  const QJsonObject welcome = ask(
      tool, QStringLiteral(R"({"op":"hello","token":"%1","name":"test","id":1})").arg(controlServer().token()).toUtf8(),
      1);
  ASSERT_EQ(welcome.value(QLatin1String("op")).toString(), QStringLiteral("welcome"));
  const QJsonObject reply = ask(tool, R"({"op":"run","kind":"captions","on":true,"id":2})", 2);
  EXPECT_TRUE(reply.value(QLatin1String("ok")).toBool());
  EXPECT_TRUE(reply.value(QLatin1String("on")).toBool());
  EXPECT_TRUE(wiredModels().captions.enabled());
}

// What the phone shows of the go-live engine is the engine's own, field by
// field, as the phone changed it.
TEST_F(StudioRemoteTest, ThePhoneReadsTheBroadcastsSettingsItChanged) {
  RemoteServices& remote = *phoneServer().services();
  const RemoteServices::Live before = remote.live();
  remote.setTitle(QStringLiteral("Akşam yayını"));
  remote.setDetails(QStringLiteral("Konuklarla sohbet"));
  remote.setPrivacy(QStringLiteral("unlisted"));
  remote.setFormat(QStringLiteral("both"));
  remote.setRecord(!before.record);
  remote.setAnnounceX(!before.announceX);
  const RemoteServices::Live after = remote.live();
  EXPECT_EQ(after.phase, QStringLiteral("idle"));
  EXPECT_EQ(after.title, QStringLiteral("Akşam yayını"));
  EXPECT_EQ(after.details, QStringLiteral("Konuklarla sohbet"));
  EXPECT_EQ(after.privacy, QStringLiteral("unlisted"));
  EXPECT_EQ(after.format, QStringLiteral("both"));
  EXPECT_EQ(after.record, !before.record);
  EXPECT_EQ(after.announceX, !before.announceX);
  EXPECT_EQ(after.viewers, wiredModels().live->broadcast().totalViewers());
  EXPECT_EQ(after.error, wiredModels().live->broadcast().lastError());
  remote.setTitle(before.title);
  remote.setDetails(before.details);
  remote.setPrivacy(before.privacy);
  remote.setFormat(before.format);
  remote.setRecord(before.record);
  remote.setAnnounceX(before.announceX);
}

// A chat line reaches the phone with each of its fields: a moderator's
// message and the owner's gift, as the merged chat posted them.
TEST_F(StudioRemoteTest, ThePhoneReadsEachFieldOfTheChatLines) {
  ChatMessage said;
  said.id = QStringLiteral("twitch:m1");
  said.platform = Platform::twitch;
  said.author = QStringLiteral("Ayşe");
  said.text = QStringLiteral("Merhaba");
  said.color = QStringLiteral("#FF8800");
  said.time = QDateTime::fromMSecsSinceEpoch(1700000000250, QTimeZone::utc());
  said.sender = QStringLiteral("u1");
  said.mod = true;
  ChatMessage gift = said;
  gift.id = QStringLiteral("twitch:m2");
  gift.kind = ChatMessage::Gift{QStringLiteral("5 abonelik")};
  gift.owner = true;
  gift.mod = false;
  gift.color.reset();
  wiredModels().chat.post(said, true);
  wiredModels().chat.post(gift, true);
  RemoteChat saidLine{said.id, QStringLiteral("twitch"), said.author, said.text, said.color, std::nullopt,
                      1700000000.25, true, true, std::nullopt};
  RemoteChat giftLine{gift.id, QStringLiteral("twitch"), gift.author, gift.text, std::nullopt, gift.kindLabel(),
                      1700000000.25, false, std::nullopt, std::nullopt};
  EXPECT_EQ(phoneServer().services()->recentChat(2), (std::vector<RemoteChat>{saidLine, giftLine}));
}

}  // namespace
}  // namespace pellavo::test
