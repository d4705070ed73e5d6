/*
 * Joins the go-live engine to the studio's models, mostly by filling service structs with
 * callbacks, and keeps the newest program picture for the cover while a broadcast is not idle.
 * wireLiveCenter has to run first, since it makes models.live, which wireLiveLinks,
 * studioLiveWindow and StudioPlans::start dereference. The callbacks hold references to the
 * models, so these must stay alive as long as the callbacks can be called. Pictures go from the
 * compositor's frames through LiveCover to the engine's programPicture service, with a mutex
 * between writer and reader.
 */
#include "app/wiring/LiveWiring.h"
#include "app/wiring/ChatWiring.h"
#include "app/wiring/GuestWiring.h"
#include "app/wiring/ShellHeld.h"
#include "app/wiring/UnderLock.h"

#include "app/CommandLineModes.h"
#include "app/engine/StudioModels.h"

#include "audio/engine/AudioCenter.h"
#include "audio/sfx/SystemSound.h"
#include "chat/hub/ChatDemo.h"
#include "chat/hub/ChatHub.h"
#include "onair/interactions/InteractionCenter.h"
#include "chat/moderation/ChatModeration.h"
#include "chat/moderation/ChatSender.h"
#include "chat/moderation/views/StageChatModeration.h"
#include "guests/model/GuestCenter.h"
#include "guests/views/GuestPane.h"
#include "platforms/account/AccountCenter.h"
#include "live/desk/DeskParts.h"
#include "live/desk/LiveWidget.h"
#include "live/desk/WidgetLab.h"
#include "platforms/feeds/StreamPlans.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "live/golive/LiveChatLinks.h"
#include "kits/page/PageLibrary.h"
#include "live/pageview/PageCenter.h"
#include "live/pageview/PageViewScene.h"
#include "live/planning/PlanPanel.h"
#include "live/planning/PlanningParts.h"
#include "live/targetlab/TargetLab.h"
#include "live/window/StudioLiveWindow.h"
#include "platform/MediaClock.h"
#include "studio/sidepanel/LiveRoute.h"
#include "studio/stage/StageServices.h"
#include "engine/compositor/Compositor.h"
#include "engine/livedata/DataSources.h"
#include "engine/recording/RecordCenter.h"
#include "support/Defaults.h"

#include <QCoreApplication>

#include <QCoroTask>

#include <memory>
#include <mutex>
#include <utility>

