// Going live and ending: the start sequence from the platforms' preparation
// to the running encoder, the end sequence, and the publishers' reports that
// keep each destination's status line.

#include "live/golive/LiveBroadcast.h"

#include "live/golive/LiveCenter.h"

#include "live/golive/LiveFormatting.h"
#include "live/golive/LiveRunText.h"
#include "platforms/webapi/KeyGuide.h"
#include "platforms/webapi/YouTubeAPI.h"
#include "output/encoder/LiveEncoder.h"
#include "output/encoder/LiveOutput.h"
#include "platform/MainThread.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QPointer>

namespace pellavo {

namespace {

// A confirmed publish must hold this long before the destination shows as
// live: some servers confirm a publish they refuse and close it at once.
constexpr double kConfirmSeconds = 1.0;
// The platforms' end requests after a stop run in the background; past this
// no further request is started.
constexpr double kEndRequestsSeconds = 30.0;

}  // namespace

// The publishers get the address of the center's settings rather than a copy, so that object has
// to stay in place for as long as a publisher reads its defaults.
RTMPPublisher::Environment LiveBroadcast::publishing() const {
  return RTMPPublisher::Environment{.defaults = &center_.environment().settings()};
}

// The report may arrive off the main thread, so the handler copies the state into a second closure
// and hands that to onMain. It holds a QPointer to the center instead of this: the center may be
// gone by the time the closure runs, and the report is then dropped.
RTMPPublisher::StateHandler LiveBroadcast::publisherHandler(Platform platform) {
  QPointer<LiveCenter> self(&center_);
  return [self, platform](const RTMPPublisher::State& state) {
    onMain([self, platform, state] {
      if (self) self->broadcast().publisherStateChanged(platform, state);
    });
  };
}

// Same hop to the main thread as publisherHandler, but without a platform: the vertical stream has
// no status line of its own and reports into YouTube's.
RTMPPublisher::StateHandler LiveBroadcast::verticalHandler() {
  QPointer<LiveCenter> self(&center_);
  return [self](const RTMPPublisher::State& state) {
    onMain([self, state] {
      if (self) self->broadcast().verticalStateChanged(state);
    });
  };
}

// Moves the phase from starting to live, or back to idle when nothing can be sent. Everything up
// to the first co_await runs within the call, so the status lines and the starting phase are set
// before the caller continues. Without ready accounts it returns with the state of the last run
// untouched.
QCoro::Task<> LiveBroadcast::goLive() {
  if (!center_.destinations().readyAccounts()) co_return;
  setLastError(std::nullopt);
  std::vector<PlatformAccount*> enabled;
  for (PlatformAccount* a : center_.destinations().accounts())
    if (a->enabled()) enabled.push_back(a);
  // The whole map is replaced, so lines of destinations that are no longer enabled disappear, and
  // reports for them are ignored by publisherStateChanged.
  std::map<Platform, Status> fresh;
  for (PlatformAccount* a : enabled) fresh[a->platform()] = Status::preparing();
  setStatus(std::move(fresh));
  // Blanks are trimmed for the test alone. A title of three spaces becomes the default, while "
  // Oyun " is kept with its spaces, and checkKickTitle later compares Kick's title with exactly
  // this text.
  liveTitle = trimmedBlanks(center_.title()).isEmpty() ? localized("Canlı yayın") : center_.title();
  kickTitleChecked = false;
  runState.wentLive.clear();
  runState.confirming.clear();
  // The number tells this start apart from later ones after the awaits below. If this start is 5,
  // a stop during the preparation raises the counter to 6 and a new start makes it 7; the older
  // coroutine still holds 5 and gives way.
  const uint64_t attempt = ++runState.attempt;
  setPhase(Phase::starting(localized("Platformlar hazırlanıyor…")));

  // A typed address with the key inside would show it wherever the address
  // shows; the destination still goes live, with a warning.
  for (PlatformAccount* a : enabled) {
    // Account destinations are passed over, as the typed address is not what they are warned
    // about. The note outlives a successful preparation because the later update changes the text
    // alone.
    if (a->useAccount() || !serverSeemsToCarryKey(a->server())) continue;
    logLine(QStringLiteral("[yayın:") + toString(a->platform()) +
            QStringLiteral("] sunucu adresi yayın anahtarı içeriyor gibi görünüyor"));
    updateStatus(a->platform(), [](Status& s) {
      s.note = localized("Sunucu adresi yayın anahtarını içeriyor gibi; anahtarı kendi alanına yaz");
    });
  }

  struct Pending {
    Platform platform;
    QCoro::Task<Result<IngestTarget>> task;
  };
  std::vector<Pending> pending;
  pending.reserve(enabled.size());
  // A QCoro task starts running when it is created, so all preparations are under way before the
  // first is awaited. The wait is then about as long as the slowest one, not the sum of them.
  for (PlatformAccount* a : enabled) pending.push_back({a->platform(), prepareIngest(*a, liveTitle)});

  struct Prepared {
    Platform platform;
    IngestTarget target;
  };
  std::vector<Prepared> prepared;
  for (Pending& p : pending) {
    // Awaited in list order, whichever finishes first. A failure marks its own destination and the
    // loop goes on, so one platform cannot keep the others from going live.
    Result<IngestTarget> result = co_await std::move(p.task);
    if (result) {
      prepared.push_back({p.platform, *result});
      updateStatus(p.platform, [](Status& s) { s.text = localized("Bağlanıyor…"); });
    } else {
      const QString text = preparationFailureText(p.platform, result.failure());
      logLine(QStringLiteral("[yayın:") + toString(p.platform) + QStringLiteral("] hazırlanamadı: ") + text);
      setStatusEntry(p.platform, Status::failure(text));
    }
  }

  // Ended while the platforms were being prepared: what the preparations
  // made on the platforms is ended too, and nothing goes live.
  if (runState.attempt != attempt || !phase_.isStarting()) {
    logLine("[yayın] hazırlık sırasında durduruldu");
    // A newer start already under way owns what is prepared now.
    if (phase_.isIdle()) endPreparedBroadcasts();
    co_return;
  }
  // Each destination's line already carries its own reason at this point; the error set here is
  // the one for the run as a whole.
  if (prepared.empty()) {
    setLastError(localized("Hiçbir platform hazırlanamadı"));
    setPhase(Phase::idle());
    co_return;
  }
  setPhase(Phase::starting(localized("Yayın başlatılıyor…")));

  QList<Platform> withPublisher;
  for (const Prepared& p : prepared) {
    // A null publisher means the address could not be used. That destination fails alone and stays
    // out of withPublisher, so no rendition is planned for it.
    auto publisher = RTMPPublisher::create(toString(p.platform), p.target.server, p.target.key,
                                           publisherHandler(p.platform), publishing());
    if (!publisher) {
      setStatusEntry(p.platform, Status::failure(localized("Sunucu adresi geçersiz")));
      continue;
    }
    publishers[p.platform] = publisher;
    withPublisher << p.platform;
  }
  // Planning comes after the publishers are created and uses just the platforms that have one. The
  // lookup with at() below relies on this and would throw for a platform without a publisher.
  const RenditionPlan plan = center_.planRenditions(withPublisher);
  // The two vectors run in parallel: sinks[i] receives what settings[i] encodes. Whatever is added
  // to one has to be added to the other at the same index.
  std::vector<LiveEncoderSettings> settings;
  std::vector<std::vector<LiveSinkPtr>> sinks;
  for (const PlannedRendition& r : plan) {
    settings.push_back(r.settings);
    std::vector<LiveSinkPtr> list;
    for (Platform p : r.platforms) list.push_back(publishers.at(p));
    sinks.push_back(std::move(list));
  }

  // The vertical stream joins a planned rendition with equal settings, so the same picture is not
  // encoded twice. With two planned renditions and no match, it becomes the third entry in both
  // vectors. It needs YouTube's own publisher as well as a vertical target.
  const LiveEncoderSettings tall = standardTallRendition(OutputRate::fps());
  if (publishers.count(Platform::youtube) && youtubeVerticalTarget) {
    youtubeVertical = RTMPPublisher::create(QStringLiteral("youtube-dikey"), youtubeVerticalTarget->server,
                                            youtubeVerticalTarget->key, verticalHandler(), publishing());
    if (youtubeVertical) {
      bool placed = false;
      for (size_t i = 0; i < settings.size() && !placed; ++i) {
        if (settings[i] == tall) {
          sinks[i].push_back(youtubeVertical);
          placed = true;
        }
      }
      if (!placed) {
        settings.push_back(tall);
        sinks.push_back({youtubeVertical});
      }
    }
  }

  // When every publisher was refused there is nothing to feed, so no encoder is created and the
  // run takes the same failure path as an encoder that does not start.
  bool anySink = false;
  for (const auto& list : sinks) anySink = anySink || !list.empty();
  std::shared_ptr<LiveEncoder> started;
  if (anySink) {
    auto candidate = LiveEncoder::create(settings, center_.services().sound);
    center_.setRecordNotice(std::nullopt);
    // The candidate becomes the run's encoder only after start succeeds; otherwise started stays
    // null and the candidate is released at the end of the block.
    if (candidate->start(sinks, nullptr)) started = std::move(candidate);
  }
  if (!started) {
    setLastError(localized("Kodlayıcı başlatılamadı"));
    // The publishers are simply dropped here, without stop(), because none of them has been
    // started yet.
    publishers.clear();
    youtubeVertical.reset();
    setPhase(Phase::idle());
    // The broadcasts made for this attempt would otherwise stay open on the platforms.
    endPreparedBroadcasts();
    co_return;
  }

  // The encoder is already running when the publishers start, so a failed encoder never leaves a
  // started publisher behind. Each one is given the video bitrate of the rendition that feeds it.
  for (auto& [platform, publisher] : publishers) publisher->start(center_.rendition(platform).videoKbps);
  if (youtubeVertical) youtubeVertical->start(tall.videoKbps);
  encoder = started;
  center_.output().setEncoder(encoder);
  std::optional<QString> folder;
  // Without a recording service, or when it returns no folder, the recording address is cleared.
  // stop() reads it to name the last recording.
  if (runServices.startRecording) folder = runServices.startRecording(encoder, liveTitle, center_.record());
  center_.setRecordingURL(folder ? std::optional<QUrl>(QUrl::fromLocalFile(*folder)) : std::nullopt);
  // A resumed stream keeps its earlier start time, so durations and time limits count from there.
  // The value is used once and cleared on the next line, or the following stream would inherit it.
  setStartedAt(resumedAt_ ? resumedAt_ : std::optional<QDateTime>(center_.environment().now()));
  setResumedAt(std::nullopt);
  if (runServices.meterStart) runServices.meterStart(liveTitle, center_.environment().now());
  // The phase has to be live before the follow-up work begins: startXBroadcast and checkKickTitle
  // both give up when they find another phase after a wait.
  setPhase(Phase::live());
  if (runServices.planStarted) runServices.planStarted();
  QStringList described;
  for (const PlannedRendition& r : plan) described << renditionSummary(r);
  logLine(QStringLiteral("[yayın] başladı: ") + described.join(QStringLiteral(", ")));
  center_.chats().connectAccountChats();
  startLiveWatchers();
  // The task is dropped on purpose. A dropped QCoro task keeps running, so creating the X
  // broadcast does not hold up the start.
  if (publishers.count(Platform::x) && center_.destinations().account(Platform::x).useAccount()) (void)startXBroadcast(liveTitle);
}

// Ends what the preparation made on YouTube when the run does not go live. The exchange empties
// the members as it reads them, so a second call sends nothing. X is absent because its broadcast
// is created after the phase is live.
void LiveBroadcast::endPreparedBroadcasts() {
  if (center_.services().stopYouTube) center_.services().stopYouTube();
  youtubeVertical.reset();
  youtubeVerticalTarget.reset();
  PlatformBroadcasts ends;
  ends.youtube = std::exchange(youtubeBroadcast, std::nullopt);
  ends.youtubeVertical = std::exchange(youtubeVerticalBroadcast, std::nullopt);
  (void)endBroadcastsInBackground(std::move(ends));
}

// The ids come by value, as this coroutine outlives the call that started it and the members they
// came from are already cleared or reused.
QCoro::Task<> LiveBroadcast::endBroadcastsInBackground(PlatformBroadcasts ends) {
  if (!ends.youtube && !ends.youtubeVertical && !ends.x) co_return;
  QPointer<LiveCenter> self(&center_);
  AccountClock& clock = center_.environment().time();
  // The deadline counts from here and includes the wait for tokens. With the clock at 100 no
  // request starts from 130 on, but one started at 129 may still run to its own time-out.
  const double deadline = clock.now() + kEndRequestsSeconds;
  const auto late = [&] {
    if (clock.now() < deadline) return false;
    logLine("[yayın] platformlardaki yayınlar süre sınırında bitirilemedi");
    return true;
  };
  // One after the other, as a platform may refuse a burst; each request has
  // its own time-out and the whole has the deadline above.
  if (ends.youtube || ends.youtubeVertical) {
    Result<QString> token = co_await center_.destinations().validToken(center_.destinations().account(Platform::youtube));
    // The clock and the platform environment are reached through the center, so its existence is
    // checked after each await before late() or another request uses them.
    if (!self) co_return;
    if (token) {
      // The list holds copies of both ids, the vertical one first. A missing id is skipped before
      // the deadline is looked at.
      for (const auto& id : {ends.youtubeVertical, ends.youtube}) {
        if (!id || late()) continue;
        (void)co_await YouTubeAPI::completeBroadcast(center_.environment().platforms(), *token, *id);
        if (!self) co_return;
      }
    }
  }
  // The deadline is checked before asking for the token and again after it, since getting a token
  // can itself use up the remaining time.
  if (ends.x && !late()) {
    Result<QString> token = co_await center_.destinations().validToken(center_.destinations().account(Platform::x));
    if (!self) co_return;
    if (token && !late()) (void)co_await XAPI::setBroadcastState(center_.environment().platforms(), *token, *ends.x);
  }
}

// There is no co_await in here, so the whole sequence runs within the call and the phase is idle
// when it returns. The slow part, the platforms' end requests, is left to a separate coroutine.
QCoro::Task<> LiveBroadcast::stop() {
  // Starting is not excluded: a stop during the preparation passes through with no encoder and no
  // publishers, and goLive notices the new attempt number when it resumes.
  if (phase_.isIdle() || phase_.isEnding()) co_return;
  if (runServices.meterFinish)
    runServices.meterFinish(center_, center_.recordingURL() ? std::optional<QString>(center_.recordingURL()->toLocalFile()) : std::nullopt);
  // A new number makes a goLive still waiting on a platform give up, and clearing the
  // confirmations keeps a pending timer from showing a destination as live after the end.
  ++runState.attempt;
  runState.confirming.clear();
  setPhase(Phase::ending());
  // A recording on the broadcast's encoder ends first, while the engine still
  // feeds that encoder: every frame its take logged then reaches its file.
  if (runServices.stopSharedRecording) runServices.stopSharedRecording();
  // The output lets go of the encoder before it is stopped, so no frame is sent to an encoder that
  // is being torn down.
  center_.output().setEncoder(nullptr);
  if (encoder) {
    encoder->stop();
    encoder->teardown();
    encoder.reset();
  }
  for (auto& [platform, publisher] : publishers) publisher->stop();
  publishers.clear();
  // The value -1 stands for no figure, which networkDropped returns as an empty optional; 0 would
  // claim a running stream without losses.
  networkDropped_.store(-1, std::memory_order_relaxed);
  if (youtubeVertical) youtubeVertical->stop();
  youtubeVertical.reset();
  youtubeVerticalTarget.reset();
  if (statsTask) statsTask->cancel();
  // The lines stay readable after the end; what the encoder did no longer holds.
  std::map<Platform, Status> kept = status_;
  for (auto& [platform, s] : kept) s.encoding.reset();
  setStatus(std::move(kept));
  if (viewerTask) viewerTask->cancel();

  // The studio is idle before the platforms hear of the end: a platform
  // that does not answer must not hold the stop up.
  PlatformBroadcasts ends;
  // The ids are moved out before the phase turns idle, so a start that follows at once can store
  // its own without this end touching them.
  ends.youtube = std::exchange(youtubeBroadcast, std::nullopt);
  ends.youtubeVertical = std::exchange(youtubeVerticalBroadcast, std::nullopt);
  ends.x = xBroadcast_;
  setXBroadcast(std::nullopt);
  if (center_.services().stopYouTube) center_.services().stopYouTube();
  if (center_.services().stopX) center_.services().stopX();
  // There is a start time only if the run went live. The division drops the rest: 61,999 ms is
  // logged as 61 seconds.
  if (startedAt_) {
    const qint64 ms = startedAt_->msecsTo(center_.environment().now());
    logLine(QStringLiteral("[yayın] bitti: ") + QString::number(ms / 1000) + QStringLiteral(" sn"));
  }
  logSummary();
  // Read before the next line clears the address.
  if (center_.recordingURL()) center_.setLastRecording(center_.recordingURL()->toLocalFile());
  center_.setRecordingURL(std::nullopt);
  setStartedAt(std::nullopt);
  setPhase(Phase::idle());
  center_.liveValues();
  (void)endBroadcastsInBackground(std::move(ends));
}

// Failure takes precedence: a destination that was on air and then failed counts as failed. One
// that failed and came back counts as live, because destinationOnAir clears the mark. A
// destination that did neither is in neither list.
LiveBroadcast::RunSummary LiveBroadcast::runSummary() const {
  RunSummary s;
  for (const auto& [platform, st] : status_) {
    if (st.failed) s.failed << platform;
    else if (runState.wentLive.count(platform)) s.live << platform;
  }
  return s;
}

void LiveBroadcast::logSummary() const {
  const RunSummary s = runSummary();
  if (s.live.isEmpty() && s.failed.isEmpty()) return;
  QStringList live, failed;
  for (Platform p : s.live) live << toString(p);
  for (Platform p : s.failed) failed << toString(p);
  logLine(QStringLiteral("[yayın] özet: yayında %1 (%2) · başarısız %3 (%4)")
              .arg(s.live.size())
              .arg(live.join(QStringLiteral(", ")))
              .arg(s.failed.size())
              .arg(failed.join(QStringLiteral(", "))));
}

// Runs on the main thread through publisherHandler. Any new report first withdraws a confirmation
// still waiting, so a Live followed by a drop within the second never shows as on air.
void LiveBroadcast::publisherStateChanged(Platform platform, const RTMPPublisher::State& state) {
  if (!status_.count(platform)) return;
  runState.confirming.erase(platform);
  if (const auto* r = std::get_if<RTMPPublisher::Retrying>(&state)) {
    updateStatus(platform, [&](Status& s) {
      s.text = localized("Yeniden bağlanıyor (%lld) · %@", static_cast<int64_t>(r->attempt), r->reason);
      s.ok = false;
    });
  } else if (const auto* f = std::get_if<RTMPPublisher::Failed>(&state)) {
    // The failed mark stays through later reports until destinationOnAir clears it.
    updateStatus(platform, [&](Status& s) {
      s.text = f->text;
      s.ok = false;
      s.failed = true;
    });
  } else if (std::holds_alternative<RTMPPublisher::Idle>(state) ||
             std::holds_alternative<RTMPPublisher::Connecting>(state)) {
    updateStatus(platform, [](Status& s) {
      s.text = localized("Bağlanıyor…");
      s.ok = false;
    });
  } else if (std::holds_alternative<RTMPPublisher::Stopped>(state)) {
    // The text is left alone, so a failure's reason can still be read after the publisher has
    // stopped.
    updateStatus(platform, [](Status& s) { s.ok = false; });
  } else {
    // Live: shown once it has held, so a refused publish never reads as live.
    updateStatus(platform, [](Status& s) {
      s.text = localized("Bağlanıyor…");
      s.ok = false;
    });
    // The id ties a timer to the report that set it. Say a Live gets 7, drops after 0.4 s and a
    // new Live gets 8: the timer of 7 finds 8 in the map and does nothing, and the second Live
    // waits its own full second.
    const uint64_t id = ++runState.confirmations;
    runState.confirming[platform] = id;
    QPointer<LiveCenter> self(&center_);
    center_.environment().time().schedule(kConfirmSeconds, [self, platform, id] {
      if (!self) return;
      auto it = self->broadcast().runState.confirming.find(platform);
      if (it == self->broadcast().runState.confirming.end() || it->second != id) return;
      self->broadcast().runState.confirming.erase(it);
      self->broadcast().destinationOnAir(platform);
    });
  }
}

// Reached again after each confirmed reconnect, so every step has to bear repeating: wentLive is a
// set, and the Kick check is guarded by its flag.
void LiveBroadcast::destinationOnAir(Platform platform) {
  if (!status_.count(platform)) return;
  runState.wentLive.insert(platform);
  PlatformAccount& acc = center_.destinations().account(platform);
  const std::optional<KeyGuide> guide = keyGuide(platform);
  updateStatus(platform, [&](Status& s) {
    s.text = localized("Yayında");
    s.ok = true;
    s.failed = false;
    if (platform == Platform::x && !acc.useAccount())
      s.text = localized("Görüntü gidiyor · X Live Studio'dan yayını başlat");
    // The guide is applied last, so its wording replaces the texts set above when the platform
    // needs a further step by the user. checkTimeLimits takes that hint away again after five
    // minutes.
    if (guide) {
      if (guide->afterStart) {
        s.text = localized("Görüntü gidiyor");
        s.note = guide->afterStart;
      }
      s.link = guide->page ? std::optional<QUrl>(guide->page->url) : std::nullopt;
    }
  });
  if (guide) acc.setKeySpent(guide->perStream);
  // The flag is set before the check starts, so a reconnect during the check's wait does not start
  // a second one.
  if (platform == Platform::kick && acc.useAccount() && !kickTitleChecked) {
    kickTitleChecked = true;
    (void)checkKickTitle();
  }
}

// Writes only the vertical fields, leaving the main stream's text and state as they are. A YouTube
// line without a vertical text has no vertical stream to report on. Live is shown at once here,
// without the one-second hold of the main publishers.
void LiveBroadcast::verticalStateChanged(const RTMPPublisher::State& state) {
  auto it = status_.find(Platform::youtube);
  if (it == status_.end() || !it->second.verticalText) return;
  updateStatus(Platform::youtube, [&](Status& s) {
    if (const auto* r = std::get_if<RTMPPublisher::Retrying>(&state)) {
      s.verticalText = localized("Yeniden bağlanıyor (%lld) · %@", static_cast<int64_t>(r->attempt), r->reason);
      s.verticalOK = false;
    } else if (const auto* f = std::get_if<RTMPPublisher::Failed>(&state)) {
      s.verticalText = f->text;
      s.verticalOK = false;
      s.verticalFailed = true;
    } else if (std::holds_alternative<RTMPPublisher::Live>(state)) {
      s.verticalText = localized("Yayında");
      s.verticalOK = true;
      s.verticalFailed = false;
    } else if (std::holds_alternative<RTMPPublisher::Stopped>(state)) {
      s.verticalOK = false;
    } else {
      // Idle and Connecting end up here, as the other states are handled above.
      s.verticalText = localized("Bağlanıyor…");
      s.verticalOK = false;
    }
  });
}


}  // namespace pellavo
