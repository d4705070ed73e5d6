/*
 * Fetches one address into a file or into memory and reports the outcome through a callback.
 * start() sends the request, readBody() checks and stores each chunk, and the transfer ends in
 * finish(), fail() or abort(). Whichever comes first sets ended_, which the others test, so late
 * signals do nothing and the outcome is reported at most once. An object serves a single download,
 * as ended_ and the byte count are not reset.
 */
#include "app/updater/ReleaseDownload.h"

#include "net/api/WebClient.h"
#include "support/Localized.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace pellavo::updater {

namespace {

// Takes no cookie and gives none: a release download carries nothing of the user.
class NoCookies : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::QNetworkCookieJar;
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
  QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
};

}  // namespace

ReleaseDownload::ReleaseDownload(Options options, Progress progress, Done done, QObject* parent)
    : QObject(parent), options_(std::move(options)), progress_(std::move(progress)), done_(std::move(done)),
      manager_(new QNetworkAccessManager(this)) {
  manager_->setCookieJar(new NoCookies(manager_));
  // A redirect from https to http fails the transfer, while one from http to https is followed.
  manager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

ReleaseDownload::~ReleaseDownload() { abort(); }

void ReleaseDownload::start() {
  if (!options_.destination.isEmpty()) {
    // Removing first means that a link at this path is itself deleted, rather than its target
    // being overwritten.
    QFile::remove(options_.destination);
    file_.setFileName(options_.destination);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      // Reported from the event loop, as every other ending is.
      QMetaObject::invokeMethod(this, [this] { fail(QStringLiteral("cannot write ") + options_.destination); }, Qt::QueuedConnection);
      return;
    }
  }
  QNetworkRequest request(options_.url);
  request.setTransferTimeout(options_.timeoutMs);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  reply_ = manager_->get(request);
  // An invalid timer lets the first progress report through without waiting.
  sinceReport_.invalidate();
  // This refuses an oversized body before it is transferred. The announced length may be missing
  // or wrong, so readBody() counts the real bytes as well.
  connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
    if (!ended_ && reply_ && announcesMoreThan(*reply_, options_.limit))
      fail(QStringLiteral("announced body longer than %1 bytes").arg(options_.limit));
  });
  connect(reply_, &QNetworkReply::readyRead, this, &ReleaseDownload::readBody);
  connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) { progressed(received, total); });
  connect(reply_, &QNetworkReply::finished, this, &ReleaseDownload::finish);
}

void ReleaseDownload::abort() {
  ended_ = true;
  if (reply_) {
    // Disconnecting comes before reply_->abort(), which emits finished at once and would otherwise
    // call back into this object. The reply is deleted later because this may run inside one of
    // its signals. A partly written file stays on disk.
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }
  if (file_.isOpen()) file_.close();
}

void ReleaseDownload::progressed(int64_t received, int64_t total) {
  if (ended_ || !progress_) return;
  const bool last = total > 0 && received == total;
  // At 0.066 s, reports due 30 ms and 70 ms after the last one are dropped and sent respectively.
  // The report that completes a known total is sent regardless, so the display can reach the end.
  if (!last && sinceReport_.isValid() && sinceReport_.elapsed() < static_cast<qint64>(options_.progressInterval * 1000)) return;
  sinceReport_.start();
  progress_(received, total);
}

void ReleaseDownload::readBody() {
  if (ended_ || !reply_) return;
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Checked before anything is stored, so the text of an error page never lands in the
  // destination.
  if (status != 200) return fail(QStringLiteral("HTTP status %1").arg(status));
  const QByteArray chunk = reply_->readAll();
  received_ += chunk.size();
  // Counted before writing: a body of exactly the limit passes, and the file never grows beyond
  // it.
  if (received_ > options_.limit) return fail(QStringLiteral("body longer than %1 bytes").arg(options_.limit));
  if (file_.isOpen()) {
    if (file_.write(chunk) != chunk.size()) return fail(QStringLiteral("cannot write ") + options_.destination + QStringLiteral(": ") + file_.errorString());
  } else {
    memory_ += chunk;
  }
}

void ReleaseDownload::finish() {
  if (ended_ || !reply_) return;
  // Collects what is still buffered. This may itself fail and report, hence the second test of
  // ended_.
  readBody();
  if (ended_) return;
  if (reply_->error() != QNetworkReply::NoError) return fail(reply_->errorString());
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status != 200) return fail(QStringLiteral("HTTP status %1").arg(status));
  ended_ = true;
  reply_->deleteLater();
  // QFile buffers writes, so a full disk may show up only here.
  if (file_.isOpen() && !file_.flush()) {
    const QString detail = file_.errorString();
    file_.close();
    return done_(makeFailure(localized("Güncelleme indirilemedi. Bağlantını kontrol edip yeniden dene."), QStringLiteral("transport"), detail));
  }
  file_.close();
  Done done = std::move(done_);
  // For a download into a file, memory_ is empty and so is the delivered body.
  done(std::move(memory_));
}

void ReleaseDownload::fail(const QString& detail) {
  if (ended_) return;
  abort();
  Done done = std::move(done_);
  // User info and query are cut from the address, so credentials or tokens in them do not reach
  // the failure detail.
  done(makeFailure(localized("Güncelleme indirilemedi. Bağlantını kontrol edip yeniden dene."), QStringLiteral("transport"),
                   options_.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery) + QStringLiteral(": ") + detail));
}

}  // namespace pellavo::updater
