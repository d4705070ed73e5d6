/*
 * Turns a preview address into a file on disk, and that file into a list of scaled pictures.
 * StoreFrames::strip() looks in memory, then awaits StoreVideos::file(), which looks on disk and
 * otherwise runs download(); make() then decodes the file on a pool thread. Both classes enter a
 * request in inflight_ before they wait for the work and finish its promise on success and failure
 * alike, so later callers with the same key share that one result.
 */
#include "store/views/media/StorePreviewMedia.h"

#include "net/api/WebClient.h"
#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "store/views/media/StoreThumbs.h"
#include "support/HexDigest.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace pellavo {

namespace {

// Has to agree with StoreLiveView::kStripRate, by which the view turns playing time into a picture
// index.
constexpr double kStep = 1.0 / 15;

}  // namespace

QString shortDigest(const QString& text) { return hexDigest(sha256(text.toUtf8()).left(16)); }

// --- Videos

StoreVideos& StoreVideos::shared() {
  // Never destroyed: its network client must not outlive the application object.
  static StoreVideos* instance = new StoreVideos(defaultFolder());
  return *instance;
}

StoreVideos::StoreVideos(QString folder) : folder_(std::move(folder)), network_(std::make_unique<QNetworkAccessManager>()) {
  network_->setCookieJar(nullptr);
  // Under this policy a redirect waits for redirectAllowed(), which download() emits only for
  // targets that pass the address check.
  network_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

// Tells a file() call that is still suspended not to touch the members again.
StoreVideos::~StoreVideos() { *alive_ = false; }

QString StoreVideos::defaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Pellavo/onizleme-video");
}

QString StoreVideos::fileName(const QString& address) {
  // Taking the path first leaves out the query: "clip.webm?v=2" gives "webm". An empty suffix or
  // one such as "b-c" fails the pattern and becomes "mp4".
  const QString suffix = QFileInfo(QUrl(address).path()).suffix();
  // Only a plain extension names the file: the address must not steer the path.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
  return shortDigest(address) + QLatin1Char('.') + (plain.match(suffix).hasMatch() ? suffix : QStringLiteral("mp4"));
}

QCoro::Task<std::optional<QString>> StoreVideos::file(QString address) {
  const std::optional<QUrl> url = StoreThumbs::acceptedAddress(address);
  if (!url) co_return std::nullopt;
  const QString destination = QDir(folder_).filePath(fileName(address));
  // Existence is enough as a test, because download() gives a file this name only when it is
  // complete.
  if (QFileInfo::exists(destination)) co_return destination;
  if (const auto running = inflight_.constFind(address); running != inflight_.cend()) {
    // Copied out of the table, since the entry is removed while this caller still waits.
    QFuture<std::optional<QString>> shared = *running;
    co_return co_await shared;
  }
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  promise->start();
  inflight_.insert(address, promise->future());
  // A folder that cannot be made fails the download below, silently.
  QDir().mkpath(folder_);
  // Held by the coroutine itself, so the flag can still be read after the wait if the object has
  // gone.
  const std::shared_ptr<bool> alive = alive_;
  const bool ok = co_await download(*url, destination);
  std::optional<QString> result = ok ? std::optional<QString>(destination) : std::nullopt;
  if (*alive) inflight_.remove(address);
  // Finished on failure too, with no value; otherwise the callers that share the future would wait
  // for ever.
  promise->addResult(result);
  promise->finish();
  co_return result;
}

