#pragma once
// The studio's remote guests: one signalling connection per wanted room, the
// admitted guests in their slots with their mixer channels and their
// connections, and the guest settings. The rooms on the maker's service, the
// door, the guests on the stage, the host's controls over each guest and the
// separate recordings are parts of their own, owned here. One instance, main
// thread only.

#include "support/SettingKey.h"
#include "support/UnsetNames.h"
#include "guests/model/Guest.h"
#include "guests/model/GuestControls.h"
#include "guests/model/GuestDoor.h"
#include "guests/model/GuestRecordings.h"
#include "guests/model/GuestRooms.h"
#include "guests/model/GuestStaging.h"
#include "guests/peer/GuestPeer.h"
#include "platform/picture/PixelBuffer.h"
#include "guests/rooms/GuestRoom.h"
#include "guests/signal/GuestSignal.h"
#include "guests/signal/GuestSignalMessage.h"
#include "guests/stage/GuestLayout.h"
#include "platforms/account/AccountClock.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "engine/model/StudioScene.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QTimer;

namespace pellavo {

class AccountCenter;
class AudioCenter;
class AudioChannel;
class Defaults;
class FrameStore;
class GuestReturn;
class GuestTalk;
class Switcher;
struct StageInputs;

// What the centre needs of the parts that sit above it (the go-live engine,
// the chat, the captions, the sound effects). Each one left empty does nothing.
struct GuestServices {
  std::function<bool()> isLive;                  // the go-live phase is live
  std::function<QString()> title;                // the stream title
  std::function<QStringList()> accountNames;     // display names of the platform accounts, in order
  std::function<void()> liveValues;              // re-publish the live values
  std::function<void()> captionsGuestsChanged;   // the captions re-read their guest sources
  std::function<void(const QString&)> playSound; // a system sound by name, heard only by the host
  std::function<void()> doorPanelRefresh;        // the floating door panel
  std::function<std::optional<QDateTime>()> startedAt;  // the broadcast's start
  std::function<QList<ChatMessage>()> chatMessages;  // the audience chat, oldest first
  std::function<QString()> recordFolder;         // where recordings made while live go
  std::function<QString()> defaultRecordFolder;  // when that is no folder
  // A guest's shared screen goes on air only through the studio's secret guard, which stores it.
  std::function<void(const QString& id, PixelBufferRef picture)> screenGuard;
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"isLive", bool(isLive)},
                       {"title", bool(title)},
                       {"accountNames", bool(accountNames)},
                       {"liveValues", bool(liveValues)},
                       {"captionsGuestsChanged", bool(captionsGuestsChanged)},
                       {"playSound", bool(playSound)},
                       {"doorPanelRefresh", bool(doorPanelRefresh)},
                       {"startedAt", bool(startedAt)},
                       {"chatMessages", bool(chatMessages)},
                       {"recordFolder", bool(recordFolder)},
                       {"defaultRecordFolder", bool(defaultRecordFolder)},
                       {"screenGuard", bool(screenGuard)}});
  }
};

struct GuestCenterSetup {
  AccountCenter* account = nullptr;  // required: the maker's account the rooms and invitations go through
  AccountClock* clock = nullptr;     // null: the real clock
  Defaults* defaults = nullptr;      // required: the settings store
  AudioCenter* audio = nullptr;      // the mix the guests join; required
  FrameStore* frames = nullptr;      // where the guests' pictures go and their tiles read; required
  GuestReturn* returns = nullptr;    // the guests' return pictures; required
  GuestTalk* talk = nullptr;         // null: the mix's own talk detector
  GuestServices links;
};

