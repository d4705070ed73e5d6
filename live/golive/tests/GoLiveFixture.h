/*
 * Assembles the environment and services a LiveCenter needs and builds the centre only on the
 * first center() call. A test can therefore store records or set the stage's format first and see
 * what the centre makes of them. The centre's details and account records go to the per-test file,
 * while the stage link and the vertical output use the process-wide Defaults.
 */
#pragma once
// A LiveCenter of its own for each test: settings on a temporary file, the
// platforms' token endpoints on a local stand-in, its own stage link and chat.

#include "chat/hub/ChatFeed.h"
#include "chat/hub/ChatHub.h"
#include "platforms/feeds/testing/FeedStandIn.h"
#include "live/golive/LiveCenter.h"
#include "platform/keychain/Keychain.h"
#include "studio/stage/LiveLink.h"
#include "engine/vertical/VerticalOutput.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace pellavo::test {

inline const QString kBuiltInTwitch = QStringLiteral("builtintwitchid0000000000000000");
inline const QString kBuiltInKick = QStringLiteral("BUILTINKICKID0000000000000");
inline const QString kBuiltInX = QStringLiteral("builtInXid0000000000000000000000AA");
inline const QString kBuiltInGoogle = QStringLiteral("123-builtingoogle.apps.googleusercontent.com");

class GoLiveFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test sees a null defaults.
    ASSERT_TRUE(dir.isValid());
    defaults = std::make_unique<Defaults>(dir.filePath(QStringLiteral("defaults.json")), QStringList{});
    // The in-memory keychain lasts for the whole test process.
    if (keychainIsOff())
      for (Platform p : kAllPlatforms)
      for (const char* suffix : {".token", ".clientSecret", ".streamKey", ".appBearer"})
        keychainWrite(std::nullopt, PlatformAccount::itemKey(p, QString::fromLatin1(suffix)));
  }

  LiveEnvironment environment() {
    LiveEnvironment e;
    e.defaults = defaults.get();
    // Copied by value into the lambdas below, which are called after this function has returned.
    const QUrl base = standIn.base();
    e.serviceBase = [base] { return base; };
    e.platformEndpoints = [base] {
      PlatformEndpoints p;
      p.googleOAuth = base;
      p.kickOAuth = base;
      p.xAPI = base;
      p.googleClientID = kBuiltInGoogle;
      p.kickClientID = kBuiltInKick;
      p.xClientID = kBuiltInX;
      return p;
    };
    e.feedEndpoints = [base] {
      FeedEndpoints f;
      f.twitchOAuth = base;
      f.twitchHelix = FeedEndpoints::join(base, QStringLiteral("/helix"));
      f.twitchClientID = kBuiltInTwitch;
      return f;
    };
    return e;
  }

  // Hands out pointers to the fixture's own members; services not set here keep their defaults
  // until a test fills them in.
  LiveServices services() {
    LiveServices n;
    n.stage = &stage;
    n.vertical = &vertical;
    n.chat = &chat;
    return n;
  }

  LiveCenter& center() {
    if (!center_) center_ = std::make_unique<LiveCenter>(environment(), services());
    return *center_;
  }
  // Forgets the centre, as a restart would; the settings file stays.
  void restart() { center_.reset(); }

  // The assertion returns only from this helper: the test is marked failed but its body goes on.
  void storeRecord(Platform platform, const QJsonObject& record) {
    ASSERT_TRUE(defaults->set(PlatformAccount::recordKey(platform).key(), record).ok());
  }
  // A missing record reads as an empty object, so callers can look up keys without checking first.
  QJsonObject record(Platform platform) const {
    return defaults->object(PlatformAccount::recordKey(platform).key()).value_or(QJsonObject());
  }
  QJsonObject details() const { return defaults->object(keys::liveCenter.key()).value_or(QJsonObject()); }

  QTemporaryDir dir;
  std::unique_ptr<Defaults> defaults;
  pellavo::testing::FeedStandIn standIn;
  LiveLink stage{Defaults::shared()};
  VerticalOutput vertical{Defaults::shared()};  // which saves the format picked
  QTemporaryDir chatDir;
  // Member order matters here: the directory must exist before the settings, and the settings and
  // feed before the hub that takes them.
  Defaults chatSettings{chatDir.filePath(QStringLiteral("defaults.json")), {}};
  ChatFeed chatFeed;
  ChatHub chat{chatSettings, chatFeed};
  // Declared last, so it is destroyed first, while the settings, stage and chat it points to are
  // still alive.
  std::unique_ptr<LiveCenter> center_;
};

}  // namespace pellavo::test
