/*
 * Answers the phone remote's questions and carries out its commands by translating between plain
 * ids and texts and the studio's own centres. A request arrives at RemoteServer, which holds a
 * plain pointer to StudioRemoteServices; that class looks up the page, channel, platform or
 * message behind an id, and the private helpers at its end turn an unknown id into no action.
 * State is read afresh from the centres on a call, so nothing is cached here. wireRemote makes the
 * server first, then the services that refer to it, then the settings pane and rail cell.
 * StudioRemoteStart may be built before that, but must be used after it.
 */
#include "app/wiring/RemoteWiring.h"

#include "app/wiring/ShellHeld.h"
#include "app/content/StudioContent.h"
#include "app/engine/StudioModels.h"
#include "app/wiring/GuestWiring.h"
#include "app/wiring/UnderLock.h"
#include "app/settings/SettingsServices.h"
#include "app/shell/Neighbours.h"
#include "audio/engine/AudioCenter.h"
#include "chat/hub/ChatHub.h"
#include "onair/interactions/InteractionCenter.h"
#include "onair/interactions/views/InteractionsSection.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/engine/MomentEngine.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/lens/LensLibrary.h"
#include "kits/looks/LookLibrary.h"
#include "sources/screen/guard/SecretGuard.h"
#include "speech/captions/Captions.h"
#include "chat/moderation/ChatModeration.h"
#include "chat/moderation/ChatSender.h"
#include "live/pageview/PageCenter.h"
#include "control/remote/RemoteServer.h"
#include "control/remote/views/DeckConnect.h"
#include "control/remote/views/DeckRailCell.h"
#include "platforms/account/Platform.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "output/settings/OutputSettings.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QCoroTask>

namespace pellavo {

namespace {

// Searches the hub's list from the front and returns a copy, so the caller can go on using the
// message even if its action changes that list. An id that is not in the list gives nullopt.
std::optional<ChatMessage> messageWithID(const ChatHub& hub, const QString& id) {
  for (const ChatMessage& m : hub.messages())
    if (m.id == id) return m;
  return std::nullopt;
}

// Gives the phase as a fixed word for the remote, not a localized text. A phase that is neither
// starting, live nor ending reads as "idle".
QString phaseText(const LivePhase& phase) {
  if (phase.isStarting()) return QStringLiteral("starting");
  if (phase.isLive()) return QStringLiteral("live");
  if (phase.isEnding()) return QStringLiteral("ending");
  return QStringLiteral("idle");
}

// What counts as set up depends on the sign-in mode: an account needs a token, a manual
// destination needs its server and key. live() uses this to decide whether a less common platform
// gets a line although it is switched off.
bool accountReadyToList(const PlatformAccount& a) {
  return a.useAccount() ? a.token().has_value() : a.hasServerAndKey();
}

// Holds references to centres it does not own, so they must outlive it. The guest centre is the
// one that may be missing.
class StudioRemoteServices final : public RemoteServices {
 public:
  StudioRemoteServices(RemoteServer& remote, AudioCenter& audio, LiveCenter& live, GuestCenter* guests, ChatHub& chat,
                       PageCenter& pages, MomentCenter& moments,
                       interaction::InteractionCenter& interactions, Captions& captions, const LensLibrary& lenses,
                       const LookLibrary& looks, ChatModeration& moderation, ChatSender& sender, StudioModels& models)
      : remote_(remote), audio_(audio), live_(live), guests_(guests), chat_(chat), pages_(pages),
        moments_(moments), interactions_(interactions), captions_(captions), lenses_(lenses), looks_(looks),
        moderation_(moderation), sender_(sender), models_(models) {}
  QStringList unset() const override { return unsetMethods<StudioRemoteServices>(); }
  // The studio the start task handed over; nothing before it.
  Switcher* switcher() override { return remote_.sw.data(); }

