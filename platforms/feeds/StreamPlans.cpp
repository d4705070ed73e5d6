/*
 * Keeps the plans in memory ordered by start, writes them to plans.json after changes, and opens
 * the studio's panel when a reminder falls due. The constructor loads the files; start() drops old
 * plans and starts the five-second tick. The panel and the desktop notifications run apart: tick()
 * remembers its reminders in shown_, while the notification timers use notified_ and pending_.
 * Hooks are optional and tested before a call. Once transient_ is set, save() writes nothing,
 * which protects a file that could not be moved aside.
 */
#include "platforms/feeds/StreamPlans.h"

#include "support/JsonFile.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>

namespace pellavo {

namespace {

constexpr qint64 kPurgeAfter = 259'200;   // 3 days after the start
constexpr qint64 kMissedWithin = 7'200;   // a plan started less than 2 hours ago still opens its panel
constexpr double kTickSeconds = 5;

}  // namespace

QString reminderKey(const StreamPlan& plan, int minutes) {
  // Holds the start as well, so moving a plan lets its reminders open the panel again.
  return planIDText(plan.id) + QLatin1Char('|') + QString::number(minutes) + QLatin1Char('|') +
         QString::number(plan.start.toSecsSinceEpoch());
}

StreamPlans::StreamPlans(QString folder, PlanNotifier* notifier, AccountClock& clock, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), notifier_(notifier), clock_(clock) {
  if (notifier_)
    notifier_->onAction = [this](uint id, const QString& action) {
      const auto it = notificationPlan_.constFind(id);
      if (it == notificationPlan_.constEnd()) return;
      handleAction(*it, action);
    };
  load();
  loadNotified();
}

StreamPlans::~StreamPlans() {
  // A store that ends after the application object finds its timers gone
  // with it, and touching them then would wait forever on the event lists.
  if (QCoreApplication::instance()) {
    if (timer_) clock_.unschedule(timer_);
    for (const auto& p : std::as_const(pending_)) clock_.unschedule(p.timer);
  }
  if (notifier_) notifier_->onAction = nullptr;
}

QString StreamPlans::filePath() const { return QDir(folder_).filePath(QStringLiteral("plans.json")); }

QString StreamPlans::thumbnailFolder() const { return QDir(folder_).filePath(QStringLiteral("Plans")); }

void StreamPlans::sortPlans() {
  std::stable_sort(plans_.begin(), plans_.end(), [](const StreamPlan& a, const StreamPlan& b) { return a.start < b.start; });
}

void StreamPlans::load() {
  const QString path = filePath();
  if (!QFileInfo::exists(path)) return;
  QFile file(path);
  QJsonParseError error{};
  QJsonDocument document;
  if (file.open(QIODevice::ReadOnly)) document = QJsonDocument::fromJson(file.readAll(), &error);
  file.close();
  // A file that did not open or parse leaves a null document, which lands here as well.
  bool broken = !document.isArray();
  if (!broken) {
    for (const auto& record : document.array()) {
      auto plan = StreamPlan::fromJson(record);
      if (plan) {
        plans_.append(*plan);
      } else {
        // One bad record marks the whole file as broken, yet the readable plans stay in the list.
        broken = true;
        logLine(QStringLiteral("[plan] okunamayan plan atlandı: ") + plan.failure().detail);
      }
    }
  }
  if (broken) {
    // The file keeps what could not be read; the next save must not overwrite it.
    auto moved = moveAside(path);
    if (moved) {
      movedAside_ = *moved;
      logLine(QStringLiteral("[plan] plans.json okunamadı, kenara alındı: ") + *moved);
    } else {
      logLine(QStringLiteral("[plan] plans.json okunamadı ve kenara alınamadı; planlar bu oturumda kaydedilmeyecek"));
      transient_ = true;
    }
  }
  sortPlans();
}

void StreamPlans::save() {
  if (transient_) return;
  QJsonArray array;
  for (const auto& plan : std::as_const(plans_)) array.append(plan.toJson());
  if (auto written = writeJsonFile(filePath(), array); !written)
    logLine(QStringLiteral("[plan] plans.json yazılamadı: ") + written.failure().detail);
  // Runs after a plan is gone too, so its noted reminders leave plan-reminders.json with it.
  saveNotified();
}

std::optional<StreamPlan> StreamPlans::plan(const QUuid& id) const {
  for (const auto& p : plans_)
    if (p.id == id) return p;
  return std::nullopt;
}

void StreamPlans::put(StreamPlan plan) {
  const QList<StreamPlan> before = plans_;
  // Replaces the plan with this id or adds a new one. plansChanged() goes out if the list differs
  // from the copy, but the save runs either way.
  plans_.removeIf([&](const StreamPlan& p) { return p.id == plan.id; });
  plans_.append(std::move(plan));
  sortPlans();
  if (plans_ != before) emit plansChanged();
  save();
}

void StreamPlans::remove(const QUuid& id) {
  if (plans_.removeIf([&](const StreamPlan& p) { return p.id == id; }) > 0) emit plansChanged();
  if (focused_ == id) setFocused(std::nullopt);
  if (hooks.closePanel) hooks.closePanel(id);
  cancelReminders(id);
  save();
}

bool StreamPlans::insideThumbnails(const QString& path) const {
  // Resolved paths: a link or ".." must not lead a deletion out of the folder.
  const QString folder = QFileInfo(thumbnailFolder()).canonicalFilePath();
  const QString file = QFileInfo(path).canonicalFilePath();
  // The added slash keeps a sibling such as "Plans2" from matching "Plans". A path that does not
  // exist resolves to empty text and counts as outside.
  return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

void StreamPlans::deletePlan(const StreamPlan& plan) {
  remove(plan.id);
  if (plan.youtubeID) deleteYouTubeBroadcast(*plan.youtubeID);
  if (plan.guestRoom && hooks.deleteGuestRoom) hooks.deleteGuestRoom(*plan.guestRoom);
  if (plan.setup.thumbnail && insideThumbnails(*plan.setup.thumbnail)) QFile::remove(*plan.setup.thumbnail);
}

QString StreamPlans::keepThumbnail(const QString& path, const QUuid& id) {
  if (insideThumbnails(path)) return path;
  QDir().mkpath(thumbnailFolder());
  const QString target = QDir(thumbnailFolder()).filePath(planIDText(id) + QLatin1Char('.') + QFileInfo(path).suffix());
  // QFile::copy() does not overwrite, so an earlier picture under this name has to go first. If
  // the copy fails, the caller gets the original path back.
  QFile::remove(target);
  return QFile::copy(path, target) ? target : path;
}

void StreamPlans::setShowLive(bool value) {
  if (showLive_ == value) return;
  showLive_ = value;
  emit showLiveChanged();
}

void StreamPlans::setStartRequest(std::optional<StreamPlan> plan) {
  if (startRequest_ == plan) return;
  startRequest_ = std::move(plan);
  emit startRequestChanged();
}

void StreamPlans::setFocused(std::optional<QUuid> id) {
  if (focused_ == id) return;
  focused_ = id;
  emit focusedChanged();
}

void StreamPlans::startPlan(const StreamPlan& plan) {
  if (hooks.phase && hooks.phase() != PlanLivePhase::idle) return;
  if (hooks.closePanel) hooks.closePanel(plan.id);
  if (hooks.applyPlan) hooks.applyPlan(plan);
  starting_ = plan.id;
  setShowLive(true);
  if (hooks.showMainWindow) hooks.showMainWindow();
  // Last, so listeners of startRequestChanged() find the setup applied and the window asked for.
  setStartRequest(plan);
}

void StreamPlans::consumeStarting() {
  if (!starting_) return;
  const QUuid id = *starting_;
  starting_.reset();
  remove(id);
}

void StreamPlans::start() {
  refreshPermission();
  const QDateTime current = now();
  if (plans_.removeIf([&](const StreamPlan& p) { return p.start.secsTo(current) > kPurgeAfter; }) > 0) {
    emit plansChanged();
    save();
  }
  // Reminders more than a minute old are marked as shown, so the first tick does not open a panel
  // for them; one that passed within the last minute still can.
  for (const auto& p : std::as_const(plans_))
    for (int m : p.reminders)
      if (p.start.addSecs(-60LL * m) < current.addSecs(-60)) shown_.insert(reminderKey(p, m));
  for (const auto& p : std::as_const(plans_)) {
    const qint64 since = p.start.secsTo(current);
    if (since > 0 && since <= kMissedWithin && (!p.snoozed || *p.snoozed < current)) {
      const QUuid id = p.id;
      // This timer's handle is not kept, so the destructor cannot stop it; the pointer covers a
      // store destroyed within the four seconds.
      QPointer<StreamPlans> self(this);
      clock_.schedule(4, [self, id] {
        if (self) self->presentByID(id);
      });
    }
  }
  showMissedReminders();
  for (const auto& p : std::as_const(plans_)) scheduleReminders(p);
  if (!timer_) armTimer();
}

void StreamPlans::armTimer() {
  timer_ = clock_.schedule(kTickSeconds, [this] {
    armTimer();
    tick();
  });
}

void StreamPlans::tick() {
  // Nothing is marked as shown while live, so reminders passed over can still open a panel
  // afterwards if the start is under two hours old.
  if (hooks.phase && hooks.phase() == PlanLivePhase::live) return;
  const QDateTime current = now();
  // put() changes plans_ inside the loop, so the loop walks a copy.
  const QList<StreamPlan> list = plans_;
  for (const auto& p : list) {
    // A snooze set for 20:10:00 is taken up until just before 20:12:00. An older one is left and
    // the plan goes through the ordinary checks.
    if (p.snoozed && *p.snoozed <= current && *p.snoozed > current.addSecs(-120)) {
      if (auto stored = plan(p.id)) {
        // Cleared and saved before the panel opens, or the next tick would find the same snooze
        // again.
        stored->snoozed.reset();
        put(*stored);
        present(*stored);
      }
      continue;
    }
    QStringList due;
    for (int m : p.reminders) {
      const QString key = reminderKey(p, m);
      if (p.start.addSecs(-60LL * m) <= current && !shown_.contains(key)) due.append(key);
    }
    if (due.isEmpty()) continue;
    // Marked together, so offsets 60 and 10 falling due at once open one panel. Those of a plan
    // started two hours ago or more are marked without a panel.
    for (const auto& key : due) shown_.insert(key);
    if (p.start > current.addSecs(-kMissedWithin)) present(p);
  }
}

void StreamPlans::present(const StreamPlan& plan) {
  if (hooks.phase && hooks.phase() != PlanLivePhase::idle) return;
  if (hooks.showPanel) hooks.showPanel(plan);
  // The panel takes over from the plan's notifications, so the shown ones are withdrawn; pending
  // timers stay.
  for (const auto& identifier : reminderIDs(plan)) {
    if (auto it = delivered_.find(identifier); it != delivered_.end()) {
      if (notifier_) notifier_->withdraw(*it);
      notificationPlan_.remove(*it);
      delivered_.erase(it);
    }
  }
  if (hooks.playSound) hooks.playSound();
}

void StreamPlans::presentByID(const QUuid& id) {
  if (auto p = plan(id)) present(*p);
}

void StreamPlans::demo(bool soon) {
  // Keeps the samples below out of plans.json.
  transient_ = true;
  const QDateTime current = now();
  const auto sample = [&](const QString& title, QStringList platforms, qint64 offset, QList<int> reminders) {
    StreamPlan p;
    p.id = QUuid::createUuid();
    p.setup.title = title;
    p.setup.platforms = std::move(platforms);
    p.setup.privacy = QStringLiteral("unlisted");
    p.start = current.addSecs(offset);
    p.reminders = std::move(reminders);
    return p;
  };
  plans_.clear();
  if (soon) {
    plans_.append(sample(localized("Yirmi saniye sonra"), {QStringLiteral("custom")}, 20, {0}));
  } else {
    // Starts are offset from now: 30 minutes ago, 25 minutes ahead and two days ahead. The second
    // plan's 60-minute reminder is thus already past, and its 10-minute one is 15 minutes away.
    plans_.append(sample(localized("Canlı yayın"), {QStringLiteral("youtube")}, -1800, {60, 10, 0}));
    plans_.append(sample(localized("Perşembe sohbeti"),
                         {QStringLiteral("youtube"), QStringLiteral("twitch"), QStringLiteral("x")}, 1500, {60, 10, 0}));
    plans_.append(sample(localized("Yeni sezon açılışı: ilk bölüm"), {QStringLiteral("youtube"), QStringLiteral("kick")},
                         172800, {60, 10, 0}));
  }
  emit plansChanged();
}

}  // namespace pellavo
