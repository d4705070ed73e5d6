// The adapters the studio's wiring hands its parts, driven through the real
// services behind them: the scene editor's camera matte over the learned
// plates and its screen layers over the shared screen sources, and the
// shell's page model over the page centre and its kits, and the switcher's
// services over the frame store.

#include "app/engine/StudioModels.h"
#include "chat/hub/ChatHub.h"
#include "chat/overlay/LiveOverlay.h"
#include "app/shell/Neighbours.h"
#include "app/updater/UpdateButton.h"
#include "app/updater/UpdatePanel.h"
#include "platforms/account/views/AccountButton.h"
#include "app/content/SectionHeader.h"
#include "store/client/StoreCenter.h"
#include "app/content/StudioContent.h"
#include "app/content/LaunchOptions.h"
#include "app/tests/StudioWiringOnce.h"
#include "agent/core/AgentProcess.h"
#include "app/wiring/AgentWiring.h"
#include "app/wiring/KitLibraryWiring.h"
#include "app/wiring/LiveWiring.h"
#include "app/wiring/QuitWiring.h"
#include "app/wiring/ScreensWiring.h"
#include "app/wiring/ShellHeld.h"
#include "editor/window/VideoEditorWindows.h"
#include "app/engine/StudioEngine.h"
#include "engine/compositor/Compositor.h"
#include "engine/frames/FrameStore.h"
#include "engine/renderer/RendererServices.h"
#include "platform/picture/PixelBuffer.h"
#include "app/wiring/UnderLock.h"
#include "live/pageview/PageViewScene.h"
#include "studio/ambient/AmbientFeed.h"
#include "studio/mixer/AVSyncCenter.h"
#include "engine/livedata/DataSources.h"
#include "live/golive/LiveBroadcast.h"
#include "live/golive/LiveCenter.h"
#include "engine/sceneedits/EditorServices.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "control/remote/RemoteServer.h"
#include "engine/recording/RecordCenter.h"
#include "guests/model/GuestCenter.h"
#include "guests/model/GuestRooms.h"
#include "guests/views/GuestDoorPanel.h"
#include "app/settings/ItemSettingsCard.h"
#include "kits/lens/LensLibrary.h"
#include "kits/transition/TransitionLibrary.h"
#include "engine/switcher/Transitions.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/engine/MomentEngine.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "output/takes/Take.h"
#include "platforms/feeds/StreamPlans.h"
#include "kits/library/ItemSettings.h"
#include "onair/three/views/ThreePicker.h"
#include "store/marketplace/views/MarketplaceView.h"
#include "studio/widgets/color/ColorField.h"
#include "studio/widgets/color/ColorShelves.h"
#include "studio/navigation/Navigation.h"
#include "kits/library/KitSetting.h"
#include "kits/moments/Moment.h"
#include "kits/validation/KitReport.h"
#include "sources/screen/guard/SecretGuard.h"
#include "store/review/ReviewCenter.h"
#include "store/views/media/StoreLive.h"
#include "studio/sceneslibrary/SceneTemplates.h"
#include "studio/widgets/InWindowSheet.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/QuitSequence.h"
#include "support/SettingsKeys.h"
#include "kits/looks/LookLibrary.h"
#include "kits/page/PageLibrary.h"
#include "live/desk/LiveWidget.h"
#include "app/settings/SettingsServices.h"
#include "live/pageview/PageCenter.h"
#include "sources/screen/capture/ScreenSources.h"
#include "sources/screen/cards/ScreenCards.h"
#include "sources/screen/picker/ScreenPickerView.h"
#include "studio/sceneeditor/shell/SceneEditorServices.h"
#include "test/support/ChildRun.h"
#include "test/support/LogCapture.h"
#include "test/support/FinishTask.h"
#include "kits/library/KitLibrary.h"
#include "editor/panels/EditorEffects.h"
#include "test/support/WaitUntil.h"
#include "vision/matte/MattePlate.h"
#include "app/wiring/KitKindRegistry.h"

