// The launch rows that reach the go-live engine and the merged chat, on fakes
// that record what they were asked, and a clock the test advances.

#include "app/content/tests/ContentAudio.h"
#include "app/content/LaunchDemos.h"
#include "app/content/LaunchOptions.h"
#include "app/content/tests/SteppedActions.h"
#include "studio/mixer/AVSyncCenter.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/DiagnosticOptions.h"
#include "support/ProcessSwitches.h"

using namespace pellavo;

namespace {

// Feeds option strings through parseUiSnapshotOptions and applyLaunchOptions, then compares an
// ordered record of what happened. The fakes write into the one calls list of their actions
// object, so service calls, log lines and the "@" marks of timed steps form a single sequence, and
// comparing that list also checks the order. Timed steps wait until a test calls advance. Inside a
// test the cases share one Switcher but get fresh actions, so scenes pile up from case to case
// while the record starts empty.
class FakeLive final : public LaunchActions::Live {
 public:
  explicit FakeLive(std::vector<QString>& calls) : calls_(calls) {}
  void setFormat(OutputFormat f) override { calls_.push_back("format " + toString(f)); }
  void showFailed(Platform p, const QString& text) override { calls_.push_back("failed " + toString(p) + " " + text); }
  void enable(Platform p, bool vertical) override {
    calls_.push_back("enable " + toString(p) + (vertical ? " tall" : ""));
  }
  void showFakeBroadcast() override { calls_.push_back("fake"); }
  void setRecord(bool on) override { calls_.push_back(on ? "record on" : "record off"); }
  void setRecordFolder(const QString& path) override { calls_.push_back("folder " + path); }
  void recordFolderSelfCheck() override { calls_.push_back("selfcheck"); }
  void goLiveTo(const QString& server, const QString& key, std::function<void()> done) override {
    calls_.push_back("golive " + server + " " + key);
    // With works set to false the call still finishes but isLive stays false, which is how a
    // broadcast that did not start is played.
    live = works;
    done();
  }
  void stop(std::function<void()> done) override {
    calls_.push_back("stop");
    live = false;
    done();
  }
  bool isLive() const override { return live; }
  void runLiveTest(const QString& target, std::function<void()> done) override {
    calls_.push_back("livetest " + target);
    // The callback is kept, not called, so the test decides when the live test ends and can look
    // at what is held back until then.
    testDone = std::move(done);
  }
  bool works = true;
  bool live = false;
  std::function<void()> testDone;

 private:
  std::vector<QString>& calls_;
};

// The list, status and followers are answers a test fills in before the options are applied. A
// posted message is kept whole in posted, since the line in calls leaves out its text, id and
// time.
class FakeChat final : public LaunchActions::Chat {
 public:
  explicit FakeChat(std::vector<QString>& calls) : calls_(calls) {}
  void postDemoChat() override { calls_.push_back("demochat"); }
  void postLive(const ChatMessage& m) override {
    posted.push_back(m);
    // A message without a kind label leaves an empty last part, so its line ends in a space.
    calls_.push_back("post " + toString(m.platform) + " " + m.author + " " + m.kindLabel().value_or(QString()));
  }
  void connectKick(const QString& channel) override { calls_.push_back("kick " + channel); }
  QList<ChatMessage> messages() const override { return list; }
  std::optional<QString> kickStatus() const override { return status; }
  std::optional<int> kickFollowers() const override { return followers; }
  QList<ChatMessage> list;
  std::optional<QString> status;
  std::optional<int> followers;
  std::vector<ChatMessage> posted;

 private:
  std::vector<QString>& calls_;
};

class FakeAccount final : public LaunchActions::Account {
 public:
  explicit FakeAccount(std::vector<QString>& calls) : calls_(calls) {}
  void runPlanTest() override { calls_.push_back("plantest"); }
  void writeOAuthPages(const QString& folder) override { calls_.push_back("oauth " + folder); }
  void startSignIn() override { calls_.push_back("signin"); }

 private:
  std::vector<QString>& calls_;
};

// An empty saved plays a studio with no stored screen. A test that wants one sets it before
// applying the options, because the row asks during that call.
class FakeScreens final : public LaunchActions::Screens {
 public:
  explicit FakeScreens(std::vector<QString>& calls) : calls_(calls) {}
  std::optional<QString> firstSaved() const override { return saved; }
  void showSecretSample(const QString& sourceID) override { calls_.push_back("sample " + sourceID); }
  std::optional<QString> saved;