  std::vector<Page> pages() override {
    PageCenter& pc = pages_;
    // A current page by itself does not mark a page as open: the page centre must be open too.
    // With page "a" current but the centre closed, no entry is marked open.
    const auto current = pc.currentPage();
    std::vector<Page> out;
    for (const PageItem& p : pc.pages())
      out.push_back({p.id, p.title, p.symbol, pc.isOpen() && current && current->id == p.id});
    return out;
  }
  void togglePage(const QString& target) override { pages_.toggle(target); }

  std::vector<Channel> channels() override {
    std::vector<Channel> out;
    for (const AudioChannel* c : audio_.channels())
      out.push_back({c->id, c->name(), c->settings().enabled, c->settings().muted, c->settings().gainDb,
                     c->liveLevelDb()});
    return out;
  }
  float masterPeakDb() override { return audio_.masterPeakDb(); }
  float masterGainDb() override { return audio_.masterGainDb(); }
  bool masterMuted() override { return audio_.masterMuted(); }
  void setMasterGainDb(float db) override { audio_.setMasterGainDb(db); }
  void setMasterMuted(bool muted) override { audio_.setMasterMuted(muted); }
  // Changes the gain alone: changeChannel starts from the channel's present settings, so mute and
  // the other values are kept.
  void setChannelGainDb(const QString& id, float db) override {
    changeChannel(id, [db](ChannelSettings& s) { s.gainDb = db; });
  }
  void setChannelMuted(const QString& id, bool muted) override {
    changeChannel(id, [muted](ChannelSettings& s) { s.muted = muted; });
  }

  // Builds a full snapshot of the broadcast in two passes over the accounts: the first decides
  // whether a start is possible, the second writes the platform lines.
  Live live() override {
    const LiveCenter& c = live_;
    Live l;
    l.phase = phaseText(c.broadcast().phase());
    if (c.broadcast().phase().isStarting()) l.phaseNote = c.broadcast().phase().text;
    // Milliseconds become seconds with a fraction, so 1700000000500 is sent as 1700000000.5.
    // Before a start time exists the field keeps its default.
    if (c.broadcast().startedAt()) l.since = double(c.broadcast().startedAt()->toMSecsSinceEpoch()) / 1000.0;
    l.viewers = c.broadcast().totalViewers();
    // allReady begins as true and would stay so with no account enabled, which is why anyEnabled
    // is tracked beside it. Two enabled accounts with one not ready give true and false, so
    // canStart is false; disabled accounts do not count.
    bool anyEnabled = false, allReady = true;
    for (const PlatformAccount* a : c.destinations().accounts()) {
      if (!a->enabled()) continue;
      anyEnabled = true;
      allReady = allReady && a->isReady();
    }
    l.canStart = c.broadcast().phase().isIdle() && anyEnabled && allReady;
    l.title = c.title();
    l.details = c.details();
    l.privacy = c.privacy();
    l.format = toString(c.format());
    l.record = c.record();
    l.announceX = c.announceOnX();
    l.error = c.broadcast().lastError();
    for (const PlatformAccount* a : c.destinations().accounts()) {
      const Platform p = a->platform();
      // These five get a line whatever their state. Another platform appears once it is enabled or
      // has the credentials accountReadyToList looks for.
      const bool alwaysListed = p == Platform::youtube || p == Platform::twitch || p == Platform::kick ||
                                p == Platform::x || p == Platform::custom;
      if (!alwaysListed && !a->enabled() && !accountReadyToList(*a)) continue;
      RemoteState::Platform line;
      line.id = toString(p);
      line.title = displayName(p);
      line.enabled = a->enabled();
      line.ready = a->isReady();
      line.vertical = c.isTall(p);
      // The status map may have no entry for a platform; its text, flags and viewer count then
      // stay at their defaults.
      if (const auto it = c.broadcast().status().find(p); it != c.broadcast().status().end()) {
        line.text = it->second.text;
        line.ok = it->second.ok;
        line.failed = it->second.failed;
        line.viewers = it->second.viewers;
      }
      // A manual destination shows a label saying that it uses a stream key, not the key itself.
      // With neither an account nor a server and key, the field stays unset.
      if (a->useAccount()) line.account = a->displayName();
      else if (a->hasServerAndKey()) line.account = localized("Yayın anahtarı");
      // The namespace is spelled out because the member allowsVertical(const QString&) hides the
      // free function in this class. Dual is tested before vertical, so an account with both set
      // reads "dual"; a platform that does not allow vertical gets no layout.
      if (pellavo::allowsVertical(p))
        line.layout = c.youtubeDual(p) ? QStringLiteral("dual") : a->vertical() ? QStringLiteral("tall")
                                                                               : QStringLiteral("wide");
      line.dualOK = p == Platform::youtube && a->useAccount();
      l.platforms.push_back(line);
    }
    return l;
  }
  // The guest pointer is passed on as it is, and is null when wireRemote found the guest service
  // switched off.
  void guestAction(const QString& target, const std::optional<QString>& value) override {
    studioGuestAction(guests_, target, value);
  }
  // The coroutine is started and not waited for, so this can return before the broadcast is live.
  // The remote follows the progress through the phase in live().
  void goLive() override { startTask(live_.broadcast().goLive()); }
  void stopLive() override { startTask(live_.broadcast().stop()); }
  void setTitle(const QString& text) override { live_.setTitle(text); }
  void setDetails(const QString& text) override { live_.setDetails(text); }
  void setPrivacy(const QString& text) override { live_.setPrivacy(text); }
  // A text that names no known format leaves the current format in place.
  void setFormat(const QString& text) override {
    if (const auto f = outputFormatFromString(text)) live_.setFormat(*f);
  }
  void setRecord(bool on) override { live_.setRecord(on); }
  void setAnnounceX(bool on) override { live_.setAnnounceOnX(on); }