namespace pellavo {

namespace {

// The running interactions' view of the engine: whether a stream goes out,
// and the Twitch account their native polls use.
void wireInteractionLinks(LiveCenter& center, interaction::InteractionCenter& interactions) {
  auto& links = interactions.services();
  links.onAir = [&center] { return !center.broadcast().phase().isIdle(); };
  links.twitchUsable = [&center] {
    const PlatformAccount& a = center.destinations().account(Platform::twitch);
    return a.useAccount() && a.isReady();
  };
  links.twitchToken = [&center] { return center.destinations().validToken(center.destinations().account(Platform::twitch)); };
  links.twitchClientID = [&center] {
    const auto config = center.destinations().account(Platform::twitch).oauthConfig();
    return config ? config->clientID : QString();
  };
  links.endpoints = [&hub = *center.services().chat] { return hub.readerSetup().feeds; };
}


}  // namespace

// Shared by the subscription, which writes from the compositor's thread, and newest(), which
// reads. The picture is touched only with the mutex held, and stays empty until the first frame
// arrives.
struct LiveCover::Newest {
  std::mutex mutex;
  std::optional<ProgramPicture> picture;
};

void LiveCover::setEngine(Engine engine) { engine_ = std::move(engine); }

void LiveCover::follow(const LiveCenter& center) {
  const bool want = center.broadcast().phase().kind != LivePhase::Kind::idle;
  // std::exchange stores the new wish and returns the old one. From idle to a starting phase that
  // is true against false, so keep() runs; from there to live it is true against true and nothing
  // happens; back at idle it is false against true and letGo() runs.
  if (want == std::exchange(following_, want)) return;
  if (want)
    keep();
  else
    letGo();
}

std::optional<ProgramPicture> LiveCover::newest() const {
  if (!newest_) return std::nullopt;
  // Copied out under the lock, so buffer and time come from the same frame. The mutex doesn't
  // guard `newest_` itself, so this must not run at the same time as keep() or letGo().
  return underLock(newest_->mutex, [this] { return newest_->picture; });
}

void LiveCover::keep() {
  kept_ = engine_ ? engine_() : nullptr;
  // The compositor's thread writes into the picture the subscription itself holds.
  newest_ = std::make_shared<Newest>();
  // The callback owns a share of this start's Newest, so a frame delivered during letGo() still
  // has somewhere to write, and can't reach the record of a later start.
  if (kept_)
    kept_->subscribe(QStringLiteral("live.cover"), [newest = newest_](const ProgramFrame& frame) {
      underLock(newest->mutex, [&] { newest->picture = ProgramPicture{frame.buffer, frame.time}; });
    });
}

void LiveCover::letGo() {
  // An engine no longer named has gone, and its subscribers with it.
  if (kept_ && engine_ && engine_() == kept_) kept_->unsubscribe(QStringLiteral("live.cover"));
  newest_.reset();
}

void wireLiveCenter(StudioModels& models) {
  ChatHub& hub = models.chat;
  LiveServices n;
  n.chat = &hub;
  n.record = &models.record;
  n.vertical = &models.vertical;
  n.output = &models.liveOutput;
  n.sound = models.audio.heldLiveTap();
  n.stage = &models.stageLink;
  n.plans = &models.streamPlans;
  n.categories = &models.categories;
  n.connectKick = [&hub](const QString& slug) { hub.connectKick(slug); };
  n.stopYouTube = [&hub] { hub.stopYouTube(); };
  n.stopTwitch = [&hub] { hub.stopTwitch(); };
  n.stopX = [&hub] { hub.stopX(); };
  // Captures the models.live pointer by reference, since the centre is made only further down. The
  // moderation is tested as well, because it may not be set yet when this is called.
  n.checkPermissions = [&live = models.live] {
    if (ChatModeration* moderation = live ? live->services().moderation : nullptr) (void)moderation->loadScopes();
  };
  n.kickFollowers = [&hub] { return hub.kickFollowers(); };
  std::shared_ptr<LiveCover> cover = models.held().liveCover;
  n.programPicture = [cover] { return cover->newest(); };
  n.mediaNow = [] { return MediaClock::now(); };
  // The stream's values become the data sources' "yayin." values.
  n.setStreamValues = [&data = models.data](const LiveValues& values) { data.setStreamValues(values); };
  LiveEnvironment environment;
  environment.defaults = &models.defaults;
  environment.serviceBase = [&models] { return models.account().base(); };
  // `n` and `environment` are moved away here, so whatever goes in through them must be set before
  // this line; the windows, pages and labs below need the finished centre.
  models.live = makeStudioLiveCenter(std::move(environment), std::move(n));
  LiveCenter& center = *models.live;
  QObject::connect(&center.broadcast(), &LiveBroadcast::phaseChanged, &center,
                   [&center, cover] { cover->follow(center); });
  // The windows over the engine, and the labs that show it.
  models.liveWidget = std::make_unique<LiveWidget>(models.defaults, center, models.audio);
  // Its panel is a widget, which must go while the widget system still exists.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, models.liveWidget.get(),
                   [widget = models.liveWidget.get()] { delete widget->panel(); });
  models.planPanels = std::make_unique<PlanPanel>(models.streamPlans, center);
  PageCenter::Services pageLinks = PageCenter::studioLinks(models.defaults, &center, &models.chatFeed);
  pageLinks.pages = [&kits = models.pageKits] {
    std::vector<PageItem> out;
    for (const auto& item : kits.items()) out.push_back(*item);
    return out;
  };
  models.pages = std::make_unique<PageCenter>(std::move(pageLinks), models.pageScene, models.defaults);
  installModeEntry("targetLabFlags", [&center](const CommandLine& line) {
    return targetLabFlags(line, [&center]() -> LiveCenter& { return center; });
  });
  installModeEntry("widgetLabFlags", [&center, &audio = models.audio](const CommandLine& line) {
    return widgetLabFlags(line, [&center]() -> LiveCenter& { return center; }, audio);
  });
}

void wireLiveLinks(StudioModels& models) {
  LiveCenter& center = *models.live;
  // Must come before the moderation and the sender are taken from the centre's services below,
  // since both are dereferenced there.
  installChatModeration(center, models.chat);
  // Samples on air during a broadcast would read as the audience's words.
  models.demo.broadcastLive = [&center] { return center.broadcast().phase().isLive(); };
  wireInteractionLinks(center, models.interactions);
  ChatModeration& moderation = *center.services().moderation;
  ChatSender& sender = *center.services().sender;
  // The stage's chat lines are moderated, and answered, like the go-live window's.
  installStageChatModeration(models.chat, moderation, sender, models.stageServices.sidePanel);
  // What an interaction says goes out through the chat's sender.
  models.interactions.services().say = [&sender](const QString& text) { sender.send(text); };

  // The encoder is handed out only in the live phase; in any other phase the recording gets null.
  // Title and folder are asked for at each call, so later edits count.
  models.record.setLiveLinks(
      [&center] { return center.broadcast().phase().isLive() ? center.broadcast().encoder : nullptr; },
      [&center] { return center.title(); }, [&center] { return center.recordFolder(); });
  // The stage's guest options open the live section on its guests tab.
  models.stageServices.sidePanel.routeToGuests = [&route = models.liveRoute] { route.setGuests(true); };
}


