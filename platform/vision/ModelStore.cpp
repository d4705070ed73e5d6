/*
 * Finds a model file on disk or fetches it in the background. availableModel() answers at once
 * from the bundle or the install folder; otherwise it may queue download(), which fetches a zip,
 * checks its digest, unpacks it, test-loads the model and moves it into place. The lock guards the
 * base address, the settings pointer and the maps of running and failed downloads, and is not held
 * during a download. A record made by faceLandmarks() takes its digest from the settings, so
 * readSettings() must come first, since without a digest nothing is downloaded.
 */
#include "platform/vision/ModelStore.h"

#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "platform/vision/VisionNet.h"
#include "support/Defaults.h"
#include "support/LogLine.h"
#include "support/Paths.h"
#include "support/SettingsKeys.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUuid>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <opencv2/dnn/dnn.hpp>

namespace pellavo {
namespace {

// Seconds on the store's clock, counted from the moment a download failed.
constexpr double kRetryAfter = 60;
constexpr int64_t kMaxArchive = 512LL * 1024 * 1024;

// The reasons of the platform's URL errors, in the log line.
Failure badServerResponse(const QString& detail) {
  return makeFailure(QStringLiteral("badServerResponse"), QStringLiteral("badServerResponse"), detail);
}
Failure cannotDecode(const QString& detail) {
  return makeFailure(QStringLiteral("cannotDecodeContentData"), QStringLiteral("cannotDecodeContentData"), detail);
}
Failure fileFailure(const QString& detail) { return makeFailure(detail, QStringLiteral("file"), detail); }

// Adds the detail only where it says more than the message, so that fileFailure(), which uses one
// text for both, is not logged twice over.
QString describe(const Failure& f) { return f.detail.isEmpty() || f.detail == f.message ? f.message : f.message + QStringLiteral(" (") + f.detail + QStringLiteral(")"); }

Result<QString> sha256Hex(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return fileFailure(file.errorString());
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  QByteArray chunk;
  while (!(chunk = file.read(1 << 20)).isEmpty()) EVP_DigestUpdate(ctx, chunk.constData(), size_t(chunk.size()));
  // An empty chunk ends the loop at the end of the file and on a read error alike, which is why
  // file.error() is tested before the digest is returned.
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx, md, &len);
  EVP_MD_CTX_free(ctx);
  if (file.error() != QFileDevice::NoError) return fileFailure(file.errorString());
  // toHex() gives lower-case digits and download() compares the strings exactly, so the expected
  // digest must be lower case too.
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(len)).toHex());
}

// Fetches `url` into `path` on the calling thread; status 200 only.
Result<void> fetch(const QUrl& url, const QString& path) {
  QFile out(path);
  // NewOnly makes the open fail when the path already exists, so nothing is overwritten.
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return fileFailure(out.errorString());
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  // A redirect is not followed: it arrives with its own 3xx status and fails the test for 200, so
  // the address that baseAllowed() accepted is the one that serves the file.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setTransferTimeout(60'000);
  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  int64_t written = 0;
  bool tooLarge = false, writeFailed = false;
  // An announced length past the limit is refused before any of the body is read.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    // A missing length header reads as 0 and passes, so the count in the readyRead handler must
    // enforce the limit as well.
    if (tooLarge || reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() <= kMaxArchive) return;
    tooLarge = true;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    const QByteArray data = reply->readAll();
    written += data.size();
    if (written > kMaxArchive) {
      tooLarge = true;
      reply->abort();
      return;
    }
    if (out.write(data) != data.size()) {
      writeFailed = true;
      reply->abort();
    }
  });
  // abort() also leads to finished, so the handlers above end the loop too.
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  const QByteArray rest = reply->readAll();
  if (!tooLarge && !writeFailed && out.write(rest) != rest.size()) writeFailed = true;
  out.close();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QNetworkReply::NetworkError error = reply->error();
  const QString errorText = reply->errorString();
  reply->deleteLater();
  // The two flags are tested first because abort() leaves a cancellation error on the reply, which
  // would otherwise hide the real reason.
  if (tooLarge) return badServerResponse(QStringLiteral("archive larger than %1 bytes").arg(kMaxArchive));
  if (writeFailed) return fileFailure(out.errorString());
  // Status 0 means that no HTTP answer came, so a refused connection falls through to the
  // transport error below, while a 404 is reported by its status. A connection that breaks after a
  // 200 also ends up below.
  if (status != 200 && (error == QNetworkReply::NoError || status != 0))
    return badServerResponse(QStringLiteral("HTTP status %1").arg(status));
  if (error != QNetworkReply::NoError) return makeFailure(errorText, QStringLiteral("transport"), errorText);
  return success();
}