  bool isPlatform(const QString& id) override { return platformFromString(id).has_value(); }
  bool allowsVertical(const QString& id) override {
    const auto p = platformFromString(id);
    return p && pellavo::allowsVertical(*p);
  }
  // False has two meanings here: the account is not in use, or the id names no platform.
  // isPlatform tells them apart.
  bool usesAccount(const QString& id) override { return withAccount(id, [](PlatformAccount& a) { return a.useAccount(); }); }
  bool platformReady(const QString& id) override { return withAccount(id, [](PlatformAccount& a) { return a.isReady(); }); }
  bool platformStreaming(const QString& id) override {
    const auto p = platformFromString(id);
    return p && live_.broadcast().isStreaming(*p);
  }
  // A set joins the platforms that are changing with those that have a publisher, so one that is
  // in both counts once. With Twitch changing and publishers for Twitch and YouTube, the result is
  // 2.
  int busyDestinations() override {
    std::set<Platform> busy = live_.broadcast().changing();
    for (const auto& [p, publisher] : live_.broadcast().publishers) busy.insert(p);
    return int(busy.size());
  }
  void setPlatformEnabled(const QString& id, bool on) override {
    // The account's setters save its record themselves.
    withAccount(id, [on](PlatformAccount& a) {
      a.setEnabled(on);
      // withAccount joins this result with &&, so even a lambda that just sets something has to
      // return a bool.
      return true;
    });
  }
  // Both flags are written together, so no old value of one is left beside a new value of the
  // other. live() lets dual win when both are true.
  void setPlatformLayout(const QString& id, bool dual, bool vertical) override {
    withAccount(id, [dual, vertical](PlatformAccount& a) {
      a.setDual(dual);
      a.setVertical(vertical);
      return true;
    });
  }
  void connectAccountChats() override { live_.chats().connectAccountChats(); }
  void stopPlatformChat(const QString& id) override {
    // An unknown id leaves p empty, and an empty optional equals none of the platforms compared
    // below, so no chat is stopped.
    const auto p = platformFromString(id);
    if (p == Platform::twitch) chat_.stopTwitch();
    else if (p == Platform::kick) chat_.stopKick();
    else if (p == Platform::x) chat_.stopX();
  }
  void addDestination(const QString& id) override {
    // The id is checked before the coroutine is made, so an unknown one starts no task.
    if (const auto p = platformFromString(id)) startTask(live_.broadcast().addDestination(*p));
  }
  void removeDestination(const QString& id) override {
    if (const auto p = platformFromString(id)) startTask(live_.broadcast().removeDestination(*p));
  }

