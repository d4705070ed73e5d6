#pragma once
// The guest centre over a real switcher: the switcher's fakes (compositor,
// services, cameras) with manual timers on a fake media clock, a private
// return feed and talk detector, two scenes of the host's own ("Stüdyo" with
// a full-frame camera, "Başka" with another), and guests that are admitted
// with a connection that records what they are sent.

#include "audio/guestline/GuestTalk.h"
#include "guests/peer/GuestReturn.h"
#include "guests/peer/GuestVideoSink.h"
#include "guests/stage/StageScene.h"
#include "guests/tests/GuestFixture.h"
#include "platform/MediaClock.h"
#include "engine/switcher/tests/SwitcherFixture.h"

#include <QCoreApplication>

#include <cmath>

namespace pellavo::test {

// A switcher over the switcher's own fakes, its timers run by hand.
struct StageSwitcher {
  StageSwitcher(Defaults& defaults, FrameStore& frames, const QString& scenesPath) {
    SwitcherSetup setup;
    setup.compositor = &compositor;
    setup.services = &services;
    setup.cameras = &cameras;
    setup.timers = &timers;
    setup.frames = &frames;
    setup.scenesPath = scenesPath;
    setup.watchWindows = false;
    setup.flushOnQuit = false;
    sw = std::make_unique<Switcher>(defaults, setup);
  }
  FakeCompositor compositor;
  FakeServices services;
  FakeCameras cameras;
  ManualTimers timers;
  std::unique_ptr<Switcher> sw;
};

class GuestStageFixture : public GuestFixture {
 protected:
  GuestStageFixture() {
    talk = &talkDetector;
    studio = makeScene(QStringLiteral("Stüdyo"), {sourceLayer(QStringLiteral("av:cam"))});
    other = makeScene(QStringLiteral("Başka"), {sourceLayer(QStringLiteral("av:other"))});
    sw->sceneList().setScenes({studio, other});
    sw->program().setProgramSceneID(studio.id);
    GuestServices links;
    links.isLive = [this] { return live; };
    makeCenter(std::move(links));
    center->useSwitcher(sw.get());
  }
  ~GuestStageFixture() override {
    // The centre lets go of the return feed and the detector before they go.
    center.reset();
    parts.sw.reset();
  }

  Guest& admit(const QString& id, const QString& name, const QString& handle = {}) {
    EXPECT_TRUE(center->door().admit(id, QStringLiteral("oda"), name, handle, {}, {}));
    Guest& g = *center->guest(id);
    auto peer = std::make_shared<RecordingPeer>();
    g.peer = peer;
    peers.insert(id, peer);
    return g;
  }
  Guest& liveGuest(const QString& id, const QString& name, const QString& handle = {}) {
    Guest& g = admit(id, name, handle);
    center->staging().bringOnStage(g, true);
    return g;
  }
  // "stage" messages a guest was sent, as "state n".
  QStringList stageMessages(const QString& id) const {
    QStringList list;
    for (const QJsonObject& m : peers.value(id)->sent)
      if (m.value("t").toString() == QLatin1String("stage"))
        list.append(m.value("state").toString() + QLatin1Char(' ') + QString::number(m.value("n").toInt()));
    return list;
  }
  // Moves every clock on in small steps, running what falls due on the way.
  void pass(double seconds) {
    constexpr double kStep = 0.05;
    const double mediaEnd = media.now() + seconds;
    const double accountEnd = clock.now() + seconds;
    const int steps = static_cast<int>(std::ceil(seconds / kStep - 1e-9));
    for (int i = 1; i <= steps; ++i) {
      // The last step lands exactly on the end, so that what is due then runs.
      media.set(i == steps ? mediaEnd : media.now() + kStep);
      timers.runDue();
      clock.advance(i == steps ? accountEnd - clock.now() : kStep);
      QCoreApplication::processEvents();
    }
  }
  std::optional<QUuid> program() const { return sw->program().programSceneID(); }
  std::optional<StudioScene> programScene() const {
    return sw->sceneList().sceneWithID(sw->program().programSceneID());
  }

  FakeMediaClock media{1000};
  GuestTalk talkDetector;
  StageSwitcher parts{*defaults, frames, dir.filePath(QStringLiteral("scenes.json"))};
  std::unique_ptr<Switcher>& sw = parts.sw;
  FakeCompositor& compositor = parts.compositor;
  FakeCameras& cameras = parts.cameras;
  ManualTimers& timers = parts.timers;
  StudioScene studio;
  StudioScene other;
  bool live = false;
  QMap<QString, std::shared_ptr<RecordingPeer>> peers;
};

}  // namespace pellavo::test
