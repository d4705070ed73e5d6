/*
 * Keeps one category list for YouTube and one for X, filled first from the settings and later from
 * the network. A load asks wanted() whether a fetch is due, gets a token, fetches with it and
 * passes the result to store(), which updates the list, signals a change and writes list and time
 * back. The set of platforms being loaded, shared by load() and wanted(), keeps a second fetch for
 * the same platform from starting.
 */
#include "platforms/feeds/CategoryCatalog.h"

#include "net/api/Api.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace pellavo {

namespace {

constexpr double kFreshFor = 604'800;  // a week

// The interface language of this run, fixed at first use like the rest of the process.
const QString& cacheLanguage() {
  static const QString language = runningLanguage();
  return language;
}

QJsonArray toJson(const QList<CategoryCatalog::Item>& items) {
  QJsonArray array;
  for (const auto& item : items)
    array.append(QJsonObject{{QStringLiteral("id"), item.id}, {QStringLiteral("name"), item.name}});
  return array;
}

QString describe(const Failure& failure) {
  if (auto api = API::Failure::from(failure)) return api->errorDescription();
  return failure.message;
}

}  // namespace

QString CategoryCatalog::cacheID(const QString& platform) { return platform + QLatin1Char('.') + cacheLanguage(); }

// One malformed entry rejects the whole saved list rather than shortening it. The constructor then
// starts with an empty list, which wanted() treats as due for a fetch.
std::optional<QList<CategoryCatalog::Item>> CategoryCatalog::cached(const QString& platform) const {
  const auto array = findSetting(defaults_, keys::liveCategories.at(cacheID(platform)));
  if (!array) return std::nullopt;
  QList<Item> items;
  for (const auto& value : *array) {
    const QJsonObject o = value.toObject();
    const QJsonValue id = o.value(QStringLiteral("id"));
    const QJsonValue name = o.value(QStringLiteral("name"));
    if (!id.isString() || !name.isString()) return std::nullopt;
    items.append(Item{id.toString(), name.toString()});
  }
  return items;
}

CategoryCatalog::CategoryCatalog(Defaults& defaults, AccountClock& clock, QObject* parent)
    : QObject(parent), defaults_(defaults), clock_(clock) {
  youtube_ = cached(QStringLiteral("youtube")).value_or(QList<Item>());
  x_ = cached(QStringLiteral("x")).value_or(QList<Item>());
}

void CategoryCatalog::store(bool isYouTube, const QList<Item>& items) {
  // An empty answer changes neither the list nor the saved time, so it can't replace good
  // categories or count as fresh.
  if (items.isEmpty()) return;
  QList<Item>& list = isYouTube ? youtube_ : x_;
  if (list != items) {
    list = items;
    if (isYouTube) {
      emit youtubeChanged();
    } else {
      emit xChanged();
    }
  }
  // Written even when the list is unchanged, because the new time is what starts the next week of
  // freshness.
  const QString id = cacheID(isYouTube ? QStringLiteral("youtube") : QStringLiteral("x"));
  (void)writeSetting(defaults_, keys::liveCategories.at(id), toJson(items));
  (void)writeSetting(defaults_, keys::liveCategoriesAt.at(id),
                     static_cast<double>(clock_.wallNow().toMSecsSinceEpoch()) / 1000.0);
}

bool CategoryCatalog::wanted(bool isYouTube) const {
  const Source& source = isYouTube ? youtubeSource : xSource;
  const QString name = isYouTube ? QStringLiteral("youtube") : QStringLiteral("x");
  if (!source.hasToken || !source.hasToken() || !source.usesAccount || !source.usesAccount() || !source.token ||
      !source.fetch || loading_.contains(name))
    return false;
  const double savedAt = readSetting(defaults_, keys::liveCategoriesAt.at(cacheID(name)));
  const double now = static_cast<double>(clock_.wallNow().toMSecsSinceEpoch()) / 1000.0;
  // With a list saved at second 1,000, a fetch is due from second 605,800 on; an empty list is due
  // at once, whatever its saved time.
  return now - savedAt >= kFreshFor || (isYouTube ? youtube_ : x_).isEmpty();
}

QCoro::Task<void> CategoryCatalog::load(Platform platform) {
  // The catalogue can be destroyed while the coroutine waits, so the pointer is checked after each
  // wait before any member is touched.
  QPointer<CategoryCatalog> self(this);
  const bool isYouTube = platform == Platform::youtube;
  if (!wanted(isYouTube)) co_return;
  const QString name = isYouTube ? QString::fromUtf8("youtube") : QString::fromUtf8("x");
  // Marked before the first wait, since another load can arrive during it. Both success and
  // failure reach the removal at the end; otherwise the platform would stay blocked.
  loading_.insert(name);
  std::optional<Failure> failure;
  auto token = co_await (isYouTube ? youtubeSource : xSource).token();
  if (!self) co_return;
  if (!token) {
    failure = token.failure();
  } else {
    auto fetched = co_await (isYouTube ? youtubeSource : xSource).fetch(*token);
    if (!self) co_return;
    if (fetched) {
      store(isYouTube, *fetched);
    } else {
      failure = fetched.failure();
    }
  }
  if (failure)
    logLine(QString::fromUtf8("[yayın:") + name + QString::fromUtf8("] kategoriler alınamadı: ") + describe(*failure));
  loading_.remove(name);
}

}  // namespace pellavo