  bool hasMessage(const QString& id) override { return messageWithID(chat_, id).has_value(); }
  std::optional<QString> highlighted() override {
    const auto& h = chat_.highlighted();
    return h ? std::optional(h->id) : std::nullopt;
  }
  void setHighlighted(const std::optional<QString>& id) override {
    // No id, and an id that is no longer in the hub, both end as nullopt, which clears the
    // highlight.
    const std::optional<ChatMessage> message = id ? messageWithID(chat_, *id) : std::nullopt;
    // The hub's highlight is what puts the card on the air (installChatOnAir).
    chat_.setHighlighted(message);
  }
  void removeMessage(const QString& id) override { chat_.remove(id); }
  // Goes through the chat moderation, while removeMessage acts on the hub alone. The moderation
  // gets the whole message, so the line must still be in the hub's list.
  void deleteMessage(const QString& id) override {
    withMessage(id, [](ChatModeration& m, const ChatMessage& msg) { m.remove(msg); });
  }
  // A ban is passed as a sanction without a duration, and minutes is then ignored: 10 with ban
  // false gives 10, while 10 with ban true gives nullopt. Capturing by reference works because
  // withMessage runs the lambda before it returns.
  void sanction(const QString& id, int minutes, bool ban) override {
    withMessage(id, [&](ChatModeration& m, const ChatMessage& msg) {
      m.sanction(msg, ban ? std::nullopt : std::optional<int64_t>(minutes));
    });
  }
  void undoSanction(const QUuid& id) override {
    moderation_.undo(id);
  }
  void setModerator(const QString& id, bool on) override {
    withMessage(id, [on](ChatModeration& m, const ChatMessage& msg) { m.setModerator(msg, on); });
  }
  void setPinned(const QString& id, bool on) override {
    withMessage(id, [on](ChatModeration& m, const ChatMessage& msg) { m.pin(msg, on); });
  }
  QStringList presets() override { return sender_.presets(); }
  void send(const QString& text) override { sender_.send(text); }
  Moderation moderation() override {
    Moderation out;
    const ChatModeration& m = moderation_;
    if (const auto& n = m.notice()) {
      out.notice = n->text;
      out.failed = n->failed;
      // The undo id goes out without braces and in upper case. It is the id that undoSanction
      // takes back, and reading a QUuid from text does not depend on case.
      if (n->undo) out.undo = n->undo->toString(QUuid::WithoutBraces).toUpper();
    }
    out.pinned = m.pinned();
    // The four chat platforms are always named.
    for (const Platform p : {Platform::youtube, Platform::twitch, Platform::kick, Platform::x})
      out.readiness[toString(p)] = m.readiness(p).value_or(QString());
    // A platform is offered for writing when the sender is ready on it and the user has not muted
    // it there. One that fails either test is left out of the list.
    for (const Platform p : {Platform::youtube, Platform::twitch, Platform::kick, Platform::x})
      if (sender_.canWrite(p) == ChatModeration::Ability::ready && !sender_.muted().contains(p))
        out.say.append(displayName(p));
    out.sayBlocked = sender_.sendProblem();
    out.sayMax = sender_.limit();
    return out;
  }
  std::vector<Moment> installedMoments() override {
    std::vector<Moment> out;
    // The qualified name is needed because the Moment used for the result is the remote's own
    // type, which hides the studio's type of the same name in this class. Lenses and looks below
    // are handled in the same way.
    for (const pellavo::Moment& m : moments_.allMoments())
      out.push_back({m.id, m.title, m.symbol, m.note, m.hold.has_value()});
    return out;
  }
  void fireMoment(const QString& id) override { moments_.fire(id); }
  void holdMoment(const QString& id, bool pressed, const QString& holder) override {
    moments_.hold(id, pressed, holder);
  }
  // Goes straight to the moment engine with the caller's time, whereas presses and releases of a
  // single moment go through the centre.
  void releaseHolder(const QString& holder, double time) override {
    moments_.services().engine->releaseHolder(holder, time);
  }
  // The engine decides whether something is playing, but the id returned is the centre's last
  // fired one. When the engine plays nothing, the answer is nullopt even if a moment was fired
  // earlier.
  std::optional<QString> playingMoment() override {
    if (!moments_.services().engine->playingID()) return std::nullopt;
    return moments_.lastFired();
  }
  QStringList heldMoments() override {
    QStringList out;
    for (const QString& id : moments_.services().engine->heldIDs()) out.append(id);
    return out;
  }
  double momentsVolume() override { return moments_.volume(); }
  void setMomentsVolume(double volume) override { moments_.setVolume(volume); }