QCoro::Task<bool> StoreVideos::download(QUrl address, QString destination) {
  // Written under a temporary name and renamed: a file in the folder is always whole.
  const QString temporary = destination + QStringLiteral(".part");
  // Shared with the readyRead handler, which writes to it while this coroutine is suspended.
  auto out = std::make_shared<QFile>(temporary);
  if (!out->open(QIODevice::WriteOnly | QIODevice::Truncate)) co_return false;

  std::unique_ptr<QNetworkReply, StoreThumbs::DeleteLater> reply(network_->get(StoreThumbs::request(address)));
  QNetworkReply* r = reply.get();
  auto tooLarge = std::make_shared<bool>(false);
  // Checked at each hop, so an accepted address cannot lead on to one that file() would refuse.
  QObject::connect(r, &QNetworkReply::redirected, r, [r](const QUrl& target) {
    if (StoreThumbs::acceptedAddress(target.toString())) emit r->redirectAllowed();
    else r->abort();
  });
  // Streamed to the file and cut at the first byte past the limit, so a large
  // body is never held whole in memory.
  QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, tooLarge] {
    // Stops at the headers when the announced length is already too big; the byte count below
    // covers bodies that announce none or a wrong one.
    if (*tooLarge || !announcesMoreThan(*r, kSizeLimit)) return;
    *tooLarge = true;
    r->abort();
  });
  QObject::connect(r, &QIODevice::readyRead, r, [r, out, tooLarge] {
    if (*tooLarge) return;
    const QByteArray chunk = r->readAll();
    // A short write, as on a full disk, ends the download the same way as a body past the limit.
    if (out->size() + chunk.size() > kSizeLimit || out->write(chunk) != chunk.size()) {
      *tooLarge = true;
      r->abort();
    }
  });
  co_await r;
  if (!*tooLarge) {
    // Bytes that no readyRead handler took are still in the reply and count towards the same
    // limit.
    const QByteArray rest = r->readAll();
    if (out->size() + rest.size() > kSizeLimit || out->write(rest) != rest.size()) *tooLarge = true;
  }
  const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Anything but a plain 200 is refused, as is an empty body, so neither an error page nor an
  // empty file gets cached.
  const bool good = !*tooLarge && r->error() == QNetworkReply::NoError && status.isValid() && status.toInt() == 200 &&
                    out->size() >= 1;
  // Closing writes out what QFile still buffers, which has to happen before the rename.
  out->close();
  if (!good) {
    QFile::remove(temporary);
    co_return false;
  }
  // QFile::rename() does not overwrite, so a file already there has to go first.
  QFile::remove(destination);
  if (!QFile::rename(temporary, destination)) {
    QFile::remove(temporary);
    co_return false;
  }
  co_return true;
}

// --- Frames

StoreFrames& StoreFrames::shared() {
  // Never destroyed, like the StoreVideos it refers to, so the reference in videos_ stays valid.
  static StoreFrames* instance = new StoreFrames(StoreVideos::shared());
  return *instance;
}

StorePreviewCaches StorePreviewCaches::process() { return {StoreVideos::shared(), StoreFrames::shared()}; }

StoreFrames::StoreFrames(StoreVideos& videos) : videos_(videos) {
  // Costs in kibibytes: QCache counts in int.
  memory_.setMaxCost(int(kMemoryLimit / 1024));
}

StoreFrames::StripRef StoreFrames::cached(const QString& key) const {
  const Holder* hit = memory_.object(key);
  // The caller gets its own share of the strip, which therefore survives being evicted from the
  // cache.
  return hit ? hit->strip : nullptr;
}

// Requests are shared by key, not by address: two sizes of one video are decoded separately but
// share its download.
QCoro::Task<StoreFrames::StripRef> StoreFrames::strip(QString address, QString key, int width, int height) {
  if (StripRef hit = cached(key)) co_return hit;
  if (const auto running = inflight_.constFind(key); running != inflight_.cend()) {
    QFuture<StripRef> shared = *running;
    co_return co_await shared;
  }
  auto promise = std::make_shared<QPromise<StripRef>>();
  promise->start();
  inflight_.insert(key, promise->future());
  StripRef result;
  const std::optional<QString> file = co_await videos_.file(address);
  if (file) {
    // make() is static and gets copies of its inputs, so the pool thread touches no member of this
    // object.
    QFuture<std::optional<Strip>> made = QtConcurrent::run([path = *file, width, height] { return make(path, width, height); });
    if (std::optional<Strip> strip = co_await made) result = std::make_shared<const Strip>(std::move(*strip));
  }
  inflight_.remove(key);
  // Stored before the result is handed out, because the view's callback only schedules and the
  // next play() looks in cached(). Thirty pictures of 200 × 200 are 4,800,000 bytes and cost 4687
  // of 65536; the lower bound keeps a tiny strip from costing 0.
  if (result) memory_.insert(key, new Holder{result}, int(std::max<qint64>(1, result->bytes / 1024)));
  promise->addResult(result);
  promise->finish();
  co_return result;
}