#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAbstractButton>
#include <QApplication>
#include <QProcessEnvironment>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QJsonArray>
#include <QJsonObject>
#include <QLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace pellavo::test {
namespace {

// How many connections a signal of an object has (a protected count of QObject's).
struct Receivers : QObject {
  static int of(const QObject* object, const char* signal) { return (object->*(&Receivers::receivers))(signal); }
};

class StudioAdaptersTest : public SwitcherTest {
 protected:
  static void SetUpTestSuite() { wireStudioOnce(); }
};

// A plate learned earlier, as its files are left on disk.
void writePlate(const QString& source, const QDateTime& date) {
  const QString base = matte::MattePlate::shared()->plateURL(source);
  ASSERT_TRUE(QDir().mkpath(QFileInfo(base).path()));
  QImage image(8, 8, QImage::Format_RGBA8888);
  image.fill(Qt::darkGray);
  ASSERT_TRUE(image.save(base + QStringLiteral(".png")));
  QFile json(base + QStringLiteral(".json"));
  ASSERT_TRUE(json.open(QIODevice::WriteOnly));
  json.write(QStringLiteral(R"({"noise":0.01,"date":%1,"width":8,"height":8,"source":"%2"})")
                 .arg(double(date.toMSecsSinceEpoch()) / 1000.0, 0, 'f', 3)
                 .arg(source)
                 .toUtf8());
}

// What the editor's matte row shows of a camera's plate is the plate's own
// state: none, learned on a date, or found moved since that date.
TEST_F(StudioAdaptersTest, TheEditorsMatteShowsEachCamerasPlate) {
  EditorMatte& matte = *wiredModels().sceneEdits.matte;
  const QDateTime learned = QDateTime::fromMSecsSinceEpoch(1700000000000, QTimeZone::utc());
  using Kind = EditorMatte::Plate::Kind;
  const struct {
    const char* source;
    bool written;
    bool moved;
    EditorMatte::Plate expected;
  } cases[] = {
      {"av:plaka-yok", false, false, {}},
      {"av:plaka-hazir", true, false, {Kind::ready, 0, 0, learned}},
      {"av:plaka-oynadi", true, true, {Kind::moved, 0, 0, learned}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const QString source = QString::fromLatin1(c.source);
    if (c.written) writePlate(source, learned);
    if (c.moved) matte::MattePlate::shared()->reportDifference(source, 0.6);
    EXPECT_EQ(matte.plate(source), c.expected);
    matte::MattePlate::shared()->forget(source);
  }
  // No camera is being separated here: there is no quality to show.
  EXPECT_FALSE(matte.status(QStringLiteral("av:plaka-yok")));
}

// The editor's learn button learns the camera's plate, and its row shows each
// step: the countdown's seconds, the capture's share, then the plate's date.
TEST_F(StudioAdaptersTest, TheEditorsMatteLearnsACamerasPlateStepByStep) {
  EditorMatte& matte = *wiredModels().sceneEdits.matte;
  matte::MattePlate& plates = *matte::MattePlate::shared();
  using Kind = EditorMatte::Plate::Kind;
  const QString source = QStringLiteral("av:plaka-ogren");
  const PixelBufferRef picture = PixelBuffer::make(16, 16, PixelFormat::bgra);
  ASSERT_TRUE(picture);
  matte.learn(source);
  plates.drain();
  std::vector<int> countdown;
  for (int i = 0; i < 3; ++i) {
    const EditorMatte::Plate p = matte.plate(source);
    if (p.kind == Kind::countdown) countdown.push_back(p.seconds);
    clock.advance(1);
    plates.drain();
  }
  EXPECT_EQ(countdown, (std::vector<int>{3, 2, 1}));
  // A new picture every 25 ms of the camera's clock, as long as the capture lasts.
  double share = 0;
  for (int i = 0; i < 400 && matte.plate(source).kind != Kind::ready; ++i) {
    wiredModels().frames.put(picture, source);
    clock.advance(0.025);
    plates.drain();
    const EditorMatte::Plate p = matte.plate(source);
    if (p.kind == Kind::capturing) share = std::max(share, p.share);
  }
  const EditorMatte::Plate learned = matte.plate(source);
  EXPECT_EQ(learned.kind, Kind::ready);
  EXPECT_TRUE(learned.date.isValid());
  EXPECT_GT(share, 0.0);
  EXPECT_LE(share, 1.0);
  matte.forget(source);
  wiredModels().frames.remove(source);
  EXPECT_EQ(matte.plate(source), EditorMatte::Plate{});
}

// The switcher's start has the sync check look for drift on the studio's
// timer, knowing whether the studio is on the air from the broadcast.
TEST_F(StudioAdaptersTest, TheSwitchersStartHasTheSyncCheckFollowTheBroadcast) {
  const StudioSwitcherSetup setup = studioSwitcherSetup(wiredModels());
  ASSERT_NE(setup.switcher.services, nullptr);
  setup.switcher.services->startAVSyncSuggestions();
  AVSyncCenter& sync = wiredModels().sync;
  ASSERT_NE(sync.suggestionTimer(), nullptr);
  EXPECT_TRUE(sync.suggestionTimer()->isActive());
  ASSERT_TRUE(sync.isLive);
  LiveBroadcast& broadcast = wiredModels().live->broadcast();
  for (const bool live : {true, false}) {
    SCOPED_TRACE(live);
    broadcast.setPhase(live ? LivePhase::live() : LivePhase::idle());
    EXPECT_EQ(sync.isLive(), live);
  }
}

// The studio's engine hands its small copies of the program to the feed the
// stage's glow reads, and works them out only while a glow is on screen.
TEST_F(StudioAdaptersTest, TheEngineFeedsTheStagesGlow) {
  StudioModels& models = wiredModels();
  EXPECT_EQ(models.stageServices.ambient, &models.ambient);
  StudioSwitcherSetup setup = studioSwitcherSetup(models);
  const Compositor::Options options = studioEngineOptions(models.defaults, std::move(setup.engine), setup.services);
  ASSERT_TRUE(options.neighbours.ambientWanted);
  ASSERT_TRUE(options.neighbours.ambient);
  EXPECT_FALSE(options.neighbours.ambientWanted());
  models.ambient.join();
  EXPECT_TRUE(options.neighbours.ambientWanted());
  const PixelBufferRef average = PixelBuffer::make(4, 2, PixelFormat::bgra);
  ASSERT_TRUE(average);
  options.neighbours.ambient(*average);
  const std::optional<AmbientFeed::Snapshot> snapshot = models.ambient.ready();
  models.ambient.leave();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->width, 4);
}

// The studio's engine draws the page the page centre puts on the air, and
// stops tracking the program's faces while it shows.
TEST_F(StudioAdaptersTest, TheEngineDrawsThePageOnTheAir) {
  StudioModels& models = wiredModels();
  StudioSwitcherSetup setup = studioSwitcherSetup(models);
  const Compositor::Options options = studioEngineOptions(models.defaults, std::move(setup.engine), setup.services);
  ASSERT_TRUE(options.neighbours.pageShown);
  PageScene& scene = models.pageScene;
  const bool before = underLock(scene.lock, [&scene] { return scene.shown; });
  for (const bool shown : {!before, before}) {
    underLock(scene.lock, [&scene, shown] { scene.shown = shown; });
    EXPECT_EQ(options.neighbours.pageShown(), shown);
  }
}

// The broadcast's encoder reads the program sound the studio's mix writes,
// not a silent tap of the live centre's own; the switcher's engine hears the
// mix's channels through the mix's own scope, so audio-reactive layers move.
TEST_F(StudioAdaptersTest, TheBroadcastAndTheEngineHearTheStudiosMix) {
  StudioModels& models = wiredModels();
  ASSERT_NE(models.live, nullptr);
  EXPECT_EQ(models.live->services().sound, models.audio.heldLiveTap());
  const StudioSwitcherSetup setup = studioSwitcherSetup(models);
  EXPECT_EQ(setup.services.scope, models.audio.scope());
}

// The moments' kit effects that show past frames read the history the
// studio's frame engine records into.
TEST_F(StudioAdaptersTest, TheMomentsShowThePastFramesTheEngineRecords) {
  StudioModels& models = wiredModels();
  EXPECT_EQ(models.momentEngine.history, &models.frameHistory);
}

// The moments' kit effects read the body tracker the studio's program pass
// feeds, not one that nothing feeds.
TEST_F(StudioAdaptersTest, TheMomentsReadTheBodiesTheProgramPassFeeds) {
  StudioModels& models = wiredModels();
  EXPECT_EQ(models.momentEngine.tracker, &models.bodies);
  const StudioSwitcherSetup setup = studioSwitcherSetup(models);
  ASSERT_TRUE(setup.services.tracking);
  EXPECT_EQ(setup.services.tracking, models.tracking());
}

// The hub's highlighted message is the overlay's chat card on air, and taking
// it off takes the card down.
TEST_F(StudioAdaptersTest, TheHighlightedMessageIsTheChatCardOnAir) {
  StudioModels& models = wiredModels();
  models.chat.setHighlighted(std::nullopt);
  std::vector<QString> records;
  models.overlay.setOnRecord([&](const QString& kind, const std::optional<ChatMessage>&, double) { records.push_back(kind); });
  ChatMessage message;
  message.id = QStringLiteral("vurgu-1");
  message.author = QStringLiteral("İzleyici");
  message.text = QStringLiteral("Merhaba");
  models.chat.setHighlighted(message);
  models.chat.setHighlighted(std::nullopt);
  models.overlay.setOnRecord(nullptr);
  EXPECT_EQ(records, (std::vector<QString>{"chat", "chatOff"}));
}

// A moment fired while the studio records goes into the take's decision
// list, and one fired after the take ended into no take.
TEST_F(StudioAdaptersTest, AMomentFiredWhileRecordingIsWrittenIntoTheTake) {
  KitLibraryEntry entry;
  entry.id = QStringLiteral("lab.kayit-ani");
  Moment moment;
  moment.title = QStringLiteral("Kayıt anı");
  wiredModels().momentLibrary.installLoaded(entry, moment, false);
  MomentModel& shell = *wiredParts().neighbours.moments;
  shell.start();
  QTemporaryDir folder;
  const std::shared_ptr<Take> take =
      Take::init(folder.filePath(QStringLiteral("kayit")), QStringLiteral("Deneme"), false, {1280, 720}, false);
  ASSERT_TRUE(take);
  const auto attach = wiredModels().record.attachTake();
  ASSERT_TRUE(attach);
  const std::function<void()> detach = attach(take);
  const auto momentLines = [&] {
    take->flushLog();
    QFile log(take->folder() + QStringLiteral("/log.jsonl"));
    int count = 0;
    if (!log.open(QIODevice::ReadOnly)) return count;
    for (const QByteArray& line : log.readAll().split('\n'))
      if (line.contains(R"("k":"moment")") && line.contains(entry.id.toUtf8())) ++count;
    return count;
  };
  shell.fire(entry.id);
  EXPECT_TRUE(waitUntil([&] { return momentLines() == 1; }));
  wiredModels().momentEngine.stop(entry.id);
  if (detach) detach();
  wiredModels().moments.fire(entry.id);
  EXPECT_TRUE(waitUntil([&] { return wiredModels().moments.lastFired() == entry.id; }));
  wiredModels().momentEngine.stop(entry.id);
  EXPECT_EQ(momentLines(), 1);
  take->stop(0, [](const Result<QString>&) {});
}

// The kit library reads which kits the scenes came from in the studio it is
// attached to, and in none before.
TEST_F(StudioAdaptersTest, TheKitLibraryReadsTheOriginsOfTheAttachedStudiosScenes) {
  StudioScene fromKit = makeScene(QStringLiteral("Kitten"));
  fromKit.origin = SceneOrigin{QStringLiteral("store.duzen"), QStringLiteral("1.0.0"), QStringLiteral("scenes/a.json"),
                               QStringLiteral("r1")};
  writeScenes({makeScene(QStringLiteral("Kendi")), fromKit});
  Switcher& sw = start();
  EXPECT_EQ(test::wiredModels().kits.services.sceneOrigins(), std::nullopt);
  attachKitLibrary(wiredModels().kits, sw);
  const auto origins = test::wiredModels().kits.services.sceneOrigins();
  ASSERT_TRUE(origins);
  EXPECT_EQ(*origins, std::vector<SceneOrigin>{*fromKit.origin});
}

// The sample plans the plans window shows when asked for them are the
// studio's own plans, held in memory only.
TEST_F(StudioAdaptersTest, TheSamplePlansAreTheStudiosOwnAndStayInMemory) {
  StreamPlans& plans = wiredModels().streamPlans;
  ASSERT_TRUE(plans.plans().isEmpty()) << "a plan made before the test";
  QSignalSpy changed(&plans, &StreamPlans::plansChanged);
  StudioPlans(wiredModels()).loadDemo();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(plans.plans().size(), 3);
  EXPECT_TRUE(plans.transient());
  EXPECT_FALSE(QFileInfo::exists(plans.filePath()));
  plans.clearInMemory();
}

// The shell's page model opens an installed page kit on the page centre,
// names it, closes it, and tells the shell whenever the centre changes; the
// phone lists the page, marked while it is open.
TEST_F(StudioAdaptersTest, ThePageModelOpensNamesAndClosesTheInstalledPage) {
  StudioModels& models = wiredModels();
  PageModel& model = *wiredParts().neighbours.pages;
  PageCenter& center = *models.pages;
  ASSERT_TRUE(center.pages().empty()) << "a page kit installed before the test";
  EXPECT_EQ(model.chosenPage(), std::nullopt);

  QSignalSpy told(&model, &Neighbour::changed);
  center.setComment(QStringLiteral("Harika yayın"));
  EXPECT_EQ(told.count(), 1);

  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:sayfa/kanal");
  PageItem page;
  page.id = entry.id;
  page.title = QStringLiteral("Kanal");
  ASSERT_TRUE(models.pageKits.installItem(entry, page, false));
  model.open(entry.id);
  EXPECT_TRUE(center.isOpen());
  EXPECT_TRUE(model.isOpen());
  EXPECT_EQ(model.chosenPage(), std::optional(entry.id));
  RemoteServices& phone = *models.remote->services();
  const auto phonePage = [&]() -> std::optional<RemoteServices::Page> {
    for (const RemoteServices::Page& p : phone.pages())
      if (p.id == entry.id) return p;
    return std::nullopt;
  };
  ASSERT_TRUE(phonePage());
  EXPECT_EQ(phonePage()->title, QStringLiteral("Kanal"));
  EXPECT_TRUE(phonePage()->open);
  model.close();
  EXPECT_FALSE(center.isOpen());
  EXPECT_FALSE(model.isOpen());
  ASSERT_TRUE(phonePage());
  EXPECT_FALSE(phonePage()->open);

  // A page removed from the kit library while it is on the air leaves the air at once.
  model.open(entry.id);
  ASSERT_TRUE(center.isOpen());
  EXPECT_TRUE(test::wiredModels().kits.services.ports[QStringLiteral("page")].remove(entry.id));
  EXPECT_FALSE(center.isOpen());
  EXPECT_FALSE(phonePage());
  center.setComment(QString());
}

// A screen the editor adds joins the studio's shared screen sources, and the
// editor lists the shared sources back.
TEST_F(StudioAdaptersTest, TheEditorsScreensAreTheStudiosSharedSources) {
  const QString id = QStringLiteral("screen:editor-ekrani");
  wiredModels().sceneEdits.screens->add({id, QStringLiteral("Ekran 2"), QSizeF(1920, 1080), QSizeF(1920, 1080)});
  const auto& shared = wiredModels().held().screens.sources->sources();
  const auto added = std::find_if(shared.begin(), shared.end(), [&](const screen::ScreenSource& s) { return s.id == id; });
  ASSERT_NE(added, shared.end());
  EXPECT_EQ(added->name, QStringLiteral("Ekran 2"));
  EXPECT_EQ(added->kind, screen::ScreenSource::Kind::display);
  const auto listed = wiredModels().sceneEdits.screens->sources();
  const auto back = std::find_if(listed.begin(), listed.end(), [&](const ScreenSource& s) { return s.id == id; });
  ASSERT_NE(back, listed.end());
  EXPECT_EQ(back->name, QStringLiteral("Ekran 2"));
  EXPECT_EQ(back->contentSize, std::optional(QSizeF(1920, 1080)));
}

// A screen layer's inspector cards (the studio's own windows, the secret
// guard) sit in one flush column; the picker opens as a sheet over its parent
// and is gone once closed.
TEST_F(StudioAdaptersTest, TheEditorsScreenCardsAndPickerOpenOverTheirParent) {
  QWidget parent;
  parent.resize(400, 800);
  parent.show();
  QWidget* cards = test::wiredModels().sceneEditor.views.screens->cards(QStringLiteral("screen:editor-ekrani"), &parent);
  ASSERT_NE(cards, nullptr);
  auto* self = cards->findChild<screen::SelfShareCard*>();
  auto* guard = cards->findChild<screen::SecretGuardCard*>();
  ASSERT_NE(self, nullptr);
  ASSERT_NE(guard, nullptr);
  cards->setFixedWidth(320);
  cards->adjustSize();
  cards->layout()->activate();
  for (const QWidget* card : {static_cast<QWidget*>(self), static_cast<QWidget*>(guard)}) {
    EXPECT_EQ(card->x(), 0);
    EXPECT_EQ(card->width(), 320);
  }
  EXPECT_EQ(self->y(), 0);
  EXPECT_EQ(guard->y(), self->geometry().bottom() + 1);

  test::wiredModels().sceneEditor.views.screens->pick(&parent, {});
  QPointer<screen::ScreenPickerView> sheet = parent.findChild<screen::ScreenPickerView*>();
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->isVisible());
  sheet->close();
  // The test runs inside the application's loop, whose deferred deletions a
  // nested wait never reaches: they are sent here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(sheet.isNull());
}