  std::vector<Lens> lenses() override {
    std::vector<Lens> out;
    for (const pellavo::Lens& l : lenses_.lenses()) out.push_back({l.id, l.title, l.symbol, l.tint});
    return out;
  }
  std::vector<Look> looks() override {
    std::vector<Look> out;
    for (const pellavo::Look& l : looks_.items()) out.push_back({l.id, l.title, l.note});
    return out;
  }

  std::vector<Interaction> interactions() override {
    std::vector<Interaction> out;
    for (const interaction::InteractionItem& item : interactions_.library().items()) {
      Interaction i{item.id, item.title, item.symbol, {}};
      for (const interaction::InteractionAction& a : item.actions) i.actions.push_back({a.id, a.title, a.symbol});
      out.push_back(std::move(i));
    }
    return out;
  }
  // Lists one id per run, so an interaction with two runs appears twice.
  QStringList runningInteractions() override {
    QStringList out;
    for (const interaction::InteractionRun* run : interactions_.runs())
      out.append(run->item.id);
    return out;
  }
  void pressInteraction(const QString& id, const std::optional<QString>& action) override {
    // An id nothing installs presses nothing.
    if (const auto item = interactions_.library().item(id)) press(id, *item, action);
  }

  // The flag is read under the guard's own lock, as guardOn and maskCount do with their values.
  // The setters call the guard's methods without taking that lock here.
  bool blurAll() override {
    SecretGuard& g = models_.guard();
    return underLock(g.lock, [&g] { return g.all; });
  }
  void setBlurAll(bool on) override { models_.guard().setBlurAll(on); }
  bool guardOn() override {
    SecretGuard& g = models_.guard();
    return underLock(g.lock, [&g] { return g.on; });
  }
  void setGuardOn(bool on) override { models_.guard().setEnabled(on); }
  int maskCount() override {
    SecretGuard& g = models_.guard();
    return underLock(g.lock, [&g] { return g.status().first; });
  }
  bool captionsOn() override { return captions_.enabled(); }
  void setCaptionsOn(bool on) override { captions_.setEnabled(on); }

  std::vector<RemoteChat> recentChat(int count) override {
    const QList<ChatMessage>& messages = chat_.messages();
    std::vector<RemoteChat> out;
    // Starts count messages from the end and keeps the list's order. With 120 messages and a count
    // of 50 it begins at index 70; with 30 messages the start would be -20 and is raised to 0. The
    // index is signed so that the subtraction can go below zero first.
    for (qsizetype i = std::max<qsizetype>(0, messages.size() - count); i < messages.size(); ++i)
      out.push_back(remoteChat(messages[i], moderation_));
    return out;
  }

