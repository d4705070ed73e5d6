#pragma once
// What the guest tests share: the guest service stand-in on loopback, a fake
// account clock, private defaults, an engine without devices and a private
// frame store.

#include "audio/engine/AudioCenter.h"
#include "guests/model/GuestCenter.h"
#include "guests/peer/GuestPeer.h"
#include "guests/peer/GuestReturn.h"
#include "guests/testing/GuestServiceStandIn.h"
#include "platforms/account/AccountCenter.h"
#include "platform/keychain/Keychain.h"
#include "engine/frames/FrameStore.h"
#include "support/Defaults.h"
#include "test/support/FinishTask.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

namespace pellavo::test {

// A guest's connection that records what the centre sends it.
class RecordingPeer : public GuestPeer {
 public:
  void send(const QJsonObject& message) override { sent.append(message); }
  void close(bool keepSinks) override { closed.append(keepSinks); }
  void stats(std::function<void(Stats)>) override {}
  void capture(const PixelBufferRef&) override {}
  QStringList kinds() const {
    QStringList list;
    for (const QJsonObject& m : sent) list.append(m.value("t").toString());
    return list;
  }
  QList<QJsonObject> sent;
  QList<bool> closed;
};

class GuestFixture : public ::testing::Test {
 protected:
  GuestFixture() {
    write(QStringLiteral("machine-id"), "0123456789abcdef0123456789abcdef\n");
    write(QStringLiteral("cpuinfo"), "model name\t: Test CPU\n");
    defaults = std::make_unique<Defaults>(dir.filePath(QStringLiteral("defaults.json")), QStringList{});
    keychainWrite(std::nullopt, QStringLiteral("account.token"));
  }

  void write(const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  }

  // A login as a previous run left it; the stand-in accepts its token.
  void storeLogin() {
    keychainWrite(QStringLiteral("oturum-0"), QStringLiteral("account.token"));
    (void)defaults->set(QStringLiteral("account.user"),
                        QJsonObject{{"id", "u1"}, {"email", "deniz@example.com"}, {"name", "Deniz"}});
    (void)defaults->set(QStringLiteral("account.verified"), clock.wallNow().toString(Qt::ISODateWithMs));
    service.maker().sessionToken = QStringLiteral("oturum-0");
  }

  AccountCenter& makeAccount(std::optional<QUrl> base = std::nullopt) {
    AccountSettings s;
    s.base = base.value_or(service.base());
    // The stored login of storeLogin() is read as the real service's would be.
    s.keptBase = s.base;
    s.website = QUrl(QStringLiteral("https://pellavo.example"));
    s.appVersion = QStringLiteral("1.4.0");
    s.language = QStringLiteral("tr");
    s.machineIdPath = dir.filePath(QStringLiteral("machine-id"));
    s.dmiFolder = dir.filePath(QStringLiteral("dmi"));
    s.cpuInfoPath = dir.filePath(QStringLiteral("cpuinfo"));
    s.clock = &clock;
    s.defaults = defaults.get();
    s.background = false;
    s.watchers = false;
    account = std::make_unique<AccountCenter>(s);
    return *account;
  }

  GuestCenter& makeCenter(GuestServices links = {}) {
    if (!account) makeAccount();
    GuestCenterSetup setup;
    setup.account = account.get();
    setup.clock = &clock;
    setup.defaults = defaults.get();
    setup.audio = &audio;
    setup.frames = &frames;
    setup.returns = &returnFeed;
    setup.talk = talk;
    setup.links = std::move(links);
    center = std::make_unique<GuestCenter>(std::move(setup));
    return *center;
  }

  // The chosen room, listed on the service and online with its welcome read.
  QString onlineRoom(GuestServices links = {}) {
    storeLogin();
    makeAccount();
    makeCenter(std::move(links));
    service.rooms.append(QJsonObject{{"id", "oda-1"}, {"code", "k1"}, {"url", "https://pellavo.example/k/k1"},
                                     {"title", "Sohbet"}, {"host", "Deniz"}});
    GuestCenter& c = *center;
    c.rooms().setRoomID(QStringLiteral("oda-1"));
    finish(c.rooms().refresh());
    EXPECT_TRUE(waitUntil([&] { return c.online().contains(QStringLiteral("oda-1")); }));
    return QStringLiteral("oda-1");
  }

  QTemporaryDir dir;
  testing::GuestServiceStandIn service;
  FakeAccountClock clock;
  std::unique_ptr<Defaults> defaults;
  AudioCenter audio{Defaults::shared()};
  FrameStore frames;
  std::unique_ptr<AccountCenter> account;
  GuestReturn returnFeed{frames};
  GuestTalk* talk = nullptr;       // null: the mix's own detector
  std::unique_ptr<GuestCenter> center;
};

}  // namespace pellavo::test
