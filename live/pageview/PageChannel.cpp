// The host's channel as the page shows it, fetched at most once per five
// minutes per platform, and the short texts of the recent videos.
#include "live/pageview/PageCenter.h"

#include "chat/readers/ChatImageUrl.h"
#include "support/Localized.h"

#include <QUrl>

#include <cmath>

namespace pellavo {

namespace {

// A stamp exactly 300 s old still counts as fresh; from 301 s the next request fetches again.
constexpr qint64 kRefreshSeconds = 300;

// Platform replies name pictures the render threads fetch: only https to an
// outside host is kept.
std::optional<QString> safePicture(const std::optional<QString>& address) {
  // An absent and an empty address both become no picture, so code further on has one case to
  // test.
  if (!address || address->isEmpty()) return std::nullopt;
  const auto url = safeChatImageUrl(QUrl(*address));
  if (!url) return std::nullopt;
  return url->toString();
}

// The log line names the platform and carries the service's own message. Missing accounts and
// failed tokens never reach it, because the fetches end before that.
QString failureLine(const char* platform, const QString& message) {
  return QStringLiteral("[sayfa] ") + QLatin1String(platform) + QStringLiteral(" hesap bilgisi alınamadı: ") + message;
}

}  // namespace

// A platform with no stamp is never fresh. Stamps are written only after a successful reply, so a
// failed fetch can be tried again on the next request instead of waiting five minutes.
bool PageCenter::fresh(const QString& key) const {
  const auto it = fetchedAt.find(key);
  if (it == fetchedAt.end()) return false;
  return it->second.secsTo(links_.wallClock()) <= kRefreshSeconds;
}

// The platform name is taken by value because the coroutine still needs it after suspending, when
// a caller's string may be gone. A platform that is still fresh does nothing here, not even a
// rebuild of the page data.
QCoro::Task<> PageCenter::fetchChannel(QString platform) {
  // The controller can be destroyed while a fetch is suspended. Every resume that goes on to touch
  // members must therefore test this pointer first.
  QPointer<PageCenter> self(this);
  if (platform == QLatin1String("all")) {
    // The three run one after another, and each goes through its own freshness test. One that
    // fails simply returns, so the next still runs.
    co_await fetchChannel(QStringLiteral("youtube"));
    if (!self) co_return;
    co_await fetchChannel(QStringLiteral("kick"));
    if (!self) co_return;
    co_await fetchChannel(QStringLiteral("x"));
    co_return;
  }
  if (platform == QLatin1String("youtube")) {
    if (!fresh(platform)) co_await fetchYouTube();
  } else if (platform == QLatin1String("x")) {
    if (!fresh(platform)) co_await fetchX();
  } else if (platform == QLatin1String("kick")) {
    if (!fresh(platform)) co_await fetchKick();
  } else if (open_) {
    // Any other page source has no channel to fetch, so an open page is just rebuilt from what is
    // already held.
    pageData();
  }
}

QCoro::Task<> PageCenter::fetchYouTube() {
  QPointer<PageCenter> self(this);
  const auto in = links_.inputs();
  if (const auto it = in.accounts.find(Platform::youtube); it == in.accounts.end() || !it->second.connected) co_return;
  const Result<QString> token = co_await links_.token(Platform::youtube);
  if (!self || !token) co_return;
  const auto summary = co_await links_.youtubeChannel(*token);
  if (!self) co_return;
  if (!summary) {
    links_.log(failureLine("youtube", summary.failure().message));
    co_return;
  }
  channel = Channel{summary->title, safePicture(summary->avatar), summary->subscribers};
  // Stamped before the uploads are asked for, so a failed video list does not cause a new channel
  // fetch within the five minutes; the earlier list in related stays.
  fetchedAt[QStringLiteral("youtube")] = links_.wallClock();
  if (summary->uploadsPlaylist) {
    const auto videos = co_await links_.youtubeUploads(*token, *summary->uploadsPlaylist);
    if (!self) co_return;
    if (videos) {
      // The list is built aside and moved in whole, so related never holds a half-made list. All
      // ages are measured from the one time read here.
      std::vector<PageData::Related> made;
      const QDateTime now = links_.wallClock();
      for (const YouTubeAPI::Upload& v : *videos) {
        PageData::Related r;
        r.title = v.title;
        r.thumb = safePicture(v.thumbnail);
        if (v.views) r.views = compactCount(*v.views);
        r.age = relativeAge(v.published, now);
        made.push_back(std::move(r));
      }
      related = std::move(made);
      links_.log(QStringLiteral("[sayfa] kanalın son videoları: ") + QString::number(related.size()));
    }
  }
  std::vector<std::optional<QString>> pictures;
  for (const auto& r : related) pictures.push_back(r.thumb);
  pictures.push_back(channel->avatar);
  // preload is the only link these fetches test for being empty; the others are called directly
  // and must be set.
  if (links_.preload) links_.preload(pictures);
  if (open_) pageData();
}

QCoro::Task<> PageCenter::fetchX() {
  QPointer<PageCenter> self(this);
  const auto in = links_.inputs();
  if (const auto it = in.accounts.find(Platform::x); it == in.accounts.end() || !it->second.connected) co_return;
  const Result<QString> token = co_await links_.token(Platform::x);
  if (!self || !token) co_return;
  const auto profile = co_await links_.xProfile(*token);
  if (!self) co_return;
  if (!profile) {
    links_.log(failureLine("x", profile.failure().message));
    co_return;
  }
  xProfile = XProfile{profile->name, profile->handle, safePicture(profile->avatar), profile->verified};
  fetchedAt[QStringLiteral("x")] = links_.wallClock();
  if (links_.preload) links_.preload({xProfile->avatar});
  if (open_) pageData();
}

// Kick needs only the channel's slug: neither a token nor the connected flag is asked for. An
// account without a slug ends the fetch with no log line.
QCoro::Task<> PageCenter::fetchKick() {
  QPointer<PageCenter> self(this);
  const auto in = links_.inputs();
  const auto it = in.accounts.find(Platform::kick);
  const QString slug = it == in.accounts.end() ? QString() : it->second.channelSlug;
  if (slug.isEmpty()) co_return;
  const auto page = co_await links_.kickPage(slug);
  if (!self) co_return;
  if (!page) {
    links_.log(failureLine("kick", page.failure().message));
    co_return;
  }
  kickPage = KickPage{page->name, safePicture(page->avatar), page->followers, page->verified, page->bio};
  fetchedAt[QStringLiteral("kick")] = links_.wallClock();
  if (links_.preload) links_.preload({kickPage->avatar});
  if (open_) pageData();
}

// Digits are cut, never rounded up: 999999 gives "999 B", not a million. 1240 becomes 1.24, then
// 1.2, and reads "1,2 B", or "1.2K" in English.
QString PageCenter::compactCount(int64_t count, const QString& language) {
  // A negative count (a platform's glitch) reads as none at all.
  count = std::max<int64_t>(count, 0);
  if (count <= 999) return QString::number(count);
  double value = 0;
  const char* unit = "";
  if (count < 1'000'000) {
    value = double(count) / 1e3;
    unit = "B";
  } else if (count <= 999'999'999) {
    value = double(count) / 1e6;
    unit = "Mn";
  } else {
    value = double(count) / 1e9;
    unit = "Mr";
  }
  QString number;
  // From 100 up the decimal is dropped, so 158400 gives "158 B". Below that one decimal is kept
  // unless it is zero: 12000 gives "12 B".
  if (value >= 100) {
    number = QString::number(int64_t(std::trunc(value)));
  } else {
    const double w = std::floor(value * 10) / 10;
    if (w == std::floor(w)) number = QString::number(int64_t(w));
    else number = QString::asprintf("%.1f", w).replace(QLatin1Char('.'), QLatin1Char(','));
  }
  // The units chosen above are the Turkish ones, so B (thousand) has to become K before Mr
  // (billion) may become B. English also takes a decimal point and no space before the unit.
  if (language == QLatin1String("en")) {
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    const QString u = QLatin1String(unit);
    const QString english = u == QLatin1String("B") ? QStringLiteral("K") : u == QLatin1String("Mn") ? QStringLiteral("M")
                                                                                                     : QStringLiteral("B");
    return number + english;
  }
  return number + QLatin1Char(' ') + QLatin1String(unit);
}

QString PageCenter::appLanguageCode() { return appLanguage(); }

// Works in whole minutes, with a month of 30 days and a year of 365. Each limit is one minute
// short of the next unit, so every division gives at least 1: 90 minutes reads as 1 hour, 29 days
// (41760 minutes) as 4 weeks.
QString PageCenter::relativeAge(const std::optional<QDateTime>& date, const QDateTime& now) {
  if (!date) return {};
  const int64_t m = date->secsTo(now) / 60;
  // Anything under two minutes reads as 1, including a date slightly ahead of now, whose
  // difference is negative.
  const int64_t n = m < 2 ? 1 : m;
  if (m <= 59) return localized("%lld dk. önce", n);
  if (m <= 1439) return localized("%lld sa. önce", n / 60);
  if (m <= 10079) return localized("%lld gün önce", n / 1440);
  if (m <= 43199) return localized("%lld hafta önce", n / 10080);
  if (m <= 525599) return localized("%lld ay önce", n / 43200);
  return localized("%lld yıl önce", n / 525600);
}

}  // namespace pellavo