 private:
  // A press on a running interaction sends its action or ends it; on one not running, starts it.
  void press(const QString& id, const interaction::InteractionItem& item, const std::optional<QString>& action) {
    interaction::InteractionCenter& ic = interactions_;
    interaction::InteractionRun* run = nullptr;
    // Takes the first run with this id; a later one with the same id is not touched by the press.
    for (interaction::InteractionRun* r : ic.runs())
      if (r->item.id == id) {
        run = r;
        break;
      }
    // Four cases follow from two questions. Running with an action sends the action, running
    // without one ends the run, and idle without one starts it. An action for an interaction that
    // is not running matches no branch and is dropped.
    if (run && action) {
      const QVariantList args{*action};
      run->engine().recordInput(QStringLiteral("action"), args);
      run->engine().callScript(QStringLiteral("action"), args);
    } else if (run) {
      ic.end(run);
    } else if (!action) {
      // This is a real run, unlike the review's trial with simulated chat. Whether it may use the
      // chat is looked up in the defaults under the interaction's id.
      ic.start(item, std::nullopt, false, interaction::interactionChatAllowed(ic.defaults(), id), true);
    }
  }

  static RemoteChat remoteChat(const ChatMessage& m, const ChatModeration& mod) {
    RemoteChat c;
    c.id = m.id;
    c.platform = toString(m.platform);
    c.author = m.author;
    c.text = m.text;
    c.color = m.color;
    if (m.isEvent()) c.event = m.kindLabel();
    c.time = double(m.time.toMSecsSinceEpoch()) / 1000.0;
    // True for a line with a known sender who is not the channel's owner.
    c.user = m.sender.has_value() && !m.owner;
    // Set just for moderators; for others the field is left as it was made.
    if (m.mod) c.mod = true;
    // Collects the actions the remote may offer, one letter each. A Twitch message that passes
    // both tests gives "mp", one that passes the first alone gives "m", and with no letter the
    // field stays unset.
    QString can;
    if (canModerate(mod, m)) can += QLatin1Char('m');
    if (m.platform == Platform::twitch && !m.isEvent() && mod.ability(Platform::twitch) == ChatModeration::Ability::ready)
      can += QLatin1Char('p');
    if (!can.isEmpty()) c.can = can;
    return c;
  }
  // Whether delete, time-out and ban can be offered on the line.
  static bool canModerate(const ChatModeration& mod, const ChatMessage& m) {
    // Without a sender there is nobody to act on, and the owner's own lines are not offered for
    // moderation.
    if (!m.sender || m.owner) return false;
    if (m.platform == Platform::youtube || m.platform == Platform::x)
      return mod.ability(m.platform) == ChatModeration::Ability::ready;
    // Twitch is judged by a granted scope, not by the general ability used for YouTube and X. A
    // Twitch account can therefore be ready for pinning and still not be offered these actions.
    if (m.platform == Platform::twitch)
      return mod.hasScope(Platform::twitch, QStringLiteral("channel:manage:moderators")) == true;
    // Kick and the remaining platforms end here.
    return false;
  }

  // Copies the channel's settings, lets the callback edit the copy, and hands the whole set to the
  // audio centre, so the change passes through changeSettings and not around it. Stops at the
  // first matching channel; an unknown id changes nothing.
  template <typename F>
  void changeChannel(const QString& id, F change) {
    for (AudioChannel* c : audio_.channels())
      if (c->id == id) {
        ChannelSettings s = c->settings();
        change(s);
        audio_.changeSettings(c, s);
        return;
      }
  }
  // Runs f on the platform's account and returns its result, or false without calling f when the
  // id is unknown. The result of f must therefore convert to bool.
  template <typename F>
  bool withAccount(const QString& id, F f) {
    const auto p = platformFromString(id);
    return p && f(live_.destinations().account(*p));
  }
  // Calls f with the moderation and a copy of the message, or not at all when the id is not in the
  // hub.
  template <typename F>
  void withMessage(const QString& id, F f) {
    if (const auto message = messageWithID(chat_, id)) f(moderation_, *message);
  }
  // Lets a coroutine run with no caller awaiting it. The live centre is the context object of the
  // connection, and the callback is empty because the outcome is read from the centre later.
  void startTask(QCoro::Task<> task) { QCoro::connect(std::move(task), &live_, [] {}); }

