// The remote server's main-thread work, which runs ten times a second: the
// catalogue and the state snapshot of a big studio (40 scenes of 12 layers,
// 8 mixer channels, 150 chat lines), and one push round to 4 paired phones
// over real TLS on loopback while nothing in the studio changes (every tenth
// round rebuilds the catalogue, as the timer does).
// Usage: remote_bench [rounds, default 2000]

#include "bench/BenchFigures.h"
#include "control/remote/RemoteServer.h"
#include "control/remote/tests/FakeRemoteServices.h"
#include "control/remote/tests/PhoneClient.h"
#include "net/advertise/ServiceAdvertiser.h"
#include "platform/keychain/tests/KeychainStandIn.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "test/support/WaitUntil.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Puts a large fake studio behind a RemoteServer and times its recurring jobs one by one. main
// hands the Studio's fake services and settings to the server, times the catalogue and snapshot
// before the server is enabled, then connects the phones in turn and times the push rounds. Each
// job passes through timed, whose samples go to printFigures. This no-op advertiser replaces the
// real one, so enabling the server announces nothing.
class NoAdvertiser final : public net::ServiceAdvertiser {
 public:
  void advertise(const QString&, const QString&, uint16_t, std::function<void(const QString&)>) override {}
  void withdraw() override {}
};

// A studio on the switcher fixture, outside a test.
class Studio : public SwitcherTest {
 public:
  Studio() {
    std::vector<StudioScene> scenes;
    for (int s = 0; s < 40; ++s) {
      // Scenes share four cameras and two screens: scene 5 gets cam-1 and screen:1.
      std::vector<Layer> layers{sourceLayer(QStringLiteral("cam-%1").arg(s % 4)),
                                sourceLayer(QStringLiteral("screen:%1").arg(s % 2))};
      // Starts at 2 because the two source layers already count towards the twelve.
      for (int l = 2; l < 12; ++l) layers.push_back(textLayer(QStringLiteral("Yazı %1/%2").arg(s).arg(l)));
      scenes.push_back(makeScene(QStringLiteral("Sahne %1").arg(s), layers));
    }
    writeScenes(scenes);
    Switcher& sw = start();
    sw.program().goToScene(scenes.front().id);
    advance(5);
    fake.sw = &sw;
    for (int c = 0; c < 8; ++c)
      fake.mix.push_back({QStringLiteral("ch%1").arg(c), QStringLiteral("Kanal %1").arg(c), true, false, 0, -20});
    for (const char* p : {"youtube", "twitch", "kick", "x"}) fake.mod.readiness[QString::fromLatin1(p)] = QString();
    for (int n = 0; n < 150; ++n)
      fake.chat.push_back({QStringLiteral("m%1").arg(n), QStringLiteral("twitch"), QStringLiteral("izleyici %1").arg(n),
                           QStringLiteral("merhaba dünya, bu %1. satır").arg(n), {}, {}, 1.7e9 + n, true, {}, {}});
  }
  // Google Test leaves TestBody pure virtual; this empty override lets main construct the fixture
  // directly.
  void TestBody() override {}
  // The fixture keeps ownership, so the pointer is good only while the Studio lives.
  Defaults* settings() const { return defaults.get(); }

  FakeRemoteServices fake;
};

// Returns one sample per call, in run order. The storage is reserved up front, so the list does
// not grow between rounds.
template <class F>
std::vector<double> timed(int rounds, F&& work) {
  std::vector<double> ms;
  ms.reserve(size_t(rounds));
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir scratch;
  // The variables are set before anything that may look up these folders is built. scratch is
  // declared first, so it is removed last, after the server and studio are gone.
  qputenv("XDG_CONFIG_HOME", scratch.filePath("config").toUtf8());
  qputenv("XDG_DATA_HOME", scratch.filePath("data").toUtf8());
  qputenv("XDG_STATE_HOME", scratch.filePath("state").toUtf8());
  qputenv("PELLAVO_KEYCHAIN", "off");
  QCoreApplication app(argc, argv);
  // Text that is not a number becomes 0 and is raised to 20.
  const int rounds = argc > 1 ? std::max(20, std::atoi(argv[1])) : 2000;

  pellavo::testing::KeychainStandIn keychain;
  Studio studio;
  // The server points into studio, so it is declared later and destroyed earlier.
  RemoteServer server(&studio.fake, *studio.settings());
  server.listenAddress = QHostAddress(QHostAddress::LocalHost);
  server.setAdvertiser(std::make_unique<NoAdvertiser>());

  printFigures("buildCatalog (40 scenes x 12 layers)", timed(rounds, [&] { (void)server.buildCatalog(); }));
  printFigures("snapshotState (8 channels, 150 chat lines)", timed(rounds, [&] { (void)server.snapshotState(); }));

  server.setEnabled(true);
  std::vector<std::unique_ptr<PhoneClient>> phones;
  // Each phone must receive chat.reset before the next one connects, which keeps connection and
  // first-round work out of the timed pushes.
  for (int i = 0; i < 4; ++i) {
    phones.push_back(std::make_unique<PhoneClient>(server.port(), server.code()));
    if (!phones.back()->waitEncrypted()) {
      std::fprintf(stderr, "phone %d could not connect\n", i);
      return 1;
    }
    phones.back()->sendLine(QStringLiteral(R"({"t":"hello","name":"Telefon %1"})").arg(i).toUtf8());
    if (!phones.back()->waitFor(QStringLiteral("chat.reset"))) {
      std::fprintf(stderr, "phone %d got no first round\n", i);
      return 1;
    }
  }
  printFigures("pushUpdates, 4 phones, nothing changed", timed(rounds, [&] { server.pushUpdates(false); }));
  server.setEnabled(false);
  return 0;
}
