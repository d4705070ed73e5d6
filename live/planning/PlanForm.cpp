/*
 * Turns the values edited in the plan sheet into a StreamPlan and back. load() fills the form from
 * the plan being edited or, for a new one, from the go-live details; the toggles then change it,
 * canSave() gates it and plan() builds the result. Set editing before load(), since both load()
 * and plan() branch on it.
 */
#include "live/planning/PlanForm.h"

#include "platforms/feeds/StreamPlans.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "support/Localized.h"

#include <algorithm>

namespace pellavo {

QList<Platform> PlanForm::targets(const LiveCenter& lc) {
  QList<Platform> out;
  for (const PlatformAccount* a : lc.destinations().accounts()) {
    const bool ready = a->useAccount() ? a->token().has_value() : a->hasServerAndKey();
    if (ready) out.append(a->platform());
  }
  return out;
}

bool PlanForm::youtubeReady(const LiveCenter& lc) const {
  if (!platforms.contains(Platform::youtube)) return false;
  const PlatformAccount& youtube = lc.destinations().account(Platform::youtube);
  return youtube.token().has_value() && youtube.useAccount();
}

// The minute of margin matches plan(), which rounds the start down by less than a minute, so a
// start accepted here is still after now once rounded.
bool PlanForm::canSave(const QDateTime& now) const { return start > now.addSecs(60) && !platforms.isEmpty(); }

QDateTime PlanForm::defaultStart(const QDateTime& now, const QTimeZone& zone) {
  const QDate today = now.toTimeZone(zone).date();
  QDateTime evening(today, QTime(20, 0), zone);
  if (!evening.isValid()) evening = now;
  // At 19:44 today's 20:00 is 960 seconds away and is used; at 19:45 it is exactly 900, so
  // tomorrow is proposed.
  if (evening > now.addSecs(900)) return evening.toUTC();
  const QDateTime next(today.addDays(1), QTime(20, 0), zone);
  return (next.isValid() ? next : evening).toUTC();
}

void PlanForm::load(const LiveCenter& lc, const StreamSetup& current, const QDateTime& now, const QTimeZone& zone) {
  const StreamSetup& source = editing ? editing->setup : current;
  title = source.title;
  details = source.details;
  privacy = source.privacy;
  const QList<Platform> offered = targets(lc);
  platforms.clear();
  for (const QString& id : source.platforms)
    if (const auto p = platformFromString(id); p && offered.contains(*p) && !platforms.contains(*p))
      platforms.append(*p);
  if (!editing) {
    start = defaultStart(now, zone);
    return;
  }
  // A planned start that has already passed is replaced by the proposed one.
  start = editing->start > now ? editing->start : defaultStart(now, zone);
  reminders = QSet<int>(editing->reminders.begin(), editing->reminders.end());
  onYouTube = editing->youtubeID.has_value() || editing->youtubeError.has_value();
  inviteGuests = editing->guestRoom.has_value();
}

void PlanForm::toggleReminder(int minutes) {
  if (!reminders.remove(minutes)) reminders.insert(minutes);
}

void PlanForm::toggleTarget(Platform platform) {
  if (!platforms.removeOne(platform)) platforms.append(platform);
}

StreamPlan PlanForm::plan(const StreamSetup& current) const {
  StreamSetup setup = !editing || refreshDetails ? current : editing->setup;
  setup.title = title;
  setup.details = details;
  setup.privacy = privacy;
  setup.platforms.clear();
  // Walking kAllPlatforms stores the targets in that fixed order, whatever order they were chosen
  // in.
  for (Platform p : kAllPlatforms)
    if (platforms.contains(p)) setup.platforms.append(toString(p));
  StreamPlan out;
  if (editing) {
    // Copying the edited plan keeps its id and any field not set below.
    out = *editing;
  } else {
    out.id = QUuid::createUuid();
  }
  out.setup = setup;
  // The start of the minute: seconds and milliseconds dropped.
  const qint64 ms = start.toMSecsSinceEpoch();
  // The second modulo keeps the remainder positive for times before 1970: 125,000 becomes 120,000
  // and -1 becomes -60,000.
  out.start = QDateTime::fromMSecsSinceEpoch(ms - ((ms % 60'000) + 60'000) % 60'000, Qt::UTC);
  out.reminders = QList<int>(reminders.begin(), reminders.end());
  std::sort(out.reminders.begin(), out.reminders.end(), std::greater<>());
  return out;
}

QString PlanForm::reminderLabel(int minutes) {
  if (minutes == 0) return localized("Saatinde");
  return localized("%@ önce", StreamPlans::remainingText(minutes));
}

}  // namespace pellavo
