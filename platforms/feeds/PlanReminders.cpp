// The reminders of the plans store: the studio's own timers for each
// reminder, the desktop notifications they show, and the user's answers.

#include "platforms/feeds/StreamPlans.h"

#include "support/JsonFile.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QDir>
#include <QJsonArray>

namespace pellavo {

namespace {

// Common start of a plan's identifiers, such as "plan-ID-60" or "plan-ID-snooze".
// cancelReminders() and saveNotified() match on it, so the closing dash and the upper-case id must
// stay as they are.
QString identifierPrefix(const QUuid& id) { return QStringLiteral("plan-") + planIDText(id) + QLatin1Char('-'); }

QString snoozeIdentifier(const QUuid& id) { return identifierPrefix(id) + QStringLiteral("snooze"); }

// What marks a notification as shown across runs: its identifier and fire time.
QString notedKey(const QString& identifier, const QDateTime& fire) {
  // The fire time is part of the key, so moving a plan gives its reminders new keys and they can
  // be shown again. A 10-minute reminder for a start at second 1000000 ends in "-10@999400".
  return identifier + QLatin1Char('@') + QString::number(fire.toSecsSinceEpoch());
}

}  // namespace

void StreamPlans::refreshPermission() {
  // Linux has no permission to ask for; a missing notification service is what stops reminders.
  const bool denied = notifier_ && !transient_ ? !notifier_->available() : false;
  if (denied == notificationsDenied_) return;
  notificationsDenied_ = denied;
  emit notificationsDeniedChanged();
}

QString StreamPlans::remainingText(int minutes) {
  // Days are tested first because whole days are whole hours too: 2880 gives 2 days, 120 gives 2
  // hours, and 90 stays at 90 minutes. Zero would read as 0 days, so note() handles it before
  // calling.
  if (minutes % 1440 == 0) return localized("%lld gün", minutes / 1440);
  if (minutes % 60 != 0) return localized("%lld dakika", minutes);
  return localized("%lld saat", minutes / 60);
}

QStringList StreamPlans::reminderIDs(const StreamPlan& plan) const {
  QStringList ids;
  for (int m : plan.reminders) ids.append(identifierPrefix(plan.id) + QString::number(m));
  ids.append(snoozeIdentifier(plan.id));
  return ids;
}

QStringList StreamPlans::pendingReminders() const {
  QStringList ids = pending_.keys();
  ids.sort();
  return ids;
}

void StreamPlans::scheduleReminders(const StreamPlan& plan) {
  if (transient_) return;
  // Timers set for an earlier start or for offsets since dropped go first, or they would still
  // fire beside the new ones.
  cancelReminders(plan.id);
  for (int m : plan.reminders) addReminder(identifierPrefix(plan.id) + QString::number(m), plan, plan.start.addSecs(-60LL * m), m);
  if (plan.snoozed) addReminder(snoozeIdentifier(plan.id), plan, *plan.snoozed, 0);
}

void StreamPlans::cancelReminders(const QUuid& id) {
  // Every identifier of the plan, whatever offsets it had or has now.
  const QString prefix = identifierPrefix(id);
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it.key().startsWith(prefix)) {
      clock_.unschedule(it->timer);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = delivered_.begin(); it != delivered_.end();) {
    if (it.key().startsWith(prefix)) {
      if (notifier_) notifier_->withdraw(*it);
      notificationPlan_.remove(*it);
      it = delivered_.erase(it);
    } else {
      ++it;
    }
  }
}

void StreamPlans::addReminder(const QString& identifier, const StreamPlan& plan, const QDateTime& fire, int minutes) {
  const QDateTime current = now();
  if (fire <= current.addSecs(1)) return;
  const QUuid id = plan.id;
  const QString key = notedKey(identifier, fire);
  const double seconds = static_cast<double>(current.msecsTo(fire)) / 1000.0;
  // The callback carries the plan's id, not the plan, so deliver() reads the details as they are
  // when the timer fires. The key keeps the time planned here, even if the timer runs late.
  const int timer = clock_.schedule(seconds, [this, identifier, id, minutes, key] {
    pending_.remove(identifier);
    deliver(identifier, id, minutes, key);
  });
  // A repeated offset, such as {10, 10}, arrives here with the same identifier. The earlier timer
  // is stopped, since the insert below overwrites its handle.
  if (auto old = pending_.find(identifier); old != pending_.end()) clock_.unschedule(old->timer);
  pending_.insert(identifier, Pending{timer, id});
}

