/*
 * Puts the running switcher and the studio's models behind the interfaces that the window shell,
 * the side rail and the launch options work against. SwitcherAdapter owns the switcher and
 * forwards to it, while StudioContents builds the main view and the scene editor from that same
 * switcher. The rail sources and the live page request are made with the first content view and
 * kept for later ones. When a content view appears, the launch options run through
 * AppLaunchActions, and only then may a snapshot be scheduled, which ends the application once its
 * pictures are written.
 */
#include "app/content/StudioContent.h"

#include "app/content/ContentView.h"
#include "onair/moments/center/MomentPhrases.h"
#include "onair/moments/center/MomentTriggers.h"
#include "app/content/EngineLaunchLive.h"
#include "app/engine/StudioModels.h"
#include "guests/model/GuestCenter.h"
#include "live/golive/LiveCenter.h"
#include "live/pageview/PageCenter.h"
#include "app/content/LaunchOptions.h"
#include "app/settings/OutputPane.h"
#include "app/settings/SettingsRoute.h"
#include "audio/engine/AudioCenter.h"
#include "chat/hub/ChatHub.h"
#include "onair/chat/DemoChat.h"
#include "chat/overlay/LiveOverlay.h"
#include "kits/library/KitLibrary.h"
#include "platforms/account/AccountCenter.h"
#include "platforms/account/OAuthPage.h"
#include "platforms/feeds/CategoryCatalog.h"
#include "platforms/feeds/PlanTestLab.h"
#include "platforms/feeds/StreamPlans.h"
#include "live/planning/PlanPanel.h"
#include "platform/gfx/WindowPng.h"
#include "sources/screen/guard/SecretGuard.h"
#include "sources/screen/lab/SecretLab.h"
#include "studio/sceneeditor/EditorShortcuts.h"
#include "studio/sceneeditor/shell/SceneEditorView.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/MeterBar.h"
#include "studio/navigation/Navigation.h"
#include "engine/recording/RecordCenter.h"
#include "engine/switcher/Switcher.h"
#include "support/DiagnosticOptions.h"
#include "support/Defaults.h"
#include "support/LogLine.h"
#include "support/UnsetNames.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QUuid>

namespace pellavo {

namespace {

// Text that does not parse gives a null QUuid, so malformed, empty and all-zero ids all come back
// as no id. Callers can then skip the command instead of passing on a null id.
std::optional<QUuid> uuidOf(const QString& text) {
  const QUuid id(text);
  if (id.isNull()) return std::nullopt;
  return id;
}

// The rail's sources over the studio's audio engine and the settings' route and
// virtual camera; the go-live service is not part of this build, so its base form stands.
class StudioRailSources final : public RailSources {
 public:
  // The sources keep references only, so the four objects must outlive them. Mute, camera, phase
  // and start time all end in the one changed signal, which carries no detail: a listener has to
  // read the values again.
  StudioRailSources(LiveCenter& live, AudioCenter& audio, SettingsRoute& route, SettingsServices& settings)
      : live_(live), audio_(audio), route_(route), settings_(settings) {
    connect(&audio, &AudioCenter::masterMutedChanged, this, &RailSources::changed);
    // The meter clock is shared, so it can outlast these sources. The unique connection keeps a
    // second set of sources over the same audio centre from ticking the clock twice for each
    // metering step.
    connect(&audio, &AudioCenter::metersTicked, &MeterClock::shared(), &MeterClock::tick, Qt::UniqueConnection);
    connect(settings.camera.get(), &VirtualCameraSetupServices::stateChanged, this, &RailSources::changed);
    connect(&live.broadcast(), &LiveBroadcast::phaseChanged, this, &RailSources::changed);
    connect(&live.broadcast(), &LiveBroadcast::startedAtChanged, this, &RailSources::changed);
  }
  RailPhase phase() const override {
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // here when a phase is added. Idle breaks out to the return below, which also answers for a
    // value outside the list.
    switch (live_.broadcast().phase().kind) {
      case LivePhase::Kind::starting: return RailPhase::starting;
      case LivePhase::Kind::live: return RailPhase::live;
      case LivePhase::Kind::ending: return RailPhase::ending;
      case LivePhase::Kind::idle: break;
    }
    return RailPhase::idle;
  }
  std::optional<QDateTime> startedAt() const override { return live_.broadcast().startedAt(); }
  // The time comes from the live environment and not straight from the system, so an elapsed time
  // worked out against startedAt follows whatever clock that environment supplies.
  QDateTime now() const override { return live_.environment().now(); }
  bool masterMuted() const override { return audio_.masterMuted(); }
  float masterPeakDb() const override { return audio_.masterPeakDb(); }
  std::optional<Attention> settingsAttention() const override {
    // The state is read once, so the pane and its text describe the same moment. A pane without a
    // text still counts as needing attention and gets an empty string.
    const VirtualCameraState camera = settings_.camera->state();
    const auto pane = paneNeedingAttention(camera);
    if (!pane) return std::nullopt;
    // The namespace is spelled out because this method has the same name as the free function and
    // would hide it.
    return Attention{rawValue(*pane), pellavo::settingsAttention(*pane, camera).value_or(QString())};
  }
  QString settingsPane() const override { return rawValue(route_.pane()); }
  void setSettingsPane(const QString& raw) override {
    // A raw value that names no pane leaves the route where it was.
    if (const auto pane = settingsPaneFromRaw(raw)) route_.setPane(*pane);
  }

