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
    const std::optional<FrameStore::Frame> stored = FrameStore::shared().latest(road.id);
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
  ASSERT_TRUE(PageScene::shared().onRecord);
  QTemporaryDir folder;
  const std::shared_ptr<Take> take =
      Take::init(folder.filePath(QStringLiteral("sayfa-kaydi")), QStringLiteral("Sayfa"), false, {1280, 720}, false);
  ASSERT_TRUE(take);
  const auto attach = wiredModels().record.attachTake();
  ASSERT_TRUE(attach);
  std::function<void()> detach = attach(take);
  PageScene::shared().onRecord(QStringLiteral("pageAct"), QStringLiteral("perde-2"), 3.0);
  PageScene::shared().onRecord(QStringLiteral("page"), QStringLiteral("sayfa-1"), 4.0);
  if (detach) detach();
  PageScene::shared().onRecord(QStringLiteral("page"), QStringLiteral("sonra"), 5.0);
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
  PageScene& scene = PageScene::shared();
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

// A scene saved with an official look's former id names that look by its
// title in the editor; an id never official names none.
TEST_F(SeamEffectsTest, TheEditorNamesAnOfficialLookByItsFormerId) {
  const auto& looks = wiredModels().sceneEdits.looks;
  ASSERT_TRUE(looks);
  const auto& titles = Look::officialTitles();
  ASSERT_FALSE(titles.empty());
  for (const auto& [old, title] : titles) EXPECT_EQ(looks->legacyTitle(old), title) << old.toStdString();
  EXPECT_EQ(looks->legacyTitle(QStringLiteral("hic-olmamis")), std::nullopt);
}

// The editor shows an installed moment as the studio plays it: its title,
// symbol and length, how it is held, and whether it changes the voice or
// plays a sound; a moment not installed shows as missing.
TEST_F(SeamEffectsTest, TheEditorShowsAnInstalledMomentsFacts) {
  StudioModels& models = wiredModels();
  const EditorLibraries::Lookup& facts = models.editorLibraries.moment;
  ASSERT_TRUE(facts);
  const struct {
    const char* name;
    bool held, voice, sound;
  } cases[] = {{"a plain moment", false, false, false}, {"held, with a voice and a sound", true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KitLibraryEntry entry;
    entry.id = c.held ? QStringLiteral("lab.bilgi-tutulan") : QStringLiteral("lab.bilgi-duz");
    Moment moment;
    moment.title = QStringLiteral("Bilgi anı");
    moment.symbol = QStringLiteral("sparkles");
    moment.duration = 3.5;
    if (c.held) moment.hold = Moment::Hold{0.25, 1.5, std::nullopt};
    if (c.voice) moment.voice = VoiceFX::Settings{};
    if (c.sound) {
      moment.clip = Clip{};
      moment.clip->id = QStringLiteral("ses");
    }
    models.momentLibrary.installLoaded(entry, moment, false);
    const std::optional<EditorLibraries::Facts> seen = facts(entry.id);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->title, moment.title);
    EXPECT_EQ(seen->symbol, moment.symbol);
    EXPECT_EQ(seen->duration, 3.5);
    EXPECT_EQ(seen->hold.has_value(), c.held);
    if (c.held && seen->hold) {
      EXPECT_EQ(seen->hold->attack, 0.25);
      EXPECT_EQ(seen->hold->release, 1.5);
    }
    EXPECT_EQ(seen->voice, c.voice ? std::optional<QString>(entry.id) : std::nullopt);
    EXPECT_EQ(seen->sound, c.sound ? std::optional<QString>(entry.id) : std::nullopt);
  }
  EXPECT_EQ(facts(QStringLiteral("lab.hic-kurulmamis")), std::nullopt);
}

