#pragma once
// The test process's engine started once against a private sound server, with
// the snapshot timers driven by hand; each test adds its own source channels.
// The strips' sync measurements write into the same engine.

#include "audio/devices/tests/PulseDaemon.h"
#include "audio/engine/AudioCenter.h"
#include "engine/frames/FrameStore.h"
#include "platform/MediaClock.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/mixer/AVSyncCenter.h"
#include "studio/mixer/AppSource.h"
#include "engine/switcher/SwitcherTimers.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"
#include "test/support/WaitUntil.h"
#include "audio/engine/tests/EnginePulseSuite.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace pellavo::mixertest {

class FakeApps final : public AppSource {
 public:
  std::vector<ListedApp> apps() override {
    ++asked;
    return list;
  }
  std::vector<ListedApp> list;
  int asked = 0;
};

class MixerPulse : public ::testing::Test {
 public:
  static void SetUpTestSuite() { test::EnginePulseSuite::start(); }
  static void TearDownTestSuite() { test::EnginePulseSuite::stop(); }
  static std::unique_ptr<PulseDaemon>& daemon() { return test::EnginePulseSuite::daemon(); }
  static AudioCenter& ac() { return test::EnginePulseSuite::engine(); }
  // Made once for the process over the suite's engine and a store of its own, as the studio makes its own over
  // its mix and its store.
  static FrameStore& frames() {
    static FrameStore* made = new FrameStore;
    return *made;
  }
  static AVSyncCenter& sync() {
    static AVSyncCenter* made = new AVSyncCenter(ac(), Defaults::shared(), frames());
    return *made;
  }

 protected:
  void SetUp() override {
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    StudioMotion::setInstant(true);
  }
  void TearDown() override {
    for (const QString& id : added_) ac().removeSourceAudio(id);
    StudioMotion::setInstant(false);
    forTesting::setRunningLanguage(QStringLiteral("en"));
  }
  // A source channel of the engine, switched on and running.
  AudioChannel* addSource(const QString& id, int inputs = 1) {
    ac().addSourceAudio(id, id, std::make_shared<AudioInput>());
    added_ << id;
    AudioChannel* ch = ac().channel(id);
    ch->setInputCount(inputs);
    return ch;
  }
  // The channel's settings as saved under "audio.center.v1".
  std::optional<ChannelSettings> saved(const QString& id) {
    EXPECT_TRUE(Defaults::shared().flush().ok()) << "the settings could not be written";
    const auto value = AudioCenterSaved::fromJson(Defaults::shared().value(keys::audioCenter.key()));
    if (!value || !value->channels.contains(id)) return std::nullopt;
    return value->channels.value(id);
  }

  ManualTimers timers_;  // run by hand, at the media clock's time
  FakeApps apps_;
  QStringList added_;
};

}  // namespace pellavo::mixertest
