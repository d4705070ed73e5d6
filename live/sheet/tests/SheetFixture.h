/*
 * Hands out sheets and set-up panels over one LiveCenter, with each outside call ending in a
 * counter, a list or a stored callback of the fixture. hooks() serves the panel and services()
 * wraps it for the sheet. A test that needs other endpoints changes the result of environment()
 * and passes it to restartEngine(). The callbacks hold `this`, so whatever the fixture builds must
 * be destroyed before it.
 */
#pragma once
// A real engine in private settings with the sheet's outside calls counted
// and its timers run by hand on a fake clock.

#include "live/sheet/DestinationSheet.h"
#include "live/window/tests/EngineFixture.h"
#include "platform/MediaClock.h"
#include "engine/switcher/SwitcherTimers.h"

#include <memory>

namespace pellavo::test {

struct SheetFixture : EngineFixture {
  FakeMediaClock clock;
  ManualTimers timers;
  int connects = 0, profileLoads = 0, chatConnects = 0, dones = 0;
  QList<QUrl> opened;
  bool reconnectNeeded = false;
  // The "yes" of the last confirmation asked for. Nothing is confirmed until the test calls it,
  // and it is empty as long as nothing has asked.
  std::function<void()> confirmed;

  // The engine again, now with the built-in apps' client ids configured.
  SheetFixture() { restartEngine(environment()); }

  LiveEnvironment environment() {
    LiveEnvironment environment;
    environment.defaults = &defaults;
    environment.platformEndpoints = [this] {
      PlatformEndpoints e = PlatformEndpoints::fromDefaults(defaults);
      e.googleClientID = e.kickClientID = e.xClientID = QStringLiteral("eigen");
      return e;
    };
    environment.feedEndpoints = [this] {
      FeedEndpoints e = FeedEndpoints::fromSettings(defaults);
      e.twitchClientID = e.xClientID = QStringLiteral("eigen");
      return e;
    };
    return environment;
  }
  // A new engine in `environment`, every destination off, without keys or tokens.
  void restartEngine(LiveEnvironment environment) {
    LiveServices neighbours;
    neighbours.stage = &stage;
    // The old engine goes before the new one is built, so two never share the stage and the
    // settings. References to its accounts end here; fetch them again with a().
    lc.reset();
    lc = std::make_unique<LiveCenter>(std::move(environment), neighbours);
    for (PlatformAccount* account : lc->destinations().accounts()) {
      account->setKey(QString());
      account->setToken(std::nullopt);
      account->setEnabled(false);
    }
  }

  PlatformSetup::Services hooks() {
    PlatformSetup::Services h;
    h.connect = [this](PlatformAccount&) { ++connects; };
    h.loadProfile = [this](PlatformAccount&) { ++profileLoads; };
    h.openLink = [this](const QUrl& url) { opened << url; };
    h.needsReconnect = [this](Platform) { return reconnectNeeded; };
    h.confirm = [this](QWidget*, const QString&, const QString&, std::function<void()> yes) { confirmed = std::move(yes); };
    return h;
  }
  DestinationSheet::Services services() { return {hooks(), [this] { ++chatConnects; }, &timers}; }
  std::unique_ptr<DestinationSheet> sheet(std::optional<Platform> start) {
    return std::make_unique<DestinationSheet>(*lc, start, [this] { ++dones; }, services());
  }
  std::unique_ptr<PlatformSetup> setup(Platform p) {
    return std::make_unique<PlatformSetup>(a(p), *lc, hooks());
  }
  void pass(double seconds) {
    // The clock has to move first, or runDue() would judge the timers by the old time.
    clock.advance(seconds);
    timers.runDue();
  }
  static OAuthToken token() {
    return OAuthToken{QStringLiteral("t"), std::nullopt, QDateTime::currentDateTimeUtc().addDays(1)};
  }
};

}  // namespace pellavo::test