// A simulated camera's test pattern draws into the frame store under the
// camera's own id; stopped, its picture leaves the store.
TEST_F(StudioAdaptersTest, ASimulatedCamerasTestPatternDrawsUnderItsIdUntilStopped) {
  const StudioSwitcherSetup setup = studioSwitcherSetup(wiredModels());
  ASSERT_NE(setup.switcher.services, nullptr);
  const QString id = QStringLiteral("av:deneme-deseni");
  wiredModels().frames.remove(id);
  setup.switcher.services->startTestPattern(id, QStringLiteral("Deneme"), QStringLiteral("Kamera"), 0.3);
  EXPECT_TRUE(waitUntil([&] { return wiredModels().frames.latest(id).has_value(); }));
  setup.switcher.services->stopTestPattern(id);
  EXPECT_TRUE(waitUntil([&] { return !wiredModels().frames.latest(id).has_value(); }));
}

// The shell opens and closes the floating live window, over the studio it
// was handed, through its model.
TEST_F(StudioAdaptersTest, TheShellOpensAndClosesTheLiveWindow) {
  LiveWidgetModel& model = *wiredParts().neighbours.liveWidget;
  LiveWidget& widget = *wiredModels().liveWidget;
  ASSERT_FALSE(widget.isOpen());
  widget.handOver(start());
  model.open();
  EXPECT_TRUE(widget.isOpen());
  EXPECT_TRUE(model.isOpen());
  model.close();
  EXPECT_FALSE(widget.isOpen());
}

