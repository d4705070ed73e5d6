/*
 * Reads a chat in one coroutine loop, by stream or by polling, and hands parsed batches to the
 * owner. Each round of run asks for a token, reads on from pageToken_, and sleeps for
 * pendingWait_, which the chosen branch has set. Both modes share pageToken_, so a switch
 * continues at the same place. judgeStream turns streaming off and retryStream turns it on again.
 * stop cancels the shared token, which the loop checks after every await.
 */
#include "chat/readers/YouTubeChatReader.h"

#include "platforms/webapi/YouTubeAPI.h"
#include "net/api/ApiStream.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>

namespace pellavo {

YouTubeChatReader::YouTubeChatReader(Config config, AccountClock& clock, QObject* parent)
    : QObject(parent), config_(std::move(config)), clock_(clock) {}

YouTubeChatReader::~YouTubeChatReader() { stop(); }

void YouTubeChatReader::start() {
  // A cancelled reader refuses to start, so stop is final; a second start would otherwise run two
  // loops over the same page position.
  if (started_ || cancel_->cancelled()) return;
  started_ = true;
  run();
}

void YouTubeChatReader::stop() {
  // Cancelling comes first, so a stream callback or a coroutine resumed by the stop below already
  // sees it. Moving streamStop_ out makes a repeated call harmless.
  cancel_->cancel();
  if (auto stop = std::move(streamStop_)) stop->stop();
}

double YouTubeChatReader::pollWait(double suggested, double idle) {
  // The floor only raises the suggestion. Suggested 3 s gives 5 after 10 s of quiet, 6 after 100 s
  // and 10 from 300 s on; suggested 12 s stays 12.
  const double floor = idle < 60 ? 5 : idle < 300 ? 6 : 10;
  return std::max(suggested, floor);
}

QCoro::Task<void> YouTubeChatReader::wait(double seconds) {
  // A named awaiter: g++ 12 destroys owning temporaries of a co_await twice.
  AccountSleep sleep{clock_, seconds, cancel_};
  co_await sleep;
}

void YouTubeChatReader::apply(youtube::Batch batch) {
  for (ChatMessage& m : batch.messages) m.room = config_.chat;
  // Read before the flag is cleared: only the very first batch, streamed or polled, reports false.
  const bool afterFirst = !firstRead_;
  firstRead_ = false;
  // A successful read forgets the last failure, so the same one is logged again if it returns.
  lastFailure_.clear();
  if (onBatch) onBatch(batch, afterFirst);
}

void YouTubeChatReader::judgeStream(double opened, bool gotData) {
  // A stream is quick if it brought no data or ended within 5 s. Two quick ones in a row switch to
  // polling; one longer stream with data resets the count.
  const bool quick = !gotData || clock_.now() - opened < kQuickStream;
  if (!quick) {
    quickFailures_ = 0;
    return;
  }
  if (++quickFailures_ < 2) return;
  // run measures the 300 s until the next streaming attempt from this moment.
  streamOffSince_ = clock_.now();
  streaming_ = false;
  logLine(QStringLiteral("[sohbet] YouTube akışı") + config_.label + QStringLiteral(" kullanılamıyor: aralıklı okumaya geçildi"));
}

void YouTubeChatReader::failed(const Failure& failure) {
  if (youtube::isQuotaError(failure)) {
    // A repeated failure is logged once, but the status and the wait are set each time.
    if (lastFailure_ != QLatin1String("quota"))
      logLine(QStringLiteral("[sohbet] YouTube günlük API kotası doldu") + config_.label);
    lastFailure_ = QStringLiteral("quota");
    if (onStatus)
      onStatus(localized("YouTube'un günlük sohbet sınırı doldu; sohbet sınır sıfırlanınca kendiliğinden geri gelir "
                         "(Türkiye saatiyle 10.00–11.00 arası). Yayın etkilenmez."));
    pendingWait_ = kQuotaWait;
    return;
  }
  const QString description = failure.message;
  if (description != lastFailure_) {
    logLine(QStringLiteral("[sohbet] YouTube sohbeti alınamadı: ") + description);
    lastFailure_ = description;
  }
  if (onStatus) onStatus(localized("Sohbet alınamadı: %@", description));
  pendingWait_ = kFailureWait;
}

// The coroutine below leaves its texts to these plain members: g++ 12
// miscompiles QStringLiteral inside coroutines.
void YouTubeChatReader::streamObject(const QByteArray& bytes, bool& gotData) {
  const QJsonDocument doc = QJsonDocument::fromJson(bytes);
  // Bytes that are no JSON object are skipped and do not count as data for judgeStream.
  if (!doc.isObject()) return;
  const QJsonObject object = doc.object();
  // streamAnnounced_ outlives the single stream, so reconnects do not repeat this line.
  if (!streamAnnounced_ && !gotData) {
    logLine(QStringLiteral("[sohbet] YouTube sohbeti") + config_.label + QStringLiteral(" akışla okunuyor (anlık)"));
    streamAnnounced_ = true;
  }
  const QJsonValue next = object.value(QLatin1String("nextPageToken"));
  // An object without a token keeps the earlier position, from which the next stream or poll goes
  // on.
  if (next.isString()) pageToken_ = next.toString();
  QList<QJsonObject> items;
  for (const QJsonValue& v : object.value(QLatin1String("items")).toArray())
    if (v.isObject()) items << v.toObject();
  // Set even when items is empty: any JSON object shows that the stream works.
  gotData = true;
  apply(youtube::parseItems(items, clock_.wallNow()));
}

void YouTubeChatReader::logStreamCut(const Failure& failure) {
  logLine(QStringLiteral("[sohbet] YouTube akışı") + config_.label + QStringLiteral(" kesildi: ") + failure.message);
}

void YouTubeChatReader::logFirstRead(qsizetype items) {
  logLine(QStringLiteral("[sohbet] YouTube sohbeti") + config_.label + QStringLiteral(" bağlı: ilk okumada ") +
          QString::number(items) + QStringLiteral(" kayıt"));
}

void YouTubeChatReader::retryStream() {
  streamOffSince_.reset();
  logLine(QStringLiteral("[sohbet] YouTube akışı") + config_.label + QStringLiteral(" yeniden deneniyor"));
  // A fresh count gives the stream two quick endings again before polling takes over.
  quickFailures_ = 0;
  streaming_ = true;
}

QCoro::Task<void> YouTubeChatReader::run() {
  // The reader may be destroyed while the coroutine is suspended. These copies live in the
  // coroutine's frame, so the checks after each await touch no member of a dead object.
  QPointer<YouTubeChatReader> self(this);
  const Cancel cancel = cancel_;
  lastActivity_ = clock_.now();
  if (cancel->cancelled()) co_return;
  while (true) {
    QCoro::Task<Result<QString>> asked = config_.token();
    auto token = co_await asked;
    if (!self || cancel->cancelled()) co_return;
    if (!token) {
      failed(token.failure());
    } else if (streaming_) {
      const double opened = clock_.now();
      bool gotData = false;
      // Each stream gets its own stop handle, kept in the member so that stop can reach the one
      // now running.
      streamStop_ = std::make_shared<API::StreamStop>();
      // gotData is captured by reference; it lives in this frame, which stays suspended while the
      // stream is awaited.
      const std::function<void(const QByteArray&)> onObject = [this, self, &gotData](const QByteArray& bytes) {
        if (self && !cancel_->cancelled()) streamObject(bytes, gotData);
      };
      // Named tasks: g++ 12 destroys owning temporaries of a co_await twice.
      QCoro::Task<Result<void>> stream = YouTubeAPI::chatStream(config_.platforms, config_.chat, pageToken_, *token, onObject, streamStop_);
      auto ended = co_await stream;
      if (!self || cancel->cancelled()) co_return;
      streamStop_.reset();
      // Only a spent quota takes the long wait. Any other ending, even a clean one, is judged and
      // followed by a new attempt after 1 s.
      if (!ended && youtube::isQuotaError(ended.failure())) {
        failed(ended.failure());
      } else {
        if (!ended) logStreamCut(ended.failure());
        judgeStream(opened, gotData);
        pendingWait_ = 1;
      }
    } else {
      QCoro::Task<Result<YouTubeAPI::ChatPage>> poll = YouTubeAPI::chatMessages(config_.platforms, *token, config_.chat, pageToken_);
      auto page = co_await poll;
      if (!self || cancel->cancelled()) co_return;
      if (!page) {
        failed(page.failure());
      } else {
        // Must come before apply, which clears firstRead_.
        if (firstRead_) logFirstRead(page->items.size());
        youtube::Batch batch = youtube::parseItems(page->items, clock_.wallNow());
        // Only messages count as activity; a page with nothing but deletions or bans lets the idle
        // time grow.
        if (!batch.messages.isEmpty()) lastActivity_ = clock_.now();
        pageToken_ = page->nextPageToken;
        apply(std::move(batch));
        pendingWait_ = pollWait(page->pollingSeconds, clock_.now() - lastActivity_);
      }
    }
    co_await wait(pendingWait_);
    if (!self || cancel->cancelled()) co_return;
    if (!streaming_ && streamOffSince_ && clock_.now() - *streamOffSince_ > kStreamRetry) {
      retryStream();
    }
  }
}

}  // namespace pellavo