// The editor names an installed look, lens or transition as the studio
// shows it (a lens with its symbol, a transition with its length), and one
// not installed as missing.
TEST_F(SeamEffectsTest, TheEditorNamesInstalledLooksLensesAndTransitions) {
  StudioModels& models = wiredModels();
  const EditorLibraries& libraries = models.editorLibraries;
  ASSERT_TRUE(libraries.look);
  ASSERT_TRUE(libraries.lens);
  ASSERT_TRUE(libraries.transition);

  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:kutu/soluk");
  Look look;
  look.id = entry.id;
  look.title = QStringLiteral("Soluk");
  look.grade = [](LookRGB c) { return LookRGB{c[0] * 0.5f, c[1] * 0.5f, c[2] * 0.5f}; };
  ASSERT_TRUE(models.looks.installItem(entry, look, false));
  std::optional<EditorLibraries::Facts> seen = libraries.look(entry.id);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->title, look.title);

  entry.id = QStringLiteral("kit:kutu/mercek");
  KitLensItem lens;
  lens.lens.id = entry.id;
  lens.lens.title = QStringLiteral("Mercek");
  lens.lens.symbol = QStringLiteral("camera.aperture");
  ASSERT_TRUE(models.lenses.installItem(entry, lens, false));
  seen = libraries.lens(entry.id);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->title, lens.lens.title);
  EXPECT_EQ(seen->symbol, lens.lens.symbol);

  entry.id = QStringLiteral("kit:kutu/gecis");
  KitTransitionItem transition;
  transition.id = entry.id;
  transition.title = QStringLiteral("Geçiş");
  transition.seconds = 1.25;
  ASSERT_TRUE(models.transitions.installItem(entry, transition, false));
  seen = libraries.transition(entry.id);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->title, transition.title);
  EXPECT_EQ(seen->duration, 1.25);

  for (const EditorLibraries::Lookup* lookup : {&libraries.look, &libraries.lens, &libraries.transition})
    EXPECT_EQ((*lookup)(QStringLiteral("kit:yok/hic")), std::nullopt);
}

// The scene inspector offers the installed backgrounds with their
// documents; the editor's renderer plays no transition that is not installed.
TEST_F(SeamEffectsTest, TheEditorListsInstalledBackgroundsAndPlaysOnlyInstalledTransitions) {
  StudioModels& models = wiredModels();
  ASSERT_TRUE(models.editorLibraries.backgrounds);
  QTemporaryDir package;
  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:kutu/zemin");
  entry.folder = package.path();
  entry.origin.item = QStringLiteral("backgrounds/zemin.json");
  KitBackgroundItem item;
  item.id = entry.id;
  item.title = QStringLiteral("Zemin");
  ASSERT_TRUE(models.backgrounds.installItem(entry, item, false));
  const auto listed = models.editorLibraries.backgrounds();
  const auto found = std::find_if(listed.begin(), listed.end(),
                                  [&](const EditorLibraries::BackgroundKit& k) { return k.id == entry.id; });
  ASSERT_NE(found, listed.end()) << "the installed background is not offered";
  EXPECT_EQ(found->title, item.title);
  EXPECT_EQ(found->documentPath, models.backgrounds.documentPath(entry.id));
  EXPECT_TRUE(found->documentPath);

  ASSERT_TRUE(models.editorRenderer.transition);
  EXPECT_FALSE(models.editorRenderer.transition(QStringLiteral("kit:yok/gecis")));
}

// The editor's renderer runs an installed kit transition as the switcher
// would: its kernel, progress curve and past tracks, and its settings' values
// (the authored default here); one without a kernel it does not run.
TEST_F(SeamEffectsTest, TheEditorRunsAnInstalledKitTransitionAsTheSwitcherWould) {
  StudioModels& models = wiredModels();
  ASSERT_TRUE(models.editorRenderer.transition);
  const QJsonArray settings{QJsonObject{{"id", "hiz"}, {"type", "slider"}, {"name", QStringLiteral("Hız")},
                                        {"min", 0}, {"max", 1}, {"default", 0.25}},
                            QJsonObject{{"id", "yazi"}, {"type", "text"}, {"name", QStringLiteral("Yazı")},
                                        {"default", QStringLiteral("Merhaba")}}};
  KitObject object(QJsonObject{{"settings", settings}}, QString(), std::make_shared<KitReport>());
  KitTransitionItem item;
  item.id = QStringLiteral("kit:kutu/cekirdekli");
  item.title = QStringLiteral("Çekirdekli");
  item.settings = KitSetting::validate(object, std::nullopt, KitSetting::Limits::plain());
  ASSERT_EQ(item.settings.size(), 2u);
  item.shader = std::make_shared<KitTransition>();
  item.p = {0.1f, 0.2f, 0.3f, 0.4f};
  item.past = {std::nullopt, std::nullopt};
  KitLibraryEntry entry;
  entry.id = item.id;
  ASSERT_TRUE(models.transitions.installItem(entry, item, false));
  const auto pieces = models.editorRenderer.transition(item.id);
  ASSERT_TRUE(pieces);
  EXPECT_EQ(pieces->shader, item.shader);
  EXPECT_EQ(pieces->p, item.p);
  EXPECT_EQ(pieces->past.size(), 2u);
  ASSERT_FALSE(pieces->settings.empty());
  EXPECT_FLOAT_EQ(pieces->settings[0], 0.25f);
  ASSERT_TRUE(pieces->text);
  EXPECT_EQ(pieces->text->text, QStringLiteral("Merhaba"));
  (void)models.transitions.remove(item.id);

  item.id = QStringLiteral("kit:kutu/cekirdeksiz");
  item.shader = nullptr;
  entry.id = item.id;
  ASSERT_TRUE(models.transitions.installItem(entry, item, false));
  EXPECT_FALSE(models.editorRenderer.transition(item.id));
  (void)models.transitions.remove(item.id);
}