// The scene editor's look picker lists the kit looks the studio installed,
// and grades a layer's picture with the one it names.
TEST_F(StudioAdaptersTest, TheEditorsLookPickerListsTheKitLooks) {
  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:kutu/eski");
  Look look;
  look.id = entry.id;
  look.title = QStringLiteral("Eski film");
  look.category = LookCategory::retro;
  look.grade = [](LookRGB c) { return LookRGB{c[0] * 0.9f, c[1] * 0.8f, c[2] * 0.7f}; };
  ASSERT_TRUE(wiredModels().looks.installItem(entry, look, false));
  const auto looks = wiredModels().sceneEdits.looks->looks();
  const auto found = std::find_if(looks.begin(), looks.end(), [&](const EditorLook& l) { return l.id == entry.id; });
  ASSERT_NE(found, looks.end());
  EXPECT_EQ(found->title, QStringLiteral("Eski film"));
  EXPECT_EQ(found->category, EditorLook::Category::retro);

  // A layer's look is found by its id and graded onto the layer's picture;
  // an id nothing installs, and a picture with nothing in it, give nothing.
  EditorLooks& editor = *wiredModels().sceneEdits.looks;
  ASSERT_TRUE(editor.find(entry.id));
  EXPECT_EQ(editor.find(entry.id)->title, QStringLiteral("Eski film"));
  EXPECT_FALSE(editor.find(QStringLiteral("kit:kutu/yok")));
  QImage picture(16, 9, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::darkCyan);
  const std::optional<QImage> graded = editor.apply(picture, entry.id);
  ASSERT_TRUE(graded);
  EXPECT_EQ(graded->size(), picture.size());
  EXPECT_FALSE(editor.apply(picture, QStringLiteral("kit:kutu/yok")));
  EXPECT_FALSE(editor.apply(QImage(), entry.id));
  (void)wiredModels().looks.removePackage(entry.id);
}

// The program's layers wear the kit looks the studio installed, and no look
// nothing installs.
TEST_F(StudioAdaptersTest, TheProgramsLayersKnowTheInstalledKitLooks) {
  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:kutu/sicak");
  Look look;
  look.id = entry.id;
  look.title = QStringLiteral("Sıcak");
  look.grade = [](LookRGB c) { return LookRGB{c[0], c[1] * 0.9f, c[2] * 0.7f}; };
  ASSERT_TRUE(wiredModels().looks.installItem(entry, look, false));
  LayerLooks& looks = *wiredModels().renderer.looks;
  EXPECT_TRUE(looks.hasLook(entry.id));
  EXPECT_FALSE(looks.hasLook(QStringLiteral("kit:kutu/yok")));
  (void)wiredModels().looks.removePackage(entry.id);
  EXPECT_FALSE(looks.hasLook(entry.id));
}

// The shell's switcher, as the studio makes it, hands the floating live
// window its studio: the shell hears the window open and close, and the
// guests' door knows whether it is open.
TEST_F(StudioAdaptersTest, TheShellsSwitcherHandsTheLiveWindowItsStudio) {
  std::unique_ptr<SwitcherModel> made = wiredParts().makeSwitcher();
  ASSERT_TRUE(made);
  LiveWidgetModel& model = *wiredParts().neighbours.liveWidget;
  ASSERT_TRUE(wiredModels().guestDoor->liveWindowOpen);
  QSignalSpy told(&model, &Neighbour::changed);
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open);
    if (open) model.open();
    else model.close();
    EXPECT_EQ(model.isOpen(), open);
    EXPECT_EQ(wiredModels().guestDoor->liveWindowOpen(), open);
  }
  EXPECT_EQ(told.count(), 2);
}

// What was made before the shell's switcher reaches the switcher it makes:
// the sync checks watch its cameras, the go-live cover is taken from its
// frame engine and the video editor's inspector lists its scenes.
TEST_F(StudioAdaptersTest, WhatWasMadeBeforeTheShellsSwitcherReachesIt) {
  const std::unique_ptr<SwitcherModel> made = wiredParts().makeSwitcher();
  ASSERT_TRUE(made);
  Switcher& sw = static_cast<SwitcherAdapter&>(*made).switcher();
  ASSERT_NE(sw.engine(), nullptr);
  AVSyncCenter& sync = wiredModels().sync;
  ASSERT_TRUE(sync.switcher);
  EXPECT_EQ(sync.switcher(), &sw);
  const LiveCover::Engine& cover = wiredModels().held().liveCover->engine();
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover(), sw.engine());
  const auto& editorStudio = wiredModels().editorWindows.services().studio;
  ASSERT_TRUE(editorStudio);
  EXPECT_EQ(editorStudio(), &sw);
}

// The kit settings cards the wiring makes away from a settings page, a moment
// row's popover and the video editor's moment card, offer the scene colours of
// the switcher the shell made.
TEST_F(StudioAdaptersTest, KitCardsAwayFromTheSceneEditorOfferTheShellsSceneColours) {
  const std::unique_ptr<SwitcherModel> made = wiredParts().makeSwitcher();
  ASSERT_TRUE(made);
  Switcher& sw = static_cast<SwitcherAdapter&>(*made).switcher();
  const std::optional<StudioScene> edited = sw.editingScene();
  ASSERT_TRUE(edited);
  const std::vector<RGBA> expected = gatherSceneColors(*edited, ColorPanel::kSceneColorLimit);
  ASSERT_FALSE(expected.empty());
  KitSetting tint;
  tint.id = QStringLiteral("renk");
  tint.name = QStringLiteral("Renk");
  tint.kind = KitSetting::Color{};
  tint.color = QStringLiteral("#FF0000");
  Moment moment;
  moment.id = QStringLiteral("kit:ornek/renk");
  moment.settings = {tint};
  const auto& rowCard = wiredModels().momentRows.settingsContent;
  const auto& editorCard = wiredModels().editorWindows.services().kitSettingsCard;
  ASSERT_TRUE(rowCard);
  ASSERT_TRUE(editorCard);
  QWidget window;
  window.resize(420, 300);
  const std::pair<const char*, QWidget*> cards[] = {{"moment row", rowCard(moment, &window)},
                                                    {"video editor", editorCard(moment.id, moment.settings, [] {})}};
  window.show();
  for (const auto& [name, card] : cards) {
    SCOPED_TRACE(name);
    auto* settings = qobject_cast<ItemSettingsCard*>(card);
    ASSERT_NE(settings, nullptr);
    settings->setParent(&window);
    settings->show();
    auto* field = qobject_cast<ColorField*>(settings->controlFor(tint.id));
    ASSERT_NE(field, nullptr);
    field->setOpen(true);
    ASSERT_NE(field->panel(), nullptr);
    EXPECT_EQ(field->panel()->sceneColors(), expected);
    field->setOpen(false);
  }
}

