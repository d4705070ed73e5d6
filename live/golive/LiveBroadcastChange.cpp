// Adding and removing a destination while the stream runs, without
// interrupting the others.

#include "live/golive/LiveBroadcast.h"

#include "live/golive/LiveCenter.h"

#include "live/golive/LiveFormatting.h"
#include "live/golive/LiveRunText.h"
#include "platforms/webapi/XAPI.h"
#include "platforms/webapi/YouTubeAPI.h"
#include "output/encoder/LiveEncoder.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QPointer>

namespace pellavo {

// Works on a copy and goes through setChanging, so observers hear of the guard. While it is held,
// addDestination and removeDestination return at once for this platform.
void LiveBroadcast::beginChange(Platform platform) {
  std::set<Platform> next = changing_;
  next.insert(platform);
  setChanging(std::move(next));
}

void LiveBroadcast::finishChange(Platform platform) {
  std::set<Platform> next = changing_;
  next.erase(platform);
  setChanging(std::move(next));
}

// Takes the guard, prepares the platform, then connects a publisher to the running encoder. The
// other destinations' publishers are not touched. Failures after the guard is taken are shown in
// the status entry instead of being returned.
QCoro::Task<> LiveBroadcast::addDestination(Platform platform) {
  PlatformAccount& acc = center_.destinations().account(platform);
  // These checks come before the guard is taken, so leaving here has nothing to release.
  if (!phase_.isLive() || publishers.count(platform) || changing_.count(platform) || !acc.isReady() || !encoder)
    co_return;
  // The centre owns this object. If it is gone after a wait, so is the broadcast, and no member
  // may be touched.
  QPointer<LiveCenter> self(&center_);
  beginChange(platform);
  // The entry has to exist before preparation, because updateStatus skips a missing one and the
  // links and notes set there would be lost.
  setStatusEntry(platform, Status::preparing());
  if (platform == Platform::kick) kickTitleChecked = false;

  Result<IngestTarget> target = co_await prepareIngest(acc, liveTitle);
  if (!self) co_return;
  // Leaves the failed line on display and releases the guard. An exit that forgot the release
  // would block later changes to this platform.
  const auto failWith = [&](const QString& text) {
    setStatusEntry(platform, Status::failure(text));
    finishChange(platform);
  };
  if (!target) {
    const QString text = preparationFailureText(platform, target.failure());
    logLine(QStringLiteral("[yayın:") + toString(platform) + QStringLiteral("] eklenemedi: ") + text);
    failWith(text);
    co_return;
  }
  // The wait may have been long: the stream can have ended or the destination been switched off
  // meanwhile. endPlatform then ends what the preparation has opened, such as a YouTube broadcast.
  if (!phase_.isLive() || !acc.enabled() || !encoder) {
    removeStatusEntry(platform);
    co_await endPlatform(platform);
    if (self) finishChange(platform);
    co_return;
  }
  updateStatus(platform, [](Status& s) { s.text = localized("Bağlanıyor…"); });
  auto publisher = RTMPPublisher::create(toString(platform), target->server, target->key, publisherHandler(platform), publishing());
  if (!publisher) {
    failWith(localized("Sunucu adresi geçersiz"));
    co_return;
  }
  const LiveEncoderSettings wide = center_.rendition(platform);
  // The publisher joins the encoder before it is registered or started, so a refused quality
  // leaves nothing in publishers to clean up.
  if (!encoder->addSink(wide, publisher)) {
    failWith(localized("Kodlayıcı bu kalitede açılamadı"));
    co_return;
  }
  // Registered before starting, so the platform can be looked up in publishers when the first
  // state report arrives.
  publishers[platform] = publisher;
  publisher->start(wide.videoKbps);

  // The target is set only when prepareYouTubeVertical succeeded. A failure in this block is noted
  // on the YouTube entry, or just leaves no tall publisher, while the wide one carries on.
  if (platform == Platform::youtube && youtubeVerticalTarget) {
    youtubeVertical = RTMPPublisher::create(QStringLiteral("youtube-dikey"), youtubeVerticalTarget->server,
                                            youtubeVerticalTarget->key, verticalHandler(), publishing());
    if (youtubeVertical) {
      const LiveEncoderSettings tall = standardTallRendition(OutputRate::fps());
      if (encoder->addSink(tall, youtubeVertical)) {
        youtubeVertical->start(tall.videoKbps);
      } else {
        youtubeVertical.reset();
        updateStatus(Platform::youtube, [](Status& s) {
          s.verticalText = localized("Dikey kodlama açılamadı");
          s.verticalFailed = true;
        });
      }
    }
  }
  logLine(QStringLiteral("[yayın] eklendi: ") + displayName(platform) + QLatin1Char(' ') + QString::number(wide.width) +
          QStringLiteral("×") + QString::number(wide.height) + QLatin1Char(' ') + QString::number(wide.videoKbps) +
          QStringLiteral(" kbps · kodlamalar: ") + outputsText(encoder->sinkCounts()));
  center_.chats().connectAccountChats();
  // Not awaited, so the guard is released without waiting for it. A destination with a manually
  // entered key has no account to open a broadcast with.
  if (platform == Platform::x && acc.useAccount()) (void)startXBroadcast(liveTitle);
  finishChange(platform);
}

QCoro::Task<> LiveBroadcast::removeDestination(Platform platform) {
  if (!phase_.isLive() || changing_.count(platform)) co_return;
  auto it = publishers.find(platform);
  if (it == publishers.end()) {
    // An entry can be there without a publisher, for instance after a failed add. Clearing the
    // line is then all there is to do.
    removeStatusEntry(platform);
    co_return;
  }
  // The last destination is the stream itself: it ends with the stream.
  if (publishers.size() < 2) co_return;
  QPointer<LiveCenter> self(&center_);
  beginChange(platform);
  // Keeps the publisher alive past the erase below, which drops the map's reference.
  const std::shared_ptr<RTMPPublisher> publisher = it->second;
  // Taken off the encoder before it is stopped, so the encoder has let go of it by then.
  if (encoder) encoder->removeSink(publisher);
  publisher->stop();
  publishers.erase(platform);
  runState.confirming.erase(platform);
  removeStatusEntry(platform);
  // The guard is still held during this wait, so the platform cannot be added again while its old
  // broadcast is being ended.
  co_await endPlatform(platform);
  if (!self) co_return;
  logLine(QStringLiteral("[yayın] çıkarıldı: ") + displayName(platform) + QStringLiteral(" · kodlamalar: ") +
          (encoder ? outputsText(encoder->sinkCounts()) : QStringLiteral("-")));
  center_.liveValues();
  finishChange(platform);
}

// Used by removal and by an add that was overtaken by events. The results of the closing requests
// are ignored: the local state is cleared beforehand, and the caller goes on either way.
QCoro::Task<> LiveBroadcast::endPlatform(Platform platform) {
  const std::optional<WebPlatform> web = webPlatform(platform);
  if (!web) co_return;
  QPointer<LiveCenter> self(&center_);
  switch (*web) {
    case WebPlatform::youtube: {
      if (center_.services().stopYouTube) center_.services().stopYouTube();
      co_await stopVertical();
      if (!self) co_return;
      // Taken out before the next wait, so a second call finds no id and does not complete the
      // same broadcast twice.
      const std::optional<QString> broadcast = std::exchange(youtubeBroadcast, std::nullopt);
      if (!broadcast) co_return;
      Result<QString> token = co_await center_.destinations().validToken(center_.destinations().account(Platform::youtube));
      if (!self || !token) co_return;
      (void)co_await YouTubeAPI::completeBroadcast(center_.environment().platforms(), *token, *broadcast);
      co_return;
    }
    case WebPlatform::twitch:
      if (center_.services().stopTwitch) center_.services().stopTwitch();
      co_return;
    case WebPlatform::kick:
      if (runServices.stopKick) runServices.stopKick();
      co_return;
    case WebPlatform::x: {
      if (center_.services().stopX) center_.services().stopX();
      // Copied before the member is cleared, since the request below still needs the id. Clearing
      // through the setter also tells observers that the X broadcast is over.
      const std::optional<QString> broadcast = xBroadcast_;
      if (!broadcast) co_return;
      setXBroadcast(std::nullopt);
      Result<QString> token = co_await center_.destinations().validToken(center_.destinations().account(Platform::x));
      if (!self || !token) co_return;
      (void)co_await XAPI::setBroadcastState(center_.environment().platforms(), *token, *broadcast);
      co_return;
    }
  }
}

}  // namespace pellavo
