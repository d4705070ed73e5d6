// Preparing one destination on its platform before the publishers start:
// the manual path, the token, and the YouTube (with its tall broadcast),
// Twitch, Kick and X branches.

#include "live/golive/LiveBroadcast.h"

#include "live/golive/LiveCenter.h"

#include "platforms/feeds/TwitchAPI.h"
#include "live/golive/LiveFormatting.h"
#include "platforms/webapi/KickAPI.h"
#include "platforms/webapi/PlatformRequest.h"
#include "platforms/webapi/XAPI.h"
#include "platforms/webapi/YouTubeAPI.h"
#include "net/api/Api.h"
#include "output/encoder/LiveEncoder.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QUrlQuery>

namespace pellavo {

namespace {

const QUrl kTwitchSite(QStringLiteral("https://www.twitch.tv"));

// Replaces the site's whole path: the slug "abc" gives the path "/abc".
QUrl pageLink(const QUrl& site, const QString& path) {
  QUrl url = site;
  url.setPath(QLatin1Char('/') + path);
  return url;
}

// Tells a rejected request apart from other failures. Twitch and Kick preparation use it to decide
// whether trying again without the optional fields makes sense. A failure that did not come from
// the API gives false.
bool isStatus400(const Failure& failure) {
  const auto api = API::Failure::from(failure);
  return api && api->status == 400;
}

// Prefers the message inside the API failure, and falls back to the general one for other
// failures.
QString firstMessage(const Failure& failure) {
  const auto api = API::Failure::from(failure);
  return api ? api->message : failure.message;
}

// A new broadcast bound to the stream. One left unbound would wait on the
// channel for a stream that never comes, so it is deleted again.
QCoro::Task<Result<YouTubeAPI::NewBroadcast>> insertBoundBroadcast(PlatformEndpoints endpoints, QString token,
                                                                   QString title, QString description,
                                                                   QString privacy, std::optional<QString> category,
                                                                   QString streamID) {
  Result<YouTubeAPI::NewBroadcast> made =
      co_await YouTubeAPI::insertBroadcast(endpoints, token, title, description, privacy, category, std::nullopt);
  if (!made) co_return made.failure();
  Result<void> bound = co_await YouTubeAPI::bindStream(endpoints, token, made->id, streamID);
  if (!bound) {
    (void)co_await YouTubeAPI::deleteBroadcast(endpoints, token, made->id);
    // The caller gets the reason the binding failed; the outcome of the deletion is ignored.
    co_return bound.failure();
  }
  co_return *made;
}

}  // namespace

// Returns the server and key the publisher connects to. A manual destination answers from its own
// fields without any request; an account destination needs a token and then its platform's branch.
// Status notes and links are written along the way by the branches.
QCoro::Task<Result<IngestTarget>> LiveBroadcast::prepareIngest(PlatformAccount& account, QString title) {
  if (!account.useAccount()) co_return IngestTarget{account.server(), account.key()};
  // The account may go away while the token is fetched, so it is held weakly and checked before
  // further use.
  QPointer<PlatformAccount> acc(&account);
  Result<QString> token = co_await center_.destinations().validToken(account);
  if (!token) co_return token.failure();
  if (!acc) co_return platformFailure(0, localized("hesap yok"));
  const std::optional<WebPlatform> web = webPlatform(acc->platform());
  // A platform without a web side has nothing to prepare, so the entered server and key are used.
  if (!web) co_return IngestTarget{acc->server(), acc->key()};
  switch (*web) {
    case WebPlatform::youtube:
      co_return co_await prepareYouTube(*acc, *token, title);
    case WebPlatform::twitch:
      co_return co_await prepareTwitch(*acc, *token, title);
    case WebPlatform::kick:
      co_return co_await prepareKick(*acc, *token, title);
    case WebPlatform::x: {
      // The saved id goes in and the returned one is stored, so the next preparation offers the
      // same source again.
      Result<XAPI::Source> source = co_await XAPI::streamSource(center_.environment().platforms(), *token, acc->savedID());
      if (!source) co_return source.failure();
      if (acc) acc->setSavedID(source->id);
      co_return IngestTarget{source->url, source->key};
    }
  }
}

// Finds the stream, then settles on one broadcast for it: one already running, else the planned
// one, else a new one. After that come the details, the tall broadcast, the chats and the cover.
// Failing to get the stream or a bound broadcast ends the preparation; the later steps just log or
// note their failures.
QCoro::Task<Result<IngestTarget>> LiveBroadcast::prepareYouTube(PlatformAccount& account, QString token, QString title) {
  QPointer<PlatformAccount> acc(&account);
  Result<YouTubeAPI::IngestPoint> stream =
      co_await YouTubeAPI::liveStream(center_.environment().platforms(), token, account.savedID(), QStringLiteral("Pellavo"));
  if (!stream) co_return stream.failure();
  if (acc) acc->setSavedID(stream->streamID);

  QString broadcastID;
  std::optional<QString> chatID;
  Result<std::optional<YouTubeAPI::BoundBroadcast>> running = co_await YouTubeAPI::broadcastInfo(center_.environment().platforms(), token, stream->streamID);
  // A failed lookup is treated like "none running" and goes on to the planned or new broadcast.
  if (running && running->has_value()) {
    const YouTubeAPI::BoundBroadcast& b = **running;
    logLine(QStringLiteral("[yayın:youtube] süren yayın devralındı (") +
            (b.actualStart ? startedAgoText(*b.actualStart) : QStringLiteral("başlangıcı bilinmiyor")) +
            QStringLiteral(")"));
    // The actual start can be unknown, in which case the resume time is empty.
    setResumedAt(b.actualStart);
    (void)co_await YouTubeAPI::updateBroadcast(center_.environment().platforms(), token, b.id, title, center_.details());
    broadcastID = b.id;
    chatID = b.liveChatID;
  } else {
    // Stays false when there is no plan, the planned broadcast cannot be read, or its state does
    // not fit. The new broadcast below covers all three.
    bool planned = false;
    if (center_.plans().plannedYouTube()) {
      const QString plannedID = *center_.plans().plannedYouTube();
      Result<std::optional<YouTubeAPI::BroadcastState>> state = co_await YouTubeAPI::broadcast(center_.environment().platforms(), token, plannedID);
      // Only a broadcast that has not started yet is usable. One that has ended, say, is passed
      // over.
      if (state && state->has_value() &&
          ((*state)->lifeCycleStatus == QLatin1String("created") || (*state)->lifeCycleStatus == QLatin1String("ready"))) {
        Result<void> bound = co_await YouTubeAPI::bindStream(center_.environment().platforms(), token, plannedID, stream->streamID);
        // A failed binding ends the preparation instead of falling back to a new broadcast. The
        // plan is still set at this point, so a later attempt can use it.
        if (!bound) co_return bound.failure();
        (void)co_await YouTubeAPI::updateBroadcast(center_.environment().platforms(), token, plannedID, title, center_.details());
        logLine("[yayın:youtube] planlanan yayın başlatılıyor");
        broadcastID = plannedID;
        chatID = (*state)->liveChatID;
        planned = true;
      }
    }
    if (!planned) {
      Result<YouTubeAPI::NewBroadcast> made =
          co_await insertBoundBroadcast(center_.environment().platforms(), token, title, center_.details(), center_.privacy(), center_.youtubeCategory(), stream->streamID);
      if (!made) co_return made.failure();
      broadcastID = made->id;
      chatID = made->liveChatID;
    }
  }

  // Cleared whichever way the broadcast was found, so the next start does not pick up the same
  // plan again.
  center_.plans().setPlannedYouTube(std::nullopt);
  co_await applyYouTubeVideoDetails(token, broadcastID, title);
  // endPlatform completes the broadcast by this id, and returns without a request when it is
  // empty.
  youtubeBroadcast = broadcastID;
  const QUrl shortLink = FeedEndpoints::join(center_.environment().feeds().youtubeShortLink, QLatin1Char('/') + broadcastID);
  updateStatus(Platform::youtube, [&](Status& s) { s.link = shortLink; });

  QStringList chats;
  if (chatID) chats << *chatID;
  // addDestination builds a tall publisher whenever a target is present, so one left from an
  // earlier preparation has to go first.
  youtubeVerticalTarget.reset();
  if (acc && center_.youtubeDual(Platform::youtube)) {
    // A failure here is shown as the entry's vertical text and not returned, so the wide stream
    // still goes out.
    Result<std::optional<QString>> vertical = co_await prepareYouTubeVertical(*acc, token, title);
    if (vertical) {
      // Success without a chat id is possible, hence the second check. With both broadcasts the
      // list holds at most two ids.
      if (vertical->has_value()) chats << **vertical;
    } else {
      const QString description = vertical.failure().message;
      logLine(QStringLiteral("[yayın:youtube] dikey yayın hazırlanamadı: ") + description);
      updateStatus(Platform::youtube, [&](Status& s) {
        s.verticalText = localized("Açılamadı: %@", description);
        s.verticalFailed = true;
      });
    }
  }
  // Both chats are handed over in one call, with a token source in place of the token used here.
  if (!chats.isEmpty() && runServices.connectYouTube && acc) runServices.connectYouTube(chats, center_.destinations().tokenSource(*acc));

  if (center_.thumbnailPath()) {
    // An image that cannot be loaded skips the upload, and a failed upload is only logged. The
    // stream goes on without the cover.
    if (std::optional<QByteArray> jpeg = loadCoverImage(*center_.thumbnailPath())) {
      QUrl url = FeedEndpoints::join(center_.environment().feeds().youtubeUpload, QStringLiteral("/upload/youtube/v3/thumbnails/set"));
      url.setQuery(QUrlQuery{{QStringLiteral("videoId"), broadcastID}, {QStringLiteral("uploadType"), QStringLiteral("media")}});
      Result<void> uploaded = co_await uploadWithBearer(url, token, *jpeg, QStringLiteral("image/jpeg"));
      if (!uploaded) logLine(QStringLiteral("[yayın] YouTube kapak yüklenemedi: ") + uploaded.failure().message);
    }
  }
  // The stream name serves as the key.
  co_return IngestTarget{stream->address, stream->streamName};
}

// Sets up the second broadcast on a stream of its own, remembered under the account's vertical id.
// Success returns the chat id, which may be empty; a failure leaves the wide broadcast as it is.
QCoro::Task<Result<std::optional<QString>>> LiveBroadcast::prepareYouTubeVertical(PlatformAccount& account, QString token,
                                                                               QString title) {
  QPointer<PlatformAccount> acc(&account);
  Result<YouTubeAPI::IngestPoint> stream =
      co_await YouTubeAPI::liveStream(center_.environment().platforms(), token, account.verticalID(), QStringLiteral("Pellavo · dikey"));
  if (!stream) co_return stream.failure();
  if (!acc) co_return platformFailure(0, localized("hesap yok"));
  // With one stream for both, the wide and tall pictures would go to the same place. If both ids
  // are "a1", the saved vertical id is forgotten, so the next attempt does not ask for it again.
  if (acc->savedID() && *acc->savedID() == stream->streamID) {
    acc->setVerticalID(std::nullopt);
    co_return platformFailure(0, localized("dikey akış yatayınkiyle aynı çıktı"));
  }
  // Stored only after the comparison above, so the wide stream's id is not remembered as the
  // vertical one.
  acc->setVerticalID(stream->streamID);

  QString broadcastID;
  std::optional<QString> chatID;
  Result<std::optional<YouTubeAPI::BoundBroadcast>> running = co_await YouTubeAPI::broadcastInfo(center_.environment().platforms(), token, stream->streamID);
  // As with the wide broadcast, one already running is taken over and otherwise a new one is made.
  // The plan plays no part here.
  if (running && running->has_value()) {
    logLine("[yayın:youtube] süren dikey yayın devralındı");
    (void)co_await YouTubeAPI::updateBroadcast(center_.environment().platforms(), token, (*running)->id, title, center_.details());
    broadcastID = (*running)->id;
    chatID = (*running)->liveChatID;
  } else {
    Result<YouTubeAPI::NewBroadcast> made =
        co_await insertBoundBroadcast(center_.environment().platforms(), token, title, center_.details(), center_.privacy(), center_.youtubeCategory(), stream->streamID);
    if (!made) co_return made.failure();
    broadcastID = made->id;
    chatID = made->liveChatID;
  }
  co_await applyYouTubeVideoDetails(token, broadcastID, title);
  youtubeVerticalBroadcast = broadcastID;
  // Set after the last step that can fail, so a failed preparation leaves no target and no tall
  // publisher is built.
  youtubeVerticalTarget = IngestTarget{stream->address, stream->streamName};
  const QUrl link = FeedEndpoints::join(center_.environment().feeds().youtubeShortLink, QLatin1Char('/') + broadcastID);
  updateStatus(Platform::youtube, [&](Status& s) {
    s.verticalText = localized("Bağlanıyor…");
    s.verticalLink = link;
  });
  logLine("[yayın:youtube] dikey yayın hazır (ayrı yayın, ayrı akış)");
  co_return chatID;
}

// Writes category, tags and language to the video behind a broadcast, for the wide and the tall
// one alike. A failure becomes a note on the YouTube entry and does not stop the preparation.
QCoro::Task<> LiveBroadcast::applyYouTubeVideoDetails(QString token, QString broadcast, QString title) {
  const QStringList tags = youtubeTags(center_.tags());
  // With none of the three chosen there is nothing to write, and the request is saved.
  if (!center_.youtubeCategory() && tags.isEmpty() && !center_.language()) co_return;
  Result<void> written = co_await YouTubeAPI::updateVideo(center_.environment().platforms(), token, broadcast, title, center_.details(), center_.youtubeCategory(), tags, center_.language());
  if (written) co_return;
  const QString description = written.failure().message;
  logLine(QStringLiteral("[yayın:youtube] kategori ve etiketler yazılamadı: ") + description);
  updateStatus(Platform::youtube,
               [&](Status& s) { s.note = localized("Kategori ve etiketler ayarlanamadı: %@", description); });
}

// Undoes both halves of the tall output: the local publisher at once, then the broadcast on
// YouTube. With neither present it does nothing, so endPlatform can call it without checking.
QCoro::Task<> LiveBroadcast::stopVertical() {
  if (youtubeVertical) {
    if (encoder) encoder->removeSink(youtubeVertical);
    youtubeVertical->stop();
  }
  youtubeVertical.reset();
  // Cleared before any wait, so an ended tall output is not started again from its old target.
  youtubeVerticalTarget.reset();
  // The id is taken out here, so a repeated call during the waits below finds nothing left to
  // complete.
  const std::optional<QString> broadcast = std::exchange(youtubeVerticalBroadcast, std::nullopt);
  if (!broadcast) co_return;
  QPointer<LiveCenter> self(&center_);
  Result<QString> token = co_await center_.destinations().validToken(center_.destinations().account(Platform::youtube));
  if (!self || !token) co_return;
  (void)co_await YouTubeAPI::completeBroadcast(center_.environment().platforms(), *token, *broadcast);
}

// Updates the channel first and fetches the stream key last. Trouble with the title, category,
// tags or language ends up as a note or log line; only a missing user id or key makes the
// preparation fail.
QCoro::Task<Result<IngestTarget>> LiveBroadcast::prepareTwitch(PlatformAccount& account, QString token, QString title) {
  QPointer<PlatformAccount> acc(&account);
  // The endpoints and client id are copied before the first wait, so the later requests do not
  // depend on the account still being there.
  const FeedEndpoints feeds = center_.environment().feeds();
  const QString clientID = account.clientIDInUse();
  Result<QString> userID = co_await center_.destinations().twitchBroadcasterID(account, token);
  if (!userID) co_return userID.failure();

  // A stored id counts only while a category name is entered. An emptied name sends no category,
  // even if an old id remains.
  std::optional<QString> categoryID = center_.twitchCategory().isEmpty() ? std::nullopt : center_.twitchCategoryID();
  const QString name = trimmedBlanks(center_.twitchCategory());
  // The search is needed only when a name was entered without an id. If the search itself fails,
  // the id stays empty and the category is left out of the request.
  if (!categoryID && !name.isEmpty()) {
    Result<QList<QPair<QString, QString>>> found = co_await TwitchAPI::searchCategories(feeds, token, clientID, name);
    if (found) {
      if (found->isEmpty()) {
        updateStatus(Platform::twitch, [&](Status& s) {
          s.note = localized("\"%@\" kategorisi Twitch'te bulunamadı; kategori değişmedi", name);
        });
      } else {
        // The first hit is the fallback, and a name equal except for case replaces it. A search
        // for "chess" that returns "Chess Royale" and then "Chess" picks the second.
        categoryID = found->first().first;
        for (const auto& [id, itemName] : *found) {
          if (itemName.compare(name, Qt::CaseInsensitive) == 0) {
            categoryID = id;
            break;
          }
        }
      }
    }
  }

  // A title of 150 UTF-16 units is sent as its first 140. The shortened text is also what the
  // read-back is compared with, as the full title would look like a mismatch.
  const QString cut = title.left(140);
  const QStringList tags = cleanTags(center_.tags());
  QJsonObject body{{QStringLiteral("title"), cut}};
  // Optional fields are added only when they have a value, so an unset one is not sent as an empty
  // value.
  if (!tags.isEmpty()) body.insert(QStringLiteral("tags"), QJsonArray::fromStringList(tags));
  if (center_.language()) body.insert(QStringLiteral("broadcaster_language"), *center_.language());
  if (categoryID && !categoryID->isEmpty()) body.insert(QStringLiteral("game_id"), *categoryID);
  const QList<QPair<QString, QString>> query{{QStringLiteral("broadcaster_id"), *userID}};
  Result<QJsonValue> first =
      co_await TwitchAPI::helix(feeds, QStringLiteral("PATCH"), QStringLiteral("/channels"), query, token, clientID, body);
  // Becomes true only after an accepted update, the first or the second, since reading back after
  // a refusal would compare with the old title.
  bool readBack = bool(first);
  if (!first) {
    const auto failedWith = [&](const Failure& failure) {
      logLine(QStringLiteral("[yayın] Twitch başlığı güncellenemedi: ") + failure.message);
      updateStatus(Platform::twitch, [&](Status& s) { s.note = localized("Başlık ayarlanamadı: %@", failure.message); });
    };
    // A 400 may come from the tags or the language, so the update is repeated with title and
    // category alone. If neither was sent, the second request would be the same as the first and
    // is skipped.
    if (isStatus400(first.failure()) && (!tags.isEmpty() || center_.language())) {
      QJsonObject plain{{QStringLiteral("title"), cut}};
      if (categoryID && !categoryID->isEmpty()) plain.insert(QStringLiteral("game_id"), *categoryID);
      Result<QJsonValue> second =
          co_await TwitchAPI::helix(feeds, QStringLiteral("PATCH"), QStringLiteral("/channels"), query, token, clientID, plain);
      if (second) {
        // The note gives the reason for the first refusal, since the second request went through.
        const QString refused = firstMessage(first.failure());
        updateStatus(Platform::twitch, [&](Status& s) {
          s.note = localized("Twitch etiketleri ya da dili kabul etmedi: %@", refused);
        });
        readBack = true;
      } else {
        failedWith(second.failure());
      }
    } else {
      failedWith(first.failure());
    }
  }
  if (readBack) {
    Result<TwitchAPI::Channel> channel = co_await TwitchAPI::channel(feeds, token, clientID, *userID);
    if (channel) {
      logLine(QStringLiteral("[twitch] kanal güncellendi: \"") + channel->title + QStringLiteral("\" · kategori ") +
              (channel->game.isEmpty() ? QStringLiteral("-") : channel->game));
      // An accepted request does not prove that the title was taken over. The entry holds one
      // note, so this message replaces an earlier one about the category or tags.
      if (channel->title != cut) {
        const QString kept = channel->title;
        updateStatus(Platform::twitch, [&](Status& s) { s.note = localized("Twitch başlığı \"%@\" olarak kaldı", kept); });
      }
    }
  }
  // Not awaited, so the key does not wait for the chat setting. The unchanged setting sends
  // nothing.
  if (center_.twitchChat() != TwitchChatAudience::unchanged && acc) (void)center_.chats().setTwitchChatAudience(*acc, center_.twitchChat());
  if (acc && !acc->channelSlug().isEmpty()) {
    const QUrl link = pageLink(kTwitchSite, acc->channelSlug());
    updateStatus(Platform::twitch, [&](Status& s) { s.link = link; });
  }
  // Without the key there is nothing to connect with, so this failure is returned and not just
  // noted.
  Result<QString> key = co_await TwitchAPI::streamKey(feeds, token, clientID, *userID);
  if (!key) co_return key.failure();
  co_return IngestTarget{defaultIngestServer(Platform::twitch, center_.environment().settings()), *key};
}

// One channel request supplies the slug, server and key; the title, category and tags are then
// written in a second one. A refused update is only noted, because the server and key are already
// at hand.
QCoro::Task<Result<IngestTarget>> LiveBroadcast::prepareKick(PlatformAccount& account, QString token, QString title) {
  QPointer<PlatformAccount> acc(&account);
  Result<KickAPI::Channel> channel = co_await KickAPI::channel(center_.environment().platforms(), token);
  if (!channel) co_return channel.failure();
  // Fills in a missing slug and leaves one that is already set.
  if (acc && acc->channelSlug().isEmpty()) acc->setChannelSlug(channel->slug);
  const QStringList tags = kickTags(center_.tags());
  Result<void> updated = co_await KickAPI::updateChannel(center_.environment().platforms(), token, title, center_.kickCategoryID(), tags);
  if (!updated) {
    const auto failedWith = [&](const Failure& failure) {
      logLine(QStringLiteral("[yayın] Kick başlığı güncellenemedi: ") + failure.message);
      updateStatus(Platform::kick, [&](Status& s) { s.note = localized("Başlık ayarlanamadı: %@", failure.message); });
    };
    // The same second try as for Twitch: a 400 with tags present leads to one more update with an
    // empty tag list. Without tags, the first failure is reported directly.
    if (isStatus400(updated.failure()) && !tags.isEmpty()) {
      Result<void> second = co_await KickAPI::updateChannel(center_.environment().platforms(), token, title, center_.kickCategoryID(), {});
      if (second) {
        const QString refused = firstMessage(updated.failure());
        updateStatus(Platform::kick, [&](Status& s) { s.note = localized("Kick etiketleri kabul etmedi: %@", refused); });
      } else {
        failedWith(second.failure());
      }
    } else {
      failedWith(updated.failure());
    }
  }
  // Built from the slug in the reply, so the link does not depend on the account still being
  // there.
  const QUrl link = pageLink(center_.environment().platforms().kickWeb, channel->slug);
  updateStatus(Platform::kick, [&](Status& s) { s.link = link; });
  // Both values must be present and not empty; a server without a key, for example, falls through
  // to the failure below.
  if (channel->server && !channel->server->isEmpty() && channel->key && !channel->key->isEmpty())
    co_return IngestTarget{*channel->server, *channel->key};
  // The message names the permission needed to read the key, which tells the user what to check.
  co_return platformFailure(0, localized("Kick yayın anahtarı alınamadı (izin: streamkey:read)"));
}

}  // namespace pellavo