 private:
  LiveCenter& live_;
  AudioCenter& audio_;
  SettingsRoute& route_;
  SettingsServices& settings_;
};

// The launch options' chat rows over the merged chat.
class HubLaunchChat final : public LaunchActions::Chat {
 public:
  HubLaunchChat(ChatHub& hub, LiveOverlay& overlay) : hub_(hub), overlay_(overlay) {}
  // The full qualification reaches the free function; the bare name would find this method, which
  // takes no arguments.
  void postDemoChat() override { ::pellavo::postDemoChat(hub_, overlay_); }
  void postLive(const ChatMessage& message) override { hub_.post(message, true); }
  void connectKick(const QString& channel) override { hub_.connectKick(channel); }
  QList<ChatMessage> messages() const override { return hub_.messages(); }
  std::optional<QString> kickStatus() const override {
    const auto& status = hub_.status();
    // A platform without an entry gives no value, which keeps "no status yet" apart from a status
    // whose text is empty.
    const auto it = status.constFind(Platform::kick);
    return it == status.constEnd() ? std::nullopt : std::optional<QString>(*it);
  }
  std::optional<int> kickFollowers() const override {
    const auto count = hub_.kickFollowers();
    return count ? std::optional<int>(static_cast<int>(*count)) : std::nullopt;
  }

 private:
  ChatHub& hub_;
  LiveOverlay& overlay_;
};

// The launch options' account rows over the account service and the stream plans.
class AppLaunchAccount final : public LaunchActions::Account {
 public:
  // The plans and categories are bound here, but the account is asked of the models at each
  // sign-in, so making this object does not call account().
  explicit AppLaunchAccount(StudioModels& models)
      : plans_(models.streamPlans), categories_(models.categories), models_(models) {}
  void runPlanTest() override { (void)pellavo::runPlanTest(plans_, categories_, AccountClock::real()); }
  void writeOAuthPages(const QString& folder) override { OAuthPage::writeSamples(folder); }
  void startSignIn() override { models_.account().startSignIn(false); }

 private:
  StreamPlans& plans_;
  CategoryCatalog& categories_;
  StudioModels& models_;
};

// The measured recording's recorder: the studio's own record control.
class AppLaunchRecorder final : public LaunchActions::Recorder {
 public:
  explicit AppLaunchRecorder(RecordCenter& record) : record_(record) {}
  void startRecording() override { record_.startRecording(); }
  void stop() override { record_.stop(); }
  bool isRecording() const override { return record_.isRecording(); }

