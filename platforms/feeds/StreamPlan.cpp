/*
 * Turns a plan into its stored JSON and back, and derives its title, platforms and watch link.
 * toJson() leaves out optional members that are unset; fromJson() takes such a member as unset
 * when it is missing or null, but gives up at the first member it cannot read. StreamPlans::load()
 * then skips that record and tries to move the file aside, so a stricter check here would drop
 * plans saved earlier.
 */
#include "platforms/feeds/StreamPlan.h"

#include "support/Localized.h"

#include <QJsonArray>

#include <cmath>

namespace pellavo {

namespace {

const QDateTime& referenceDate() {
  static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
  return reference;
}

// Keeps milliseconds as a fraction: half a second into 2 January 2001 UTC gives 86400.5.
double toSeconds(const QDateTime& t) { return static_cast<double>(referenceDate().msecsTo(t)) / 1000.0; }

std::optional<QDateTime> fromSeconds(const QJsonValue& v) {
  // Past any real date is damage, not a time to convert.
  if (!v.isDouble() || !(std::abs(v.toDouble()) <= 1e11)) return std::nullopt;
  // Rounded, because a decimal fraction may sit just under its millisecond in binary and a plain
  // cast would lose one.
  return referenceDate().addMSecs(static_cast<qint64>(std::llround(v.toDouble() * 1000.0)));
}

Failure unreadable(const QString& what) {
  return makeFailure(localized("Yayın planı okunamadı"), QStringLiteral("bad-plan"),
                     QStringLiteral("stream plan member \"%1\" missing or of the wrong type").arg(what));
}

}  // namespace

// Reminder identifiers are matched by a prefix built from this text, and cover copies are named by
// it, so its form must not change.
QString planIDText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

QString StreamPlan::titleOrDefault() const {
  // A line break or other character counts as a title, which is then returned untrimmed.
  for (QChar c : setup.title)
    if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return setup.title;
  return localized("Canlı yayın");
}

QList<Platform> StreamPlan::targets() const {
  QList<Platform> out;
  for (const auto& name : setup.platforms)
    if (auto p = platformFromString(name)) out.append(*p);
  return out;
}

std::optional<QUrl> StreamPlan::watchLink(const QUrl& shortLinkBase) const {
  if (!youtubeID) return std::nullopt;
  QString base = shortLinkBase.toString();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  // Strict mode makes an id with characters a URL may not hold invalid, which gives no link.
  const QUrl url(base + QLatin1Char('/') + *youtubeID, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

QJsonObject StreamPlan::toJson() const {
  QJsonObject o;
  o.insert(QStringLiteral("id"), planIDText(id));
  o.insert(QStringLiteral("setup"), setup.toJson());
  o.insert(QStringLiteral("start"), toSeconds(start));
  QJsonArray r;
  for (int m : reminders) r.append(m);
  o.insert(QStringLiteral("reminders"), r);
  if (youtubeID) o.insert(QStringLiteral("youtubeID"), *youtubeID);
  if (youtubeError) o.insert(QStringLiteral("youtubeError"), *youtubeError);
  if (snoozed) o.insert(QStringLiteral("snoozed"), toSeconds(*snoozed));
  if (guestRoom) o.insert(QStringLiteral("guestRoom"), *guestRoom);
  return o;
}

Result<StreamPlan> StreamPlan::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return unreadable(QStringLiteral("(record)"));
  const QJsonObject o = value.toObject();
  StreamPlan plan;
  // Missing or malformed text gives the null id, which is refused.
  plan.id = QUuid::fromString(o.value(QStringLiteral("id")).toString());
  if (plan.id.isNull()) return unreadable(QStringLiteral("id"));
  auto setup = StreamSetup::fromJson(o.value(QStringLiteral("setup")));
  if (!setup) return setup.failure();
  plan.setup = *setup;
  auto start = fromSeconds(o.value(QStringLiteral("start")));
  if (!start) return unreadable(QStringLiteral("start"));
  plan.start = *start;
  const QJsonValue reminders = o.value(QStringLiteral("reminders"));
  if (!reminders.isArray()) return unreadable(QStringLiteral("reminders"));
  for (const auto& m : reminders.toArray()) {
    // 10.5 is refused rather than cut to 10, and the limit of a million either way keeps the cast
    // within int.
    if (!m.isDouble() || m.toDouble() != std::trunc(m.toDouble()) || std::fabs(m.toDouble()) > 1e6)
      return unreadable(QStringLiteral("reminders"));
    plan.reminders.append(static_cast<int>(m.toDouble()));
  }
  // False means the wrong type; a missing or null member is fine and leaves the target unset.
  const auto text = [&](const char* key, std::optional<QString>& into) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isString()) return false;
    into = v.toString();
    return true;
  };
  if (!text("youtubeID", plan.youtubeID)) return unreadable(QStringLiteral("youtubeID"));
  if (!text("youtubeError", plan.youtubeError)) return unreadable(QStringLiteral("youtubeError"));
  if (!text("guestRoom", plan.guestRoom)) return unreadable(QStringLiteral("guestRoom"));
  const QJsonValue snoozed = o.value(QStringLiteral("snoozed"));
  if (!snoozed.isUndefined() && !snoozed.isNull()) {
    plan.snoozed = fromSeconds(snoozed);
    if (!plan.snoozed) return unreadable(QStringLiteral("snoozed"));
  }
  return plan;
}

}  // namespace pellavo