 private:
  std::vector<QString>& calls_;
};

// With withServices off the accessors return null and canInviteGuests returns false, which the
// rows report as not available. The fakes are handed a reference to calls, which lives in the base
// class and so exists before they are built.
class ServiceActions final : public test::SteppedActions {
 public:
  void setLightAppearance(bool) override {}
  void openEditorWindow() override { calls.push_back("editor window"); }
  Live* live() override { return withServices ? &fakeLive : nullptr; }
  Chat* chat() override { return withServices ? &fakeChat : nullptr; }
  Account* account() override { return withServices ? &fakeAccount : nullptr; }
  Screens* screens() override { return withServices ? &fakeScreens : nullptr; }
  bool bindEventForDemo(const QString& event, const QString& moment) override {
    // Bindings go to their own list and not into calls, so a test has to check bound to see them.
    bound.emplace_back(event, moment);
    return true;
  }
  AVSyncCenter* sync() override { return withServices ? &test::contentSync() : nullptr; }
  bool canInviteGuests() override { return withServices; }
  void showGuestInvite() override { calls.push_back("invite"); }
  bool withServices = true;
  std::vector<std::pair<QString, QString>> bound;
  FakeLive fakeLive{calls};
  FakeChat fakeChat{calls};
  FakeAccount fakeAccount{calls};
  FakeScreens fakeScreens{calls};
};

class LiveLaunchRowsTest : public test::SwitcherTest {};

TEST_F(LiveLaunchRowsTest, RowsReachTheServicesInTheirOrder) {
  Switcher& sw = start();
  const QString failText = "failed twitch Sunucu bağlantıyı kapattı · 3 kez denendi";
  struct Case {
    const char* options;
    std::vector<QString> calls;
  };
  // An empty list means the row did nothing and logged nothing. Platform names match by exact
  // case, so "Twitch" is ignored where "twitch" works. In "kick,x,,zz" the format is set once,
  // kick and x follow in the order given, and the empty and unknown names are skipped. A livetest
  // address without a "|" part is ignored as well.
  const Case cases[] = {
      {"livefail=twitch", {failText}},
      {"livefail=Twitch", {}},
      {"livevertical=kick,x,,zz", {"format both", "enable kick tall", "enable x tall"}},
      {"liveselect=youtube", {"enable youtube"}},
      {"livefake", {"fake"}},
      {"format=tall", {"format tall"}},
      {"format=square", {}},
      {"recorddemo=/tmp/kayit", {"record on", "folder /tmp/kayit"}},
      {"recorddemo", {"record on"}},
      {"recordlab", {"selfcheck"}},
      {"livedemo", {"demochat"}},
      // The table's order, not the options' order.
      {"recordlab;livefail=twitch;livedemo", {"demochat", failText, "selfcheck"}},
      {"livetest=rtmp://127.0.0.1/live", {}},
      {"plantest", {"plantest"}},
      {"oauthpages=/tmp/sayfalar", {"oauth /tmp/sayfalar"}},
      {"oauthpages", {}},  // no folder: nothing written anywhere
      {"accountlink", {"signin"}},
      {"accountlink;livedemo;oauthpages=/tmp/o;plantest", {"plantest", "oauth /tmp/o", "signin", "demochat"}},
  };
  for (const Case& c : cases) {
    // A new object for each case keeps one row's calls out of the next comparison.
    ServiceActions actions;
    applyLaunchOptions(parseUiSnapshotOptions(QString::fromUtf8(c.options)), sw, actions);
    EXPECT_EQ(actions.calls, c.calls) << c.options;
  }
  // Once launch options have been applied, saves are expected to be suppressed for the process.
  EXPECT_TRUE(suppressSaves());
}

// Each demo row lists a scene of its own, never written to the scene file,
// and opens it in the inline editor; the tall one in the tall layout.
TEST_F(LiveLaunchRowsTest, DemoRowsOpenAScene) {
  Switcher& sw = start();
  struct Case {
    const char* key;
    bool tall;
    // Looks for the trait that marks the row's own scene, so a row that opened some other demo's
    // scene would fail. The emptiness checks come first because the lambdas then index into the
    // layers.
    bool (*shows)(const StudioScene&);
  };
  const Case cases[] = {
      {"textdemo", false, [](const StudioScene& s) { return !s.layers.empty() && std::holds_alternative<LayerKind::Text>(s.layers[0].kind.value); }},
      {"circledemo", false, [](const StudioScene& s) { return !s.layers.empty() && s.layers[0].isCircle(); }},
      {"groupdemo", false, [](const StudioScene& s) { return !s.groups.empty(); }},
      {"rotdemo", false, [](const StudioScene& s) { return !s.layers.empty() && s.layers[0].rotation.has_value(); }},
      {"verticaldemo", true, [](const StudioScene& s) { return !s.layers.empty() && s.layers.back().vertical.has_value(); }},
  };
  for (const Case& c : cases) {
    // The tall layout is kept on the shared switcher. Clearing it first means the later check sees
    // what this row did and not what an earlier case left.
    sw.setEditVertical(false);
    const size_t before = sw.sceneList().scenes().size();
    ServiceActions actions;
    applyLaunchOptions(parseUiSnapshotOptions(QString::fromUtf8(c.key)), sw, actions);
    EXPECT_TRUE(actions.calls.empty()) << c.key;
    // Earlier cases' scenes are still listed, so the count is compared with the one taken just
    // before. This has to stop the test on failure, as the next line takes the last scene to be
    // the new one.
    ASSERT_EQ(sw.sceneList().scenes().size(), before + 1) << c.key;
    const StudioScene& added = sw.sceneList().scenes().back();
    EXPECT_TRUE(sw.sceneList().transient.contains(added.id)) << c.key;
    EXPECT_EQ(sw.editingSceneID(), added.id) << c.key;
    EXPECT_TRUE(Navigation::of(sw).isEditing()) << c.key;
    EXPECT_EQ(sw.editVertical(), c.tall) << c.key;
    EXPECT_TRUE(c.shows(added)) << c.key;
  }
}

TEST_F(LiveLaunchRowsTest, TheGuestInvitationOpensAfterThreeSeconds) {
  Switcher& sw = start();
  ServiceActions actions;
  applyLaunchOptions(parseUiSnapshotOptions("guestinvite"), sw, actions);
  // Nothing may be recorded before the clock moves; the invitation comes only with the step at
  // three seconds.
  EXPECT_TRUE(actions.calls.empty());
  actions.advance(3);
  EXPECT_EQ(actions.calls, (std::vector<QString>{"@3", "invite"}));
  ServiceActions none;
  none.withServices = false;
  applyLaunchOptions(parseUiSnapshotOptions("guestinvite"), sw, none);
  // Without the service the row says so at once, with no advance needed.
  EXPECT_EQ(none.calls, (std::vector<QString>{"[deneme] guestinvite: bu sürümde yok"}));
}

// Rows whose service landed reach it and never say it is missing.
TEST_F(LiveLaunchRowsTest, TheSyncSuggestionAndTheColourCheckAreNotMissing) {
  Switcher& sw = start();
  struct Case {
    const char* options;
    QString name;
  };
  // The option's value names the microphone; without a value the row falls back to "Dahili
  // Mikrofon".
  const Case cases[] = {{"syncsuggest=USB Mikrofon", "USB Mikrofon"}, {"syncsuggest", "Dahili Mikrofon"}};
  for (const Case& c : cases) {
    // The sync centre is shared beyond this test, so the suggestion is cleared before each case.
    // Otherwise the second case could pass on the first one's result.
    test::contentSync().setSuggestion(std::nullopt);
    ServiceActions actions;
    applyLaunchOptions(parseUiSnapshotOptions(QString::fromUtf8(c.options)), sw, actions);
    EXPECT_TRUE(actions.calls.empty()) << c.options;
    EXPECT_EQ(test::contentSync().suggestion(), (AVSyncCenter::Suggestion{"demo", c.name, 190, 0})) << c.options;
  }
  // Leaves the shared sync centre without a suggestion for the tests that run after this one.
  test::contentSync().setSuggestion(std::nullopt);
  // The colour check runs from the main window's start task, which reads the same options.
  ServiceActions actions;
  applyLaunchOptions(parseUiSnapshotOptions("colorlab;kitmoment;momentdemo"), sw, actions);
  // An empty record also means that none of the three options logged the line for an unavailable
  // service.
  EXPECT_TRUE(actions.calls.empty());
}

TEST_F(LiveLaunchRowsTest, WithoutTheServicesEachRowSaysSo) {
  Switcher& sw = start();
  ServiceActions actions;
  actions.withServices = false;
  applyLaunchOptions(parseUiSnapshotOptions("livedemo;livefake;recordlab;kickchat=kanal;eventdemo=follow:x;"
                                            "accountlink;oauthpages=/tmp/o;plantest;secretlive;secretdemo"),
                     sw, actions);
  // These lines come in the table's order: livedemo is first among the options, yet plantest is
  // reported first.
  const std::vector<QString> want = {"[deneme] plantest: bu sürümde yok", "[deneme] oauthpages: bu sürümde yok",
                                     "[deneme] secretdemo: bu sürümde yok", "[deneme] secretlive: bu sürümde yok",
                                     "[deneme] accountlink: bu sürümde yok",
                                     "[deneme] eventdemo: bu sürümde yok", "[deneme] livedemo: bu sürümde yok",
                                     "[deneme] livefake: bu sürümde yok", "[deneme] recordlab: bu sürümde yok",
                                     "[deneme] kickchat: bu sürümde yok"};
  EXPECT_EQ(actions.calls, want);
  // The kickchat and eventdemo rows work with timed steps when their service is there. Without it
  // they must not leave one scheduled.
  EXPECT_TRUE(actions.pending.empty());
}

// The guard's demo shows the drawn sample screen the guard reads; the live
// row puts the first saved screen on program. Neither scene is saved.
TEST_F(LiveLaunchRowsTest, TheSecretRowsShowTheGuardedSampleOrTheFirstSavedScreen) {
  Switcher& sw = start();
  // True when at least one layer is a source layer with this id; a scene with no layers gives
  // false.
  auto shows = [](const StudioScene& s, const QString& source) {
    return std::any_of(s.layers.begin(), s.layers.end(), [&](const Layer& l) {
      const auto* kind = std::get_if<LayerKind::Source>(&l.kind.value);
      return kind && kind->id == source;
    });
  };
  struct Case {
    const char* options;
    std::optional<QString> saved;
    std::vector<QString> calls;
    std::optional<QString> source;  // what the added scene shows; none: no scene added
    bool onProgram;
  };
  const QString saved = "screen:0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
  const Case cases[] = {
      {"secretdemo", std::nullopt, {"sample " + kSecretDemoSource}, kSecretDemoSource, false},
      {"secretlive", saved, {"[deneme] ekran kaynağı sahneye eklendi (kaydedilmez)"}, saved, true},
      {"secretlive", std::nullopt, {"[deneme] kayıtlı ekran kaynağı yok"}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    // Taken anew for each case, because scenes added by earlier cases stay in the list.
    const size_t before = sw.sceneList().scenes().size();
    ServiceActions actions;
    actions.fakeScreens.saved = c.saved;
    applyLaunchOptions(parseUiSnapshotOptions(QString::fromUtf8(c.options)), sw, actions);
    EXPECT_EQ(actions.calls, c.calls) << c.options;
    // With no saved screen the row only logs its line, and the scene list must keep its length.
    if (!c.source) {
      EXPECT_EQ(sw.sceneList().scenes().size(), before) << c.options;
      continue;
    }
    ASSERT_EQ(sw.sceneList().scenes().size(), before + 1) << c.options;
    const StudioScene& added = sw.sceneList().scenes().back();
    EXPECT_TRUE(sw.sceneList().transient.contains(added.id)) << c.options;
    EXPECT_TRUE(shows(added, *c.source)) << c.options;
    // The two rows show their scene in different places: secretlive puts it on program, secretdemo
    // opens it for editing.
    if (c.onProgram)
      EXPECT_EQ(sw.program().programSceneID(), added.id) << c.options;
    else
      EXPECT_EQ(sw.editingSceneID(), added.id) << c.options;
  }
}

// The live-data demo puts its scenes up at once and walks the edited one's
// layers; the rows after it wait for its end.
TEST_F(LiveLaunchRowsTest, TheLiveDataDemoHoldsTheLaterRowsUntilItIsOver) {
  Switcher& sw = start();
  // The old length doubles as an index: the demo's two scenes land at before and before + 1.
  const size_t before = sw.sceneList().scenes().size();
  ServiceActions actions;
  applyLaunchOptions(parseUiSnapshotOptions("recordlab;livefake;demo"), sw, actions);
  // The options also ask for recordlab and livefake, but neither "selfcheck" nor "fake" may appear
  // while the demo runs.
  EXPECT_EQ(actions.calls, (std::vector<QString>{"editor window", "[deneme] canlı veri denemesi: 2 sahne"}));
  ASSERT_EQ(sw.sceneList().scenes().size(), before + 2);
  // Both references point into the scene list and are read again after the clock has moved, so
  // they rely on the demo adding or removing no scene while it walks the layers.
  const StudioScene& counts = sw.sceneList().scenes()[before];
  const StudioScene& words = sw.sceneList().scenes()[before + 1];
  for (const StudioScene* s : {&counts, &words})
    EXPECT_TRUE(sw.sceneList().transient.contains(s->id)) << s->name.toStdString();
  EXPECT_EQ(sw.program().programSceneID(), counts.id);
  EXPECT_EQ(sw.editingSceneID(), words.id);
  // Every layer of both shows a value of the stream.
  for (const StudioScene* s : {&counts, &words})
    for (const Layer& l : s->layers) {
      const auto* metric = std::get_if<LayerKind::Metric>(&l.kind.value);
      const auto* text = std::get_if<LayerKind::Text>(&l.kind.value);
      // A metric layer must read a path that starts with "yayin."; a text layer must hold a
      // "{{yayin." placeholder somewhere in its text. Any other kind of layer fails.
      EXPECT_TRUE((metric && metric->metric.path.startsWith("yayin.")) || (text && text->text.contains("{{yayin.")))
          << l.name.toStdString();
    }
  ASSERT_FALSE(words.layers.empty());
  // The walk selects the first layer before any time passes. A hundred seconds later the selection
  // must rest on the last one.
  EXPECT_EQ(sw.selection(), QSet<QUuid>{words.layers.front().id});
  actions.advance(100);
  EXPECT_EQ(sw.selection(), QSet<QUuid>{words.layers.back().id});
  // The next line steps back three from the end, which is only valid when the list has that many
  // entries.
  ASSERT_GE(actions.calls.size(), 3u);
  // Only the end is compared, since what the timed steps record along the way is not of interest
  // here. The held rows must follow the demo's closing line, "fake" before "selfcheck".
  const std::vector<QString> tail(actions.calls.end() - 3, actions.calls.end());
  EXPECT_EQ(tail, (std::vector<QString>{"[deneme] canlı veri denemesi bitti", "fake", "selfcheck"}));
  EXPECT_TRUE(actions.pending.empty());
}

TEST_F(LiveLaunchRowsTest, LiveTestHoldsTheLaterRowsUntilItReturns) {
  Switcher& sw = start();
  ServiceActions actions;
  applyLaunchOptions(parseUiSnapshotOptions("tour;recordlab;livetest=rtmp://127.0.0.1/live|anahtar;livefake"), sw, actions);
  // livefake stands before livetest in the table, so it has already run although it comes last in
  // the options. recordlab and the tour stand after it and wait. The live test gets its target
  // whole, with the "|" part still in it.
  const std::vector<QString> held = {"fake", "livetest rtmp://127.0.0.1/live|anahtar"};
  EXPECT_EQ(actions.calls, held);
  EXPECT_TRUE(actions.pending.empty());  // the tour has not started
  // Calling an empty std::function throws, so the test stops here if the row never handed over its
  // callback.
  ASSERT_TRUE(actions.fakeLive.testDone);
  // Ends the live test by hand. The rows behind it run inside this call, so their effects can be
  // checked right after it without moving the clock.
  actions.fakeLive.testDone();
  EXPECT_EQ(actions.calls.back(), "selfcheck");
  EXPECT_EQ(actions.pending.size(), 1u);  // the tour's first step
}

TEST_F(LiveLaunchRowsTest, MeasuredBroadcast) {
  Switcher& sw = start();
  struct Case {
    const char* options;
    bool works;
    std::vector<QString> calls;
  };
  // "5-10" starts at 5 and stops at 10, and the target is split at "|" into server and key. A
  // start that fails is noted as "başlamadı", yet the stop still comes at 10. An end before the
  // start, a target without a key, or no target at all leaves the record empty.
  const Case cases[] = {
      {"stream=5-10;streamto=rtmp://127.0.0.1/live|k",
       true,
       {"@5", "golive rtmp://127.0.0.1/live k", "[ölçüm] yayın başladı", "@10", "stop", "[ölçüm] yayın durdu"}},
      {"stream=5-10;streamto=rtmp://127.0.0.1/live|k",
       false,
       {"@5", "golive rtmp://127.0.0.1/live k", "[ölçüm] yayın başladı (başlamadı)", "@10", "stop",
        "[ölçüm] yayın durdu"}},
      {"stream=10-5;streamto=rtmp://127.0.0.1/live|k", true, {}},
      {"stream=5-10;streamto=rtmp://127.0.0.1/live", true, {}},
      {"stream=5-10", true, {}},
  };
  for (const Case& c : cases) {
    ServiceActions actions;
    actions.fakeLive.works = c.works;
    applyLaunchOptions(parseUiSnapshotOptions(QString::fromUtf8(c.options)), sw, actions);
    // Runs far past the last expected step, so the comparison also catches a stray later one, and
    // an ignored option proves to have scheduled nothing.
    actions.advance(100);
    EXPECT_EQ(actions.calls, c.calls) << c.options;
  }
}

TEST_F(LiveLaunchRowsTest, SampleEventReachesTheChatAfterThreeSeconds) {
  Switcher& sw = start();
  // These values are dropped without a log line. Among them are one with no moment at all and one
  // whose moment is empty after the colon.
  for (const char* bad : {"eventdemo=superchat", "eventdemo=rain:hype", "eventdemo=a:b:c", "eventdemo=follow:"}) {
    ServiceActions actions;
    applyLaunchOptions(parseUiSnapshotOptions(bad), sw, actions);
    // The sample event is due at three seconds, so ten would be enough for a wrongly accepted
    // value to show up.
    actions.advance(10);
    EXPECT_TRUE(actions.calls.empty()) << bad;
  }
  ServiceActions actions;
  // A kit moment's id holds a colon of its own.
  applyLaunchOptions(parseUiSnapshotOptions("eventdemo=superchat:kit:local.demo/hype"), sw, actions);
  actions.advance(10);
  ASSERT_EQ(actions.bound.size(), 1u);
  // Only the first colon separates the two parts: "superchat:kit:local.demo/hype" gives the event
  // "superchat" and the moment "kit:local.demo/hype".
  EXPECT_EQ(actions.bound[0], std::make_pair(QStringLiteral("superchat"), QStringLiteral("kit:local.demo/hype")));
  ASSERT_EQ(actions.fakeChat.posted.size(), 1u);
  const ChatMessage& m = actions.fakeChat.posted.front();
  // The mark of the three-second step comes first, so nothing was recorded in calls before the
  // wait.
  EXPECT_EQ(actions.calls.front(), "@3");
  EXPECT_EQ(m.platform, Platform::kick);
  EXPECT_EQ(m.author, "deneme_izleyici");
  // The sample carries its amount in the kind and leaves the text empty.
  EXPECT_TRUE(m.text.isEmpty());
  EXPECT_EQ(m.kind, ChatMessage::Kind(ChatMessage::SuperChat{"₺50,00"}));
  EXPECT_FALSE(m.id.isEmpty());
  EXPECT_TRUE(m.time.isValid());
}

TEST_F(LiveLaunchRowsTest, KickChatCheck) {
  Switcher& sw = start();
  {
    // A channel that delivers nothing: one line at the twentieth check.
    ServiceActions actions;
    applyLaunchOptions(parseUiSnapshotOptions("kickchat=kanal"), sw, actions);
    // Sixty seconds go well past the twentieth check, so a second report would show up in the
    // lines compared below.
    actions.advance(60);
    std::vector<QString> lines;
    // Drops the marks of the timed checks and keeps what the row did and logged.
    std::copy_if(actions.calls.begin(), actions.calls.end(), std::back_inserter(lines),
                 [](const QString& l) { return !l.startsWith('@'); });
    // A status or follower count that is not known is printed as "-", so no connection and no
    // messages read "- · 0 mesaj · takipçi -".
    const std::vector<QString> want = {"kick kanal", "[deneme] kick sohbeti: - · 0 mesaj · takipçi -"};
    EXPECT_EQ(lines, want);
    // The report is the last entry, so the one before it is the mark of the check that wrote it.
    EXPECT_EQ(actions.calls[actions.calls.size() - 2], "@20");
  }
  {
    ServiceActions actions;
    actions.fakeChat.status = "Bağlı";
    actions.fakeChat.followers = 1234;
    // Four messages of 70 characters pass both limits of the report: it counts all four but prints
    // the first three, each cut to 60 characters. Each message repeats its own letter, from "a"
    // on, which shows which one a line came from.
    for (int i = 0; i < 4; ++i) {
      ChatMessage m;
      m.author = QStringLiteral("izleyici%1").arg(i);
      m.text = QString(70, QLatin1Char('a' + i));
      actions.fakeChat.list.push_back(m);
    }
    applyLaunchOptions(parseUiSnapshotOptions("kickchat=kanal"), sw, actions);
    actions.advance(60);
    const std::vector<QString> want = {"kick kanal",
                                       "@1",
                                       "[deneme] kick sohbeti: Bağlı · 4 mesaj · takipçi 1234",
                                       "[deneme]   izleyici0: " + QString(60, 'a'),
                                       "[deneme]   izleyici1: " + QString(60, 'b'),
                                       "[deneme]   izleyici2: " + QString(60, 'c')};
    // The whole record is compared, marks included. With messages there at the first check the
    // report comes at "@1", and no further check may follow in the remaining time.
    EXPECT_EQ(actions.calls, want);
  }
}

}  // namespace

namespace {

class FakeStore final : public LaunchActions::Store {
 public:
  explicit FakeStore(std::vector<QString>& calls) : calls_(calls) {}
  void attach(Switcher&) override { calls_.push_back("attach"); }
  bool testable() const override { return testServer; }
  void runTest(Switcher&, bool publish, bool get, bool add) override {
    // Puts the three flags into one line in a fixed order, so publish off with get and add on
    // reads "test get add".
    calls_.push_back(
        QStringLiteral("test%1%2%3").arg(publish ? " publish" : "", get ? " get" : "", add ? " add" : ""));
  }
  // Setting this to false plays a store that is not a test server, which the test rows must refuse
  // to use.
  bool testServer = true;

