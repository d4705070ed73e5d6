#pragma once
// The studio's store of planned streams: the list in start order in
// plans.json, the in-app reminder timer that brings up a plan's panel, the
// desktop notifications of its reminders (scheduled by the studio itself
// while it runs; one missed while the studio was closed is shown once at the
// next start), the optional upcoming broadcast on YouTube, and the requests
// through which the planning views and the go-live side hand plans around.
// Main thread.

#include "support/UnsetNames.h"
#include "platforms/account/AccountClock.h"
#include "platforms/feeds/PlanNotifier.h"
#include "platforms/feeds/PlanYouTube.h"
#include "platforms/feeds/StreamPlan.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

namespace pellavo {

enum class PlanLivePhase { idle, starting, live, ending };

// The neighbours of the store, filled in by the application; unset ones do nothing.
struct StreamPlanServices {
  std::function<PlanLivePhase()> phase;  // idle when unset
  std::function<void(const StreamPlan&)> showPanel;
  std::function<void(const QUuid&)> closePanel;
  // Loads the plan's details and its YouTube broadcast into the go-live engine.
  std::function<void(const StreamPlan&)> applyPlan;
  std::function<void()> showMainWindow;
  std::function<void(const QString& room)> deleteGuestRoom;
  std::function<void()> playSound;
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"phase", bool(phase)},
                       {"showPanel", bool(showPanel)},
                       {"closePanel", bool(closePanel)},
                       {"applyPlan", bool(applyPlan)},
                       {"showMainWindow", bool(showMainWindow)},
                       {"deleteGuestRoom", bool(deleteGuestRoom)},
                       {"playSound", bool(playSound)}});
  }
};

class StreamPlans : public QObject {
  Q_OBJECT

 public:
  // `folder` holds plans.json and the "Plans" folder of cover copies.
  StreamPlans(QString folder, PlanNotifier* notifier, AccountClock& clock = AccountClock::real(),
              QObject* parent = nullptr);
  ~StreamPlans() override;

  static constexpr int kSnoozeMinutes = 10;

  StreamPlanServices hooks;
  PlanYouTube youtube;

  const QList<StreamPlan>& plans() const { return plans_; }
  QString filePath() const;
  QString thumbnailFolder() const;
  // Where an unreadable plans file was moved, when it was.
  std::optional<QString> movedAside() const { return movedAside_; }

  bool notificationsDenied() const { return notificationsDenied_; }
  std::optional<StreamPlan> startRequest() const { return startRequest_; }
  std::optional<QUuid> focused() const { return focused_; }
  bool showLive() const { return showLive_; }
  void setShowLive(bool value);
  void setStartRequest(std::optional<StreamPlan> plan);
  std::optional<QUuid> starting() const { return starting_; }
  void clearStarting() { starting_.reset(); }
  bool transient() const { return transient_; }
  void setTransient() { transient_ = true; }
  // Empties the list without touching the file (the diagnostic run ends so).
  void clearInMemory() {
    if (plans_.isEmpty()) return;
    plans_.clear();
    emit plansChanged();
  }

  // Launch set-up: purge, mark passed reminders, missed plans, notifications, the timer.
  void start();
  void save();
  std::optional<StreamPlan> plan(const QUuid& id) const;
  void put(StreamPlan plan);
  void remove(const QUuid& id);
  // remove() and the clean-up outside the studio (YouTube broadcast, guest room, cover copy).
  void deletePlan(const StreamPlan& plan);
  QString keepThumbnail(const QString& path, const QUuid& id);
  void startPlan(const StreamPlan& plan);
  void consumeStarting();
  void tick();
  void present(const StreamPlan& plan);
  void presentByID(const QUuid& id);
  void demo(bool soon);

  // Reminders and notifications.
  void refreshPermission();
  void scheduleReminders(const StreamPlan& plan);
  void cancelReminders(const QUuid& id);
  QStringList reminderIDs(const StreamPlan& plan) const;
  QStringList pendingReminders() const;
  static QString remainingText(int minutes);
  void snooze(const StreamPlan& plan, int minutes);
  void handleAction(const QUuid& id, const QString& action);

  // Saving a plan: store, reminders and the upcoming YouTube broadcast.
  QCoro::Task<void> schedule(StreamPlan plan, bool youtube);
  QCoro::Task<void> deleteYouTubeBroadcast(QString id);

 signals:
  void plansChanged();
  void notificationsDeniedChanged();
  void startRequestChanged();
  void focusedChanged();
  void showLiveChanged();

 private:
  struct Pending {
    int timer = 0;
    QUuid plan;
  };
  void load();
  void armTimer();
  void sortPlans();
  void addReminder(const QString& identifier, const StreamPlan& plan, const QDateTime& fire, int minutes);
  void deliver(const QString& identifier, const QUuid& plan, int minutes, const QString& notedKey);
  PlanNotifier::Note note(const StreamPlan& plan, int minutes) const;
  void showMissedReminders();
  void loadNotified();
  void saveNotified();
  bool insideThumbnails(const QString& path) const;
  void setFocused(std::optional<QUuid> id);
  QDateTime now() const { return clock_.wallNow(); }

  QString folder_;
  PlanNotifier* notifier_;
  AccountClock& clock_;
  QList<StreamPlan> plans_;
  std::optional<QString> movedAside_;
  bool notificationsDenied_ = false;
  std::optional<StreamPlan> startRequest_;
  std::optional<QUuid> focused_;
  bool showLive_ = false;
  std::optional<QUuid> starting_;
  int timer_ = 0;
  QSet<QString> shown_;
  bool transient_ = false;
  QHash<QString, Pending> pending_;     // notification identifier → its timer
  QHash<QString, uint> delivered_;      // notification identifier → shown notification
  QHash<uint, QUuid> notificationPlan_;
  QSet<QString> notified_;  // reminders already shown as notifications, kept across runs
};

// The in-app key of one reminder: id, offset and the start in whole seconds.
QString reminderKey(const StreamPlan& plan, int minutes);

}  // namespace pellavo
