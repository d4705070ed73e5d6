#pragma once
// The running chat interactions: each start makes a run with its own engine;
// live viewer events reach every run that is not simulated; twice a second
// the pump takes what each script asked for and acts on it — counts and data
// for the views and for text layers, chat lines within their limits, moments,
// native Twitch polls, the end of the run — and the list of placed engines
// that the overlay draws on the program picture is kept current.
//
// Main thread. The go-live engine sits above this area: what the centre needs
// of it comes through `Links`, which the go-live wiring fills at start-up.

#include "support/UnsetNames.h"
#include "onair/interactions/InteractionEngine.h"
#include "kits/interactions/InteractionItem.h"
#include "kits/interactions/ViewerEvent.h"
#include "platforms/feeds/FeedEndpoints.h"
#include "platform/picture/Picture.h"
#include "engine/livedata/DataValue.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {
class Defaults;
class ItemSettings;
class SFX;
struct ChatMessage;
}

namespace pellavo::interaction {

class InteractionRun : public QObject {
  Q_OBJECT
 public:
  InteractionRun(InteractionItem item, InteractionPlace place, bool simulated,
                 std::shared_ptr<InteractionEngine> engine, QObject* parent = nullptr);

  const QUuid id;
  const InteractionItem item;
  const bool simulated;
  const QDateTime started;
  InteractionEngine& engine() const { return *engine_; }
  const std::shared_ptr<InteractionEngine>& engineRef() const { return engine_; }

  const InteractionPlace& place() const { return place_; }
  void setPlace(const InteractionPlace& place);
  int64_t participants() const { return participants_; }
  int64_t events() const { return events_; }
  const QVariantMap& data() const { return data_; }
  const std::optional<QString>& error() const { return error_; }
  void setError(const std::optional<QString>& error);
  bool allowChat() const { return allowChat_; }
  void setAllowChat(bool on);
  bool allowMoments() const { return allowMoments_; }
  void setAllowMoments(bool on);
  const std::optional<QString>& platformPollID() const { return platformPollID_; }
  void setPlatformPollID(const std::optional<QString>& id);

  // The chat line queue: at most 5 wait; one line a call, 2 s apart, 20 a minute.
  // `say` sends one line.
  void sendSaid(const QStringList& lines, const std::function<void(const QString&)>& say);
  const QStringList& sayQueue() const { return sayQueue_; }

 signals:
  void changed();

 private:
  friend class InteractionCenter;
  std::shared_ptr<InteractionEngine> engine_;
  InteractionPlace place_;
  int64_t participants_ = 0;
  int64_t events_ = 0;
  QVariantMap data_;
  std::optional<QString> error_;
  bool allowChat_ = false;
  bool allowMoments_ = false;
  std::optional<QString> platformPollID_;
  QStringList sayQueue_;
  std::vector<double> saidAt_;
};

class InteractionCenter : public QObject {
  Q_OBJECT
 public:
  using Engine = InteractionEngine;
  using Run = InteractionRun;

  // What the centre uses of the services above the chat area; unset members do nothing.
  struct Services {
    std::function<bool()> onAir;           // the go-live phase is not idle
    std::function<bool()> twitchUsable;    // the Twitch account uses its connection and has a token
    std::function<QCoro::Task<Result<QString>>()> twitchToken;  // a valid (refreshed) token
    std::function<QString()> twitchClientID;
    std::function<FeedEndpoints()> endpoints;
    std::function<void(const QString&)> say;          // the chat sender
    std::function<void(const QString&)> fireMoment;   // as a click on the moment does
    std::function<void(const DataValues&)> values;    // the live data's interaction values
    std::function<std::optional<QString>(const QString&)> script;  // the library's script of an item
    std::function<bool()> threeRunning;                // the 3D host runs items of its own
    std::function<void(const ViewerEvent&)> threeReceive;
    // The members still empty, for the start-up wiring check.
    QStringList unset() const {
      return unsetNames({{"onAir", bool(onAir)},
                         {"twitchUsable", bool(twitchUsable)},
                         {"twitchToken", bool(twitchToken)},
                         {"twitchClientID", bool(twitchClientID)},
                         {"endpoints", bool(endpoints)},
                         {"say", bool(say)},
                         {"fireMoment", bool(fireMoment)},
                         {"values", bool(values)},
                         {"threeRunning", bool(threeRunning)},
                         {"threeReceive", bool(threeReceive)}});
    }
  };

