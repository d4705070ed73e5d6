// The seams the studio's wiring fills, each driven as the part behind it
// drives it, and seen by what a user would meet: a seam filled with a lambda
// that does nothing is as empty as no seam at all.

#include "agent/chat/AgentChat.h"
#include "app/content/StudioContent.h"
#include "app/engine/StudioModels.h"
#include "app/settings/SettingsServices.h"
#include "app/shell/Neighbours.h"
#include "app/tests/StudioWiringOnce.h"
#include "app/wiring/ChatWiring.h"
#include "app/wiring/InteractionWiring.h"
#include "app/settings/InteractionSettings.h"
#include "app/settings/ItemSettingsCard.h"
#include "live/golive/LiveBroadcast.h"
#include "app/wiring/QuitWiring.h"
#include "app/wiring/ShellHeld.h"
#include "app/wiring/UnderLock.h"
#include "chat/editor/ChatLayerEditor.h"
#include "chat/hub/ChatHub.h"
#include "chat/overlay/LiveOverlay.h"
#include "control/api/ControlServer.h"
#include "editor/document/EditorLibraries.h"
#include "editor/render/EditorRendererServices.h"
#include "engine/compositor/KitTransition.h"
#include "engine/frames/FrameStore.h"
#include "engine/recording/RecordCenter.h"
#include "engine/sceneedits/EditorServices.h"
#include "engine/switcher/Switcher.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "guests/model/Guest.h"
#include "guests/model/GuestCenter.h"
#include "guests/model/GuestDoor.h"
#include "guests/views/GuestDoorPanel.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/background/editor/BackgroundEditor.h"
#include "kits/background/editor/MotionBackgroundEditor.h"
#include "kits/lens/LensLibrary.h"
#include "kits/library/KitLibrary.h"
#include "kits/library/KitSetting.h"
#include "kits/looks/LookLibrary.h"
#include "kits/moments/Moment.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "kits/scripthost/three/ThreeLayer.h"
#include "kits/transition/TransitionLibrary.h"
#include "kits/validation/KitReport.h"
#include "live/desk/LiveMeter.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/LiveDestinations.h"
#include "live/golive/PlatformAccount.h"
#include "live/pageview/PageViewScene.h"
#include "live/window/LiveWindowLinks.h"
#include "onair/interactions/InteractionCenter.h"
#include "onair/interactions/testing/InteractionTestSupport.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/center/MomentTriggers.h"
#include "onair/moments/engine/MomentEngine.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "onair/moments/views/MomentRow.h"
#include "onair/three/ThreeHost.h"
#include "onair/three/views/ThreeLayerEditor.h"
#include "onair/three/views/ThreePicker.h"
#include "output/takes/Take.h"
#include "output/takes/TakeFormat.h"
#include "platform/picture/PixelBuffer.h"
#include "sources/screen/capture/ScreenStreams.h"
#include "sources/screen/guard/SecretGuard.h"
#include "speech/captions/CaptionDemo.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/captions/views/CaptionLayerEditor.h"
#include "studio/sceneeditor/EditorViews.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/sceneeditor/shell/SceneEditorServices.h"
#include "support/QuitSequence.h"
#include "test/support/ChildRun.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"
#include "vision/looks/Look.h"
#include "app/wiring/KitKindRegistry.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace pellavo {
namespace {

using test::wiredModels;

class SeamEffectsTest : public test::SwitcherTest {
 protected:
  static void SetUpTestSuite() { test::wireStudioOnce(); }
};

// The show lines a take has logged so far, decoded as a player reads them.
std::vector<TakeFormat::Show> loggedShows(Take& take) {
  take.flushLog();
  std::vector<TakeFormat::Show> shows;
  QFile log(take.folder() + QStringLiteral("/log.jsonl"));
  if (!log.open(QIODevice::ReadOnly)) return shows;
  for (const QByteArray& bytes : log.readAll().split('\n')) {
    if (bytes.trimmed().isEmpty()) continue;
    const auto line = TakeFormat::Line::fromJson(QJsonDocument::fromJson(bytes).object());
    if (line && line->k == QLatin1String("show") && line->show) shows.push_back(*line->show);
  }
  return shows;
}

// How many run lines (an interaction's start and inputs) a take has logged so far.
int loggedRuns(Take& take) {
  take.flushLog();
  int runs = 0;
  QFile log(take.folder() + QStringLiteral("/log.jsonl"));
  if (!log.open(QIODevice::ReadOnly)) return runs;
  for (const QByteArray& bytes : log.readAll().split('\n')) {
    if (bytes.trimmed().isEmpty()) continue;
    const auto line = TakeFormat::Line::fromJson(QJsonDocument::fromJson(bytes).object());
    if (line && line->k == QLatin1String("run")) ++runs;
  }
  return runs;
}

// A shared picture, a guest's or a captured screen's, reaches the studio's
// pictures only through the guard. With the guard off it stores what it is
// handed as it is, which is what is looked at here (a pass would wait for
// the text recogniser's warm-up).
TEST_F(SeamEffectsTest, SharedScreensReachTheStudiosPicturesThroughTheGuard) {
  StudioModels& models = wiredModels();
  SecretGuard& guard = models.guard();
  struct Road {
    const char* name;
    QString id;
    std::function<void(const QString&, PixelBufferRef)> seam;
  };
  std::vector<Road> roads;
  if (models.guests) roads.push_back({"a guest's shared screen", QStringLiteral("konuk-ekran-1"),
                                      models.guests->services().screenGuard});
  else EXPECT_TRUE(test::wiredAsDefaultInstall()) << "the studio has no guests";
  const StudioScreens& screens = models.held().screens;
  ASSERT_NE(screens.streams, nullptr);
  roads.push_back({"a captured screen", QStringLiteral("ekran-yakalama-1"), screens.streams->services().submit});

  bool wasOn = false, wasAll = false;
  {
    std::lock_guard hold(guard.lock);
    wasOn = std::exchange(guard.on, false);
    wasAll = std::exchange(guard.all, false);
  }
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    ASSERT_TRUE(road.seam);
    const PixelBufferRef picture = PixelBuffer::make(32, 18, PixelFormat::bgra);
    ASSERT_TRUE(picture);
    road.seam(road.id, picture);
    const std::optional<FrameStore::Frame> stored = models.frames.latest(road.id);
    ASSERT_TRUE(stored) << "the picture never reached the studio's pictures";
    EXPECT_EQ(stored->buffer.get(), picture.get());
  }
  std::lock_guard hold(guard.lock);
  guard.on = wasOn;
  guard.all = wasAll;
  // Kept, their pictures would be scanned again on the next change of the guard's settings.
  for (const Road& road : roads) guard.removeSource(road.id);
}

