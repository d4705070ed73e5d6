#pragma once
// What the tests of the running go-live steps share: a LiveCenter of their
// own on a fake clock, with the platforms' web services pointed at local
// stand-ins (YouTube, Kick, X, and a small Twitch Helix one), signed-in
// accounts, and a record of what the running broadcast handed its neighbours.

#include "platforms/chatmessage/ChatMessage.h"
#include "live/golive/LiveCenter.h"
#include "platforms/account/Platform.h"
#include "platforms/webapi/testing/KickStandIn.h"
#include "platforms/webapi/testing/XStandIn.h"
#include "platforms/webapi/testing/YouTubeStandIn.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"
#include "test/support/FinishTask.h"
#include "test/support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <vector>

namespace pellavo::test {

// Twitch's Helix paths the preparation and the figures use, answering from
// the members below; queue() overrides one reply.
class TwitchHelixStandIn : public testing::PlatformStandIn {
 public:
  QString userID = QStringLiteral("55");
  QString login = QStringLiteral("kanal");
  QString channelGame = QStringLiteral("Sohbet");
  QJsonArray categories;  // {id, name}
  QString streamKey = QStringLiteral("live_55_gizli");

 protected:
  std::optional<testing::StandInReply> answer(const testing::StandInRequest& r) override {
    using testing::jsonBody;
    const auto data = [](const QJsonArray& items) {
      return testing::StandInReply{200, jsonBody(QJsonObject{{QStringLiteral("data"), items}}), {}};
    };
    if (r.path == "/helix/users")
      return data({QJsonObject{{"id", userID}, {"login", login}, {"display_name", login}}});
    if (r.path == "/helix/search/categories") return data(categories);
    if (r.path == "/helix/channels" && r.method == "PATCH") {
      lastTitle = json(r).value("title").toString();
      return testing::StandInReply{204, {}, {}};
    }
    if (r.path == "/helix/channels")
      return data({QJsonObject{{"title", keepTitle.isEmpty() ? lastTitle : keepTitle}, {"game_name", channelGame}}});
    if (r.path == "/helix/streams/key") return data({QJsonObject{{"stream_key", streamKey}}});
    if (r.path == "/helix/streams") return data({QJsonObject{{"type", "live"}, {"viewer_count", 42}}});
    if (r.path == "/helix/chat/settings") return data({});
    return std::nullopt;
  }

 public:
  QString lastTitle;
  QString keepTitle;  // set: the channel keeps this title whatever is sent
};

// What the running broadcast handed to its neighbours.
struct HookRecord {
  std::vector<QStringList> youtubeChats;
  std::vector<std::pair<QString, QString>> twitchReaders;  // user, client id
  std::vector<XReaderStart> xReaders;
  std::vector<QString> xBroadcasts;
  std::vector<ChatMessage> posted;
  std::vector<std::pair<QString, bool>> notices;
  int meterStarts = 0;
  int meterFinishes = 0;
  int stopYouTube = 0;
  int stopX = 0;
};

class RunFixture {
 public:
  // `realClock`: sleeps and confirmations run on the real clock (tests with real peers).
  explicit RunFixture(bool realClock = false) {
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    forget();
    (void)Defaults::shared().set(QStringLiteral("platforms.endpoints"),
                                 QJsonObject{{"youtubeAPI", yt.base().toString()},
                                             {"youtubeChat", yt.base().toString()},
                                             {"googleOAuth", yt.base().toString()},
                                             {"kickAPI", kick.base().toString()},
                                             {"kickOAuth", kick.base().toString()},
                                             {"kickWeb", kick.base().toString()},
                                             {"xAPI", x.base().toString()}});
    LiveEnvironment env;
    env.defaults = &Defaults::shared();
    if (!realClock) env.clock = &clock;
    env.serviceBase = [] { return QUrl(QStringLiteral("http://127.0.0.1:9/")); };
    const QUrl helix = twitch.base().resolved(QUrl(QStringLiteral("/helix")));
    const QUrl upload = yt.base();
    env.feedEndpoints = [helix, upload] {
      FeedEndpoints f = FeedEndpoints::fromSettings(Defaults::shared());
      f.twitchHelix = helix;
      f.youtubeUpload = upload;
      f.youtubeShortLink = QUrl(QStringLiteral("https://youtu.be"));
      return f;
    };
    LiveServices neighbours;
    neighbours.stopYouTube = [this] { ++hooks.stopYouTube; };
    neighbours.stopX = [this] { ++hooks.stopX; };
    center = std::make_unique<LiveCenter>(env, neighbours);
    LiveRunServices& h = center->broadcast().runServices;
    h.connectYouTube = [this](const QStringList& chats, LiveTokenSource) { hooks.youtubeChats.push_back(chats); };
    h.connectTwitch = [this](const QString& user, const QString& client, LiveTokenSource) {
      hooks.twitchReaders.emplace_back(user, client);
    };
    h.connectX = [this](const XReaderStart& s) { hooks.xReaders.push_back(s); };
    h.setXBroadcast = [this](const QString& id) { hooks.xBroadcasts.push_back(id); };
    h.post = [this](const ChatMessage& m) { hooks.posted.push_back(m); };
    h.notice = [this](const QString& text, bool failed, double) { hooks.notices.emplace_back(text, failed); };
    h.meterStart = [this](const QString&, const QDateTime&) { ++hooks.meterStarts; };
    h.meterFinish = [this](LiveCenter&, const std::optional<QString>&) { ++hooks.meterFinishes; };
  }
  ~RunFixture() {
    center.reset();
    Defaults::shared().remove(QStringLiteral("platforms.endpoints"));
    forget();
  }
  // Each test starts without the destinations an earlier one switched on.
  static void forget() {
    for (Platform p : kAllPlatforms) Defaults::shared().remove(PlatformAccount::recordKey(p).key());
    Defaults::shared().remove(keys::liveCenter.key());
  }

  // Switches the destination on, signed in with a token good for a day.
  PlatformAccount& signIn(Platform platform) {
    PlatformAccount& a = center->destinations().account(platform);
    a.setEnabled(true);
    a.setUseAccount(true);
    a.setToken(OAuthToken{QStringLiteral("erisim-1"), QStringLiteral("yenileme-1"), center->environment().now().addDays(1)});
    return a;
  }
  // A destination with a typed server and key.
  PlatformAccount& manual(Platform platform, const QString& server, const QString& key) {
    PlatformAccount& a = center->destinations().account(platform);
    a.setEnabled(true);
    a.setUseAccount(false);
    a.setServer(server);
    a.setKey(key);
    return a;
  }
  // Lets the main thread's queued work and the stand-ins' replies run until `done`.
  static bool settle(const std::function<bool()>& done, double seconds = 10) { return waitUntil(done, seconds); }

  testing::YouTubeStandIn yt;
  testing::KickStandIn kick;
  testing::XStandIn x;
  TwitchHelixStandIn twitch;
  FakeAccountClock clock;
  HookRecord hooks;
  std::unique_ptr<LiveCenter> center;
};

}  // namespace pellavo::test