// The switcher the shell makes is where the scene editor's 3D picker sends
// its store button: the store's interactions, where 3D packages are sold.
TEST_F(StudioAdaptersTest, TheThreePickersStoreButtonOpensTheStoreOverTheShellsSwitcher) {
  const std::unique_ptr<SwitcherModel> made = wiredParts().makeSwitcher();
  ASSERT_TRUE(made);
  Switcher& sw = static_cast<SwitcherAdapter&>(*made).switcher();
  ASSERT_TRUE(wiredModels().threeStore.open);
  wiredModels().threeStore.open();
  EXPECT_EQ(Navigation::of(sw).section(), AppSection::market);
  EXPECT_EQ(wiredModels().marketRoute.pending, StoreRoute::category(QStringLiteral("etkilesimler")));
  wiredModels().marketRoute.pending.reset();
}

// A store kit installed on this computer: the editor's effects library,
// loaded, names a store item's tile by the package the item installed, and
// says the store's lists could not be had (nothing answers here).
TEST_F(StudioAdaptersTest, TheEditorsEffectsNameAStoreItemByThePackageItInstalled) {
  const std::vector<KitLibrary::Listed> shipped = KitLibrary::scanBuiltIn();
  ASSERT_FALSE(shipped.empty());
  const QString folder = KitLibrary::rootURL() + QStringLiteral("/store/efekt-kiti");
  std::filesystem::remove_all(folder.toStdString());
  ASSERT_TRUE(QDir().mkpath(folder));
  std::filesystem::copy(shipped.front().second.toStdString(), folder.toStdString(),
                        std::filesystem::copy_options::recursive);
  KitManifest manifest = shipped.front().first;
  manifest.id = QStringLiteral("store.efekt-kiti");
  manifest.origin = {QStringLiteral("store"), QStringLiteral("liste-efekt"), std::nullopt};
  ASSERT_TRUE(KitManifest::writeIntegrity(manifest, folder, registeredKitKinds()).ok());

  EditorEffects& effects = wiredModels().editorEffects;
  ASSERT_TRUE(effects.hasStore());
  // Later than any earlier load's age allows: the lists are asked for again.
  const auto now = effects.now;
  effects.now = [] { return QDateTime::currentDateTimeUtc().addDays(1); };
  finish(effects.load());
  EXPECT_TRUE(effects.offline());
  EditorEffects::Tile tile;
  tile.id = QStringLiteral("kit:eski/sohbet");
  tile.storeItem = QStringLiteral("liste-efekt");
  EXPECT_EQ(effects.resolved(tile).id, QStringLiteral("kit:store.efekt-kiti/sohbet"));
  tile.storeItem = QStringLiteral("liste-yok");
  EXPECT_EQ(effects.resolved(tile).id, tile.id);
  effects.now = now;
  std::filesystem::remove_all(folder.toStdString());
}

// The transitions' settings name a store kit's creator as its package on
// this computer records it, read from disk even before the store read its
// packages; a kit of this computer's own has no creator to name.
TEST_F(StudioAdaptersTest, TheTransitionsSettingsNameAStoreKitsCreatorFromItsPackage) {
  StoreCenter& store = wiredModels().store;
  store.rebuildPackages();
  ASSERT_TRUE(store.installed().empty()) << "a store kit installed before the test";
  const std::vector<KitLibrary::Listed> shipped = KitLibrary::scanBuiltIn();
  ASSERT_FALSE(shipped.empty());
  const QString folder = KitLibrary::rootURL() + QStringLiteral("/store/yapimci-kiti");
  ASSERT_TRUE(QDir().mkpath(folder));
  std::filesystem::copy(shipped.front().second.toStdString(), folder.toStdString(),
                        std::filesystem::copy_options::recursive);
  KitManifest manifest = shipped.front().first;
  manifest.id = QStringLiteral("store.yapimci-kiti");
  manifest.author.name = QStringLiteral("Atölye Ada");
  manifest.origin = {QStringLiteral("store"), QStringLiteral("liste-yapimci"), std::nullopt};
  ASSERT_TRUE(KitManifest::writeIntegrity(manifest, folder, registeredKitKinds()).ok());

  TransitionKitServices& kits = *test::wiredModels().held().contents.settings.transitionKits;
  const std::optional<StoreCreator> creator = kits.creator(QStringLiteral("store.liste-yapimci"));
  ASSERT_TRUE(creator);
  EXPECT_EQ(creator->displayName, QStringLiteral("Atölye Ada"));
  EXPECT_FALSE(creator->official);
  EXPECT_FALSE(kits.creator(QStringLiteral("local.kendi")));
  std::filesystem::remove_all(folder.toStdString());
  store.rebuildPackages();
}

// Store previews hold still while the studio streams or records: each change
// of the broadcast's phase and of the recording has them look again.
TEST_F(StudioAdaptersTest, TheStorePreviewsLookAgainWhenTheStudioStreamsOrRecords) {
  StoreLive& previews = StoreLive::shared();
  LiveBroadcast& broadcast = wiredModels().live->broadcast();
  RecordCenter& record = wiredModels().record;
  ASSERT_TRUE(waitUntil([&] { return !previews.pending(); }));
  const struct {
    const char* change;
    std::function<void()> make;
    bool busy;
  } changes[] = {
      {"on the air", [&] { broadcast.setPhase(LivePhase::live()); }, true},
      {"off the air", [&] { broadcast.setPhase(LivePhase::idle()); }, false},
      {"the recording changed", [&] { emit record.changed(); }, false},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    c.make();
    EXPECT_TRUE(previews.pending());
    EXPECT_EQ(StoreLive::shared().services().studioBusy(), c.busy);
    EXPECT_TRUE(waitUntil([&] { return !previews.pending(); }));
  }
}