// The page's acts and pages, as the page scene reports them, are written into
// the take being recorded, and into none once it ended.
TEST_F(SeamEffectsTest, PageOperationsAreWrittenIntoTheTakeBeingRecorded) {
  ASSERT_TRUE(wiredModels().pageScene.onRecord);
  QTemporaryDir folder;
  const std::shared_ptr<Take> take =
      Take::init(folder.filePath(QStringLiteral("sayfa-kaydi")), QStringLiteral("Sayfa"), false, {1280, 720}, false);
  ASSERT_TRUE(take);
  const auto attach = wiredModels().record.attachTake();
  ASSERT_TRUE(attach);
  std::function<void()> detach = attach(take);
  wiredModels().pageScene.onRecord(QStringLiteral("pageAct"), QStringLiteral("perde-2"), 3.0);
  wiredModels().pageScene.onRecord(QStringLiteral("page"), QStringLiteral("sayfa-1"), 4.0);
  if (detach) detach();
  wiredModels().pageScene.onRecord(QStringLiteral("page"), QStringLiteral("sonra"), 5.0);
  const std::vector<TakeFormat::Show> shows = loggedShows(*take);
  ASSERT_EQ(shows.size(), 2u);
  EXPECT_EQ(shows[0].op, QStringLiteral("pageAct"));
  EXPECT_EQ(shows[0].act, QStringLiteral("perde-2"));
  EXPECT_EQ(shows[0].page, std::nullopt);
  EXPECT_EQ(shows[1].op, QStringLiteral("page"));
  EXPECT_EQ(shows[1].page, QStringLiteral("sayfa-1"));
  EXPECT_EQ(shows[1].act, std::nullopt);
  // Its files are closed before its folder goes.
  bool stopped = false;
  take->stop(0, [&stopped](const Result<QString>&) { stopped = true; });
  EXPECT_TRUE(test::waitUntil([&stopped] { return stopped; }));
}

