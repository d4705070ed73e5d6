// Two simulated guest browsers through the guest service stand-in: they
// knock, the open door admits them, their offers are answered over the
// room's signalling connection, their sound and pictures reach the studio,
// and the host takes them onto the stage, records them and sends them off.

#include "audio/engine/AudioChannel.h"
#include "audio/mix/AudioMix.h"
#include "guests/lab/GuestLabTools.h"
#include "guests/peer/GuestVideoSink.h"
#include "guests/record/GuestRecorder.h"
#include "guests/testing/SimGuestClient.h"
#include "guests/tests/GuestFixture.h"
#include "guests/tests/GuestStageFixture.h"
#include "platform/MediaClock.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "support/Localized.h"

namespace pellavo::test {
namespace {

class GuestEndToEndTest : public GuestFixture {
 protected:
  void SetUp() override { qputenv("PELLAVO_ICE_ADDRESSES", "127.0.0.1"); }
};

// The engine's own mix at the pace of a sound card, as its output devices
// would run it (this engine has none).
class MixDriver {
 public:
  explicit MixDriver(AudioCenter& audio) : audio_(audio) {
    thread_ = std::thread([this] {
      float out[960];
      auto next = std::chrono::steady_clock::now();
      while (!stop_) {
        const MixState::Snapshot snap = audio_.mixState().snapshot();
        AudioMix::renderMix(*snap.entries, snap.guestRingOrNull(), audio_.mixState(), audio_.master(), out, 480,
                            nullptr, false);
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
      }
    });
  }
  ~MixDriver() {
    stop_ = true;
    thread_.join();
  }

 private:
  AudioCenter& audio_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(GuestEndToEndTest, TwoSimulatedGuestsJoinThroughTheService) {
  (void)defaults->set(QStringLiteral("guests.stun"), QStringLiteral("stun:127.0.0.1:3478"));
  const QString room = onlineRoom();
  center->door().setMode(GuestDoor::Mode::open);
  LogCapture log;
  MixDriver mix(audio);
  testing::SimGuestClient ayla(service.base(), room, "Ayla", 0);
  testing::SimGuestClient berk(service.base(), room, "Berk", 1);
  ASSERT_TRUE(waitUntil([&] { return center->guests().size() == 2; }));
  ASSERT_TRUE(waitUntil(
      [&] {
        for (Guest* g : center->guests())
          if (g->link() != Guest::Link::connected) return false;
        return true;
      }));
  EXPECT_EQ(log.count("[konuk] bağlandı (yer "), 2);
  EXPECT_TRUE(waitUntil([&] { return frames.latest("guestpv:1") && frames.latest("guestpv:2"); }));
  // The cameras keep coming.
  for (Guest* g : center->guests()) EXPECT_TRUE(waitUntil([&] { return g->camera->count() > 10; }));
  // The greeting reached each page over its data channel.
  EXPECT_TRUE(waitUntil([&] { return ayla.guest() && !ayla.guest()->messages().isEmpty(); }));
  EXPECT_TRUE(ayla.guest()->messages().first().contains("\"t\":\"info\""));
  // Statistics come in on the status tick.
  center->storeStats();
  EXPECT_TRUE(waitUntil([&] { return center->guests()[0]->stats() && center->guests()[0]->stats()->bytesIn > 0; }));
  // A kick ends the guest's connection and empties its pictures.
  center->kick(center->guest(service.guestIds().value(0)), false);
  EXPECT_TRUE(waitUntil([&] { return center->guests().size() == 1; }));
}

TEST_F(GuestEndToEndTest, TheHostBringsASimulatedGuestOnStageRecordsItAndSendsEveryoneBackstage) {
  (void)defaults->set(QStringLiteral("guests.stun"), QStringLiteral("stun:127.0.0.1:3478"));
  bool live = false;
  const QString recordings = dir.filePath(QStringLiteral("kayıtlar"));
  QDir().mkpath(recordings);
  GuestServices links;
  links.isLive = [&live] { return live; };
  links.recordFolder = [recordings] { return recordings; };
  const QString room = onlineRoom(std::move(links));
  center->door().setMode(GuestDoor::Mode::open);
  MixDriver mix(audio);
  testing::SimGuestClient ayla(service.base(), room, "Ayla", 0);
  testing::SimGuestClient berk(service.base(), room, "Berk", 1);
  ASSERT_TRUE(waitUntil([&] { return center->guests().size() == 2; }));
  ASSERT_TRUE(waitUntil(
      [&] {
        for (Guest* g : center->guests())
          if (g->link() != Guest::Link::connected || !g->peer || !g->peer->channelReady()) return false;
        return true;
      }));
  StageSwitcher parts(*defaults, frames, dir.filePath(QStringLiteral("scenes.json")));
  Switcher& sw = *parts.sw;
  const StudioScene studio = makeScene(QStringLiteral("Stüdyo"), {sourceLayer(QStringLiteral("av:cam"))});
  sw.sceneList().setScenes({studio});
  sw.program().setProgramSceneID(studio.id);
  sw.program().setTransition(TransitionKind::cut);
  center->useSwitcher(&sw);
  center->staging().setDemoOnAir(true);  // on-air practice

  Guest& g = *center->guests()[0];
  const auto pageHeard = [&](const char* text) {
    return waitUntil([&] {
      for (const QString& m : ayla.guest()->messages())
        if (m.contains(QLatin1String(text))) return true;
      return false;
    });
  };
  center->staging().bringOnStage(g, false);
  EXPECT_TRUE(pageHeard("\"n\":3"));
  for (int n = 2; n >= 0; --n) {
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] {
      return n ? g.stage() == GuestStage{GuestStage::Kind::countdown, n} : g.stage().kind == GuestStage::Kind::live;
    }));
  }
  EXPECT_TRUE(pageHeard("\"state\":\"live\""));
  EXPECT_EQ(sw.program().programSceneID(), stageSceneIDs()[0]);
  EXPECT_EQ(sw.sceneList().sceneWithID(sw.program().programSceneID())->name, localized("Konuklar"));
  // The guest's camera is on air under its stage source.
  EXPECT_TRUE(waitUntil([&] { return frames.latest(QStringLiteral("guest:%1").arg(g.slot)).has_value(); }));

