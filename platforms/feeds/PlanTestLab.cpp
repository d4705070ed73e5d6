/*
 * Takes a throw-away plan through schedule, reschedule and removal against the YouTube calls the
 * store holds, logging the answers in between. runPlanTest() is the one coroutine; the helpers
 * above it build its plan and turn replies into log lines, and planTestVideoURL() builds the
 * read-back request. The store can be destroyed while the coroutine waits, so a QPointer is tested
 * after a wait before the store is used again. The exits for a missing broadcast, call or token
 * clear the plans in memory.
 */
#include "platforms/feeds/PlanTestLab.h"

#include "net/api/Api.h"
#include "net/api/JsonPath.h"
#include "support/LogLine.h"

#include <QJsonArray>
#include <QPointer>
#include <QUrlQuery>

namespace pellavo {

namespace {

StreamPlan testPlan(const QDateTime& now) {
  StreamPlan p;
  p.id = QUuid::createUuid();
  p.setup.title = QStringLiteral("Pellavo test");
  p.setup.details = QStringLiteral("test <3");
  p.setup.platforms = {QStringLiteral("youtube")};
  p.setup.privacy = QStringLiteral("private");
  p.setup.tags = {QStringLiteral("pellavo"), QStringLiteral("iki kelime"), QStringLiteral("a<b")};
  p.setup.language = QStringLiteral("tr");
  p.setup.youtubeCategory = QStringLiteral("20");
  p.start = now.addSecs(172'800);
  p.reminders = {60, 10, 0};
  return p;
}

// Puts a value on one log line: a list of "a" and "b c" becomes "(a, b c)", line breaks become
// spaces, and a missing or null value is "-".
QString shown(const std::optional<QJsonValue>& value) {
  if (!value || value->isUndefined() || value->isNull()) return QStringLiteral("-");
  QString text;
  if (value->isString()) {
    text = value->toString();
  } else if (value->isArray()) {
    QStringList parts;
    for (const auto& item : value->toArray()) parts.append(item.toVariant().toString());
    text = QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
  } else {
    text = value->toVariant().toString();
  }
  return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void logSnippet(const QJsonValue& reply) {
  for (const char* key : {"title", "description", "categoryId", "tags", "defaultLanguage", "defaultAudioLanguage",
                          "liveBroadcastContent"})
    logLine(QStringLiteral("[plantest] ") + QLatin1String(key) + QStringLiteral(" = ") +
            shown(jsonValue(reply, QStringLiteral("items.0.snippet.") + QLatin1String(key))));
  const auto privacy = jsonValue(reply, QStringLiteral("items.0.status.privacyStatus"));
  logLine(QStringLiteral("[plantest] görünürlük = ") +
          (privacy && privacy->isString() ? privacy->toString() : QStringLiteral("-")));
}

// A failed reply still gets its line, with "-" for the category and no tags.
void logCheck(int seconds, const Result<QJsonValue>& reply) {
  QString category = QStringLiteral("-");
  QStringList tags;
  if (reply) {
    if (auto c = jsonValue(*reply, QStringLiteral("items.0.snippet.categoryId")); c && c->isString()) category = c->toString();
    if (auto t = jsonValue(*reply, QStringLiteral("items.0.snippet.tags")); t && t->isArray())
      for (const auto& tag : t->toArray()) tags.append(tag.toString());
  }
  logLine(QStringLiteral("[plantest] +%1 sn: kategori ").arg(seconds) + category + QStringLiteral(" etiketler ") +
          tags.join(QLatin1Char('|')));
}

QString categoryLine(const CategoryCatalog& catalog, bool youtube) {
  QStringList items;
  for (const auto& item : youtube ? catalog.youtube() : catalog.x())
    items.append(youtube ? item.name : item.id + QLatin1Char('=') + item.name);
  return (youtube ? QStringLiteral("[plantest] YouTube kategorileri: ") : QStringLiteral("[plantest] X kategorileri: ")) +
         items.join(QStringLiteral(", "));
}

QString yesNo(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString openedLine(const StreamPlan& plan) {
  return QStringLiteral("[plantest] açıldı: ") + yesNo(plan.youtubeID.has_value()) + QLatin1Char(' ') +
         plan.youtubeError.value_or(QString());
}

// Works on a copy that keeps the plan's id and youtubeID, so the second schedule() receives the
// same plan, one hour later and renamed.
StreamPlan movedPlan(StreamPlan plan) {
  plan.start = plan.start.addSecs(3600);
  plan.setup.title = QStringLiteral("Pellavo test 2");
  return plan;
}

}  // namespace

QUrl planTestVideoURL(const FeedEndpoints& endpoints, const QString& parts, const QString& videoID) {
  QUrl url = FeedEndpoints::join(endpoints.youtubeAPI, QStringLiteral("/youtube/v3/videos"));
  QUrlQuery query;
  // Encoded here: QUrlQuery would leave "&" and "+" in a value to be read as separators and spaces.
  query.addQueryItem(QStringLiteral("part"), QString::fromUtf8(QUrl::toPercentEncoding(parts, ",")));
  query.addQueryItem(QStringLiteral("id"), QString::fromUtf8(QUrl::toPercentEncoding(videoID)));
  // The values are encoded already, so strict mode takes the query as it stands; the comma in
  // "snippet,status" was exempted above and stays a separator.
  url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
  return url;
}

// catalog and clock are held as plain references across the waits, so both must outlive the run.
QCoro::Task<void> runPlanTest(StreamPlans& plans, CategoryCatalog& catalog, AccountClock& clock) {
  QPointer<StreamPlans> self(&plans);
  // Comes before schedule(), since save() writes nothing in a transient store and the test plan
  // stays out of plans.json.
  plans.setTransient();
  const StreamPlan plan = testPlan(clock.wallNow());
  co_await plans.schedule(plan, true);
  if (!self) co_return;
  // schedule() leaves its outcome in the store, so the plan is read back; the local one has no
  // youtubeID.
  auto stored = plans.plan(plan.id);
  if (!stored) co_return;
  logLine(openedLine(*stored));
  if (!stored->youtubeID) {
    plans.clearInMemory();
    co_return;
  }
  const QString firstID = *stored->youtubeID;
  if (!plans.youtube.token || !plans.youtube.broadcast) {
    plans.clearInMemory();
    co_return;
  }
  auto token = co_await plans.youtube.token();
  if (!self) co_return;
  if (!token) {
    plans.clearInMemory();
    co_return;
  }
  const FeedEndpoints endpoints = plans.youtube.endpoints;
  auto read = co_await API::request(QString::fromUtf8("GET"), planTestVideoURL(endpoints, QString::fromUtf8("snippet,status"), firstID),
                                    *token);
  if (!self) co_return;
  if (read) logSnippet(*read);
  // The pauses add up: the checks fall about 1, 21 and 46 seconds in, plus the time of the
  // requests. The log prints the single pause.
  for (int seconds : {1, 20, 25}) {
    AccountSleep pause{clock, static_cast<double>(seconds), nullptr};
    co_await pause;
    if (!self) co_return;
    auto check = co_await API::request(QString::fromUtf8("GET"), planTestVideoURL(endpoints, QString::fromUtf8("snippet"), firstID),
                                       *token);
    if (!self) co_return;
    logCheck(seconds, check);
  }
  const StreamPlan moved = movedPlan(*stored);
  co_await plans.schedule(moved, true);
  if (!self) co_return;
  auto broadcast = co_await plans.youtube.broadcast(*token, firstID);
  if (!self) co_return;
  const bool found = broadcast && *broadcast;
  // A difference of up to 60 seconds either way still counts as the right time.
  const bool rightTime = found && (*broadcast)->scheduledStart &&
                         std::abs((*broadcast)->scheduledStart->secsTo(moved.start)) < 61;
  const auto now = plans.plan(plan.id);
  logLine(QString::fromUtf8("[plantest] yeni saat doğru: ") + yesNo(rightTime) + QString::fromUtf8(" durum ") +
          (found ? (*broadcast)->lifeCycleStatus : QString::fromUtf8("-")) + QString::fromUtf8(" aynı yayın: ") +
          yesNo(now && now->youtubeID == firstID));
  if (auto last = plans.plan(plan.id)) {
    // The broadcast goes first, while the store still holds the plan. If the plan has lost its
    // youtubeID, the id from the first schedule() is deleted instead.
    co_await plans.deleteYouTubeBroadcast(last->youtubeID.value_or(firstID));
    if (!self) co_return;
    plans.remove(plan.id);
  }
  auto after = co_await plans.youtube.broadcast(*token, firstID);
  if (!self) co_return;
  logLine(QString::fromUtf8("[plantest] silindi: ") + yesNo(!after || !*after));
  co_await catalog.load(Platform::youtube);
  logLine(categoryLine(catalog, true));
  co_await catalog.load(Platform::x);
  logLine(categoryLine(catalog, false));
}

}  // namespace pellavo