  // Runs items installed in `library` (or those `links.script` answers), which outlives the centre.
  // `settings`: the user's values of the items, which runs start with, and their sound switches
  // and levels, which the engines play by; none: as authored. It outlives the centre.
  // `effects`: the mix's effects the runs' sounds play into, which their engines hold; none, silent.
  explicit InteractionCenter(const InteractionLibrary& library, Services links = {}, ItemSettings* settings = nullptr,
                             std::shared_ptr<SFX> effects = nullptr, QObject* parent = nullptr);
  ~InteractionCenter() override;
  Services& services() { return links_; }
  ItemSettings* itemSettings() const { return settings_; }
  // Where the items' places and chat switches are kept; none without item settings.
  Defaults* defaults() const;
  const InteractionLibrary& library() const { return library_; }

  const QList<Run*>& runs() const { return runs_; }
  bool timerRunning() const { return timer_ != nullptr; }

  // `settings` absent: the item's stored values; `chat`/`moments` absent: as its permissions allow.
  Run* start(const InteractionItem& item, std::optional<QVariantMap> settings, bool simulated,
             std::optional<bool> chat = std::nullopt, std::optional<bool> moments = std::nullopt);
  void end(Run* run);
  // Ends every run and lets go of its engine now, so that no engine queue
  // still works while the application quits.
  void endAll();
  Run* restart(Run* run);
  void receive(const ChatMessage& message);
  void deliver(const ViewerEvent& event);
  void pollUpdate(const QString& platform, const QString& pollID, const QList<QPair<QString, int64_t>>& choices,
                  bool ended);
  void publishPlaces();
  void publishValues();
  // The timer's work; tests call it directly.
  void pump();
  // The last published values.
  const DataValues& values() const { return values_; }

  // The item's setting values in the types its script expects: those stored in `settings` over the authored ones.
  static QVariantMap settingsValues(const InteractionItem& item, const ItemSettings* settings);
  static void flattenValue(const QVariant& value, const QString& key, int depth, DataValues& out);

  // Every interaction placed in `exchange` drawn over `picture` (W × H, the wide or the tall output).
  static Picture overlay(InteractionExchange& exchange, const Picture& picture, bool tall, int width, int height,
                         double time);
  // What the overlay and the engines read of this centre; the compositor holds it as long as it draws.
  const std::shared_ptr<InteractionExchange>& exchange() const { return exchange_; }

  // Native polls.
  QCoro::Task<void> openTwitchPoll(QPointer<Run> run, Engine::PollRequest poll);
  QCoro::Task<void> endTwitchPoll(QString pollID);
  void endPlatformPoll(Run* run);
  // The poll body for a request (title 60, choices 5 × 25, seconds 15 … 1800).
  static QJsonObject pollBody(const QString& broadcaster, const Engine::PollRequest& poll);

 signals:
  void runsChanged();

 private:
  void pumpPolls(Run* run, const Engine::OutputSnapshot& out);

  const InteractionLibrary& library_;
  Services links_;
  ItemSettings* settings_;
  std::shared_ptr<SFX> effects_;
  std::shared_ptr<InteractionExchange> exchange_ = std::make_shared<InteractionExchange>();
  // Whether the studio is on air, as the last pump read it; shared with the engines this
  // centre made, whose simulated runs it mutes on their queues.
  std::shared_ptr<std::atomic<bool>> onAir_ = std::make_shared<std::atomic<bool>>(false);
  QList<Run*> runs_;
  QTimer* timer_ = nullptr;
  DataValues values_;
};

}  // namespace pellavo::interaction
