#pragma once
// The phone server on a real switcher (its scene file in a temporary folder)
// with stand-in neighbours, listening on the loopback address, its keychain in
// memory and its announcement recorded instead of sent.

#include "control/remote/RemoteServer.h"
#include "control/remote/tests/FakeRemoteServices.h"
#include "control/remote/tests/PhoneClient.h"
#include "net/advertise/ServiceAdvertiser.h"
#include "platform/keychain/tests/KeychainStandIn.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "test/support/WaitUntil.h"

#include <QHostAddress>

#include <memory>

namespace pellavo::test {

struct Announcements {
  QStringList names;
  std::vector<uint16_t> ports;
  int withdrawals = 0;
};

class FakeAdvertiser final : public net::ServiceAdvertiser {
 public:
  explicit FakeAdvertiser(Announcements& seen) : seen_(seen) {}
  void advertise(const QString& name, const QString& type, uint16_t port,
                 std::function<void(const QString&)>) override {
    seen_.names << name + QLatin1Char(' ') + type;
    seen_.ports.push_back(port);
  }
  void withdraw() override { ++seen_.withdrawals; }

 private:
  Announcements& seen_;
};

class RemoteServerTest : public SwitcherTest {
 protected:
  RemoteServerTest() {
    one = makeScene(QStringLiteral("Bir"), {sourceLayer(QStringLiteral("cam-1")), textLayer(QStringLiteral("Başlık"))});
    two = makeScene(QStringLiteral("İki"), {textLayer(QStringLiteral("Yazı"))});
    writeScenes({one, two});
    Switcher& sw = start();
    sw.program().setTransition(TransitionKind::cut);
    sw.program().goToScene(one.id);
    advance(5);
    fake.sw = &sw;
    fake.mix = {{QStringLiteral("mic"), QStringLiteral("Mikrofon"), true, false, 0, -30}};
    fake.masterPeak = -30;
    for (const char* p : {"youtube", "twitch", "kick", "x"}) fake.mod.readiness[QString::fromLatin1(p)] = QString();
    makeServer();
    putProgram();
  }
  ~RemoteServerTest() override { server.reset(); }

  void makeServer() {
    server = std::make_unique<RemoteServer>(&fake, *defaults);
    server->listenAddress = QHostAddress(QHostAddress::LocalHost);
    server->setAdvertiser(std::make_unique<FakeAdvertiser>(announced));
  }
  // A fresh 1920×1080 program picture, which sync() asks for.
  void putProgram() { putPicture(frames, QStringLiteral("__program__"), 1920, 1080); }

  std::unique_ptr<PhoneClient> phone(const QString& code) {
    auto p = std::make_unique<PhoneClient>(server->port(), code);
    return p;
  }
  std::unique_ptr<PhoneClient> phone() { return phone(server->code()); }
  // A phone with the right code that has said hello and received its first round.
  std::unique_ptr<PhoneClient> pairedPhone(const QString& name) {
    auto p = phone();
    EXPECT_TRUE(p->waitEncrypted());
    p->sendLine(QStringLiteral(R"({"t":"hello","name":"%1","version":1})").arg(name).toUtf8());
    EXPECT_TRUE(p->waitFor(QStringLiteral("chat.reset")));
    return p;
  }

  pellavo::testing::KeychainStandIn keychain;
  FakeRemoteServices fake;
  Announcements announced;
  StudioScene one, two;
  std::unique_ptr<RemoteServer> server;
};

}  // namespace pellavo::test