// A channel reward the chat hands over reaches the interactions as a reward
// event, every field the redemption carried, its title cut to the 60
// characters a script is promised and a cost below one read as none. It is
// seen where the interactions pass their events on to the 3D host.
TEST_F(SeamEffectsTest, AChannelRewardReachesTheInteractionsWhole) {
  interaction::InteractionCenter& ic = wiredModels().interactions;
  ChatHub::Services& chat = wiredModels().chat.services();
  ASSERT_TRUE(chat.reward);
  std::vector<interaction::ViewerEvent> seen;
  const auto threeReceive = std::exchange(ic.services().threeReceive,
                                          [&seen](const interaction::ViewerEvent& e) { seen.push_back(e); });
  const struct {
    const char* name;
    QString title;
    int64_t cost;
    QString title_seen;
    int64_t cost_seen;
  } cases[] = {
      {"a plain reward", QStringLiteral("Şarkı iste"), 250, QStringLiteral("Şarkı iste"), 250},
      {"a long title and a cost below one", QString(70, QLatin1Char('u')), -3, QString(60, QLatin1Char('u')), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    ChatReward r;
    r.id = QStringLiteral("twitch-reward-abcd1234");
    r.platform = QStringLiteral("twitch");
    r.time = 1'700'000'000.5;
    r.userID = QStringLiteral("twitch:ayse");
    r.name = QStringLiteral("Ayşe");
    r.text = QStringLiteral("Bir şarkı lütfen");
    r.title = c.title;
    r.cost = c.cost;
    chat.reward(r);
    ASSERT_EQ(seen.size(), 1u);
    const interaction::ViewerEvent& e = seen.front();
    EXPECT_EQ(e.kind, interaction::ViewerEvent::Kind::reward);
    EXPECT_EQ(e.id, r.id);
    EXPECT_EQ(e.platform, r.platform);
    EXPECT_EQ(e.time, r.time);
    EXPECT_EQ(e.userID, r.userID);
    EXPECT_EQ(e.name, r.name);
    EXPECT_EQ(e.text, r.text);
    ASSERT_TRUE(e.reward);
    EXPECT_EQ(e.reward->title, c.title_seen);
    EXPECT_EQ(e.reward->cost, c.cost_seen);
  }
  ic.services().threeReceive = threeReceive;
}

// A chat message and a platform poll's progress reach a running
// interaction's script, which counts the one and shows the other's votes.
TEST_F(SeamEffectsTest, ChatAndPollProgressReachARunningInteraction) {
  interaction::InteractionCenter& ic = wiredModels().interactions;
  ChatHub::Services& chat = wiredModels().chat.services();
  ASSERT_TRUE(chat.interaction);
  ASSERT_TRUE(chat.poll);
  const QString id = QStringLiteral("kit:deneme/sayac");
  const auto script = std::exchange(ic.services().script, [id](const QString& item) -> std::optional<QString> {
    if (item == id) return interaction::testing::countingScript();
    return std::nullopt;
  });
  interaction::InteractionRun* run =
      ic.start(interaction::testing::testItem(id, {QStringLiteral("polls")}), std::nullopt, false, true);
  ASSERT_NE(run, nullptr);
  run->setPlatformPollID(QStringLiteral("anket-1"));
  const auto shown = [&](const char* key) {
    run->engine().queue().sync([] {});
    ic.pump();
    return run->data().value(QLatin1String(key));
  };

  ChatMessage message;
  message.id = QStringLiteral("tw-1");
  message.platform = Platform::twitch;
  message.author = QStringLiteral("Deniz");
  message.text = QStringLiteral("!zıpla");
  message.time = QDateTime::currentDateTime();
  chat.interaction(message);
  run->engine().queue().sync([] {});
  // A tick has the script show what it read.
  run->engine().callScript(QStringLiteral("tick"), {0.1});
  EXPECT_EQ(shown("last").toString(), message.text);
  EXPECT_EQ(run->participants(), 1);

  chat.poll(ChatPoll{QStringLiteral("twitch"), QStringLiteral("anket-1"),
                     {{QStringLiteral("Evet"), 7}, {QStringLiteral("Hayır"), 2}}, false});
  EXPECT_EQ(shown("votes").toInt(), 7);
  ic.end(run);
  ic.services().script = script;
}

// A running interaction is written into the take being recorded, from its
// start on, with the chat it reads; once the take ended, into it no more.
TEST_F(SeamEffectsTest, ARunningInteractionIsWrittenIntoTheTakeBeingRecorded) {
  interaction::InteractionCenter& ic = wiredModels().interactions;
  const QString id = QStringLiteral("kit:deneme/kayitli");
  const auto script = std::exchange(ic.services().script, [id](const QString& item) -> std::optional<QString> {
    if (item == id) return interaction::testing::countingScript();
    return std::nullopt;
  });
  interaction::InteractionRun* run = ic.start(interaction::testing::testItem(id), std::nullopt, false, true);
  ASSERT_NE(run, nullptr);
  run->engine().queue().sync([] {});
  QTemporaryDir folder;
  const std::shared_ptr<Take> take =
      Take::init(folder.filePath(QStringLiteral("etkilesim")), QStringLiteral("Etkileşim"), false, {1280, 720}, false);
  ASSERT_TRUE(take);
  const std::function<void()> detach = wiredModels().record.attachTake()(take);
  EXPECT_EQ(loggedRuns(*take), 1) << "the running interaction's start is not in the take";
  ChatMessage message;
  message.id = QStringLiteral("tw-kayit");
  message.platform = Platform::twitch;
  message.author = QStringLiteral("Deniz");
  message.text = QStringLiteral("kayda");
  message.time = QDateTime::currentDateTime();
  wiredModels().chat.services().interaction(message);
  run->engine().queue().sync([] {});
  const int during = loggedRuns(*take);
  EXPECT_GT(during, 1) << "the chat the interaction read is not in the take";
  ASSERT_TRUE(detach);
  detach();
  message.id = QStringLiteral("tw-kayit-sonra");
  wiredModels().chat.services().interaction(message);
  run->engine().queue().sync([] {});
  EXPECT_EQ(loggedRuns(*take), during) << "written into a take that ended";
  ic.end(run);
  ic.services().script = script;
  // Its files are closed before its folder goes.
  bool stopped = false;
  take->stop(0, [&stopped](const Result<QString>&) { stopped = true; });
  EXPECT_TRUE(test::waitUntil([&stopped] { return stopped; }));
}

// A stream event plays the moment it is bound to; an alert goes into the
// on-air alert queue.
TEST_F(SeamEffectsTest, AStreamEventPlaysItsMomentAndAnAlertQueuesOnAir) {
  StudioModels& models = wiredModels();
  ChatHub::Services& chat = models.chat.services();
  ASSERT_TRUE(chat.moment);
  ASSERT_TRUE(chat.alert);
  KitLibraryEntry entry;
  entry.id = QStringLiteral("lab.takip-ani");
  Moment moment;
  moment.title = QStringLiteral("Takip anı");
  models.momentLibrary.installLoaded(entry, moment, false);
  MomentTriggers& triggers = models.momentTriggers;
  const bool transient = std::exchange(triggers.transient, true);
  const std::map<StreamEvent, QString> map = triggers.map();
  const double gap = triggers.gap();
  triggers.setMap({{StreamEvent::follow, entry.id}});
  triggers.setGap(0);
  ChatMessage follow;
  follow.id = QStringLiteral("tw-takip-1");
  follow.platform = Platform::twitch;
  follow.author = QStringLiteral("Yeni İzleyici");
  follow.kind = ChatMessage::Follow{};
  follow.time = QDateTime::currentDateTime();
  chat.moment(follow);
  EXPECT_TRUE(test::waitUntil([&] { return models.momentEngine.playingID() == entry.id; }))
      << "the follow played no moment";
  models.momentEngine.stop(entry.id);
  triggers.setMap(map);
  triggers.setGap(gap);
  triggers.transient = transient;

  const int queued = models.overlay.queuedAlerts();
  chat.alert(follow);
  EXPECT_EQ(models.overlay.queuedAlerts(), queued + 1) << "the alert never reached the on-air queue";
}

// The go-live window's sample alerts go on air, and its alert choices are
// the studio's alert looks.
TEST_F(SeamEffectsTest, TheGoLiveWindowsAlertsAreTheStudiosOnAirAlerts) {
  StudioModels& models = wiredModels();
  const LiveWindowServices links = studioLiveWindowLinks(models)(*models.live);
  ASSERT_TRUE(links.pushAlert);
  ChatMessage sample;
  sample.id = QStringLiteral("ornek-uyari");
  sample.author = QStringLiteral("Örnek");
  sample.kind = ChatMessage::Follow{};
  const int queued = models.overlay.queuedAlerts();
  links.pushAlert(sample);
  EXPECT_EQ(models.overlay.queuedAlerts(), queued + 1);

  ASSERT_TRUE(links.alertLooks);
  const std::vector<AlertItem> items = models.alertLooks.items();
  ASSERT_FALSE(items.empty()) << "the studio ships alert looks";
  const QList<AlertLook> looks = links.alertLooks();
  ASSERT_EQ(looks.size(), qsizetype(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(looks[qsizetype(i)].id, items[i].id);
    EXPECT_EQ(looks[qsizetype(i)].title, items[i].title);
  }
}

// The control API drives the switcher the shell makes, once the start task
// hands it over.
TEST_F(SeamEffectsTest, TheControlAPIDrivesTheShellsSwitcher) {
  ServerModel* start = test::wiredParts().neighbours.control;
  ASSERT_NE(start, nullptr);
  ASSERT_NE(wiredModels().control, nullptr);
  const std::unique_ptr<SwitcherModel> made = test::wiredParts().makeSwitcher();
  ASSERT_TRUE(made);
  ControlServer& control = *wiredModels().control;
  Switcher* before = control.sw;
  start->setSwitcher(made.get());
  EXPECT_EQ(control.sw, &static_cast<SwitcherAdapter&>(*made).switcher());
  control.sw = before;
}

// The guests' names and count join the stream's live values, numbers as
// numbers and names as texts, so that a text layer bound to them shows them.
TEST_F(SeamEffectsTest, TheGuestsNamesAndCountJoinTheLiveValues) {
  StudioModels& models = wiredModels();
  ASSERT_TRUE(models.guestsOn());
  GuestCenter& center = *models.guests;
  ASSERT_TRUE(center.door().admit(QStringLiteral("konuk-deger"), QStringLiteral("oda"), QStringLiteral("Mert"),
                                  QStringLiteral("mert"), {}, {}));
  Guest& guest = *center.guest(QStringLiteral("konuk-deger"));
  const QMap<QString, QVariant> names = center.nameValues();
  const LiveValues values = models.live->services().guestValues();
  bool number = false;
  for (auto it = names.cbegin(); it != names.cend(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    ASSERT_TRUE(values.contains(it.key()));
    if (it.value().typeId() == QMetaType::Double) {
      number = true;
      EXPECT_EQ(values.value(it.key()), LiveValue(it.value().toDouble()));
    } else {
      EXPECT_EQ(values.value(it.key()), LiveValue(it.value().toString()));
    }
  }
  EXPECT_TRUE(number) << "the guest count is a number";
  center.removeGuest(&guest, false);
}

// A guest knocking brings the floating door up while the studio is not on
// screen; the door goes when nobody knocks any more.
TEST_F(SeamEffectsTest, AKnockBringsTheFloatingDoorUp) {
  StudioModels& models = wiredModels();
  ASSERT_TRUE(models.guestsOn());
  ASSERT_NE(models.guestDoor, nullptr);
  GuestDoor& door = models.guests->door();
  ASSERT_FALSE(models.guestDoor->shown());
  door.knock(QStringLiteral("oda"), QStringLiteral("kapidaki"),
             QJsonObject{{"name", QStringLiteral("Selin")}, {"handle", QStringLiteral("selin")}});
  ASSERT_EQ(door.knocks().size(), 1);
  EXPECT_TRUE(models.guestDoor->shown()) << "the knock did not bring the door up";
  door.removeKnock(QStringLiteral("kapidaki"));
  EXPECT_FALSE(models.guestDoor->shown());
}

// The guests go on stage in the studio's own switcher once the shell has
// made it.
TEST_F(SeamEffectsTest, TheGuestsJoinTheShellsSwitcher) {
  StudioModels& models = wiredModels();
  ASSERT_TRUE(models.guestsOn());
  const std::unique_ptr<SwitcherModel> made = test::wiredParts().makeSwitcher();
  ASSERT_TRUE(made);
  EXPECT_EQ(models.guests->switcher(), &static_cast<SwitcherAdapter&>(*made).switcher());
}

// The interaction settings hear when the broadcast starts or ends, for as
// long as the page that asked lives.
TEST_F(SeamEffectsTest, TheInteractionSettingsHearTheBroadcastsPhase) {
  LiveCenter& live = *wiredModels().live;
  const InteractionSettingsServices links = interactionSettingsLinks(live, [] {});
  ASSERT_TRUE(links.watchStreaming);
  int told = 0;
  {
    QObject page;
    links.watchStreaming(&page, [&told] { ++told; });
    live.broadcast().setPhase(LivePhase::live());
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(links.streaming());
    live.broadcast().setPhase(LivePhase::idle());
    EXPECT_EQ(told, 2);
    EXPECT_FALSE(links.streaming());
  }
  live.broadcast().setPhase(LivePhase::live());
  live.broadcast().setPhase(LivePhase::idle());
  EXPECT_EQ(told, 2) << "a page that is gone was told";
}

// The shell's moment buttons are the installed moments, tapped or held (a
// held one with its key), and follow each change of the installed kits; a
// bound stream event's alert card goes on air.
TEST_F(SeamEffectsTest, TheShellsMomentButtonsFollowTheInstalledMoments) {
  StudioModels& models = wiredModels();
  MomentModel& shell = *test::wiredParts().neighbours.moments;
  KitLibraryEntry entry;
  entry.id = QStringLiteral("lab.dugme-ani");
  Moment moment;
  moment.title = QStringLiteral("Düğme anı");
  moment.hold = Moment::Hold{0.6, 1.0, QChar(u'k')};
  QSignalSpy changed(&shell, &Neighbour::changed);
  (void)shell.holdMoments();
  models.momentLibrary.installLoaded(entry, moment, false);
  emit models.moments.revisionChanged();
  EXPECT_GE(changed.count(), 1) << "the shell did not hear of the new moment";
  const std::vector<MomentButton> held = shell.holdMoments();
  const auto found = std::find_if(held.begin(), held.end(), [&](const MomentButton& b) { return b.id == entry.id; });
  ASSERT_NE(found, held.end());
  EXPECT_EQ(found->title, moment.title);
  EXPECT_EQ(found->holdKey, QChar(u'k'));

  const auto& pushAlert = models.momentTriggers.services().pushAlert;
  ASSERT_TRUE(pushAlert);
  ChatMessage follow;
  follow.id = QStringLiteral("tw-takip-2");
  follow.kind = ChatMessage::Follow{};
  const int queued = models.overlay.queuedAlerts();
  pushAlert(follow);
  EXPECT_EQ(models.overlay.queuedAlerts(), queued + 1);
}

// A moment's settings popover offers the sound switch for a moment that
// plays a sound, and not for a silent one.
TEST_F(SeamEffectsTest, AMomentsSettingsOfferTheSoundSwitchOnlyWithSound) {
  const auto& content = wiredModels().momentRows.settingsContent;
  ASSERT_TRUE(content);
  QWidget parent;
  for (const bool sound : {false, true}) {
    SCOPED_TRACE(sound);
    Moment moment;
    moment.id = QStringLiteral("lab.sesli-mi");
    moment.title = QStringLiteral("Sesli mi");
    if (sound) {
      moment.clip = Clip{};
      moment.clip->id = QStringLiteral("ses");
    }
    auto* card = qobject_cast<ItemSettingsCard*>(content(moment, &parent));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->showsSoundRows(), sound);
  }
}

// The shell's page switch for the close-up reaches the page the scene draws.
TEST_F(SeamEffectsTest, TheShellsCloseUpSwitchReachesThePageScene) {
  PageModel* pages = test::wiredParts().neighbours.pages;
  ASSERT_NE(pages, nullptr);
  PageScene& scene = wiredModels().pageScene;
  const bool before = underLock(scene.lock, [&scene] { return scene.closeUp; });
  for (const bool on : {!before, before}) {
    pages->setSceneCloseUp(on);
    EXPECT_EQ(underLock(scene.lock, [&scene] { return scene.closeUp; }), on);
  }
}

// A guest room names the host's platform accounts, one name for each, in
// the go-live window's order.
TEST_F(SeamEffectsTest, TheGuestsNameTheHostsPlatformAccounts) {
  StudioModels& models = wiredModels();
  ASSERT_TRUE(models.guests);
  const auto& names = models.guests->services().accountNames;
  ASSERT_TRUE(names);
  QStringList expected;
  for (const PlatformAccount* account : models.live->destinations().accounts())
    expected.append(account->displayName().value_or(QString()));
  ASSERT_FALSE(expected.isEmpty()) << "the go-live window lists its platforms";
  EXPECT_EQ(names(), expected);
}

// Captions and guests publish the stream's live values again as they change,
// so that a scene's caption and guest values follow.
TEST_F(SeamEffectsTest, CaptionsAndGuestsPublishTheStreamsLiveValues) {
  StudioModels& models = wiredModels();
  LiveCenter& live = *models.live;
  struct Road {
    const char* name;
    std::function<void()> publish;
  };
  std::vector<Road> roads{{"the captions", models.captions.services().liveValues}};
  if (models.guests) roads.push_back({"the guests", models.guests->services().liveValues});
  int published = 0;
  const auto setStreamValues = std::exchange(live.services().setStreamValues,
                                             [&published](const LiveValues&) { ++published; });
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    ASSERT_TRUE(road.publish);
    published = 0;
    road.publish();
    EXPECT_EQ(published, 1);
  }
  live.services().setStreamValues = setStreamValues;
}

// Every message posted while the studio is on the air counts in the
// broadcast's report.
TEST_F(SeamEffectsTest, ChatMessagesCountInTheBroadcastReport) {
  LiveMeter& meter = wiredModels().meter;
  ChatHub::Services& chat = wiredModels().chat.services();
  ASSERT_TRUE(chat.posted);
  ASSERT_FALSE(meter.current()) << "a report was open before the test";
  meter.start(QStringLiteral("Sayım"), QDateTime::currentDateTime());
  ChatMessage message;
  message.id = QStringLiteral("yt-1");
  message.platform = Platform::youtube;
  message.author = QStringLiteral("İzleyici");
  message.text = QStringLiteral("Selam");
  message.time = QDateTime::currentDateTime();
  chat.posted(message, true);
  message.id = QStringLiteral("yt-2");
  chat.posted(message, true);
  EXPECT_EQ(meter.totalMessages(), 2);
  meter.finish({}, std::nullopt);
  meter.flushFiles();
  meter.setPending(std::nullopt);
}

// The privacy settings switch the guard on and off and make it strict; the
// blur switch blurs every shared picture, and shows it when the guard's
// blur-all changes elsewhere.
TEST_F(SeamEffectsTest, ThePrivacySettingsAndTheBlurSwitchDriveTheGuard) {
  StudioModels& models = wiredModels();
  SecretGuard& guard = models.guard();
  const auto read = [&guard](bool SecretGuard::*field) { return underLock(guard.lock, [&] { return guard.*field; }); };
  const std::shared_ptr<SecretGuardServices> settings = models.held().contents.settings.secretGuard;
  ASSERT_TRUE(settings);
  const bool on = read(&SecretGuard::on), hard = read(&SecretGuard::hard);
  settings->setStrict(!hard);
  EXPECT_EQ(read(&SecretGuard::hard), !hard);
  EXPECT_EQ(settings->hard(), !hard);
  settings->setStrict(hard);
  // Switched on by hand and off by the settings: switching it on warms the text recogniser up.
  underLock(guard.lock, [&guard] { guard.on = true; });
  ASSERT_TRUE(settings->on());
  settings->setEnabled(false);
  EXPECT_FALSE(read(&SecretGuard::on));
  EXPECT_FALSE(settings->on());
  underLock(guard.lock, [&guard, on] { guard.on = on; });

  SecretGuardModel* blur = test::wiredParts().neighbours.secretGuard;
  ASSERT_NE(blur, nullptr);
  const bool all = read(&SecretGuard::all);
  underLock(blur->lock, [blur, all] { blur->all = !all; });
  blur->rescanAll();
  EXPECT_EQ(read(&SecretGuard::all), !all);
  guard.setBlurAll(all);
  EXPECT_TRUE(test::waitUntil([blur, all] { return underLock(blur->lock, [blur] { return blur->all; }) == all; }))
      << "the blur switch shows a stale value";
}

// A three.js background registers its scene with the 3D host, which then
// finds it by the background's id.
TEST_F(SeamEffectsTest, AThreeBackgroundRegistersItsSceneWithThe3DHost) {
  const auto& registerItem = wiredModels().backgrounds.threeHost.registerItem;
  ASSERT_TRUE(registerItem);
  KitBackgroundThree three;
  three.id = QStringLiteral("kit:deneme/uc-boyut");
  three.title = QStringLiteral("Üç Boyut");
  const QString source = QStringLiteral("function frame(t) { S.scene.rotation.y = t; }");
  registerItem(three, source);
  const auto found = wiredModels().threeHost.resolve(three.id, std::nullopt);
  ASSERT_TRUE(found) << "the 3D host does not know the background";
  EXPECT_EQ(found->second, source);
}

// A phrase the recognition hears plays the moment it was given to.
TEST_F(SeamEffectsTest, AVoicePhraseHeardPlaysItsMoment) {
  StudioModels& models = wiredModels();
  ASSERT_TRUE(models.captions.services().hearVoice);
  KitLibraryEntry entry;
  entry.id = QStringLiteral("lab.ses-ani");
  Moment moment;
  moment.title = QStringLiteral("Ses anı");
  models.momentLibrary.installLoaded(entry, moment, false);
  const bool voice = models.moments.voice();
  models.moments.setVoice(true);
  models.moments.setPhrase(entry.id, QStringLiteral("yıldız yağmuru"), moment);
  models.captions.services().hearVoice(QStringLiteral("şimdi yıldız yağmuru başlasın"));
  EXPECT_TRUE(test::waitUntil([&] { return models.momentEngine.playingID() == entry.id; }))
      << "the phrase heard played no moment";
  models.momentEngine.stop(entry.id);
  models.moments.setPhrase(entry.id, QString(), moment);
  models.moments.setVoice(voice);
}

// A draft the agent saved shows among the studio's drafts at once, without
// a restart or a rescan of the user's.
TEST_F(SeamEffectsTest, ADraftTheAgentSavedShowsInTheKitListAtOnce) {
  StudioModels& models = wiredModels();
  ASSERT_TRUE(models.held().storePage.chatPanel);
  QWidget parent;
  ASSERT_NE(models.held().storePage.chatPanel(&parent), nullptr);
  ASSERT_TRUE(models.agentChat.draftsChanged);
  auto made = KitLibrary::createDraft({QStringLiteral("Ajan Taslağı"), QString(), QStringLiteral("Ajan"), {},
                                       QStringLiteral("tr"), std::nullopt, std::nullopt}, registeredKitKinds());
  ASSERT_TRUE(made.ok());
  const auto listed = [&] {
    for (const KitLibrary::Package& p : models.kits.packages())
      if (p.dir == made->second) return true;
    return false;
  };
  ASSERT_FALSE(listed()) << "listed before the agent said it saved one";
  models.agentChat.draftsChanged();
  EXPECT_TRUE(listed()) << "the agent's draft is not in the kit list";
}

// The user's quit asks nothing while nothing is on the air, ends the take
// being recorded and waits for it; the 3D host ends with the application
// (the engine a background ran is stopped and a frame asked after starts
// none), and the guard with its queues. A process of its own: the quit is the
// process's one.
TEST(SeamEffectsAtQuit, TheQuitEndsTheTakeAndClosesThe3DHost) {
  if (!qEnvironmentVariableIsSet("PELLAVO_SEAM_QUIT_CHILD")) {
    const test::ChildRun run = test::runTestsInChild("SeamEffectsAtQuit.*", QProcessEnvironment::systemEnvironment(),
                                                     QStringLiteral("PELLAVO_SEAM_QUIT_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  test::wireStudioOnce();
  StudioModels& models = wiredModels();
  QWidget mainWindow;
  wireQuit(models, mainWindow);

  ASSERT_TRUE(three::loadThreeScripts()) << "the Three resources are not set up (scripts/setup-three.sh)";
  KitBackgroundThree three;
  three.id = QStringLiteral("kit:deneme/kapanis");
  three.title = QStringLiteral("Kapanış");
  models.backgrounds.threeHost.registerItem(three, QStringLiteral("function frame(t) {}"));
  three::ThreeHost& host = models.threeHost;
  ThreeBox box;
  box.item = three.id;
  (void)host.threeFrame(QStringLiteral("L"), box, nullptr, 320, 180, 1, true);
  ASSERT_TRUE(host.hasSlot(QStringLiteral("L")));
  const auto engine = host.engines(QStringLiteral("L")).at(0);

  RecordCenter& record = models.record;
  record.startRecording();
  ASSERT_TRUE(record.isRecording()) << record.notice().value_or(QString()).toStdString();

  SecretGuard& guard = models.guard();
  underLock(guard.lock, [&guard] { guard.on = guard.all = false; });

  // The user's quit, inside the event loop it ends. Nothing is on the air:
  // it asks nothing (a question left open would hold the loop, so it is ended).
  QuitSequence& quit = QuitSequence::shared();
  // The take has closed its files by the time the quit's steps are over, and
  // the recording's step ended when it had, not when its share of time ran out.
  std::optional<bool> busyAtEnd;
  QObject::connect(&quit, &QuitSequence::ended, &record, [&] { busyAtEnd = record.busy(); });
  test::LogCapture log;
  QTimer::singleShot(0, &quit, [&quit, &mainWindow] {
    quit.request(QuitSequence::Way::user);
    if (mainWindow.findChild<InWindowSheet*>()) {
      ADD_FAILURE() << "the quit asked whether to end a broadcast that is not on the air";
      QCoreApplication::quit();
    }
  });
  QCoreApplication::exec();
  EXPECT_TRUE(quit.finished());
  EXPECT_EQ(busyAtEnd, false) << "the quit ended before the take had closed its files";
  EXPECT_FALSE(log.contains(QStringLiteral("bitmedi: kayıt"))) << "the recording's step never said it was done";

  // The guard's queues ended with the quit: a picture shared after it is dropped.
  const PixelBufferRef late = PixelBuffer::make(16, 9, PixelFormat::bgra);
  guard.submit(QStringLiteral("kapanis-sonrasi"), late);
  EXPECT_FALSE(models.frames.latest(QStringLiteral("kapanis-sonrasi"))) << "the guard was not closed at quit";
  EXPECT_FALSE(record.isRecording()) << "the quit left the take recording";
  // Busy until the take has closed its files (one with no frame is then put away).
  EXPECT_FALSE(record.busy()) << "the quit did not wait for the take to close";

  EXPECT_FALSE(host.hasSlots());
  {
    std::lock_guard guard(engine->lock());
    EXPECT_TRUE(engine->shared().stopped) << "the background's engine runs on past the quit";
  }
  EXPECT_FALSE(host.threeFrame(QStringLiteral("L"), box, nullptr, 320, 180, 1, true));
  EXPECT_FALSE(host.hasSlots()) << "a frame asked after the quit started an engine";
}

}  // namespace
}  // namespace pellavo
