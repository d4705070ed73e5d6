// The Stream Deck link against the real control server on loopback, with a
// plug-in folder of its own, an opener that records what it was given and a
// WebSocket client that plays the plug-in.

#include "control/api/StreamDeckLink.h"
#include "control/api/tests/ControlFixture.h"
#include "test/support/LogCapture.h"

#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace pellavo::test {
namespace {

using Kind = StreamDeckLink::Phase::Kind;

// Pins the ordering rules by example. Missing parts count as zero, so 0.1.1 equals 0.1.1.0. An
// unreadable part keeps its place and ranks below 1, so 0.x.5 is older than 0.1.1.0. A blank part
// between two dots is dropped: read as 0.0.1.1.0, the value 0..1.1.0 would come out older.
TEST(StreamDeckLinkRules, VersionOrder) {
  const struct {
    const char* a;
    const char* b;
    bool older;
  } cases[] = {{"0.1.1", "0.1.1.0", false}, {"0.1.0.9", "0.1.1.0", true}, {"0.1.1.0", "0.1.1.0", false},
               {"0.2", "0.1.1.0", false},   {"0.x.5", "0.1.1.0", true},     {"0..1.1.0", "0.1.1.0", false},
               {"", "0.1.1.0", true},       {"1.0", "", false}};
  for (const auto& c : cases)
    EXPECT_EQ(StreamDeckLink::isOlder(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.older) << c.a << " " << c.b;
}

class StreamDeckLinkTest : public ControlTest {
 protected:
  StreamDeckLinkTest() {
    (void)defaults->set(QStringLiteral("streamdeck.pluginsFolder"), plugins.path());
    (void)defaults->set(QStringLiteral("streamdeck.pluginId"), QStringLiteral("com.example.deck"));
    // Built after the two defaults above, so the folder and the plug-in id are in place whether
    // they are read at construction or later.
    link = std::make_unique<StreamDeckLink>(*control, *defaults);
    // Records the address instead of launching anything; the tests judge the link by this list.
    link->open = [this](const QUrl& url) { opened.push_back(url); };
    // Short intervals, in milliseconds, keep the phase waits in the tests brief.
    link->installPollMs = 20;
    link->settleMs = 10;
    link->clientPollMs = 20;
    link->listenPollMs = 20;
    link->labApp = true;
  }
  // Replaces the whole manifest on a second call, because WriteOnly truncates. A failed ASSERT
  // leaves just this helper, and the calling test runs on.
  void writeManifest(const QByteArray& json) {
    QDir().mkpath(plugins.path() + QStringLiteral("/com.example.deck.sdPlugin"));
    QFile f(link->manifestPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json);
  }
  bool waitPhase(Kind kind, double seconds = 10) {
    return waitUntil([&] { return link->phase().kind == kind; }, seconds);
  }
  // Plays the plug-in: reads port and key from the last link and says hello under `name`.
  std::unique_ptr<ToolClient> plugIn(const QString& name) {
    // Needs at least one opened address, since back() on an empty vector is undefined; callers
    // wait for the connecting phase first.
    const QUrlQuery q(opened.back());
    auto t = std::make_unique<ToolClient>(uint16_t(q.queryItemValue(QStringLiteral("port")).toInt()));
    EXPECT_TRUE(t->waitOpen());
    t->sendJson(QStringLiteral(R"({"op":"hello","token":"%1","name":"%2"})")
                    .arg(q.queryItemValue(QStringLiteral("token")), name)
                    .toUtf8());
    return t;
  }

  // Declared before `link`, so the folder is removed after the link has been destroyed.
  QTemporaryDir plugins;
  std::unique_ptr<StreamDeckLink> link;
  std::vector<QUrl> opened;
};

TEST_F(StreamDeckLinkTest, ManifestVersion) {
  EXPECT_EQ(link->installedPluginVersion(), std::nullopt);
  // A version given as a number rather than a string counts as none.
  writeManifest(R"({"Version":5})");
  EXPECT_EQ(link->installedPluginVersion(), std::nullopt);
  writeManifest(R"({"Version":"0.1.1.0"})");
  EXPECT_EQ(link->installedPluginVersion(), QStringLiteral("0.1.1.0"));
  link->labPlugin = QString();
  EXPECT_EQ(link->installedPluginVersion(), std::nullopt);
}

TEST_F(StreamDeckLinkTest, CurrentPluginConnectsWithoutInstalling) {
  LogCapture log;
  writeManifest(R"({"Version":"0.1.1.0"})");
  EXPECT_FALSE(control->enabled());
  link->install();
  EXPECT_TRUE(control->enabled());  // switched on and stored
  EXPECT_EQ(defaults->boolean(QStringLiteral("control.enabled")), true);
  ASSERT_TRUE(waitPhase(Kind::connecting));
  // A single address, checked below to be the connect link, proves that no package was opened on
  // the way.
  ASSERT_EQ(opened.size(), size_t(1));
  const QUrl url = opened.front();
  EXPECT_EQ(url.scheme(), QStringLiteral("streamdeck"));
  EXPECT_EQ(url.path(), QStringLiteral("/message/com.example.deck/connect"));
  EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("token")), control->token());
  auto deck = plugIn(QStringLiteral("Stream Deck"));
  EXPECT_TRUE(waitPhase(Kind::connected));
  EXPECT_TRUE(log.contains(QStringLiteral("[streamdeck] bağlantı bilgisi gönderildi (kapı %1)").arg(control->port())));
  // The key travels in the address but must not reach the log.
  EXPECT_FALSE(log.contains(control->token()));