 private:
  RecordCenter& record_;
};

// The secret rows over the saved screen sources and the running guard.
class AppLaunchScreens final : public LaunchActions::Screens {
 public:
  AppLaunchScreens(QObject* owner, StudioModels& models) : owner_(owner), models_(models) {}
  // The kit library asks the studio's screen sources the same question.
  std::optional<QString> firstSaved() const override {
    // The function may be unset, and calling an empty std::function throws, so it is tested first.
    const auto& first = models_.kits.services.firstScreenSource;
    return first ? first() : std::nullopt;
  }
  // The guard reads the sample like a capture: drawn once, handed over every
  // second so the stored picture never goes stale.
  void showSecretSample(const QString& sourceID) override {
    // One sample runs at a time: while the timer lives, a further call does nothing, even for
    // another source id. The timer belongs to the owner, and the QPointer clears itself when the
    // owner takes the timer down.
    if (!owner_ || timer_) return;
    uint64_t seed = 0x5eC12e7;
    std::vector<SecretLab::Row> rows = SecretLab::fixtureRows(seed);
    const std::vector<SecretLab::Row> decoys = SecretLab::decoyLines();
    // Takes at most eight decoys and never more than there are: 5 lines give 5, 20 give 8. The
    // explicit size_t is needed because the literal and size() differ in type.
    rows.insert(rows.end(), decoys.begin(), decoys.begin() + std::min<size_t>(8, decoys.size()));
    const auto screen = SecretLab::render(rows, true, PixelBufferPool::create(2560, 1600, PixelFormat::bgra), 13, 0);
    // A failed drawing returns before the timer exists, so a later call can try again.
    if (!screen) return;
    PixelBufferRef picture = screen->buffer;
    // The guard is captured by reference and has to outlive the timer. The picture and the id are
    // captured by value, because the feed goes on running long after this call has returned.
    auto feed = [picture, sourceID, &guard = models_.guard()] { guard.submit(sourceID, picture); };
    // The first picture goes out now, as the timer's first timeout comes only after a full second.
    feed();
    timer_ = new QTimer(owner_);
    QObject::connect(timer_, &QTimer::timeout, timer_, feed);
    timer_->start(1000);
  }

 private:
  QPointer<QObject> owner_;
  StudioModels& models_;
  QPointer<QTimer> timer_;
};

// Carries out the launch options on the real models. The content view's appeared handler shares
// ownership of this object, while the view itself is held here only weakly as the owner: timers
// and delayed steps hang on the view and end with it.
class AppLaunchActions final : public LaunchActions {
 public:
  AppLaunchActions(QObject* owner, WindowOpener& opener, StudioModels& models, const ContentLinks& links)
      : owner_(owner), opener_(&opener), models_(models), links_(links), live_(*models.live) {}
  void setLightAppearance(bool light) override {
    StudioAppearance::shared().setAppearance(light ? Appearance::light : Appearance::dark);
  }
  void after(double seconds, std::function<void()> step) override {
    // The owner is the timer's context, so a step still waiting when the owner goes is dropped.
    // Seconds become whole milliseconds by truncation: 2.5 gives 2500, 0.0015 gives 1.
    if (owner_) QTimer::singleShot(static_cast<int>(seconds * 1000), owner_, std::move(step));
  }
  void openEditorWindow() override {
    if (opener_) opener_->open(QStringLiteral("editor"));
  }
  void log(const QString& line) override { logLine(line); }
  bool showPlanPanel() override {
    const QList<StreamPlan>& list = models_.streamPlans.plans();
    // The panel opens on the second plan in the list. With fewer than two plans nothing is shown,
    // and the answer is still true.
    if (list.size() >= 2) models_.planPanels->show(list[1].id);
    return true;
  }
  bool checkMomentPhrases() override {
    momentPhraseSelfCheck();
    return true;
  }
  bool canInviteGuests() override { return true; }
  void showGuestInvite() override {
    // Without the maker's guest service the invitation shows over a bare centre.
    if (!models_.guests) {
      // The setup hands over addresses inside the models, not copies. The new centre is stored in
      // the models, so the next invitation finds it and does not build another.
      GuestCenterSetup setup;
      setup.account = &models_.account();
      setup.defaults = &models_.defaults;
      setup.audio = &models_.audio;
      setup.frames = &models_.frames;
      setup.returns = &models_.guestReturn;
      models_.guests = std::make_unique<GuestCenter>(std::move(setup));
    }
    models_.guests->door().setShowInvite(true);
  }
  bool bindEventForDemo(const QString& event, const QString& momentID) override {
    const auto e = streamEventFromRaw(event);
    if (!e) return false;
    // The flag is raised before the assignment, so the assignment already runs under it. An
    // unknown event has returned by now and changes neither.
    models_.momentTriggers.transient = true;
    models_.momentTriggers.assign(*e, momentID);
    return true;
  }
  MomentCenter* momentCenter() override { return &models_.moments; }
  AudioCenter* audio() override { return &models_.audio; }
  AVSyncCenter* sync() override { return &models_.sync; }
  KitLibrary* kits() override { return &models_.kits; }
  bool openFirstPage() override {
    // The page centre may be absent, and front() on an empty list is undefined, so both are ruled
    // out first.
    if (!models_.pages || models_.pages->pages().empty()) return false;
    models_.pages->open(models_.pages->pages().front());
    return true;
  }
  Chat* chat() override { return &chat_; }
  Live* live() override { return &live_; }
  LiveLink* stageLink() override { return &models_.stageLink; }
  Account* account() override { return &account_; }
  Recorder* recorder() override { return &recorder_; }
  Screens* screens() override { return &screens_; }
  // Read from the links at each call, so a store filled in after construction is still found; null
  // when there is none.
  Store* store() override { return links_.launchStore.get(); }