PlanNotifier::Note StreamPlans::note(const StreamPlan& plan, int minutes) const {
  PlanNotifier::Note n;
  n.title = minutes == 0 ? localized("Yayın zamanı") : localized("Yayına %@ kaldı", remainingText(minutes));
  QStringList names;
  for (Platform p : plan.targets()) names.append(displayName(p));
  n.body = plan.titleOrDefault() + QStringLiteral(" · ") + names.join(QStringLiteral(", "));
  // The ids come back through onAction: handleAction() compares with "snooze" and treats the other
  // two alike.
  n.actions = {{QStringLiteral("default"), localized("Yayına Hazırlan")},
               {QStringLiteral("open"), localized("Yayına Hazırlan")},
               {QStringLiteral("snooze"), localized("10 Dakika Ertele")}};
  return n;
}

void StreamPlans::deliver(const QString& identifier, const QUuid& id, int minutes, const QString& key) {
  const auto p = plan(id);
  if (!p || !notifier_ || transient_) return;
  notified_.insert(key);
  saveNotified();
  const auto shown = notifier_->show(note(*p, minutes));
  if (!shown) return;
  // Drops the old notification id before the new one goes in; the other way round, a service that
  // reuses the id would lose the new entry.
  if (auto old = delivered_.find(identifier); old != delivered_.end()) notificationPlan_.remove(*old);
  delivered_.insert(identifier, *shown);
  notificationPlan_.insert(*shown, id);
}

void StreamPlans::showMissedReminders() {
  if (transient_ || !notifier_) return;
  const QDateTime current = now();
  for (const auto& p : std::as_const(plans_)) {
    // Due while the studio was closed and never shown: one notification per
    // plan, for the latest of them, and only while the stream is still near.
    std::optional<int> latest;
    QString latestIdentifier;
    QStringList keys;
    const auto consider = [&](const QString& identifier, const QDateTime& fire, int minutes) {
      if (fire > current) return;
      const QString key = notedKey(identifier, fire);
      if (notified_.contains(key)) return;
      keys.append(key);
      // Fewer minutes before the start means a later reminder. At 19:55 for a 20:00 start with
      // offsets 60, 10 and 0, the first two are due and 10 wins.
      if (!latest || minutes < *latest) {
        latest = minutes;
        latestIdentifier = identifier;
      }
    };
    for (int m : p.reminders) consider(identifierPrefix(p.id) + QString::number(m), p.start.addSecs(-60LL * m), m);
    if (p.snoozed) consider(snoozeIdentifier(p.id), *p.snoozed, 0);
    if (keys.isEmpty()) continue;
    // secsTo() is negative while the start lies ahead, so upcoming plans pass; a started one
    // passes for up to two hours.
    if (p.start.secsTo(current) <= 7200) {
      deliver(latestIdentifier, p.id, *latest, keys.first());
    }
    // deliver() notes one key at most; the rest are noted here, so older reminders do not come up
    // at the next start.
    for (const auto& key : keys) notified_.insert(key);
  }
  saveNotified();
}

void StreamPlans::loadNotified() {
  auto read = readJsonFile(QDir(folder_).filePath(QStringLiteral("plan-reminders.json")));
  if (!read || !read->isArray()) return;
  for (const auto& key : read->toArray())
    if (key.isString()) notified_.insert(key.toString());
}

void StreamPlans::saveNotified() {
  if (transient_) return;
  // Only the reminders of plans that still exist are worth remembering.
  QStringList keep;
  // The pruning affects the file alone; notified_ keeps its entries for this run.
  for (const auto& key : std::as_const(notified_))
    for (const auto& p : std::as_const(plans_))
      if (key.startsWith(identifierPrefix(p.id))) {
        keep.append(key);
        break;
      }
  keep.sort();
  QJsonArray array;
  for (const auto& key : keep) array.append(key);
  if (auto written = writeJsonFile(QDir(folder_).filePath(QStringLiteral("plan-reminders.json")), array); !written)
    logLine(QStringLiteral("[plan] hatırlatma kaydı yazılamadı: ") + written.failure().detail);
}

void StreamPlans::snooze(const StreamPlan& given, int minutes) {
  auto p = plan(given.id);
  if (!p) return;
  // Just the id of the given plan is used; the stored copy takes the snooze, so edits made since
  // are kept.
  p->snoozed = now().addSecs(60LL * minutes);
  put(*p);
  if (hooks.closePanel) hooks.closePanel(p->id);
  scheduleReminders(*p);
}

void StreamPlans::handleAction(const QUuid& id, const QString& action) {
  const auto p = plan(id);
  if (!p) return;
  if (action == QStringLiteral("snooze")) {
    snooze(*p, kSnoozeMinutes);
    return;
  }
  setFocused(id);
  setShowLive(true);
  if (hooks.showMainWindow) hooks.showMainWindow();
}

}  // namespace pellavo
