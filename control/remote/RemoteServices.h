#pragma once
// What the remote-control model needs of the rest of the studio. The model
// reads the scenes and drives program/preview through the Switcher itself; the
// sound mix, the go-live engine and the chat are reached through this small
// interface, which the application fills from its services (and tests from
// stand-ins). Neighbours that are not installed answer "nothing installed".

#include "control/remote/RemoteMessage.h"
#include "control/remote/RemoteRecords.h"
#include "support/UnsetNames.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace pellavo {

class Switcher;

class RemoteServices {
 public:
  virtual ~RemoteServices() = default;

  // The studio model; null once it is gone (the model then offers nothing).
  virtual Switcher* switcher() = 0;

  // ---- Sound: the mixer's channels in mixer order.
  struct Channel {
    QString id;
    QString name;
    bool enabled = false;
    bool muted = false;
    float gainDb = 0;
    float peakDb = -90;  // the newest meter reading
  };
  virtual std::vector<Channel> channels() = 0;
  virtual float masterGainDb() = 0;
  virtual bool masterMuted() = 0;
  virtual void setMasterGainDb(float db) = 0;  // saves the mixer
  virtual void setMasterMuted(bool muted) = 0;
  virtual void setChannelGainDb(const QString& id, float db) = 0;  // pushes, updates the mix, saves
  virtual void setChannelMuted(const QString& id, bool muted) = 0;
  virtual float masterPeakDb() { return -90; }

  // ---- Going live.
  struct Live {
    QString phase = QStringLiteral("idle");  // "idle", "starting", "live", "ending"
    std::optional<QString> phaseNote;
    std::optional<double> since;  // seconds since 1970
    std::optional<int64_t> viewers;
    bool canStart = false;
    QString title;
    QString details;
    QString privacy;
    QString format;  // "wide", "tall", "both"
    bool record = false;
    bool announceX = false;
    std::optional<QString> error;
    std::vector<RemoteState::Platform> platforms;
  };
  virtual Live live() = 0;
  // Started as tasks on the main thread; never awaited by the model.
  virtual void goLive() = 0;
  virtual void stopLive() = 0;
  virtual void setTitle(const QString& text) = 0;
  virtual void setDetails(const QString& text) = 0;
  virtual void setPrivacy(const QString& text) = 0;
  virtual void setFormat(const QString& text) = 0;
  virtual void setRecord(bool on) = 0;
  virtual void setAnnounceX(bool on) = 0;

  // Platforms by identifier; false for an unknown identifier.
  virtual bool isPlatform(const QString& id) = 0;
  virtual bool allowsVertical(const QString& id) = 0;
  virtual bool usesAccount(const QString& id) = 0;  // YouTube in account mode
  virtual bool platformReady(const QString& id) = 0;
  virtual bool platformStreaming(const QString& id) = 0;
  virtual int busyDestinations() = 0;  // publishing, being added or removed
  virtual void setPlatformEnabled(const QString& id, bool on) = 0;  // saves the account
  virtual void setPlatformLayout(const QString& id, bool dual, bool vertical) = 0;
  virtual void connectAccountChats() = 0;
  virtual void stopPlatformChat(const QString& id) = 0;
  virtual void addDestination(const QString& id) = 0;
  virtual void removeDestination(const QString& id) = 0;

  // ---- Guests: a seat (1…4) with "live", "off" or none (a press: on, or off again), or "all" off.
  // Nothing happens without the guest service.
  virtual void guestAction(const QString& /*target*/, const std::optional<QString>& /*value*/) {}

  // ---- Chat.
  virtual bool hasMessage(const QString& id) = 0;
  virtual std::optional<QString> highlighted() = 0;
  // Puts the message on air (hub and overlay), or takes it down with none.
  virtual void setHighlighted(const std::optional<QString>& id) = 0;
  virtual void removeMessage(const QString& id) = 0;
  virtual void deleteMessage(const QString& id) = 0;
  virtual void sanction(const QString& id, int minutes, bool ban) = 0;
  virtual void undoSanction(const QUuid& id) = 0;
  virtual void setModerator(const QString& id, bool on) = 0;
  virtual void setPinned(const QString& id, bool on) = 0;
  virtual QStringList presets() = 0;
  virtual void send(const QString& text) = 0;
  struct Moderation {
    std::optional<QString> notice;
    std::optional<bool> failed;
    std::optional<QString> undo;
    std::optional<QString> pinned;
    std::map<QString, QString> readiness;  // "youtube", "twitch", "kick", "x": why not, or empty
    QStringList say;                       // platforms typed chat goes to now
    std::optional<QString> sayBlocked;
    int64_t sayMax = 500;
  };
  virtual Moderation moderation() = 0;
  // The newest `count` lines of the merged chat, oldest first, as the phone sees them.
  virtual std::vector<RemoteChat> recentChat(int /*count*/) { return {}; }