std::optional<StoreFrames::Strip> StoreFrames::make(const QString& file, int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  auto demuxer = Demuxer::open(file);
  if (!demuxer) return std::nullopt;
  const int index = (*demuxer)->bestStream(MediaKind::video);
  if (index < 0) return std::nullopt;
  auto decoder = Decoder::create((*demuxer)->streams()[index]);
  if (!decoder) return std::nullopt;

  Strip strip;
  double next = 0;
  double origin = -1;
  QRect crop;
  QSize out;
  DecodedOutput decoded;
  for (bool end = false; !end;) {
    auto packet = (*demuxer)->read();
    // A read error is treated like the end of the file: the pictures gathered so far are kept.
    end = !packet || !packet->has_value();
    if (!end && (*packet)->stream != index) continue;
    decoded.clear();
    // The null packet at the end drains the pictures the decoder still holds back.
    if (!(*decoder)->decode(end ? nullptr : &(*packet)->packet, decoded)) break;
    for (const VideoFrame& frame : decoded.video) {
      const PixelBufferRef& picture = frame.picture;
      if (!picture || picture->format() != PixelFormat::bgra) continue;
      // Times count from the first picture, as a video need not start at 0.
      if (origin < 0) origin = frame.time;
      // The millisecond allows for rounded time stamps. At 30 pictures a second, 0 is taken, 0.033
      // is skipped because next is 0.0667, and 0.067 is taken.
      if (frame.time - origin + 0.001 < next) continue;
      next += kStep;
      const int w = picture->width();
      const int h = picture->height();
      if (w <= 0 || h <= 0) continue;
      // Worked out once from the first picture and reused, so all pictures of a strip have the
      // same size and cost.
      if (crop.isNull()) {
        // The largest centred rectangle of the target's shape.
        const double target = double(width) / height;
        double cw = w, ch = h;
        // For a 1920 × 1080 source and a 200 × 200 target the source is wider, so cw becomes 1080
        // and the crop starts at x = 420.
        if (double(w) / h > target) cw = h * target;
        else ch = w / target;
        crop = QRect(int(std::lround((w - cw) / 2)), int(std::lround((h - ch) / 2)), std::max(1, int(std::lround(cw))),
                     std::max(1, int(std::lround(ch))));
        // Capped at 1 so that a small source is not enlarged; here 200 / 1080 gives an output of
        // 200 × 200.
        const double scale = std::min(double(width) / cw, 1.0);
        out = QSize(std::max(1, int(std::lround(cw * scale))), std::max(1, int(std::lround(ch * scale))));
      }
      const qint64 cost = qint64(out.width()) * out.height() * 4;
      // At 160,000 bytes a picture, 419 fit into the 64 MiB, about 28 seconds of playing time.
      if (strip.bytes + cost > kMemoryLimit) return strip.images.empty() ? std::nullopt : std::optional<Strip>(std::move(strip));
      // Only wraps the decoder's memory; copy() below takes the pixels out before the frame is
      // released. RGB32 ignores the alpha byte.
      const QImage view(picture->plane(0), w, h, picture->bytesPerRow(0), QImage::Format_RGB32);
      strip.images.push_back(view.copy(crop).scaled(out, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
      strip.bytes += cost;
    }
  }
  if (strip.images.empty()) return std::nullopt;
  return strip;
}

}  // namespace pellavo