// The launch's store trial, which runs only against a trial service (here one
// nothing answers): it reads the kit drafts anew, tries to publish each and
// says how it went, and adds the first layout of the drafts to the studio.
TEST_F(StudioAdaptersTest, TheStoreTrialPublishesTheDraftsAndAddsTheirFirstLayout) {
  auto made = KitLibrary::createDraft({QStringLiteral("Alfa Deneme"), QString(), QStringLiteral("Ada"), {},
                                       QStringLiteral("tr"), std::nullopt, std::nullopt}, registeredKitKinds());
  ASSERT_TRUE(made.ok());
  const std::vector<KitLibrary::Listed> shipped = KitLibrary::scanBuiltIn();
  ASSERT_FALSE(shipped.empty());
  const QString scene = QStringLiteral("scenes/sohbet.json");
  ASSERT_TRUE(QFile::copy(shipped.front().second + QLatin1Char('/') + scene, made->second + QLatin1Char('/') + scene));
  KitManifest manifest = made->first;
  KitManifest::Item item;
  item.type = QStringLiteral("scene");
  item.path = scene;
  item.title = QStringLiteral("Alfa Sahnesi");
  manifest.contents = {item};
  ASSERT_TRUE(KitManifest::writeIntegrity(manifest, made->second, registeredKitKinds()).ok());

  Switcher& sw = start();
  const size_t scenes = sw.sceneList().scenes().size();
  ASSERT_TRUE(wiredModels().held().contents.launchStore);
  ASSERT_TRUE(wiredModels().held().contents.launchStore->testable());
  test::LogCapture log;
  wiredModels().held().contents.launchStore->runTest(sw, true, true, true);
  EXPECT_TRUE(log.waitFor(QStringLiteral("[mağaza] deneme eklemesi: ")));
  EXPECT_TRUE(log.contains(QStringLiteral("[mağaza] deneme yayımı: Alfa Deneme → ")));
  EXPECT_TRUE(log.contains(QStringLiteral("[mağaza] deneme eklemesi: Alfa Sahnesi → eklendi")));
  EXPECT_EQ(sw.sceneList().scenes().size(), scenes + 1);
  std::filesystem::remove_all(made->second.toStdString());
  wiredModels().kits.reload();
}

// A review link opens its submission only once asked: the question's open
// button and the Enter key say yes, its cancel button and Escape say no.
TEST_F(StudioAdaptersTest, AReviewLinkAsksBeforeItOpensTheSubmission) {
  const auto& confirm = wiredModels().review.services().confirmLink;
  ASSERT_TRUE(confirm);
  const struct {
    const char* answer;
    std::function<void(QMessageBox&)> give;
    bool opens;
  } answers[] = {
      {"the open button", [](QMessageBox& box) { box.buttons().front()->click(); }, true},
      {"the cancel button", [](QMessageBox& box) { box.buttons().back()->click(); }, false},
      {"Enter", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, true},
      {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
  };
  for (const auto& a : answers) {
    SCOPED_TRACE(a.answer);
    // Answered from the question's own event loop, once it shows.
    QStringList buttons;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      answering.stop();
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      a.give(*box);
    });
    answering.start(1);
    EXPECT_EQ(confirm(QStringLiteral("1a2b3c")), a.opens);
    EXPECT_FALSE(answering.isActive()) << "no question came up";
    EXPECT_EQ(buttons.size(), 2) << buttons.join(QStringLiteral(", ")).toStdString();
  }
}

// Every section page's header ends with the account button, which carries
// the update offer.
TEST_F(StudioAdaptersTest, ASectionsHeaderEndsWithTheAccountButton) {
  Switcher& sw = start();
  QWidget parent;
  // A section without a page of its own in this test: its notice under the header.
  QWidget* page = wiredModels().held().contents.sections.make(AppSection::scenes, sw, &parent);
  auto* header = page->findChild<SectionHeader*>();
  ASSERT_NE(header, nullptr);
  auto* account = header->findChild<AccountButton*>();
  ASSERT_NE(account, nullptr);
  EXPECT_NE(account->findChild<updater::UpdateButton*>(), nullptr);
}

// A store kit's item removed from its library lets the item's installed
// copy go once nothing else uses it: no other entry, no scene of the studio.
TEST_F(StudioAdaptersTest, ARemovedStoreKitItemLetsItsUnusedCopyGo) {
  Switcher& sw = start();
  attachKitLibrary(wiredModels().kits, sw);
  const QString folder = KitLibrary::rootURL() + QStringLiteral("/installed/store.supurge/0123456789ab");
  ASSERT_TRUE(QDir().mkpath(folder));
  {
    QFile file(folder + QStringLiteral("/looks/gece.json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"title":"Gece"})");
  }
  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:supurge/gece");
  entry.folder = folder;
  entry.origin.package = QStringLiteral("store.supurge");
  entry.origin.item = QStringLiteral("looks/gece.json");
  Look look;
  look.id = entry.id;
  look.title = QStringLiteral("Gece");
  ASSERT_TRUE(wiredModels().looks.installItem(entry, look, false));
  EXPECT_TRUE(test::wiredModels().kits.services.ports[QStringLiteral("look")].remove(entry.id));
  EXPECT_FALSE(QFileInfo::exists(folder));
  std::filesystem::remove_all((KitLibrary::rootURL() + QStringLiteral("/installed/store.supurge")).toStdString());
}

// The settings hear of the recording's changes; the shell's guests model
// shows the door's invitation.
TEST_F(StudioAdaptersTest, TheSettingsHearTheRecordingAndTheShellShowsTheInvitation) {
  StudioModels& models = wiredModels();
  QSignalSpy told(test::wiredModels().held().contents.settings.activity.get(), &StudioActivity::changed);
  const bool keep = models.record.keepSources();
  models.record.setKeepSources(!keep);
  models.record.setKeepSources(keep);
  EXPECT_EQ(told.count(), 2);

  if (wiredAsDefaultInstall()) return;
  GuestModel& guests = *wiredParts().neighbours.guests;
  // The invitation's link needs a room: the guest service is asked for one
  // (nothing answers here, so the asking ends without one).
  GuestRooms& rooms = models.guests->rooms();
  ASSERT_FALSE(rooms.busy());
  QSignalSpy asked(&rooms, &GuestRooms::busyChanged);
  guests.setShowInvite(true);
  EXPECT_TRUE(models.guests->door().showInvite());
  EXPECT_TRUE(waitUntil([&] { return asked.count() == 2 && !rooms.busy(); }));
  guests.setShowInvite(false);
  EXPECT_FALSE(models.guests->door().showInvite());
  EXPECT_EQ(asked.count(), 2);
}

// The settings' guard pane and the shell's blur-all follow the guard when it
// changes elsewhere; the shell's rescan applies the blur-all it holds.
TEST_F(StudioAdaptersTest, TheGuardsPaneAndBlurAllFollowTheGuard) {
  SecretGuard& guard = wiredModels().guard();
  SecretGuardServices& pane = *test::wiredModels().held().contents.settings.secretGuard;
  SecretGuardModel& blur = *wiredParts().neighbours.secretGuard;
  const auto guardBlurs = [&] {
    std::lock_guard hold(guard.lock);
    return guard.all;
  };
  const auto shellBlurs = [&] {
    std::lock_guard hold(blur.lock);
    return blur.all;
  };
  QSignalSpy told(&pane, &SecretGuardServices::changed);
  const QStringList words = pane.words();
  pane.setWords({QStringLiteral("gizli-anahtar")});
  EXPECT_TRUE(waitUntil([&] { return told.count() > 0; }));
  pane.setWords(words);

  {
    std::lock_guard hold(blur.lock);
    blur.all = true;
  }
  blur.rescanAll();
  EXPECT_TRUE(guardBlurs());
  guard.setBlurAll(false);
  EXPECT_TRUE(waitUntil([&] { return !shellBlurs(); }));
  guard.setBlurAll(true);
  EXPECT_TRUE(waitUntil([&] { return shellBlurs(); }));
  guard.setBlurAll(false);
  EXPECT_TRUE(waitUntil([&] { return !shellBlurs(); }));
}

// The shell hears when the review queue is asked for, to open its window.
TEST_F(StudioAdaptersTest, TheShellHearsTheReviewQueueAskedFor) {
  ReviewModel& shell = *wiredParts().neighbours.review;
  QSignalSpy told(&shell, &Neighbour::changed);
  const int64_t before = shell.windowRequest();
  wiredModels().review.showQueue();
  EXPECT_EQ(shell.windowRequest(), before + 1);
  EXPECT_GE(told.count(), 1);
}

// While a broadcast starts, runs or ends, the live window's cover is the
// newest program picture the engine made, kept across the steps between its
// phases; back to idle it holds none, and the engine no longer works for it.
TEST_F(StudioAdaptersTest, TheLiveCoverIsTheNewestProgramWhileABroadcastRuns) {
  LiveCenter& live = *wiredModels().live;
  const auto cover = [&] { return live.services().programPicture(); };
  FrameStore store;
  Compositor::Options options;
  options.store = &store;
  options.threads = 1;
  options.fps = [] { return 30; };
  const std::unique_ptr<Compositor> engine = makeStudioEngine(wiredModels().defaults, std::move(options));
  engine->setState(CompositorState{});
  LiveCover& keeper = *wiredModels().held().liveCover;
  const auto studioEngine = keeper.engine();
  keeper.setEngine([&engine] { return engine.get(); });
  const auto restore = qScopeGuard([&] { keeper.setEngine(studioEngine); });
  const auto tick = [&] {
    clock.advance(1.0 / 30);
    engine->tickOnce();
  };
  tick();
  EXPECT_FALSE(cover()) << "idle";
  const struct {
    const char* name;
    LivePhase phase;
  } phases[] = {{"starting", LivePhase::starting(QStringLiteral("Hazırlanıyor"))},
                {"live", LivePhase::live()},
                {"ending", LivePhase::ending()}};
  for (const auto& p : phases) {
    SCOPED_TRACE(p.name);
    const bool first = &p == &phases[0];
    live.broadcast().setPhase(p.phase);
    EXPECT_EQ(cover().has_value(), !first) << "the picture of the step before";
    tick();
    const auto picture = cover();
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->buffer);
    EXPECT_EQ(engine->activityLevel(), ProcessActivity::Level::critical);
  }
  live.broadcast().setPhase(LivePhase::idle());
  EXPECT_FALSE(cover());
  tick();
  EXPECT_FALSE(cover());
  EXPECT_NE(engine->activityLevel(), ProcessActivity::Level::critical) << "no subscriber left";
}