  RemoteServer& remote_;
  AudioCenter& audio_;
  LiveCenter& live_;
  // Null when the guest service is off.
  GuestCenter* guests_;
  ChatHub& chat_;
  PageCenter& pages_;
  MomentCenter& moments_;
  interaction::InteractionCenter& interactions_;
  Captions& captions_;
  const LensLibrary& lenses_;
  const LookLibrary& looks_;
  // The chat's moderation and sender over the go-live centre's accounts.
  ChatModeration& moderation_;
  ChatSender& sender_;
  StudioModels& models_;  // the secret guard, made on first use
};

// The settings' remote pane over the server, with the pairing sheet as its pairing block.
class StudioRemoteLink final : public RemoteServerServices {
 public:
  // Passes the server's signal on as its own, so the settings pane also follows a change that was
  // made elsewhere, for example from the rail cell.
  explicit StudioRemoteLink(RemoteServer& remote) : remote_(remote) {
    connect(&remote_, &RemoteServer::enabledChanged, this, &RemoteServerServices::enabledChanged);
  }
  bool enabled() const override { return remote_.enabled(); }
  void setEnabled(bool on) override { remote_.setEnabled(on); }
  bool everPaired() const override { return remote_.everPaired(); }
  QWidget* makePairingBlock(DeckStep step, QWidget* parent) override {
    // A step other than pair opens the sheet at its "get" step. The new widget belongs to the
    // parent it is given.
    return new DeckConnect(DeckPlace::settings, remote_, step == DeckStep::pair ? DeckFlowStep::pair : DeckFlowStep::get,
                           {}, std::nullopt, std::nullopt, std::nullopt, parent);
  }

 private:
  RemoteServer& remote_;
};

// Asked by the start task, which runs once wireRemote has made the server.
class StudioRemoteStart final : public ServerModel {
 public:
  // Takes the owning pointer by reference, not the server, because the pointer may still be empty
  // at this time. The methods below dereference it without a test, so wireRemote must have run
  // before they are called.
  explicit StudioRemoteStart(const std::unique_ptr<RemoteServer>& remote) : remote_(remote) {}
  bool enabled() const override { return remote_->enabled(); }
  void setSwitcher(SwitcherModel* sw) override {
    // Reaches the real switcher through the shell's adapter. A null model or one of another type
    // fails the cast and leaves the server's switcher as it was.
    if (auto* adapter = dynamic_cast<SwitcherAdapter*>(sw)) remote_->sw = &adapter->switcher();
  }
  void start() override { remote_->startListeningOnceCodeRead(); }

 private:
  const std::unique_ptr<RemoteServer>& remote_;
};

}  // namespace

// Dereferences the live centre, its moderation and sender, and the pages, so these must exist
// before the call.
void wireRemote(StudioModels& models) {
  GuestCenter* guests = models.guestsOn() ? models.guests.get() : nullptr;
  models.remote = std::make_unique<RemoteServer>(nullptr, models.defaults);
  RemoteServer& remote = *models.remote;
  // The moderation and the sender are the go-live centre's, installed by wireLiveLinks before this.
  models.remoteServices = std::make_unique<StudioRemoteServices>(
      remote, models.audio, *models.live, guests, models.chat, *models.pages, models.moments,
      models.interactions, models.captions, models.lenses, models.looks, *models.live->services().moderation,
      *models.live->services().sender, models);
  // The server gets a plain pointer, while the models keep ownership of the services. The two
  // refer to each other, which is why this link is made after both exist.
  remote.setServices(models.remoteServices.get());
  models.held().contents.settings.remote = std::make_shared<StudioRemoteLink>(remote);
  // The cell maker keeps a reference to the server and must not be called after the server is
  // gone.
  models.held().contents.deckCell = [&remote](QWidget* parent) -> QWidget* { return new DeckRailCell(remote, parent); };
}

// Passes the pointer variable inside the models, so the models must outlive the returned object.
std::unique_ptr<ServerModel> makeStudioRemoteStart(StudioModels& models) {
  return std::make_unique<StudioRemoteStart>(models.remote);
}

}  // namespace pellavo