namespace {

std::optional<GuestRoom> roomWithID(const GuestCenter& guests, const QString& id) {
  for (const GuestRoom& room : guests.rooms().list())
    if (room.id == id) return room;
  return std::nullopt;
}

// The inspector's guests tab and its count over the guest centre.
void addGuestParts(LiveCenterView::Parts& parts, GuestCenter& gc, AudioCenter& audio, AccountCenter& account,
                   Defaults& defaults) {
  parts.guests = [&gc, &audio, &account, &defaults](QWidget* parent) -> QWidget* {
    GuestSectionParts section;
    section.audio = &audio;
    section.account = &account;
    section.defaults = &defaults;
    return new GuestPane(gc, section, parent);
  };
  // Guests already in and people knocking at the door count together: 2 guests and 3 knocks give
  // 5. That is why watchGuests below listens to both signals.
  parts.guestCount = [&gc] { return int(gc.guests().size() + gc.door().knocks().size()); };
  parts.watchGuests = [&gc](QObject* context, std::function<void()> changed) {
    QObject::connect(&gc, &GuestCenter::guestsChanged, context, changed);
    QObject::connect(&gc.door(), &GuestDoor::knocksChanged, context, changed);
  };
}

}  // namespace

PlanningServices studioPlanningServices(GuestCenter* guests, AccountCenter* account) {
  PlanningServices services;
  // Built anew for each request, so `signedIn` is a snapshot of that moment, while hasRoom
  // searches the room list at each call. `account` is dereferenced only past the null check on
  // `guests`, so it must be set whenever `guests` is.
  services.sheet = [guests, account] {
    PlanSheet::Services links;
    if (!guests) return links;
    links.guests = true;
    links.signedIn = account->token().has_value();
    links.hasRoom = [guests](const QString& room) { return roomWithID(*guests, room).has_value(); };
    // The arguments are taken by value so that they live in the coroutine's frame. The captured
    // `guests` lives in the closure instead, so it is used only before the suspension; code added
    // after the co_await must not rely on it.
    links.createRoom = [guests](QString title, QDateTime start) -> QCoro::Task<std::optional<QString>> {
      const auto room = co_await guests->rooms().create(std::move(title), std::move(start));
      co_return room ? std::optional(room->id) : std::nullopt;
    };
    links.updateRoom = [guests](QString room, QString title, QDateTime start) -> QCoro::Task<> {
      co_await guests->rooms().update(std::move(room), std::move(title), std::move(start));
    };
    links.deleteRoom = [guests](QString room) -> QCoro::Task<> { co_await guests->rooms().remove(std::move(room)); };
    return links;
  };
  services.guestLink = [guests](const QString& id) -> std::optional<QUrl> {
    if (!guests) return std::nullopt;
    const auto room = roomWithID(*guests, id);
    if (!room || room->url.isEmpty()) return std::nullopt;
    return QUrl(room->url);
  };
  return services;
}

StudioLiveWindowServices studioLiveWindow(StudioModels& models) {
  LiveCenter& center = *models.live;
  // The account is fetched only together with the guests, so `account` is null exactly when
  // `guests` is. The parts callback below can therefore test `guests` alone before it uses both.
  GuestCenter* guests = models.guestsOn() ? models.guests.get() : nullptr;
  AccountCenter* account = guests ? &models.account() : nullptr;
  StudioLiveWindowServices window;
  window.links = studioLiveWindowLinks(models);
  // The desk's, the plans' and the guests' parts.
  window.parts = [&center, &audio = models.audio, &meter = models.meter, &defaults = models.defaults, guests, account,
                  planning = studioPlanningServices(guests, account), deck = studioGuestDeck(guests, models.audio, models.defaults)](
                     LiveCenterView::Parts& parts, Switcher* sw, std::function<LiveCenterView*()> view) {
    // `planning` and `deck` were made once, with the callback, and serve all its calls, while `sw`
    // and `view` come with the single call. `view` is moved away here, so it can't be used
    // afterwards.
    addDeskParts(parts, center, audio, meter, sw, std::move(view), deck);
    addPlanningParts(parts, center, planning);
    if (guests) addGuestParts(parts, *guests, audio, *account, defaults);
  };
  return window;
}

void wireLivePlanRooms(LiveCenter& center, GuestCenter* guests) {
  if (guests)
    // A removed plan's invitation room goes with it.
    center.services().plans->hooks.deleteGuestRoom = [guests](const QString& room) {
      // The removal is a coroutine and the hook doesn't await it, so it is left to run with
      // `guests` as its context and an empty continuation.
      QCoro::connect(guests->rooms().remove(room), guests, [] {});
    };
}


void StudioPlans::loadDemo() { models_.streamPlans.demo(false); }

// The engine and the panels are looked up here, not in the constructor, so a StudioPlans may be
// made before wireLiveCenter has run, but not started.
void StudioPlans::start() {
  installStudioPlans(*models_.live, *models_.planPanels,
                     [&sounds = models_.systemSounds] { (void)sounds.play(QStringLiteral("Glass")); });
}

}  // namespace pellavo