 private:
  std::vector<QString>& calls_;
};

class StoreActions final : public test::SteppedActions {
 public:
  void setLightAppearance(bool) override {}
  void openEditorWindow() override {}
  Store* store() override { return &fakeStore; }
  FakeStore fakeStore{calls};
};

}  // namespace

// The store gets the switcher on every start, options or none; its test runs
// only against a test server.
TEST_F(LiveLaunchRowsTest, TheStoreIsHandedTheSwitcherAndItsTestRunsOnATestServer) {
  Switcher& sw = start();
  struct Case {
    const char* options;
    bool testServer;
    std::vector<QString> calls;
  };
  // The switcher is handed over first, even for an empty option string. Several store options lead
  // to a single test run with their flags joined, so "storeadd;storeget" reads "test get add"
  // whatever their order. Away from a test server the row logs its refusal and runTest is not
  // called.
  const Case cases[] = {
      {"", true, {"attach"}},
      {"storeget", true, {"attach", "test get"}},
      {"storeadd;storeget", true, {"attach", "test get add"}},
      {"storeadd", false, {"attach", "[deneme] mağaza denemesi yalnız bir deneme sunucusuyla çalışır"}},
      {"storepublish", true, {"attach", "test publish"}},
      {"storepublish;storeget", true, {"attach", "test publish get"}},
      {"storepublish", false, {"attach", "[deneme] mağaza denemesi yalnız bir deneme sunucusuyla çalışır"}},
  };
  for (const Case& c : cases) {
    StoreActions actions;
    // Set before the options are applied, because the rows ask testable during that call.
    actions.fakeStore.testServer = c.testServer;
    applyLaunchOptions(parseUiSnapshotOptions(QString::fromUtf8(c.options)), sw, actions);
    EXPECT_EQ(actions.calls, c.calls) << c.options;
  }
}