// The base when it may be used; a refused one is logged and gives none.
QString allowedBase(const QString& base) {
  if (base.isEmpty() || ModelStore::baseAllowed(base)) return base;
  logLine(QStringLiteral("[model] indirme adresi reddedildi (https değil): ") + base);
  return {};
}

bool entryPathSafe(const QByteArray& path) {
  if (path.isEmpty() || path.startsWith('/') || path.contains('\\')) return false;
  // A whole component must equal "..": "a/../b" is refused, but "a/b..c" passes.
  for (const QByteArray& part : path.split('/'))
    if (part == "..") return false;
  return true;
}

}  // namespace

ModelRecord ModelRecord::faceLandmarks(const ModelStore& models) {
  ModelRecord r;
  r.name = QStringLiteral("FaceLandmarks");
  r.sha256 = models.digest(r.name);
  // The digest's first 16 digits name the folder on the server, so a new digest also means a new
  // address.
  r.file = r.sha256.left(16) + QStringLiteral("/facelandmarks.zip");
  // download() prints this size in its log line and does not compare it with what arrived.
  r.bytes = 2'284'709;
  return r;
}

ModelStore& ModelStore::shared() {
  static ModelStore* store = [] {
    Options o;
    o.bundleFolder = VisionNet::modelFolder();
    o.installFolder = QDir(Paths::supportDir()).filePath(QStringLiteral("Models"));
    o.tempFolder = QDir::tempPath();
    return new ModelStore(std::move(o));  // downloads may still run at exit
  }();
  return *store;
}

ModelStore::ModelStore(Options options)
    : options_(std::move(options)), queue_(std::make_unique<SerialQueue>("model-downloads", QueuePriority::utility)) {
  // The clock can be supplied through the options, so that the retry delay can be driven without
  // waiting.
  if (!options_.now) options_.now = [] { return MediaClock::now(); };
  options_.base = allowedBase(options_.base);
}

// Queued jobs hold a bare `this` and use the lock and the maps, so the queue is destroyed before
// the other members.
ModelStore::~ModelStore() { queue_.reset(); }

void ModelStore::readSettings(const Defaults& settings) {
  const QString base = allowedBase(readSetting(settings, keys::modelsBase));
  std::lock_guard guard(lock_);
  // The store keeps a pointer and digest() reads through it later, so the settings object must
  // outlive its use here. The base address, by contrast, is copied and changes only with another
  // call.
  settings_ = &settings;
  options_.base = base;
}

QString ModelStore::digest(QStringView key) const {
  std::lock_guard guard(lock_);
  return settings_ ? readSetting(*settings_, keys::modelSha256.at(key)) : QString();
}

QString ModelStore::base() const {
  std::lock_guard guard(lock_);
  // Returns a copy made under the lock, as readSettings() may replace the string while a download
  // runs on the queue.
  return options_.base;
}

