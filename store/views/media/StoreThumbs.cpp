#include "store/views/media/StoreThumbs.h"

#include "net/api/WebClient.h"
#include "support/HexDigest.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace pellavo {

namespace {

constexpr char kTooLargeProperty[] = "pellavoPictureTooLarge";
// A server that stops sending must not hold a load (and every caller of its
// key) for ever.
constexpr int kTransferMilliseconds = 60'000;

bool isLocalHost(const QString& host) {
  return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == QLatin1String("127.0.0.1");
}

bool isAccepted(const QUrl& url) {
  if (!url.isValid() || url.isRelative()) return false;
  if (url.scheme() == QLatin1String("https")) return !url.host().isEmpty();
  return url.scheme() == QLatin1String("http") && isLocalHost(url.host());
}

}  // namespace

StoreThumbs& StoreThumbs::shared() {
  // Never destroyed: its network client must not outlive the application
  // object in a static destructor, and the loader lives as long as the process.
  static StoreThumbs* instance = new StoreThumbs(defaultFolder());
  return *instance;
}

StoreThumbs::StoreThumbs(QString folder) : folder_(std::move(folder)), network_(std::make_unique<QNetworkAccessManager>()) {
  memory_.setMaxCost(kMemoryCount);
  // The loader is nobody's session: no cookie is sent or kept, and a redirect
  // is followed only to an address the loader would have fetched itself.
  network_->setCookieJar(nullptr);
  network_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

StoreThumbs::~StoreThumbs() { *alive_ = false; }

QString StoreThumbs::defaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Pellavo/onizleme");
}

std::optional<QUrl> StoreThumbs::acceptedAddress(const std::optional<QString>& address) {
  if (!address) return std::nullopt;
  const QUrl url(*address, QUrl::StrictMode);
  if (!isAccepted(url)) return std::nullopt;
  return url;
}

QNetworkRequest StoreThumbs::request(const QUrl& address) {
  QNetworkRequest request(address);
  request.setTransferTimeout(kTransferMilliseconds);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  return request;
}

void StoreThumbs::DeleteLater::operator()(QObject* object) const { object->deleteLater(); }

QString StoreThumbs::key(const QString& address, bool moment, bool square, int largest) {
  QString out = address;
  if (moment) out += QStringLiteral("#an");
  if (square) out += QStringLiteral("#kare");
  return out + QLatin1Char('#') + QString::number(largest);
}

QString StoreThumbs::fileName(const QString& key) {
  return hexDigest(sha256(key.toUtf8()).left(16)) + QStringLiteral(".png");
}

void StoreThumbs::makeFolder() {
  if (folderMade_) return;
  folderMade_ = true;
  // A folder that cannot be made only costs the file layer: loads still work.
  QDir().mkpath(folder_);
}

QCoro::Task<std::optional<QImage>> StoreThumbs::image(std::optional<QString> address, bool moment, bool square,
                                                      int largest) {
  const std::optional<QUrl> url = acceptedAddress(address);
  if (!url) co_return std::nullopt;
  const QString name = key(*address, moment, square, largest);
  if (const QImage* hit = memory_.object(name)) co_return *hit;
  if (const auto running = inflight_.constFind(name); running != inflight_.cend()) {
    QFuture<std::optional<QImage>> shared = *running;
    co_return co_await shared;
  }

  // Later callers of the key await this promise; this caller alone stores the
  // result and clears the entry.
  auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
  promise->start();
  inflight_.insert(name, promise->future());
  makeFolder();
  const QString file = QDir(folder_).filePath(fileName(name));
  const std::shared_ptr<bool> alive = alive_;
  std::optional<QImage> result = co_await fetch(*url, file, moment, square, largest);
  if (*alive) {
    inflight_.remove(name);
    if (result) memory_.insert(name, new QImage(*result), 1);
  }
  promise->addResult(result);
  promise->finish();
  co_return result;
}

QCoro::Task<std::optional<QImage>> StoreThumbs::fetch(QUrl address, QString file, bool moment, bool square,
                                                      int largest) {
  const std::shared_ptr<bool> alive = alive_;
  // Made outside the co_await expression: GCC mishandles temporaries inside one.
  QFuture<std::optional<QImage>> cached = QtConcurrent::run([file] { return readFile(file); });
  if (std::optional<QImage> found = co_await cached) co_return found;
  if (!*alive) co_return std::nullopt;

  const std::optional<QByteArray> body = co_await download(std::move(address));
  if (!body) co_return std::nullopt;

  QFuture<std::optional<QImage>> decoded = QtConcurrent::run([bytes = *body, file, moment, square, largest] {
    std::optional<QImage> picture = decode(bytes, moment, square, largest);
    // Written under a temporary name and renamed, so a reader of the cache
    // (another run, a crash half way) never meets half a file. A failed write
    // only costs the next run a download.
    if (picture) {
      const QString temporary = file + QStringLiteral(".tmp");
      QFile::remove(temporary);
      if (picture->save(temporary, "PNG")) {
        QFile::remove(file);
        if (!QFile::rename(temporary, file)) QFile::remove(temporary);
      } else {
        QFile::remove(temporary);
      }
    }
    return picture;
  });
  co_return co_await decoded;
}

QCoro::Task<std::optional<QByteArray>> StoreThumbs::download(QUrl address) {
  std::unique_ptr<QNetworkReply, DeleteLater> reply(network_->get(request(address)));
  QNetworkReply* r = reply.get();
  QObject::connect(r, &QNetworkReply::redirected, r, [r](const QUrl& target) {
    if (isAccepted(target)) emit r->redirectAllowed();
    else r->abort();
  });
  // The limit is kept while the body arrives: a larger picture is dropped at
  // its first byte past the limit instead of being held whole in memory.
  const auto guard = [r] {
    if (r->bytesAvailable() <= kBodyLimit || r->property(kTooLargeProperty).toBool()) return;
    r->setProperty(kTooLargeProperty, true);
    r->abort();
  };
  QObject::connect(r, &QIODevice::readyRead, r, guard);
  QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r] {
    // An announced length past the limit is not waited for.
    if (announcesMoreThan(*r, kBodyLimit) && !r->property(kTooLargeProperty).toBool()) {
      r->setProperty(kTooLargeProperty, true);
      r->abort();
    }
  });
  co_await r;

  if (r->property(kTooLargeProperty).toBool() || r->error() != QNetworkReply::NoError) co_return std::nullopt;
  const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid() || status.toInt() != 200) co_return std::nullopt;
  QByteArray body = r->readAll();
  if (body.size() > kBodyLimit) co_return std::nullopt;
  co_return body;
}

}  // namespace pellavo
