// Saving a plan: the store and its reminders, and the upcoming broadcast on
// YouTube that mirrors the plan while YouTube still lets it be changed.
//
// The coroutines below build their requests in plain helper functions: g++ 12
// miscompiles brace-initialised lists and QStringLiteral inside coroutines.

#include "platforms/feeds/StreamPlans.h"

#include "net/api/Api.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QPointer>
#include <QTextBoundaryFinder>
#include <QUrlQuery>

namespace pellavo {

namespace {

// Counts characters as a reader sees them, so an emoji built from several code points is one and
// is never split. The finder returns a negative position once the text has run out, and the text
// then comes back whole.
QString firstCharacters(const QString& text, int count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype end = 0;
  for (int i = 0; i < count; ++i) {
    const qsizetype next = finder.toNextBoundary();
    if (next < 0) return text;
    end = next;
  }
  return text.left(end);
}

// At most 5000 bytes of UTF-8, without a broken character at the cut.
QString cleanDescription(const QString& text) {
  QByteArray bytes = youtubeSafeText(text).toUtf8();
  if (bytes.size() <= 5000) return QString::fromUtf8(bytes);
  // The limit counts bytes, so the cut can fall inside a character, and decoding turns the
  // remainder into a replacement character that the loop removes. A two-byte letter with only its
  // first byte inside the limit is dropped, leaving 4999 bytes.
  bytes.truncate(5000);
  QString cut = QString::fromUtf8(bytes);
  while (!cut.isEmpty() && (cut.back() == QChar::ReplacementCharacter || cut.back().isHighSurrogate())) cut.chop(1);
  return cut;
}

// The "Z" is literal text in the pattern, so the time must be converted to UTC first: 15:00 at
// three hours ahead becomes 12:00:00Z.
QString internetTime(const QDateTime& t) { return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")); }

// The states in which a broadcast may still be changed or deleted here; schedule() and
// deleteYouTubeBroadcast() both rely on this test.
bool mirrorable(const QString& status) {
  return status == QStringLiteral("created") || status == QStringLiteral("ready");
}

QUrl updateURL(const FeedEndpoints& endpoints) {
  QUrl url = FeedEndpoints::join(endpoints.youtubeAPI, QStringLiteral("/youtube/v3/liveBroadcasts"));
  QUrlQuery query;
  // These names match the two objects updateBody() fills; a new object there needs its name here
  // too.
  query.addQueryItem(QStringLiteral("part"), QStringLiteral("snippet,status"));
  // "+" would read as a space on the other side.
  url.setQuery(query.query(QUrl::FullyEncoded).replace(QLatin1Char('+'), QStringLiteral("%2B")), QUrl::StrictMode);
  return url;
}

QJsonObject updateBody(const StreamPlan& plan) {
  // The text is cleaned before it is cut, so the 100 characters are counted on what is actually
  // sent.
  QJsonObject snippet{{QStringLiteral("title"), firstCharacters(youtubeSafeText(plan.titleOrDefault()), 100)},
                      {QStringLiteral("description"), cleanDescription(plan.setup.details)},
                      {QStringLiteral("scheduledStartTime"), internetTime(plan.start)}};
  if (plan.setup.youtubeCategory) snippet.insert(QStringLiteral("categoryId"), *plan.setup.youtubeCategory);
  // schedule() takes the update path only after finding the broadcast by this id, so the empty
  // fallback isn't used there.
  return QJsonObject{{QStringLiteral("id"), plan.youtubeID.value_or(QString())},
                     {QStringLiteral("snippet"), snippet},
                     {QStringLiteral("status"), QJsonObject{{QStringLiteral("privacyStatus"), plan.setup.privacy},
                                                            {QStringLiteral("selfDeclaredMadeForKids"), false}}}};
}

QUrl thumbnailURL(const FeedEndpoints& endpoints, const QString& videoID) {
  QUrl url = FeedEndpoints::join(endpoints.youtubeUpload, QStringLiteral("/upload/youtube/v3/thumbnails/set"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("videoId"), QString::fromUtf8(QUrl::toPercentEncoding(videoID)));
  query.addQueryItem(QStringLiteral("uploadType"), QStringLiteral("media"));
  url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
  return url;
}

PlanYouTube::NewBroadcast newBroadcast(const StreamPlan& plan) {
  return PlanYouTube::NewBroadcast{plan.titleOrDefault(), plan.setup.details, plan.setup.privacy,
                                   plan.setup.youtubeCategory, plan.start};
}

PlanYouTube::VideoDetails videoDetails(const StreamPlan& plan) {
  return PlanYouTube::VideoDetails{plan.youtubeID.value_or(QString()), plan.titleOrDefault(), plan.setup.details,
                                   plan.setup.youtubeCategory, youtubeTags(plan.setup.tags), plan.setup.language};
}

QString explained(const PlanYouTube& youtube, const Failure& failure) {
  return youtube.explainError ? youtube.explainError(failure) : failure.message;
}

void logText(const char* prefix, const QString& text) { logLine(QString::fromUtf8(prefix) + text); }

}  // namespace

// Stores the plan and sets its reminders first, so both exist even if YouTube fails later. The
// plan is then mirrored: an existing broadcast is updated or a new one created, the result is
// stored, and the details and cover follow. The plan is taken by value because the coroutine needs
// its own copy across the waits.
QCoro::Task<void> StreamPlans::schedule(StreamPlan plan, bool wantYouTube) {
  QPointer<StreamPlans> self(this);
  plan.snoozed.reset();
  // The value keepThumbnail() returns replaces the given one, so the stored plan and the later
  // cover upload both use it.
  if (plan.setup.thumbnail) plan.setup.thumbnail = keepThumbnail(*plan.setup.thumbnail, plan.id);
  put(plan);
  if (!transient_) refreshPermission();
  scheduleReminders(plan);
  // Read back from the store so that the rest works on the plan as stored; if it isn't there,
  // nothing is mirrored.
  auto stored = this->plan(plan.id);
  if (!stored) co_return;
  plan = *stored;

  // Each hook is tested for being set before it is called, because calling an empty std::function
  // throws.
  const bool wanted = wantYouTube && plan.targets().contains(Platform::youtube) && youtube.hasToken && youtube.hasToken() &&
                      youtube.usesAccount && youtube.usesAccount() && youtube.token;
  if (!wanted) {
    // A plan that no longer goes to YouTube takes its earlier broadcast with it. The deletion
    // hands back no result, so the id is cleared in either case.
    if (plan.youtubeID) {
      co_await deleteYouTubeBroadcast(*plan.youtubeID);
      if (!self) co_return;
      plan.youtubeID.reset();
    }
    plan.youtubeError.reset();
    put(plan);
    co_return;
  }

  // Holds the first failure from the token, the lookup or the write. Each later step is skipped
  // once it is set, and all of them end in the one error branch below.
  std::optional<Failure> failure;
  QString token;
  if (auto t = co_await youtube.token(); t) {
    token = *t;
  } else {
    failure = t.failure();
  }
  if (!self) co_return;
  bool update = false;
  if (!failure && plan.youtubeID) {
    auto found = co_await youtube.broadcast(token, *plan.youtubeID);
    if (!self) co_return;
    if (!found) {
      failure = found.failure();
    } else if (*found && mirrorable((*found)->lifeCycleStatus)) {
      update = true;
    }
  }
  if (!failure && update) {
    auto updated = co_await API::request(QString::fromUtf8("PUT"), updateURL(youtube.endpoints), token,
                                         QJsonValue(updateBody(plan)));
    if (!self) co_return;
    if (!updated) failure = updated.failure();
  } else if (!failure) {
    auto created = co_await youtube.insertBroadcast(token, newBroadcast(plan));
    if (!self) co_return;
    if (created) {
      plan.youtubeID = *created;
    } else {
      failure = created.failure();
    }
  }
  // The reason is saved with the plan, which stays stored with its reminders and any id it already
  // had.
  if (failure) {
    plan.youtubeError = explained(youtube, *failure);
    logText("[plan] YouTube'da planlanamadı: ", *plan.youtubeError);
    put(plan);
    co_return;
  }
  plan.youtubeError.reset();
  // Stored before the optional extras, so the broadcast's id is kept even if they fail; their
  // failures are only logged.
  put(plan);

  const PlanYouTube::VideoDetails details = videoDetails(plan);
  // Skipped when there is no category, tag or language to write, which saves a request.
  if ((details.category || !details.tags.isEmpty() || details.language) && youtube.updateVideoDetails) {
    auto written = co_await youtube.updateVideoDetails(token, details);
    if (!self) co_return;
    if (!written) logText("[plan] YouTube kategori ve etiketler yazılamadı: ", written.failure().message);
  }
  if (plan.setup.thumbnail && youtube.loadCover) {
    if (auto jpeg = youtube.loadCover(*plan.setup.thumbnail)) {
      auto uploaded = co_await uploadWithBearer(thumbnailURL(youtube.endpoints, *plan.youtubeID), token, *jpeg,
                                                QString::fromUtf8("image/jpeg"));
      if (!self) co_return;
      if (!uploaded) logText("[plan] YouTube kapak yüklenemedi: ", uploaded.failure().message);
    }
  }
  logText("[plan] YouTube'da yaklaşan yayın hazır", QString());
}

// Looks the broadcast up first and deletes it only while it is still changeable; one that is
// missing or has moved on is left alone without a log line. Unlike schedule(), it doesn't ask
// usesAccount. The id is a copy, so it stays valid across the waits whatever the caller does with
// its own.
QCoro::Task<void> StreamPlans::deleteYouTubeBroadcast(QString id) {
  QPointer<StreamPlans> self(this);
  if (!youtube.hasToken || !youtube.hasToken() || !youtube.token || !youtube.broadcast) co_return;
  auto token = co_await youtube.token();
  if (!self || !token) co_return;
  auto found = co_await youtube.broadcast(*token, id);
  if (!self) co_return;
  if (!found) {
    logText("[plan] YouTube'daki yaklaşan yayın silinemedi: ", found.failure().message);
    co_return;
  }
  if (!*found || !mirrorable((*found)->lifeCycleStatus)) co_return;
  auto deleted = co_await youtube.deleteBroadcast(*token, id);
  if (!self) co_return;
  if (deleted) {
    logText("[plan] YouTube'daki yaklaşan yayın silindi", QString());
  } else {
    logText("[plan] YouTube'daki yaklaşan yayın silinemedi: ", deleted.failure().message);
  }
}

}  // namespace pellavo