// The scene editor lists the installed lenses and shows a settings card for
// the one that has settings, none for one without or for a lens not
// installed; the snapshot harness's demonstration card sits flush in its holder.
TEST_F(StudioAdaptersTest, TheEditorsLensesAndTheirSettingsCardsAreTheInstalledOnes) {
  LensLibrary& library = wiredModels().lenses;
  const auto install = [&](const QString& id, const QString& title, bool withSettings) {
    KitLensItem item;
    item.lens.id = id;
    item.lens.title = title;
    if (withSettings) {
      const QJsonArray settings{QJsonObject{{"id", "guc"}, {"type", "slider"}, {"name", QStringLiteral("Güç")},
                                            {"min", 0}, {"max", 1}, {"default", 0.5}}};
      KitObject object(QJsonObject{{"settings", settings}}, QString(), std::make_shared<KitReport>());
      item.settings = KitSetting::validate(object, std::nullopt, KitSetting::Limits::plain());
      EXPECT_EQ(item.settings.size(), 1u);
    }
    KitLibraryEntry entry;
    entry.id = id;
    return library.installItem(entry, item, false) != nullptr;
  };
  const QString plain = QStringLiteral("kit:kutu/sade");
  const QString tuned = QStringLiteral("kit:kutu/ayarli");
  ASSERT_TRUE(install(plain, QStringLiteral("Sade"), false));
  ASSERT_TRUE(install(tuned, QStringLiteral("Ayarlı"), true));

  QStringList listed;
  for (const EditorLens& l : wiredModels().sceneEdits.lenses->lenses()) listed << l.id;
  EXPECT_TRUE(listed.contains(plain));
  EXPECT_TRUE(listed.contains(tuned));

  QWidget parent;
  LensCards& cards = *test::wiredModels().sceneEditor.views.lenses;
  const struct {
    QString id;
    bool card;
  } cases[] = {{plain, false}, {tuned, true}, {QStringLiteral("kit:kutu/yok"), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id.toStdString());
    QWidget* card = cards.settingsCard(c.id, nullptr, &parent);
    EXPECT_EQ(card != nullptr, c.card);
    if (card) EXPECT_NE(qobject_cast<ItemSettingsCard*>(card), nullptr);
  }

  QWidget* demo = cards.settingsDemo(nullptr, &parent);
  ASSERT_NE(demo, nullptr);
  demo->setFixedWidth(360);
  demo->adjustSize();
  demo->layout()->activate();
  auto* shown = demo->findChild<ItemSettingsCard*>();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(demo->layout()->indexOf(shown), 0);
  EXPECT_EQ(shown->geometry().topLeft(), QPoint(0, 0));
  EXPECT_EQ(shown->width(), 360);
  // Outside the snapshot harness nothing changes the demo's values behind it.
  const ItemSettings& stored = test::wiredModels().itemSettings;
  const QJsonObject values = stored.values(QStringLiteral("lab.lens"));
  bool queued = false;
  QTimer::singleShot(0, demo, [&queued] { queued = true; });
  EXPECT_TRUE(waitUntil([&] { return queued; }));
  EXPECT_EQ(stored.values(QStringLiteral("lab.lens")), values);

  (void)library.remove(plain);
  (void)library.remove(tuned);
}