bool ModelStore::baseAllowed(const QString& base) {
  const QUrl url(base);
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  // Plain http is accepted for a loopback address written as a number. The name localhost does not
  // parse as a QHostAddress and is refused.
  return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

QString ModelStore::installedURL(const ModelRecord& record) const {
  // With part of the digest in the folder name, a model installed under an earlier digest is no
  // longer found once the expected digest changes, and a fresh download follows.
  return QDir(options_.installFolder).filePath(record.name + QLatin1Char('-') + record.sha256.left(12) + QStringLiteral(".model"));
}

std::optional<QString> ModelStore::localURL(const ModelRecord& record) const {
  const QString bundled = QDir(options_.bundleFolder).filePath(record.name + QStringLiteral(".onnx"));
  // The bundle wins over an installed model, and its digest is not compared. An empty folder must
  // be skipped, since QDir would take it as the working directory.
  if (!options_.bundleFolder.isEmpty() && QFile::exists(bundled)) return bundled;
  const QString installed = QDir(installedURL(record)).filePath(QStringLiteral("model.onnx"));
  if (QFile::exists(installed)) return installed;
  return std::nullopt;
}

std::optional<QString> ModelStore::availableModel(const ModelRecord& record, Done done) {
  // A path returned here comes without a call to `done`. An empty result means either that a
  // download was queued, and `done` will run on the queue, or that none was started, and `done` is
  // dropped.
  if (auto local = localURL(record)) return local;
  if (record.sha256.isEmpty()) return std::nullopt;
  // Held from the checks to the mark in inFlight_, so two callers cannot both start the same
  // download.
  std::lock_guard guard(lock_);
  if (options_.base.isEmpty()) return std::nullopt;
  if (inFlight_.count(record.name)) return std::nullopt;
  auto last = lastFailure_.find(record.name);
  // After a failure at 100 a call at 160 is still refused, and one at 160.5 may try again. The key
  // is the name alone, so a changed digest waits as well.
  if (last != lastFailure_.end() && options_.now() - last->second <= kRetryAfter) return std::nullopt;
  inFlight_[record.name] = 1;
  queue_->async([this, record, done = std::move(done)] {
    Result<QString> r = download(record);
    if (r.ok()) {
      {
        // The lock is released before `done` runs, so the callback can call the store again and no
        // longer finds this name in flight.
        std::lock_guard g(lock_);
        inFlight_.erase(record.name);
      }
      if (done) done(r.value());
      return;
    }
    logLine(QStringLiteral("[model] %1 indirilemedi: %2").arg(record.name, describe(r.failure())));
    {
      std::lock_guard g(lock_);
      inFlight_.erase(record.name);
      lastFailure_[record.name] = options_.now();
    }
    if (done) done(std::nullopt);
  });
  return std::nullopt;
}

int ModelStore::inFlight() const {
  std::lock_guard guard(lock_);
  return int(inFlight_.size());
}

void ModelStore::removeQuietly(const QString& path) {
  const QFileInfo info(path);
  // isDir() follows links, so a link to a folder is tested for separately and removed as a link,
  // leaving its target alone.
  if (info.isDir() && !info.isSymLink())
    QDir(path).removeRecursively();
  else
    QFile::remove(path);
}

Result<void> ModelStore::unpackZip(const QString& archivePath, const QString& folder) {
  struct archive* in = archive_read_new();
  archive_read_support_format_zip(in);
  struct archive* out = archive_write_disk_new();
  // Entries are checked below and then written below the work folder's
  // absolute path; libarchive still refuses ".." and paths through links.
  archive_write_disk_set_options(out, ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                          ARCHIVE_EXTRACT_NO_OVERWRITE);
  // Frees both handles on each way out. The error text is copied into the Failure before this
  // runs, which matters because archive_error_string() points into the handle. Files already
  // written stay behind for the caller to remove.
  const auto finish = [&](Result<void> r) {
    archive_read_free(in);
    archive_write_free(out);
    return r;
  };
  if (archive_read_open_filename(in, QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
    return finish(cannotDecode(QString::fromUtf8(archive_error_string(in))));
  const QByteArray root = QFile::encodeName(QDir(folder).absolutePath()) + '/';
  while (true) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(in, &entry);
    if (r == ARCHIVE_EOF) break;
    // ARCHIVE_FAILED and ARCHIVE_FATAL lie below ARCHIVE_WARN; after a mere warning the entry can
    // still be used.
    if (r < ARCHIVE_WARN) return finish(cannotDecode(QString::fromUtf8(archive_error_string(in))));
    const QByteArray path(archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "");
    const mode_t type = archive_entry_filetype(entry);
    // Tested on the name as stored, before the root is put in front, because afterwards each path
    // would start with a slash. A missing name has become an empty one and is refused. Links and
    // special files are refused too.
    if (!entryPathSafe(path) || archive_entry_hardlink(entry) || archive_entry_symlink(entry) ||
        (type != AE_IFREG && type != AE_IFDIR))
      return finish(cannotDecode(QStringLiteral("unsafe archive entry: ") + QString::fromUtf8(path)));
    archive_entry_set_pathname(entry, (root + path).constData());
    // Fixed permissions replace whatever modes the archive carries.
    archive_entry_set_perm(entry, type == AE_IFDIR ? 0755 : 0644);
    if (archive_write_header(out, entry) != ARCHIVE_OK)
      return finish(cannotDecode(QString::fromUtf8(archive_error_string(out))));
    if (type == AE_IFREG) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      int d;
      while ((d = archive_read_data_block(in, &block, &size, &offset)) == ARCHIVE_OK)
        if (archive_write_data_block(out, block, size, offset) != ARCHIVE_OK)
          return finish(cannotDecode(QString::fromUtf8(archive_error_string(out))));
      // The loop stops at the first result other than ARCHIVE_OK, and only ARCHIVE_EOF means that
      // the entry was read to its end.
      if (d != ARCHIVE_EOF) return finish(cannotDecode(QString::fromUtf8(archive_error_string(in))));
    }
    if (archive_write_finish_entry(out) != ARCHIVE_OK)
      return finish(cannotDecode(QString::fromUtf8(archive_error_string(out))));
  }
  return finish(success());
}

Result<QString> ModelStore::download(const ModelRecord& record) {
  const double start = options_.now();
  // Read again here, since the settings may have changed while the job waited in the queue.
  QString base = this->base();
  if (base.isEmpty()) return badServerResponse(QStringLiteral("no download address"));
  // Without the final slash, resolved() would replace the last path segment: "models" with
  // "ab/x.zip" gives "ab/x.zip" instead of "models/ab/x.zip".
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  const QUrl url = QUrl(base).resolved(QUrl(record.file));
  // A fresh id for each attempt keeps the temporary names apart, and fetch() needs a path that
  // does not exist yet.
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QString archive = QDir(options_.tempFolder).filePath(QStringLiteral("pellavo-model-") + id + QStringLiteral(".zip"));
  const QString work = QDir(options_.tempFolder).filePath(QStringLiteral("pellavo-model-") + id);
  const auto fail = [&](Failure f) -> Result<QString> {
    removeQuietly(work);
    removeQuietly(archive);
    return f;
  };

  if (Result<void> got = fetch(url, archive); !got.ok()) return fail(got.failure());
  const Result<QString> digest = sha256Hex(archive);
  if (!digest.ok()) return fail(digest.failure());
  // The digest is settled before libarchive or OpenCV reads a byte of the archive.
  if (digest.value() != record.sha256)
    return fail(cannotDecode(QStringLiteral("digest %1, expected %2").arg(digest.value(), record.sha256)));
  if (!QDir().mkpath(work)) return fail(fileFailure(QStringLiteral("cannot make ") + work));
  if (Result<void> unpacked = unpackZip(archive, work); !unpacked.ok()) return fail(unpacked.failure());

  QString model;
  // The iteration order is not defined and the first match is taken, so an archive should hold a
  // single .onnx file.
  QDirIterator it(work, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.endsWith(QStringLiteral(".onnx"))) {
      model = path;
      break;
    }
  }
  if (model.isEmpty()) return fail(cannotDecode(QStringLiteral("no model in the archive")));
  // "Compiling" the model is reading it once: a file OpenCV cannot read is refused here.
  try {
    // OpenCV may report a bad file by an empty net or by an exception, so both are handled. The
    // loaded net is thrown away.
    if (cv::dnn::readNetFromONNX(QFile::encodeName(model).toStdString()).empty())
      return fail(cannotDecode(QStringLiteral("empty model")));
  } catch (const cv::Exception& e) {
    return fail(makeFailure(QString::fromStdString(e.msg).trimmed(), QStringLiteral("compile")));
  }

  if (!QDir().mkpath(options_.installFolder)) return fail(fileFailure(QStringLiteral("cannot make ") + options_.installFolder));
  const QString installed = installedURL(record);
  // Clears a leftover folder of the same name, because QFile::rename() does not replace an
  // existing file.
  removeQuietly(installed);
  if (!QDir().mkpath(installed) || !QFile::rename(model, QDir(installed).filePath(QStringLiteral("model.onnx")))) {
    removeQuietly(installed);
    return fail(fileFailure(QStringLiteral("cannot install ") + installed));
  }
  // The dash keeps a name that merely starts alike, such as "FaceLandmarks2", out of the clean-up
  // below. No record may therefore be named like another one plus a dash and more text.
  const QString prefix = record.name + QLatin1Char('-');
  // Older digests of this model are removed only after the new one is in place, so a failed
  // download leaves them untouched.
  for (const QFileInfo& entry : QDir(options_.installFolder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
    if (entry.fileName().startsWith(prefix) && entry.absoluteFilePath() != QFileInfo(installed).absoluteFilePath())
      removeQuietly(entry.absoluteFilePath());
  logLine(QString::asprintf("[model] %s indirildi ve derlendi (%.1f MB, %.1f sn)", record.name.toUtf8().constData(),
                            double(record.bytes) / 1e6, options_.now() - start));
  removeQuietly(work);
  removeQuietly(archive);
  // The same path that localURL() builds, so later calls find the model without a download.
  return QDir(installed).filePath(QStringLiteral("model.onnx"));
}

}  // namespace pellavo