// A caption layer on the canvas has something to show while the sample
// captions run, between their sentences too, and nothing otherwise.
TEST_F(SeamEffectsTest, ACaptionLayerShowsWhileTheSampleCaptionsRun) {
  StudioModels& models = wiredModels();
  const auto& captions = models.sceneEditor.canvas.captions;
  ASSERT_TRUE(captions);
  ASSERT_FALSE(models.captionDemo.running());
  EXPECT_FALSE(captions()) << "nothing said yet";
  models.captionDemo.start();
  EXPECT_TRUE(captions());
  CaptionFeed::shared().clear(true);
  EXPECT_TRUE(captions()) << "a pause between sample sentences hides the layer";
  models.captionDemo.stop();
  CaptionFeed::shared().clear(true);
}

// The scene inspector's background tiles follow the installed backgrounds:
// at once when the kits change, and when the editor is asked to read again.
TEST_F(SeamEffectsTest, TheBackgroundTilesFollowTheInstalledBackgrounds) {
  StudioModels& models = wiredModels();
  ASSERT_TRUE(models.sceneEditor.views.backgroundEditor);
  Background background;
  const EditorViews::BackgroundSection section = models.sceneEditor.views.backgroundEditor(
      start(), [&background] { return background; }, [&background](const Background& b) { background = b; });
  ASSERT_NE(section.view, nullptr);
  const std::unique_ptr<QWidget> view(section.view);
  auto* editor = qobject_cast<BackgroundEditor*>(section.view);
  ASSERT_NE(editor, nullptr);
  editor->selectTab(BackgroundEditor::Tab::motion);
  const auto tiles = [&] { return editor->motionEditor()->tileViews().size(); };
  const size_t before = tiles();

  QTemporaryDir package;
  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:kutu/karo");
  entry.folder = package.path();
  entry.origin.item = QStringLiteral("backgrounds/karo.json");
  KitBackgroundItem item;
  item.id = entry.id;
  item.title = QStringLiteral("Karo");
  ASSERT_TRUE(models.backgrounds.installItem(entry, item, false));
  emit models.moments.revisionChanged();
  EXPECT_EQ(tiles(), before + 1) << "a kit change left the tiles as they were";

  (void)models.backgrounds.remove(entry.id);
  ASSERT_TRUE(section.refresh);
  section.refresh();
  EXPECT_EQ(tiles(), before) << "reading again left the removed background's tile";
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

// The scene editor's guest rows name the guest let into each seat, and no
// one for a seat nobody holds.
TEST_F(SeamEffectsTest, TheEditorsGuestRowsNameTheGuestInEachSeat) {
  StudioModels& models = wiredModels();
  ASSERT_TRUE(models.guestsOn());
  GuestCenter& center = *models.guests;
  ASSERT_TRUE(center.door().admit(QStringLiteral("konuk-adli"), QStringLiteral("oda"), QStringLiteral("Ayşe"),
                                  QStringLiteral("ayse"), {}, {}));
  Guest& guest = *center.guest(QStringLiteral("konuk-adli"));
  EXPECT_EQ(models.sceneEdits.guestName(guest.slot), QStringLiteral("Ayşe"));
  EXPECT_EQ(models.sceneEdits.guestName(guest.slot + 1), std::nullopt);
  center.removeGuest(&guest, false);
  EXPECT_EQ(models.sceneEdits.guestName(guest.slot), std::nullopt);
}

// Without the maker's service there are no guests, and the guest rows name
// no one. A process of its own, wired as the default install.
TEST(SeamEffectsWithoutGuests, TheEditorsGuestRowsNameNoOne) {
  if (!test::wiredAsDefaultInstall()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELLAVO_WIRING_DEFAULT_INSTALL"), QStringLiteral("1"));
    const test::ChildRun run =
        test::runTestsInChild("SeamEffectsWithoutGuests.*", env, QStringLiteral("PELLAVO_SEAM_NO_GUESTS_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  test::wireStudioOnce();
  ASSERT_FALSE(wiredModels().guests);
  for (const int seat : {0, 1, 2}) EXPECT_EQ(wiredModels().sceneEdits.guestName(seat), std::nullopt);
}

// The layer inspector shows a chat layer's, a 3D layer's and a caption
// layer's own editor, and none of them for another layer.
TEST_F(SeamEffectsTest, TheLayerInspectorShowsEachContentLayersEditor) {
  const auto& layerPanel = wiredModels().sceneEditor.views.layerPanel;
  ASSERT_TRUE(layerPanel);
  const NRect frame{0.1, 0.1, 0.4, 0.4};
  const Layer chat = Layer::make(QStringLiteral("Sohbet"), LayerKind::Chat{}, frame);
  const Layer three = Layer::make(QStringLiteral("Üç boyut"), LayerKind::Three{}, frame);
  const Layer caption = Layer::make(QStringLiteral("Altyazı"), LayerKind::Caption{}, frame);
  const Layer text = test::textLayer(QStringLiteral("Yazı"));
  const StudioScene scene = test::makeScene(QStringLiteral("Katmanlar"), {chat, three, caption, text});
  writeScenes({scene});
  Switcher& sw = start();
  sw.setEditingSceneID(scene.id);
  QWidget parent;
  const auto panel = [&](const Layer& layer) { return layerPanel(sw, layer.id, &parent); };
  EXPECT_NE(qobject_cast<ChatLayerEditor*>(panel(chat)), nullptr);
  EXPECT_NE(qobject_cast<three::ThreeLayerEditor*>(panel(three)), nullptr);
  EXPECT_NE(qobject_cast<CaptionLayerEditor*>(panel(caption)), nullptr);
  EXPECT_EQ(panel(text), nullptr);
}

// The scene editor's 3D button lists the installed 3D items, and a pick
// adds the item it names.
TEST_F(SeamEffectsTest, TheEditorsThreePickerAddsTheItemPicked) {
  StudioModels& models = wiredModels();
  interaction::InstalledInteraction installed;
  installed.item.id = QStringLiteral("kit:kutu/kup");
  installed.item.title = QStringLiteral("Küp");
  installed.item.three = true;
  installed.script = interaction::testing::countingScript();
  KitLibraryEntry entry;
  entry.id = installed.item.id;
  ASSERT_TRUE(models.interactionLibrary.installItem(entry, installed, false));
  std::vector<InteractionItem> picked;
  const std::unique_ptr<QWidget> view(
      models.sceneEditor.views.threePicker([&picked](const InteractionItem& item) { picked.push_back(item); }));
  auto* picker = qobject_cast<three::ThreePicker*>(view.get());
  ASSERT_NE(picker, nullptr);
  three::ThreePickerRow* row = nullptr;
  for (three::ThreePickerRow* r : picker->rows())
    if (r->item().id == installed.item.id) row = r;
  ASSERT_NE(row, nullptr) << "the installed 3D item is not listed";
  row->click();
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked.front().id, installed.item.id);
  EXPECT_EQ(picked.front().title, installed.item.title);
  (void)models.interactionLibrary.remove(installed.item.id);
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
                                       QStringLiteral("tr"), std::nullopt, std::nullopt});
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
  EXPECT_FALSE(FrameStore::shared().latest(QStringLiteral("kapanis-sonrasi"))) << "the guard was not closed at quit";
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