  center->setLayout(GuestLayout::grid);
  EXPECT_EQ(sw.program().programSceneID(), stageSceneIDs()[1]);

  // Live with isolation on: the guest's picture and voice go to a file of their own.
  LogCapture log;
  live = true;
  center->setIsolate(true);
  ASSERT_TRUE(g.recorder);
  const QString file = g.recorder->path();
  // Pictures that arrive while the file and its encoders are being made are
  // dropped, and on a loaded machine that can take most of a second; pictures
  // are stamped when they arrive, and a loaded machine delivers them in bursts.
  // So what is judged below is counted from when the recorder is ready, in
  // pictures and in time both.
  const int64_t seen = g.camera->count();
  EXPECT_TRUE(waitUntil([&] { return g.camera->count() > seen + 5; }));
  g.recorder->waitIdle();
  const int64_t ready = g.camera->count();
  const double readyAt = MediaClock::now();
  EXPECT_TRUE(waitUntil([&] { return g.camera->count() > ready + 30 && MediaClock::now() - readyAt > 1.5; }));
  center->staging().sendAllBackstage();
  EXPECT_EQ(sw.program().programSceneID(), studio.id);
  EXPECT_TRUE(pageHeard("\"state\":\"backstage\""));
  EXPECT_FALSE(g.recorder);
  EXPECT_TRUE(waitUntil([&] { return log.count("[konuk] kayıt bitti: " + QFileInfo(file).fileName()) == 1; }));
  EXPECT_EQ(mediatest::probe(file, "v:0", "stream=codec_name"), "h264");
  EXPECT_EQ(mediatest::probe(file, "a:0", "stream=codec_name,sample_rate,channels"), "aac\n48000\n2");
  EXPECT_GT(mediatest::probeDuration(file), 0.5);
  center->useSwitcher(nullptr);
}

}  // namespace
}  // namespace pellavo::test