 private:
  QPointer<QObject> owner_;
  QPointer<WindowOpener> opener_;
  StudioModels& models_;
  const ContentLinks& links_;
  // Members are initialised in declaration order, and these helpers take models_ and owner_ in
  // their initialisers. Both must stay declared above them.
  HubLaunchChat chat_{models_.chat, models_.overlay};
  EngineLaunchLive live_;
  AppLaunchAccount account_{models_};
  AppLaunchRecorder recorder_{models_.record};
  AppLaunchScreens screens_{owner_, models_};
};

}  // namespace

SwitcherAdapter::SwitcherAdapter(std::unique_ptr<Switcher> sw) : sw_(std::move(sw)) {
  // The owner of the switcher makes its navigation beside it.
  Navigation& navigation = Navigation::of(*sw_);
  // The loop works because both signals have the same member pointer type. A signal with other
  // parameters needs its own connect, as those below have.
  for (auto signal : {&Navigation::isEditingChanged, &Navigation::sectionChanged})
    connect(&navigation, signal, this, &Neighbour::changed);
  connect(&sw_->cameraList(), &CameraList::camerasOffChanged, this, &Neighbour::changed);
  connect(&sw_->program(), &ProgramPreview::studioModeChanged, this, &Neighbour::changed);
  connect(&sw_->sceneList(), &SceneList::scenesChanged, this, &Neighbour::changed);
  connect(sw_.get(), &Switcher::stageHiddenChanged, this, &Neighbour::changed);
}

// Defined here because the header only forward-declares Switcher, and unique_ptr needs the
// complete type to delete it.
SwitcherAdapter::~SwitcherAdapter() = default;

bool SwitcherAdapter::isEditing() const { return Navigation::of(*sw_).isEditing(); }
void SwitcherAdapter::setEditing(bool on) { Navigation::of(*sw_).setIsEditing(on); }
bool SwitcherAdapter::camerasOff() const { return sw_->cameraList().camerasOff(); }
void SwitcherAdapter::setCamerasOff(bool off) { sw_->cameraList().setCamerasOff(off); }
bool SwitcherAdapter::studioMode() const { return sw_->program().studioMode(); }
AppSection SwitcherAdapter::section() const { return Navigation::of(*sw_).section(); }
void SwitcherAdapter::setSection(AppSection s) { Navigation::of(*sw_).setSection(s); }
void SwitcherAdapter::goToScene(const QString& id) {
  if (const auto u = uuidOf(id)) sw_->program().goToScene(u);
}
void SwitcherAdapter::setPreviewScene(const QString& id) {
  if (const auto u = uuidOf(id)) sw_->program().setPreviewScene(u);
}
void SwitcherAdapter::editProgramScene() { Navigation::of(*sw_).editProgramScene(); }
std::vector<Shot> SwitcherAdapter::visibleShots() const {
  std::vector<Shot> shots;
  // Ids go out without braces. QUuid parses text with or without them, so an id from this list can
  // come straight back through goToScene or setPreviewScene.
  for (const auto& e : sw_->stageEntries()) shots.push_back({e.id.toString(QUuid::WithoutBraces), e.name});
  return shots;
}
bool SwitcherAdapter::undoOrRedo(bool undo) { return sw_->undoOrRedo(undo); }
bool SwitcherAdapter::cutSelectedLayers() { return sw_->cutSelection(); }
bool SwitcherAdapter::copySelectedLayers() { return sw_->copySelection(); }
bool SwitcherAdapter::pasteLayers() { return sw_->pasteLayers(); }
bool SwitcherAdapter::duplicateSelectedLayers() { return sw_->duplicateSelection(); }
bool SwitcherAdapter::removeSelectedLayers(bool includeLocked) { return sw_->removeSelectedLayers(includeLocked); }
bool SwitcherAdapter::selectAllLayers() { return sw_->selectAllLayers(); }
bool SwitcherAdapter::groupSelectedLayers() { return sw_->groupSelection(); }
bool SwitcherAdapter::ungroupSelectedLayers() { return sw_->ungroupSelection(); }

void StudioEditorTools::install(SwitcherModel& sw) {
  // Only the adapter has a real switcher to offer; for another model no shortcuts are installed.
  if (auto* adapter = dynamic_cast<SwitcherAdapter*>(&sw)) EditorShortcuts::install(adapter->switcher());
}
bool StudioEditorTools::isEditorFocused() const { return EditorShortcuts::isEditorFocused(); }
void SwitcherAdapter::syncCaptionLayers() { sw_->syncCaptionLayers(); }

ContentLinks::ContentLinks(Defaults& defaults) : settings(defaults) {}

QStringList ContentLinks::unset() const {
  return unsetNames(
      {{"reviewWindow", bool(reviewWindow)}, {"launchStore", launchStore != nullptr}, {"deckCell", bool(deckCell)}});
}

StudioContents::StudioContents(StudioModels& models, ContentLinks& links) : models_(models), links_(links) {}
// Stands here, where the rail sources and the page request are complete types, since the header
// only declares them.
StudioContents::~StudioContents() = default;

QWidget* StudioContents::makeReviewWindow() {
  // Falls back to the base window both when no maker is set and when the maker returns null.
  if (QWidget* made = links_.reviewWindow ? links_.reviewWindow() : nullptr) return made;
  return WindowContents::makeReviewWindow();
}

QWidget* StudioContents::makeContentView(SwitcherModel& model, WindowOpener& opener) {
  auto* adapter = dynamic_cast<SwitcherAdapter*>(&model);
  if (!adapter) return WindowContents::makeContentView(model, opener);
  if (!sources_)
    sources_ = std::make_unique<StudioRailSources>(*models_.live, models_.audio, models_.settingsRoute, links_.settings);
  // A plan's "Göster" or start asks for the live page; the store's flag is
  // taken at once. One request for these models, held as long as they are.
  if (!liveRequest_) {
    liveRequest_ = std::make_unique<LivePageRequest>();
    QObject::connect(&models_.streamPlans, &StreamPlans::showLiveChanged, liveRequest_.get(),
                     [request = liveRequest_.get(), &plans = models_.streamPlans] {
                       // If clearing the flag below emits the signal again, that nested call ends
                       // here, so one request sets pending once. The request is also the
                       // connection's context, so the lambda cannot run after it is gone.
                       if (!plans.showLive()) return;
                       plans.setShowLive(false);
                       request->setPending(true);
                     });
  }
  auto* view = new ContentView(adapter->switcher(), *sources_, models_.sync, models_.defaults, liveRequest_.get(), nullptr,
                               {&links_.sections, links_.deckCell}, models_.sceneTemplates.source.get());
  auto actions = std::make_shared<AppLaunchActions>(view, opener, models_, links_);
  // The lambda's shared pointer keeps the actions alive for as long as the view's connection
  // stands. The adapter is captured as a plain pointer and must outlive the view.
  QObject::connect(view, &ContentView::appeared, view, [actions, adapter] {
    // The start task: the options, then the snapshot once they are applied.
    const auto& options = uiSnapshotOptions();
    applyLaunchOptions(options, adapter->switcher(), *actions);
    scheduleSnapshots(options);
  });
  return view;
}

QWidget* StudioContents::makeSceneEditor(SwitcherModel& model, int inspectorWidth) {
  auto* adapter = dynamic_cast<SwitcherAdapter*>(&model);
  if (!adapter) return WindowContents::makeSceneEditor(model, inspectorWidth);
  // The editor reads and stores the inspector width itself, shared with the inline editor.
  return new SceneEditorView(adapter->switcher(), models_.data, false, nullptr, models_.sceneTemplates.source.get(),
                             models_.defaults, &models_.sceneEditor);
}

double defaultSnapDelay(const QHash<QString, QString>& options) {
  // The stage's hooks act 2.5 s (the layers popover) and 2 s (the strip's
  // scroll) after their views show: the picture waits for them.
  if (options.contains(QStringLiteral("layers"))) return 3.5;
  if (options.contains(QStringLiteral("stripscroll"))) return 3.0;
  return 1.5;
}

void scheduleSnapshots(const QHash<QString, QString>& options) {
  const QString name = options.value(QStringLiteral("snap"));
  // A snapshot needs a name, a bench folder and the offscreen platform; without any one of them
  // the application runs on and is not ended.
  if (name.isEmpty() || !benchFolder() || QGuiApplication::platformName() != QLatin1String("offscreen")) return;
  static bool scheduled = false;
  if (scheduled) return;
  // Set only after the checks above, so a call that was turned away does not use up the one
  // snapshot of the process.
  scheduled = true;
  bool ok = false;
  double delay = options.value(QStringLiteral("snapdelay")).toDouble(&ok);
  // A missing or unreadable delay leaves ok false and a negative one is refused, so both use the
  // default. A given 0 is kept and fires as soon as the event loop is reached.
  if (!ok || delay < 0) delay = defaultSnapDelay(options);
  QTimer::singleShot(static_cast<int>(delay * 1000), qApp, [name] {
    // A file name, never a path: the name must not climb out of the bench folder.
    const QString safe = QString(name).replace(QLatin1Char('/'), QLatin1Char('_'));
    int index = 0;
    int status = 0;
    const auto windows = QApplication::topLevelWidgets();
    QList<QWidget*> shown;
    // A window faded to nothing (the main window behind the launch film) is not seen.
    for (QWidget* w : windows)
      if (w->isVisible() && w->isWindow() && w->windowOpacity() > 0) shown.append(w);
    // Topmost first: the stacking order lists the active window last.
    std::reverse(shown.begin(), shown.end());
    for (QWidget* w : shown) {
      // The first window takes the plain name and later ones count from 2: three windows under
      // "main" give main.png, main-2.png and main-3.png.
      const QString file = *benchFolder() + QLatin1Char('/') + safe +
                           (index == 0 ? QString() : QStringLiteral("-%1").arg(index + 1)) + QStringLiteral(".png");
      if (!gfx::writeWindowPng(w, file)) status = 1;
      // Counts failed writes too, so a file's number still tells the window's place in the list.
      ++index;
    }
    // One failed picture makes the exit code 1, but the remaining windows are still written first.
    // With no window to show, nothing is written and the code is 0.
    QApplication::exit(status);
  });
}

}  // namespace pellavo