// Handed the studio's switcher, the launch's store attaches to it and syncs
// once; handed it again, it does not sync again. In a child process: the
// store's background passes, once started, last as long as the store.
TEST(StudioLaunchStore, HandedTheSwitcherTheStoreAttachesAndSyncsOnce) {
  if (!qEnvironmentVariableIsSet("PELLAVO_STORE_CHILD")) {
    const ChildRun run = runTestsInChild("StudioLaunchStore.*", QProcessEnvironment::systemEnvironment(),
                                         QStringLiteral("PELLAVO_STORE_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  wireStudioOnce();
  StoreCenter& store = wiredModels().store;
  ASSERT_FALSE(store.attached());
  ASSERT_TRUE(wiredModels().held().contents.launchStore);
  const std::unique_ptr<SwitcherModel> made = wiredParts().makeSwitcher();
  Switcher& sw = static_cast<SwitcherAdapter&>(*made).switcher();
  QSignalSpy synced(&store, &StoreCenter::refreshEnded);
  wiredModels().held().contents.launchStore->attach(sw);
  EXPECT_TRUE(store.attached());
  EXPECT_TRUE(waitUntil([&] { return synced.count() == 1 && !store.refreshing(); }));
  wiredModels().held().contents.launchStore->attach(sw);
  // A step queued after the attach's own: once it ran, a sync would have begun.
  bool after = false;
  QTimer::singleShot(0, &sw, [&after] { after = true; });
  EXPECT_TRUE(waitUntil([&] { return after; }));
  EXPECT_FALSE(store.refreshing());
  EXPECT_EQ(synced.count(), 1);
}

// Closing the studio's last window is a quit, which asks first while a
// broadcast is on the air (here the user says no, and the window stays);
// with another window still open, or for a window that does not keep the
// studio running, the close is only a close; confirmed, the quit ends the
// broadcast. A process of its own: the quit's
// wiring, as main makes it over the main window, would take any later test's
// last window with it.
TEST(StudioQuit, ClosingTheLastWindowWhileLiveAsksBeforeQuitting) {
  if (!qEnvironmentVariableIsSet("PELLAVO_QUIT_CHILD")) {
    const ChildRun run = runTestsInChild("StudioQuit.*", QProcessEnvironment::systemEnvironment(),
                                         QStringLiteral("PELLAVO_QUIT_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  wireStudioOnce();
  QWidget mainWindow;
  const auto sessionListeners = [] {
    return Receivers::of(qApp, SIGNAL(commitDataRequest(QSessionManager&)));
  };
  ASSERT_EQ(sessionListeners(), 0);
  wireQuit(wiredModels(), mainWindow);
  // The desktop session's end is a quit too (a request of the system's, which asks nothing).
  EXPECT_EQ(sessionListeners(), 1);
  LiveBroadcast& broadcast = wiredModels().live->broadcast();
  QuitSequence& quit = QuitSequence::shared();
  for (QWidget* w : QApplication::topLevelWidgets())
    ASSERT_FALSE(w->isVisible() && w->testAttribute(Qt::WA_QuitOnClose)) << "a window already open";
  broadcast.setPhase(LivePhase::live());
  const struct {
    const char* name;
    bool keepsTheStudio;
    bool another;
    bool asks;
  } cases[] = {
      {"the last window", true, false, true},
      {"another window still open", true, true, false},
      {"a window that does not keep the studio", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.setAttribute(Qt::WA_QuitOnClose, c.keepsTheStudio);
    QWidget other;
    if (c.another) other.show();
    window.show();
    QSignalSpy declined(&quit, &QuitSequence::declined);
    window.close();
    EXPECT_EQ(window.isVisible(), c.asks);
    EXPECT_EQ(quit.inProgress(), c.asks);
    if (!c.asks) continue;
    // The question comes up over the main window, brought up for it.
    EXPECT_TRUE(mainWindow.isVisible());
    auto* question = mainWindow.findChild<InWindowSheet*>();
    ASSERT_NE(question, nullptr);
    question->dismiss();
    EXPECT_TRUE(waitUntil([&] { return declined.count() == 1; }));
    EXPECT_FALSE(quit.inProgress());
    EXPECT_TRUE(window.isVisible());
    mainWindow.hide();
  }

  // Asked again and confirmed, the quit ends the broadcast among its steps.
  QWidget last;
  last.show();
  last.close();
  InWindowSheet* question = nullptr;
  for (InWindowSheet* s : mainWindow.findChildren<InWindowSheet*>())
    if (s->isVisible()) question = s;
  ASSERT_NE(question, nullptr);
  QAbstractButton* end = nullptr;
  for (QAbstractButton* b : question->findChildren<QAbstractButton*>())
    if (b->text() == localized("Yayını Bitir")) end = b;
  ASSERT_NE(end, nullptr);
  end->click();
  EXPECT_TRUE(waitUntil([&] { return quit.finished(); }));
  EXPECT_TRUE(broadcast.phase().isIdle());
}

// A scene added from the store's gallery makes the kit library open on its
// store tab the next time.
TEST_F(StudioAdaptersTest, TheGalleryMakesTheKitLibraryOpenOnTheStoreTab) {
  const QString before = readSetting(Defaults::shared(), keys::marketTab);
  test::wiredModels().sceneTemplates.source->preferStoreTab();
  EXPECT_EQ(readSetting(Defaults::shared(), keys::marketTab), QStringLiteral("store"));
  (void)writeSetting(Defaults::shared(), keys::marketTab, before);
}

// A running kit transition's shader is handed its installed settings as the
// user set them; a run of a transition no longer installed gets none.
TEST_F(StudioAdaptersTest, AKitTransitionRunsWithItsInstalledSettings) {
  const StudioSwitcherSetup setup = studioSwitcherSetup(wiredModels());
  SwitcherServices& services = *setup.switcher.services;
  const QJsonArray settings{QJsonObject{{"id", "hiz"}, {"type", "slider"}, {"name", QStringLiteral("Hız")},
                                        {"min", 0}, {"max", 1}, {"default", 0.25}}};
  KitObject object(QJsonObject{{"settings", settings}}, QString(), std::make_shared<KitReport>());
  KitTransitionItem item;
  item.id = QStringLiteral("kit:kutu/kayma");
  item.title = QStringLiteral("Kayma");
  item.settings = KitSetting::validate(object, std::nullopt, KitSetting::Limits::plain());
  ASSERT_EQ(item.settings.size(), 1u);
  KitLibraryEntry entry;
  entry.id = item.id;
  ASSERT_TRUE(wiredModels().transitions.installItem(entry, item, false));
  TransitionKitRun run;
  run.id = item.id;
  const std::vector<float> values = services.kitShaderValues(run);
  ASSERT_FALSE(values.empty());
  EXPECT_FLOAT_EQ(values[0], 0.25f);
  (void)wiredModels().transitions.remove(item.id);

  run.id = QStringLiteral("kit:kutu/yok");
  EXPECT_TRUE(services.kitShaderValues(run).empty());
  EXPECT_FALSE(services.kitTextValue(run));
}

// At its start the studio removes the agent runs' folders an earlier studio
// left in the temporary folder a day ago; a run's newer folder stays.
TEST_F(StudioAdaptersTest, TheStartRemovesTheAgentRunFoldersAnEarlierStudioLeft) {
  QTemporaryDir temp;
  const QByteArray previous = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(temp.path()));
  ASSERT_EQ(QDir::tempPath(), QDir(temp.path()).absolutePath());
  const QString prefix = QString::fromLatin1(kAgentRunFolderPrefix);
  const QString left = temp.filePath(prefix + QStringLiteral("eski"));
  const QString running = temp.filePath(prefix + QStringLiteral("yeni"));
  for (const QString& folder : {left, running}) ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/istek")));
  std::filesystem::last_write_time(QFile::encodeName(left).toStdString(),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
  removeLeftAgentRunFolders();
  EXPECT_FALSE(QFileInfo::exists(left));
  EXPECT_TRUE(QFileInfo::exists(running));
  if (previous.isNull()) qunsetenv("TMPDIR");
  else qputenv("TMPDIR", previous);
}

// The start's data sources step reads the sources the user saved.
TEST_F(StudioAdaptersTest, TheStartReadsTheSavedDataSources) {
  DataSources& data = wiredModels().data;
  DataSource saved;
  saved.id = QUuid::createUuid();
  saved.key = QStringLiteral("skor");
  saved.url = QStringLiteral("pellavo://skor");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(data.filePath()).path()));
  {
    QFile file(data.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encodeDataSources({saved}));
  }
  wiredParts().neighbours.services->startDataSources();
  const auto& sources = data.sources();
  EXPECT_TRUE(std::any_of(sources.begin(), sources.end(), [&](const DataSource& s) { return s.id == saved.id; }));
  data.remove(saved.id);
}

}  // namespace
}  // namespace pellavo::test