  // ---- Page view. Until it is installed there are no pages.
  struct Page {
    QString id;
    QString title;
    QString symbol;
    bool open = false;  // the program is shown in this page now
  };
  virtual std::vector<Page> pages() { return {}; }
  // Opens the page given by id or platform key, or closes it when it is the open one.
  virtual void togglePage(const QString& /*target*/) {}

  // ---- Moments. Until the moment engine is installed there are none, nothing
  // is held and the volume is silent.
  struct Moment {
    QString id;
    QString title;
    QString symbol;
    QString note;
    bool sustain = false;  // held while the key is down
  };
  virtual std::vector<Moment> installedMoments() { return {}; }
  virtual void fireMoment(const QString& /*id*/) {}
  virtual void holdMoment(const QString& /*id*/, bool /*pressed*/, const QString& /*holder*/) {}
  // Lets go, at the media-clock time, of every hold whose holder text begins with `holder`.
  virtual void releaseHolder(const QString& /*holder*/, double /*time*/) {}
  // The moment the engine plays now (the last fired), and the held ones, sorted.
  virtual std::optional<QString> playingMoment() { return std::nullopt; }
  virtual QStringList heldMoments() { return {}; }
  virtual double momentsVolume() { return 0; }
  virtual void setMomentsVolume(double /*volume*/) {}

  // ---- Lenses and looks the kit libraries hold, in library order.
  struct Lens {
    QString id;
    QString title;
    QString symbol;
    uint32_t tint = 0;
  };
  virtual std::vector<Lens> lenses() { return {}; }
  struct Look {
    QString id;
    QString title;
    QString note;
  };
  virtual std::vector<Look> looks() { return {}; }

  // ---- Interactions, in library order, and the running ones in run order.
  struct Interaction {
    QString id;
    QString title;
    QString symbol;
    struct Action {
      QString id;
      QString title;
      QString symbol;
    };
    std::vector<Action> actions;
  };
  virtual std::vector<Interaction> interactions() { return {}; }
  virtual QStringList runningInteractions() { return {}; }
  // Without an action: starts the interaction, or ends it when it runs. With
  // one: the running interaction's script gets it; not running, nothing.
  virtual void pressInteraction(const QString& /*id*/, const std::optional<QString>& /*action*/) {}

  // ---- Screen and privacy: the secret guard and the captions. Without them
  // everything is off and nothing can be switched.
  virtual bool blurAll() { return false; }
  virtual void setBlurAll(bool /*on*/) {}
  virtual bool guardOn() { return false; }
  virtual void setGuardOn(bool /*on*/) {}
  // Rectangles the guard masks now over every guarded screen.
  virtual int maskCount() { return 0; }
  virtual bool captionsOn() { return false; }
  virtual void setCaptionsOn(bool /*on*/) {}

  // For the start-up wiring check, the neighbours above that answer "nothing
  // installed" still; the studio's class answers unsetMethods<itself>().
  virtual QStringList unset() const { return unsetMethods<RemoteServices>(); }
  template <class F>
  static QStringList unsetMethods() {
    using S = RemoteServices;
    return unsetNames({
        {"masterPeakDb", overrides(&F::masterPeakDb, &S::masterPeakDb)},
        {"guestAction", overrides(&F::guestAction, &S::guestAction)},
        {"recentChat", overrides(&F::recentChat, &S::recentChat)},
        {"pages", overrides(&F::pages, &S::pages)},
        {"togglePage", overrides(&F::togglePage, &S::togglePage)},
        {"installedMoments", overrides(&F::installedMoments, &S::installedMoments)},
        {"fireMoment", overrides(&F::fireMoment, &S::fireMoment)},
        {"holdMoment", overrides(&F::holdMoment, &S::holdMoment)},
        {"releaseHolder", overrides(&F::releaseHolder, &S::releaseHolder)},
        {"playingMoment", overrides(&F::playingMoment, &S::playingMoment)},
        {"heldMoments", overrides(&F::heldMoments, &S::heldMoments)},
        {"momentsVolume", overrides(&F::momentsVolume, &S::momentsVolume)},
        {"setMomentsVolume", overrides(&F::setMomentsVolume, &S::setMomentsVolume)},
        {"lenses", overrides(&F::lenses, &S::lenses)},
        {"looks", overrides(&F::looks, &S::looks)},
        {"interactions", overrides(&F::interactions, &S::interactions)},
        {"runningInteractions", overrides(&F::runningInteractions, &S::runningInteractions)},
        {"pressInteraction", overrides(&F::pressInteraction, &S::pressInteraction)},
        {"blurAll", overrides(&F::blurAll, &S::blurAll)},
        {"setBlurAll", overrides(&F::setBlurAll, &S::setBlurAll)},
        {"guardOn", overrides(&F::guardOn, &S::guardOn)},
        {"setGuardOn", overrides(&F::setGuardOn, &S::setGuardOn)},
        {"maskCount", overrides(&F::maskCount, &S::maskCount)},
        {"captionsOn", overrides(&F::captionsOn, &S::captionsOn)},
        {"setCaptionsOn", overrides(&F::setCaptionsOn, &S::setCaptionsOn)},
    });
  }
};

}  // namespace pellavo
