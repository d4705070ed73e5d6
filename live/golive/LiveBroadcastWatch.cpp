// The loops of a running stream (health every second, figures every 30
// seconds with the X follower check) and the platform work that follows a
// destination reaching the air: the X broadcast and the Kick title check.

#include "live/golive/LiveBroadcast.h"

#include "live/golive/LiveCenter.h"
#include "live/golive/LiveFormatting.h"

#include "platforms/chatmessage/ChatMessage.h"
#include "platforms/feeds/TwitchAPI.h"
#include "live/golive/LiveRunText.h"
#include "platforms/webapi/KeyGuide.h"
#include "platforms/webapi/KickAPI.h"
#include "platforms/webapi/XAPI.h"
#include "platforms/webapi/YouTubeAPI.h"
#include "output/encoder/LiveEncoder.h"
#include "output/settings/OutputSettings.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QPointer>

namespace pellavo {

namespace {

// Periods are in seconds and are pauses between passes, so the real interval is longer by the time
// a pass takes.
constexpr double kHealthPeriod = 1;
constexpr double kFiguresPeriod = 30;
// With a pause of one second after each check, startXBroadcast waits about 30 seconds plus the
// requests' own time for the source.
constexpr int kXSourceChecks = 30;
constexpr double kKickTitleWait = 5;
// Reading follower names is capped twice: 30 for a broadcast and 5 for one read. pollXFollowers
// takes the smallest of these and the number of new followers.
constexpr int64_t kXFollowNamesPerBroadcast = 30;
constexpr int64_t kXFollowNamesPerRead = 5;

// Each destination's line says the renditions feeding it that are stepped down.
void showStepDowns(LiveBroadcast& broadcast, const LiveCenter& center, const std::vector<LiveEncoder::RenditionStats>& outputs) {
  // Renditions are matched by equal settings, so destinations sharing one encoding all get the
  // same line when it is stepped down.
  const auto said = [&](const LiveEncoderSettings& fed) -> std::optional<QString> {
    for (const auto& r : outputs) {
      if (r.settings == fed && r.steppedDown)
        return localized("Bilgisayar yetişmiyor: kareler korunsun diye %@ daha hızlı ayarla (%@) kodlanıyor", r.label, r.preset);
    }
    return std::nullopt;
  };
  for (const auto& [platform, publisher] : broadcast.publishers) {
    QStringList lines;
    if (auto line = said(center.rendition(platform))) lines << *line;
    if (platform == Platform::youtube && broadcast.youtubeVertical) {
      // If the vertical rendition gives the same sentence as the wide one, it is not repeated.
      if (auto line = said(standardTallRendition(OutputRate::fps())); line && !lines.contains(*line)) lines << *line;
    }
    // Written on every pass, also when there is nothing to say, so the line goes away once the
    // rendition is no longer stepped down.
    broadcast.updateStatus(platform, [&](LiveStatus& s) {
      s.encoding = lines.isEmpty() ? std::nullopt : std::optional<QString>(lines.join(QLatin1Char('\n')));
    });
  }
}

}  // namespace

// The center is held by a QPointer and tested before each pass, as it may be gone after the pause.
// The baseline lives in the coroutine, so every run of the loop counts its frames from zero.
QCoro::Task<> LiveBroadcast::healthLoop(QPointer<LiveCenter> self, Cancel cancel) {
  int64_t passes = 0;
  int64_t baseline = 0;
  while (self && !cancel->cancelled()) {
    self->broadcast().healthPass(++passes, baseline);
    // The pause gets the cancel token too, so the loop's end is tied to the same token that the
    // condition above tests.
    AccountSleep pause{self->environment().time(), kHealthPeriod, cancel};
    co_await pause;
  }
}

// One pass reads the publishers' figures, then the encoder's, and then has the center refresh its
// shown values. The baseline is the frame count at the last log line and changes only when a new
// one is written.
void LiveBroadcast::healthPass(int64_t pass, int64_t& baseline) {
  QStringList texts;
  int64_t dropped = 0;
  for (auto& [platform, publisher] : publishers) {
    const RTMPPublisher::Stats stats = publisher->stats();
    updateStatus(platform, [&](Status& s) {
      s.kbps = stats.kbps;
      s.dropped = stats.dropped;
    });
    texts << healthPublisherText(toString(platform), stats.kbps, stats.dropped, stats.reconnects);
    dropped += stats.dropped;
  }
  // The vertical stream's losses count in the total and the log but are not added to YouTube's
  // line, which shows the wide stream's figures.
  if (youtubeVertical) {
    const RTMPPublisher::Stats stats = youtubeVertical->stats();
    texts << healthPublisherText(QStringLiteral("youtube-dikey"), stats.kbps, stats.dropped, stats.reconnects);
    dropped += stats.dropped;
  }
  // With no publisher at all the figure is -1, which means none. Relaxed order is enough because
  // the number stands alone and no other data depends on it being seen first.
  networkDropped_.store(publishers.empty() && !youtubeVertical ? -1 : dropped, std::memory_order_relaxed);
  const std::vector<LiveEncoder::RenditionStats> outputs = encoder ? encoder->renditionStats() : std::vector<LiveEncoder::RenditionStats>{};
  showStepDowns(*this, center_, outputs);
  if (pass > 1) {
    // Logged on passes 60, 120 and so on, with the frames the first rendition encoded since the
    // last line. With 3,600 frames at pass 60 and 7,200 at pass 120, both lines say 3,600.
    if (pass % 60 == 0 && encoder) {
      const int64_t frames = outputs.empty() ? 0 : outputs.front().encoded;
      logLine(healthLine(texts, outputs, frames - baseline));
      baseline = frames;
    }
    // The limits are counted in minutes, so a look every 20 passes is often enough.
    if (pass % 20 == 0) checkTimeLimits();
  }
  // Comes after the status updates, so the values the center takes are those of this pass.
  center_.liveValues();
  if (runServices.meterSample) runServices.meterSample(center_);
}

// Turns the negative marker written by healthPass and stop() into an empty optional, so callers
// can tell no stream from a stream without losses.
std::optional<int64_t> LiveBroadcast::networkDropped() const {
  const int64_t dropped = networkDropped_.load(std::memory_order_relaxed);
  if (dropped < 0) return std::nullopt;
  return dropped;
}

void LiveBroadcast::checkTimeLimits() {
  if (!startedAt_) return;
  // Whole minutes, rounded down: 299 seconds give 4 and 300 give 5, so the hint below goes at the
  // first check from five minutes on.
  const int64_t minutes = startedAt_->secsTo(center_.environment().now()) / 60;
  for (const auto& [platform, publisher] : publishers) {
    const std::optional<KeyGuide> guide = keyGuide(platform);
    if (!guide) continue;
    if (minutes >= 5 && guide->afterStart) {
      updateStatus(platform, [&](Status& s) {
        // The hint is removed only while it is still the note shown; a different note stays. Later
        // checks find it gone and return here.
        if (s.note != guide->afterStart) return;
        s.note.reset();
        // The text changes only for a destination that is on air, so a reconnect message is not
        // overwritten.
        if (s.ok) s.text = localized("Yayında");
      });
    }
    // Comes after the hint's removal and replaces whatever note is there, so a time limit notice
    // wins over other notes.
    if (guide->limitMinutes) {
      if (std::optional<QString> note = timeLimitNote(platform, *guide->limitMinutes, minutes))
        updateStatus(platform, [&](Status& s) { s.note = *note; });
    }
  }
}

// The two steps run one after the other, so requests of one loop never overlap, and the 30 seconds
// start after both are done. Center and token are checked after each await, because a stop can
// fall into any of them.
QCoro::Task<> LiveBroadcast::viewerLoop(QPointer<LiveCenter> self, Cancel cancel) {
  while (self && !cancel->cancelled()) {
    co_await self->broadcast().refreshFigures();
    if (!self || cancel->cancelled()) co_return;
    co_await self->broadcast().pollXFollowers();
    if (!self || cancel->cancelled()) co_return;
    AccountSleep pause{self->environment().time(), kFiguresPeriod, cancel};
    co_await pause;
  }
}

void LiveBroadcast::noteStatsFailure(Platform platform, const Failure& failure) {
  // The insert succeeds the first time only, so a platform that keeps failing is logged once
  // instead of every 30 seconds. On X the viewer and follower requests share this one entry.
  if (!statsErrors.insert(platform).second) return;
  logLine(QStringLiteral("[yayın:") + toString(platform) + QStringLiteral("] izleyici sayısı alınamadı: ") + failure.message);
}

// Asks the destinations in turn. The lambdas and members use this, so after each await the
// QPointer is tested before anything is touched. A failed request leaves the last figures in
// place.
QCoro::Task<> LiveBroadcast::refreshFigures() {
  QPointer<LiveCenter> self(&center_);
  const auto storeFigures = [this](Platform platform, std::optional<int64_t> viewers, std::optional<int64_t> views,
                                   std::optional<int64_t> likes) {
    updateStatus(platform, [&](Status& s) {
      // A figure missing from an answer keeps the value shown before instead of blanking it.
      if (viewers) s.viewers = viewers;
      if (views) s.views = views;
      if (likes) s.likes = likes;
    });
  };
  // Keeps no figure apart from zero: 120 and nothing give 120, while nothing and nothing stay
  // empty, so storeFigures does not write a made-up 0.
  const auto sum = [](std::optional<int64_t> a, std::optional<int64_t> b) -> std::optional<int64_t> {
    if (!a && !b) return std::nullopt;
    return a.value_or(0) + b.value_or(0);
  };

  if (youtubeBroadcast) {
    // Copied because a stop during the awaits clears the member.
    const QString wide = *youtubeBroadcast;
    Result<QString> token = co_await center_.destinations().validToken(center_.destinations().account(Platform::youtube));
    if (!self) co_return;
    if (token) {
      Result<YouTubeAPI::VideoStats> stats = co_await YouTubeAPI::videoStats(center_.environment().platforms(), *token, wide);
      if (!self) co_return;
      if (!stats) {
        noteStatsFailure(Platform::youtube, stats.failure());
      } else {
        YouTubeAPI::VideoStats figures = *stats;
        if (youtubeVerticalBroadcast) {
          Result<YouTubeAPI::VideoStats> tall = co_await YouTubeAPI::videoStats(center_.environment().platforms(), *token, *youtubeVerticalBroadcast);
          if (!self) co_return;
          // If the vertical video's figures cannot be read, the wide video's are shown alone.
          if (tall) {
            figures.viewers = sum(figures.viewers, tall->viewers);
            figures.views = sum(figures.views, tall->views);
            figures.likes = sum(figures.likes, tall->likes);
          }
        }
        storeFigures(Platform::youtube, figures.viewers, figures.views, figures.likes);
      }
      // Asked even when the video figures failed, as the channel's numbers do not depend on them.
      Result<YouTubeAPI::Channel> channel = co_await YouTubeAPI::myChannel(center_.environment().platforms(), *token);
      if (!self) co_return;
      if (channel && channel->subscribers) setYoutubeSubscribers(channel->subscribers);
      Result<QList<YouTubeAPI::Subscriber>> recent = co_await YouTubeAPI::recentSubscribers(center_.environment().platforms(), *token);
      if (!self) co_return;
      if (recent) {
        // The first successful read only fills the known ids; otherwise subscribers from before
        // the stream would be announced as new. If it lists 50, none is posted, and a 51st id in
        // the next read is.
        const bool primed = subscribersPrimed;
        for (const YouTubeAPI::Subscriber& sub : *recent) {
          if (knownSubscribers.contains(sub.id)) continue;
          // Remembered even when nothing is posted, so each id is announced at most once.
          knownSubscribers.insert(sub.id);
          if (primed && runServices.post) {
            ChatMessage m;
            m.id = QStringLiteral("yt-sub-") + sub.id;
            m.platform = Platform::youtube;
            m.author = sub.name;
            m.kind = ChatMessage::Subscription{QString()};
            m.time = center_.environment().now();
            runServices.post(m);
          }
        }
        subscribersPrimed = true;
      }
    }
  }

  PlatformAccount& twitch = center_.destinations().account(Platform::twitch);
  if (publishers.count(Platform::twitch) && twitch.token() && twitch.savedID()) {
    // The account is watched separately from the center, since it is used again after the token
    // arrives.
    QPointer<PlatformAccount> acc(&twitch);
    Result<QString> token = co_await center_.destinations().validToken(twitch);
    if (!self || !acc) co_return;
    if (token) {
      const FeedEndpoints feeds = center_.environment().feeds();
      // The client id and user id are copied now, so the account itself is not needed after the
      // following awaits.
      const QString clientID = acc->effectiveClientID();
      const QString user = acc->savedID().value_or(QString());
      Result<TwitchAPI::StreamStatus> viewers = co_await TwitchAPI::streamStatus(feeds, *token, clientID, user);
      if (!self) co_return;
      if (!viewers) noteStatsFailure(Platform::twitch, viewers.failure());
      else if (viewers->viewers) storeFigures(Platform::twitch, viewers->viewers, std::nullopt, std::nullopt);
      Result<std::optional<int64_t>> followers = co_await TwitchAPI::followers(feeds, *token, clientID, user);
      if (!self) co_return;
      // Two layers are checked: the request has to succeed and the answer has to contain a number.
      // Otherwise the last known count stays.
      if (followers && followers->has_value()) setTwitchFollowers(*followers);
      Result<std::optional<int64_t>> subs = co_await TwitchAPI::subscriptions(feeds, *token, clientID, user);
      if (!self) co_return;
      if (subs && subs->has_value()) setTwitchSubscribers(*subs);
    }
  }

  if (publishers.count(Platform::kick) && center_.destinations().account(Platform::kick).useAccount()) {
    Result<QString> token = co_await center_.destinations().validToken(center_.destinations().account(Platform::kick));
    if (!self) co_return;
    if (token) {
      Result<KickAPI::Channel> channel = co_await KickAPI::channel(center_.environment().platforms(), *token);
      if (!self) co_return;
      if (channel) {
        // Kick delivers viewers and subscribers in one answer, and both are stored as they come
        // rather than through storeFigures.
        updateStatus(Platform::kick, [&](Status& s) { s.viewers = channel->viewers; });
        setKickSubscribers(channel->subscribers);
      }
    }
  }

  if (xBroadcast_) {
    // A copy, as stop() clears the member while the requests below may still be waiting.
    const QString broadcast = *xBroadcast_;
    Result<QString> token = co_await center_.destinations().validToken(center_.destinations().account(Platform::x));
    if (!self || !token) co_return;
    Result<XAPI::Viewers> viewers = co_await XAPI::broadcastViewers(center_.environment().platforms(), *token, broadcast);
    if (!self) co_return;
    if (!viewers) noteStatsFailure(Platform::x, viewers.failure());
    else storeFigures(Platform::x, viewers->now, viewers->total, std::nullopt);
  }
}

// Works on even ticks only. Called about every 30 seconds, it asks X roughly once a minute. Each
// exit with the center still there raises the tick by one; an exit that did not would break the
// rhythm.
QCoro::Task<> LiveBroadcast::pollXFollowers() {
  QPointer<LiveCenter> self(&center_);
  if (!xBroadcast_ || xFollowTick % 2 != 0) {
    ++xFollowTick;
    co_return;
  }
  Result<QString> token = co_await center_.destinations().validToken(center_.destinations().account(Platform::x));
  if (!self) co_return;
  if (!token) {
    ++xFollowTick;
    co_return;
  }
  Result<int64_t> count = co_await XAPI::followerCount(center_.environment().platforms(), *token);
  if (!self) co_return;
  if (!count) {
    noteStatsFailure(Platform::x, count.failure());
    ++xFollowTick;
    co_return;
  }
  const int64_t c = *count;
  // Names are read only when the count has grown since an earlier read. The first count just sets
  // the starting point, and a falling count becomes the new one.
  if (xFollowers && c > *xFollowers && xFollowReads < kXFollowNamesPerBroadcast) {
    // With the count going from 100 to 108 and 27 names read so far, this is the smallest of 8, 3
    // and 5, so 3 names are asked for.
    const int64_t n = std::min({c - *xFollowers, kXFollowNamesPerBroadcast - xFollowReads, kXFollowNamesPerRead});
    Result<QList<XAPI::Follower>> recent = co_await XAPI::recentFollowers(center_.environment().platforms(), *token, static_cast<int>(n));
    if (!self) co_return;
    if (!recent) {
      // The new count is kept although the names failed, so these followers are not made up for on
      // the next read.
      xFollowers = c;
      noteStatsFailure(Platform::x, recent.failure());
      ++xFollowTick;
      co_return;
    }
    // Counts the names actually returned, including ids already known, because the cap is on
    // reading and not on alerts.
    xFollowReads += recent->size();
    // Goes through the list from its end, so the last name listed is posted first.
    for (auto it = recent->crbegin(); it != recent->crend(); ++it) {
      // Someone who leaves and follows again during the stream is not announced twice.
      if (xFollowIDs.contains(it->id)) continue;
      xFollowIDs.insert(it->id);
      if (!runServices.post) continue;
      ChatMessage m;
      m.id = QStringLiteral("x-follow-") + it->id;
      m.platform = Platform::x;
      m.author = it->name;
      m.kind = ChatMessage::Follow{};
      m.time = center_.environment().now();
      runServices.post(m);
    }
    // Reached once at the cap, since the condition above then keeps this block from running again.
    if (xFollowReads >= kXFollowNamesPerBroadcast)
      logLine("[x] bu yayında ad okuma sınırına gelindi; yeni takipçi uyarısı durdu");
  }
  xFollowers = c;
  ++xFollowTick;
}

// The title is taken by value because the coroutine runs on after goLive has returned. It waits
// for X to see the incoming picture, creates the broadcast, and keeps its id for the figures and
// for the end.
QCoro::Task<> LiveBroadcast::startXBroadcast(QString title) {
  QPointer<LiveCenter> self(&center_);
  PlatformAccount& x = center_.destinations().account(Platform::x);
  // The saved id names the source that is checked and attached to the broadcast; without it there
  // is nothing to create one for.
  if (!x.savedID()) co_return;
  const QString source = *x.savedID();
  const auto failWith = [this](const QString& description) {
    updateStatus(Platform::x, [&](Status& s) {
      s.text = localized("X'te yayın başlatılamadı: %@", description);
      s.failed = true;
    });
  };
  Result<QString> token = co_await center_.destinations().validToken(x);
  if (!self) co_return;
  if (!token) {
    failWith(token.failure().message);
    co_return;
  }
  // stop() empties the publishers and changes the phase, so this turns false once the stream has
  // ended during a wait.
  const auto stillSending = [this] { return phase_.isLive() && publishers.count(Platform::x); };
  // Nothing cancels this token, so each pause runs its full second and an end of the stream is
  // noticed by the check after it.
  Cancel wait = CancelToken::make();
  for (int checks = 1;; ++checks) {
    const bool active = co_await XAPI::isSourceActive(center_.environment().platforms(), *token, source);
    if (!self) co_return;
    if (active) break;
    AccountSleep pause{center_.environment().time(), 1, wait};
    co_await pause;
    if (!self || !stillSending()) co_return;
    // After the 30th check the broadcast is tried anyway; if X refuses it, the failure is shown in
    // the destination's line.
    if (checks >= kXSourceChecks) break;
  }
  // Needed for the way out through an active source, where the stream may have ended during that
  // last request.
  if (!stillSending()) co_return;
  Result<XAPI::NewBroadcast> made =
      co_await XAPI::createBroadcast(center_.environment().platforms(), *token, source, title, center_.announceOnX(), center_.xCategory(), center_.language(), center_.xChat());
  if (!self) co_return;
  if (!made) {
    failWith(made.failure().message);
    co_return;
  }
  // Storing the id is what makes refreshFigures and pollXFollowers include X and gives stop() a
  // broadcast to end.
  setXBroadcast(made->id);
  if (runServices.setXBroadcast) runServices.setXBroadcast(made->id);
  std::optional<QUrl> link;
  if (made->shareURL) {
    const QUrl url(*made->shareURL, QUrl::StrictMode);
    // The scheme is checked as well, because text without one still parses as a valid relative URL
    // but cannot be opened as a link.
    if (url.isValid() && !url.scheme().isEmpty()) link = url;
  }
  updateStatus(Platform::x, [&](Status& s) { s.link = link; });
}

// Compares Kick's title with the run's, sets it if it differs, and reads it back. Runs once a
// stream, started by destinationOnAir.
QCoro::Task<> LiveBroadcast::checkKickTitle() {
  QPointer<LiveCenter> self(&center_);
  {
    // The pause lets the stream settle on Kick before its title is read.
    AccountSleep pause{center_.environment().time(), kKickTitleWait, CancelToken::make()};
    co_await pause;
  }
  // The stream may have ended during the pause, and a title must not be changed for a stream that
  // is over.
  if (!self || !phase_.isLive() || !publishers.count(Platform::kick)) co_return;
  const auto failWith = [this](const Failure& failure) {
    logLine(QStringLiteral("[yayın] Kick başlığı denetlenemedi: ") + failure.message);
    updateStatus(Platform::kick, [&](Status& s) { s.note = localized("Başlık ayarlanamadı: %@", failure.message); });
  };
  Result<QString> token = co_await center_.destinations().validToken(center_.destinations().account(Platform::kick));
  if (!self) co_return;
  // The lambda returns nothing, so this reports the failure and ends the coroutine in one
  // statement.
  if (!token) co_return failWith(token.failure());
  Result<KickAPI::Channel> before = co_await KickAPI::channel(center_.environment().platforms(), *token);
  if (!self) co_return;
  if (!before) co_return failWith(before.failure());
  if (before->title == liveTitle) {
    logLine("[yayın] Kick başlığı yerinde");
    updateStatus(Platform::kick, [](Status& s) { s.note.reset(); });
    co_return;
  }
  // The category and tags go along with the title in the same request.
  Result<void> updated = co_await KickAPI::updateChannel(center_.environment().platforms(), *token, liveTitle, center_.kickCategoryID(), kickTags(center_.tags()));
  if (!self) co_return;
  if (!updated) co_return failWith(updated.failure());
  // Read again because an accepted request does not prove that the title changed; the comparison
  // below decides which note is shown.
  Result<KickAPI::Channel> after = co_await KickAPI::channel(center_.environment().platforms(), *token);
  if (!self) co_return;
  if (!after) co_return failWith(after.failure());
  logLine(QStringLiteral("[yayın] Kick başlığı yeniden ayarlandı (önce: ") +
          (before->title.isEmpty() ? QStringLiteral("boş") : before->title) + QStringLiteral(", şimdi: ") + after->title +
          QStringLiteral(")"));
  if (after->title != liveTitle)
    updateStatus(Platform::kick,
                 [](Status& s) { s.note = localized("Kick başlığı değişmedi; Kick panelinden ayarlanabilir"); });
  else
    updateStatus(Platform::kick, [](Status& s) { s.note.reset(); });
}

}  // namespace pellavo
