#pragma once
// A real go-live engine over private settings, put into the states the
// window's tests need through its own setters; nothing is sent anywhere.

#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "studio/sidepanel/LiveRoute.h"
#include "studio/stage/LiveLink.h"
#include "engine/vertical/VerticalOutput.h"
#include "support/Defaults.h"

#include <QTemporaryDir>

#include <memory>

namespace pellavo::test {

struct EngineFixture {
  QTemporaryDir dir;
  Defaults defaults{dir.filePath(QStringLiteral("defaults.json")), {}};
  LiveLink stage{Defaults::shared()};
  VerticalOutput vertical{Defaults::shared()};  // the window's tall monitor keeps it rendering
  LiveRoute route;  // the window's, which the tests ask to open on the guests
  std::unique_ptr<LiveCenter> lc;

  EngineFixture() {
    LiveEnvironment environment;
    environment.defaults = &defaults;
    LiveServices neighbours;
    neighbours.stage = &stage;
    neighbours.vertical = &vertical;
    lc = std::make_unique<LiveCenter>(environment, neighbours);
    // Secrets live in the process-wide keychain: an earlier fixture's key must not make an account ready.
    for (PlatformAccount* account : lc->destinations().accounts()) {
      account->setKey(QString());
      account->setToken(std::nullopt);
      account->setEnabled(false);
    }
  }
  PlatformAccount& a(Platform p) { return lc->destinations().account(p); }
  // Connected through its account (a token) or with a server and key.
  PlatformAccount& ready(Platform p, bool useAccount = true, bool enabled = true) {
    PlatformAccount& account = a(p);
    account.setUseAccount(useAccount);
    if (useAccount) {
      account.setToken(OAuthToken{QStringLiteral("t"), std::nullopt, QDateTime::currentDateTimeUtc().addDays(1)});
    } else {
      account.setServer(QStringLiteral("rtmp://ingest.example/app"));
      account.setKey(QStringLiteral("key"));
    }
    account.setEnabled(enabled);
    return account;
  }
  // A running publisher for `p` (the engine only asks whether one is there).
  void onAir(Platform p) { lc->broadcast().publishers[p] = nullptr; }
  void status(Platform p, LiveStatus s) { lc->broadcast().setStatusEntry(p, std::move(s)); }
  static LiveStatus ok(double kbps = 6000, int64_t dropped = 0) {
    LiveStatus s;
    s.text = QStringLiteral("Canlı");
    s.ok = true;
    s.kbps = kbps;
    s.dropped = dropped;
    return s;
  }
  static LiveStatus failed(QString text) {
    LiveStatus s;
    s.text = std::move(text);
    s.failed = true;
    return s;
  }
};

}  // namespace pellavo::test