  // A renewal hands the plug-in the new key.
  control->relink = [this] { link->reconnect(); };
  control->renewToken();
  // The key is read after the renewal, so the comparison below is with the new one.
  EXPECT_TRUE(waitUntil([&] { return opened.size() == 2; }));
  EXPECT_EQ(QUrlQuery(opened.back()).queryItemValue(QStringLiteral("token")), control->token());
  EXPECT_FALSE(log.contains(control->token()));
}

// The client has the right port and key; the case of its name is all that differs, and that must
// be enough to end in failed.
TEST_F(StreamDeckLinkTest, NameInOtherCaseIsNotThePlugin) {
  link->labPlugin = QStringLiteral("0.2");
  link->clientPollMs = 5;
  control->setEnabled(true);
  link->install();
  ASSERT_TRUE(waitPhase(Kind::connecting));
  auto deck = plugIn(QStringLiteral("stream deck"));
  ASSERT_TRUE(waitPhase(Kind::failed));
  EXPECT_EQ(link->phase().reason, localized("Stream Deck bağlanmadı. Stream Deck uygulaması açık mı?"));
}

TEST_F(StreamDeckLinkTest, OldPluginIsInstalledAgainAndMissingPackageFails) {
  writeManifest(R"({"Version":"0.1.0"})");
  link->install();
  // Read without waiting: the failure must be set by the time install() returns.
  EXPECT_EQ(link->phase(), (StreamDeckLink::Phase{Kind::failed, localized("Eklenti dosyası uygulamada bulunamadı.")}));
  EXPECT_TRUE(opened.empty());

  link->packagePath = [] { return std::optional<QString>(QStringLiteral("/opt/Pellavo.streamDeckPlugin")); };
  link->install();
  EXPECT_EQ(link->phase().kind, Kind::installing);
  ASSERT_EQ(opened.size(), size_t(1));
  EXPECT_TRUE(opened.front().isLocalFile());
  writeManifest(R"({"Version":"0.1.1.0"})");  // the user confirmed in the program
  // install() is not called again; the changed manifest alone must move the phase on from
  // installing.
  EXPECT_TRUE(waitPhase(Kind::connecting));
}

// Takes away one condition at a time. Either way reconnect() gives up quietly, with nothing opened
// and the phase still idle.
TEST_F(StreamDeckLinkTest, ReconnectNeedsPluginAndProgram) {
  control->setEnabled(true);
  link->reconnect();  // no plug-in
  link->labPlugin = QStringLiteral("0.1.1.0");
  link->labApp = false;
  link->reconnect();  // no program
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(link->phase().kind, Kind::idle);
}

}  // namespace
}  // namespace pellavo::test