class GuestCenter : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariant error READ errorValue NOTIFY errorChanged)
  Q_PROPERTY(bool hideIP READ hideIP WRITE setHideIP NOTIFY settingsChanged)
  Q_PROPERTY(bool sound READ sound WRITE setSound NOTIFY settingsChanged)
 public:
  static constexpr int kMaxGuests = 4;
  static constexpr double kLostGiveUp = 120;
  static constexpr double kCardAge = 1.6;  // a camera picture older than this shows the card

  explicit GuestCenter(GuestCenterSetup setup, QObject* parent = nullptr);
  ~GuestCenter() override;
  // Where the guests' pictures are, which the views over the centre show.
  FrameStore& frames() const { return frames_; }

  GuestServices& services() { return links_; }
  // The wall time on the centre's clock, which the knocks' waiting times are read against.
  QDateTime wallNow() const { return clock_.wallNow(); }

  // --- Parts -----------------------------------------------------------------
  GuestRooms& rooms() { return rooms_; }
  const GuestRooms& rooms() const { return rooms_; }
  GuestDoor& door() { return door_; }
  const GuestDoor& door() const { return door_; }
  GuestStaging& staging() { return staging_; }
  const GuestStaging& staging() const { return staging_; }
  GuestControls& controls() { return controls_; }
  const GuestControls& controls() const { return controls_; }
  GuestRecordings& recordings() { return recordings_; }
  const GuestRecordings& recordings() const { return recordings_; }

  // --- Model ---------------------------------------------------------------
  const std::optional<QString>& error() const { return error_; }
  QVariant errorValue() const { return error_ ? QVariant(*error_) : QVariant(); }
  const QSet<QString>& online() const { return online_; }
  const QList<Guest*>& guests() const { return guests_; }
  Guest* guest(const QString& id) const;
  bool relayAvailable() const { return relayAvailable_; }
  const QList<GuestIceServer>& ice() const { return ice_; }
  const std::optional<QString>& leftNote() const { return leftNote_; }
  const std::map<QString, GuestSignal*>& signalsByRoom() const { return signals_; }
  int ticks() const { return ticks_; }
  std::optional<QString> speakerName(int slot) const;
  // The seat heard speaking now; the host's until anybody has spoken.
  int speakingSlot() const;
  // Whether any guest is sent a return picture.
  bool returnBusy() const;
  // The mix and the return pictures it was made over.
  AudioCenter* audio() const { return audio_; }
  const GuestReturn* returns() const { return &returns_; }
  AudioChannel* channel(const Guest& guest) const;

  // --- Settings ("guests.") --------------------------------------------------
  bool hideIP() const { return hideIP_; }
  void setHideIP(bool on);
  bool sound() const { return sound_; }
  void setSound(bool on);
  bool shareChat() const { return shareChat_; }
  void setShareChat(bool on);
  bool showNames() const { return showNames_; }
  void setShowNames(bool on);
  bool captionNames() const { return captionNames_; }
  void setCaptionNames(bool on);
  bool isolate() const { return isolate_; }
  void setIsolate(bool on);
  const std::optional<GuestLayout>& layout() const { return layout_; }
  void setLayout(std::optional<GuestLayout> layout);
  bool highlightSpeaker() const { return highlightSpeaker_; }
  void setHighlightSpeaker(bool on);
  const std::optional<QString>& featured() const { return featured_; }
  void setFeatured(std::optional<QString> id);
  static QString ipHidingText();

  // --- Names on air -----------------------------------------------------------
  QMap<QString, QVariant> nameValues() const;  // numbers as double, texts as QString
  QString hostName() const;

  // --- Signalling -------------------------------------------------------------
  void syncSignals();
  void signalState(bool connected, const QString& room);
  void handleSignal(const QJsonObject& message, const QString& room);
  void sendTo(const QString& room, const QJsonObject& message);

  // --- Guests leaving -----------------------------------------------------------
  void kick(Guest* guest, bool block);
  // The one teardown every guest ends in.
  void removeGuest(Guest* guest, bool later);
  void guestLeft(Guest* guest);

  // --- Connections ----------------------------------------------------------------
  // The guest's offer: a new peer (or the same one renegotiating), answered
  // through the room's signalling connection.
  void acceptOffer(Guest& guest, const QString& sdp);
  void handlePeerEvent(const QString& id, const GuestPeerEvent& event);
  void handleMessage(Guest& guest, const QJsonObject& message);
  void sendInfo(Guest& guest);
  void sendStage(Guest& guest);
  void syncTalk(Guest& guest);
  void reportUsage(Guest& guest);
  void storeStats();
  void storeStats(const QString& id, const GuestLinkStats& stats);
  void refreshReturns();
  // Ends every connection (and the return feed's orders) and returns once
  // they have stopped: on quit, before what they write into goes away.
  void endConnections();
  void updateTargets(Guest& guest);
  // The ICE servers a new peer starts with: the service's, else the STUN
  // server of the setting "guests.stun".
  QList<GuestIceServer> peerIce() const;

  // --- Start-up and periodic work ---------------------------------------------
  void attach(Switcher* switcher);
  // The switcher alone, without the timers (tests step the work themselves).
  void useSwitcher(Switcher* switcher);
  Switcher* switcher() const { return switcherAlive_ ? switcher_ : nullptr; }
  void tick();

 signals:
  void errorChanged();
  void onlineChanged();
  void guestsChanged();
  void relayAvailableChanged();
  void leftNoteChanged();
  void settingsChanged();
  void featuredChanged();

 private:
  // The parts reach what ties them together: the error line, the guest list, the signalling.
  friend class GuestRooms;
  friend class GuestDoor;
  friend class GuestControls;
  friend class GuestStaging;
  friend class GuestRecordings;

  template <class T, class S>
  void set(T& field, T value, S signal) {
    if (field == value) return;
    field = std::move(value);
    emit(this->*signal)();
  }
  void setError(std::optional<QString> text) { set(error_, std::move(text), &GuestCenter::errorChanged); }
  void addGuest(Guest* guest);
  void setRelayAvailable(bool on) { set(relayAvailable_, on, &GuestCenter::relayAvailableChanged); }
  void setOnline(QSet<QString> online) { set(online_, std::move(online), &GuestCenter::onlineChanged); }
  void clearLeftNote() {
    if (!leftNote_) return;
    leftNote_.reset();
    emit leftNoteChanged();
  }
  void loadSettings();
  void writeBool(const Key<bool>& key, bool on);
  void clearIPHidingError();
  void applyLayout(bool rebuild, bool viaPreview) { staging_.applyStage(rebuild, viaPreview); }
  void linkReport(Guest& guest, GuestPeer::State state);
  void publishValues();
  bool isLive() const { return links_.isLive && links_.isLive(); }
  bool signedIn() const;
  void closeSignal(const QString& room);
  double now() const { return clock_.now(); }

  AccountCenter& account_;
  AccountClock& clock_;
  Defaults& defaults_;
  AudioCenter* audio_;
  FrameStore& frames_;
  GuestReturn& returns_;
  GuestServices links_;

  std::optional<QString> error_;
  QSet<QString> online_;
  QList<Guest*> guests_;
  bool relayAvailable_ = false;
  std::optional<QString> leftNote_;
  std::optional<QString> featured_;

  bool hideIP_ = false;
  bool sound_ = true;
  bool shareChat_ = true;
  bool showNames_ = true;
  bool captionNames_ = true;
  bool isolate_ = false;
  std::optional<GuestLayout> layout_;
  bool highlightSpeaker_ = true;

  std::map<QString, GuestSignal*> signals_;
  QList<std::shared_ptr<GuestPeer>> leaving_;  // kicked: closed once the kick has gone out
  QList<GuestIceServer> ice_;
  int ticks_ = 0;
  bool wasLive_ = false;
  // Weak: the switcher pointer counts only while the object lives.
  Switcher* switcher_ = nullptr;
  QPointer<QObject> switcherAlive_;
  QTimer* timer_ = nullptr;
  QTimer* speakerTimer_ = nullptr;
  GuestTalk& talk_;
  bool hadToken_ = false;
  std::optional<std::pair<QString, PixelBufferRef>> hostCard_;

  // Last, so that the members they are handed are made before them.
  GuestRooms rooms_;
  GuestDoor door_;
  GuestStaging staging_;
  GuestControls controls_;
  GuestRecordings recordings_;
};

}  // namespace pellavo
