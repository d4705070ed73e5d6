/*
 * Lists a hub repository's files, fetches the ones a speech model needs and keeps each only when
 * its size and digest agree with the listing. Both public calls first turn the listing into an
 * ordered set of wanted entries; the size query adds them up, the download streams each through
 * `fetch` into a temporary part file, hashes it on the way and then renames it into place. Files
 * already there are hashed and skipped, so a broken-off run goes on file by file. All calls block.
 * Failures carry codes that tell a cancel, a stall, a cut or a refusal apart.
 */
#include "speech/whisper/WhisperHub.h"

#include "net/api/WebClient.h"
#include "support/Localized.h"

#include <QDir>
#include <QSaveFile>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <openssl/evp.h>

#include <climits>
#include <cmath>
#include <memory>

namespace pellavo {

namespace {

constexpr int64_t kMaxListing = 4 << 20;
// Widened before the shift: 8 << 30 does not fit a 32-bit int.
constexpr int64_t kMaxModelFile = int64_t(8) << 30;
constexpr int kMaxRedirects = 5;

Failure hubFailure(const QString& message, const QString& detail = {}, const char* code = "whisper") {
  Failure f;
  f.message = message;
  f.code = QString::fromLatin1(code);
  f.detail = detail;
  return f;
}

// True for a single path component. Listed names are joined to the model folder and to URLs, so a
// separator or ".." here would let a listing name a file outside the folder.
bool plainName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/')) &&
         !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// Lower case only, because `Digest::matches` compares with `toHex()`, which writes lower case; an
// upper-case digest would never match.
bool lowerHex(const QByteArray& text, qsizetype length) {
  if (text.size() != length) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// https anywhere; plain http only on this machine, where a stand-in of the hub may run.
bool allowedUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  // Over http the host must be a loopback address written as numbers: the name "localhost" does
  // not parse as an address and is refused.
  return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

int timeoutMs(double seconds) {
  // Written as a negation so that NaN also ends up as no time-out. Very large values stop at
  // INT_MAX below, as casting them to int would be undefined.
  if (!(seconds > 0)) return 0;  // none
  return seconds * 1000 >= double(INT_MAX) ? INT_MAX : int(seconds * 1000);
}

double environmentSeconds(const char* name, double fallback) {
  bool ok = false;
  const double v = qEnvironmentVariable(name).toDouble(&ok);
  // An unset variable is an empty text, which fails to parse and gives the fallback; zero,
  // negative and infinite values give it too.
  return ok && std::isfinite(v) && v > 0 ? v : fallback;
}

// A running digest: SHA-256 of the bytes, or git's blob SHA-1 ("blob <size>\0" first).
class Digest {
 public:
  // Expects one of the entry's two digests to be set, as `readHubTree` leaves it; SHA-256 wins.
  // For git's form the listed size goes into the hash before any content, so a 12-byte file starts
  // with "blob 12" and a zero byte, and a body of another length cannot match.
  explicit Digest(const HubFile& file) : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free), want_(file.sha256) {
    if (!file.sha256.isEmpty()) {
      EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr);
    } else {
      want_ = file.gitBlob;
      EVP_DigestInit_ex(ctx_.get(), EVP_sha1(), nullptr);
      const QByteArray header = "blob " + QByteArray::number(file.size) + '\0';
      add(header);
    }
  }
  void add(const QByteArray& piece) { EVP_DigestUpdate(ctx_.get(), piece.constData(), size_t(piece.size())); }
  // Finishes the digest, so it can be called once, after the last `add`.
  bool matches() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx_.get(), md, &len);
    return QByteArray(reinterpret_cast<const char*>(md), int(len)).toHex() == want_;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx_;
  QByteArray want_;
};

// An empty flag means the work cannot be cancelled.
bool cancelled(const CancelFlag& cancel) { return cancel && cancel->load(); }

// Holds references only, so it must not outlive the call it is built for; `fetch` blocks until it
// is done, which makes a temporary fine.
struct Fetch {
  const HubAccess& access;
  const CancelFlag& cancel;
  int timeout = 0;   // ms without a byte; 0 none
  int64_t limit = 0; // bytes of the body at most
};

// GETs `url`, following the hub's redirects to allowed addresses only; status
// 200 only, at most `limit` bytes, refused at once when the announced length
// is larger. `sink` takes each piece and may refuse it.
Result<void> fetch(QUrl url, const Fetch& how, const std::function<bool(const QByteArray&)>& sink) {
  // A hop gets the token only when host, scheme and port all equal this address's. A port left out
  // counts as -1, so a redirect that spells out :443 differs from an endpoint that does not, and
  // goes without the token.
  const QUrl endpoint(how.access.endpoint);
  // Six requests at most: the first and five redirects. A sixth redirect ends the loop and fails
  // below.
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    if (!allowedUrl(url)) return hubFailure(localized("İndirme adresi güvenli değil"), url.toString());
    // Made anew for each hop in the calling thread, together with the event loop below, so a
    // worker without a running event loop can call this.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(how.timeout);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // The token is the hub's: a redirect to another host never carries it.
    if (!how.access.token.isEmpty() && url.host() == endpoint.host() && url.scheme() == endpoint.scheme() &&
        url.port() == endpoint.port())
      request.setRawHeader("Authorization", "Bearer " + how.access.token);
    QNetworkReply* reply = manager.get(request);
    // Unbounded, the reply holds whatever arrives faster than it is written
    // out: from a near server, hundreds of megabytes of a model at once.
    // HTTP/2 replies take no such bound, so a download speaks HTTP/1.1.
    reply->setReadBufferSize(int64_t(4) << 20);
    // The context of the connections below. It is destroyed before the manager, which owns the
    // reply, so a signal sent while the reply is torn down no longer reaches lambdas whose
    // captures are gone.
    QEventLoop loop;
    int64_t received = 0;
    bool tooLarge = false, sinkRefused = false, redirect = false;
    auto status = [&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    auto stop = [&] {
      reply->abort();
      loop.quit();
    };
    // Judges the answer by its headers, so a body announced as too large is given up before it is
    // transferred. The redirect flag keeps a redirect's own body from the sink.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
      const int s = status();
      redirect = s >= 300 && s < 400;
      if (s == 200 && announcesMoreThan(*reply, how.limit)) {
        tooLarge = true;
        stop();
      }
    });
    auto take = [&] {
      // Read before the status is looked at: with a bounded buffer, bytes left unread would hold
      // up the transfer, so even an unwanted body has to be drained.
      const QByteArray data = reply->readAll();
      if (data.isEmpty() || redirect || status() != 200) return;
      received += data.size();
      // Tested before the sink sees the piece, so the sink never gets more than the limit: with a
      // limit of 100, 90 received and a piece of 20, those 20 are dropped and the fetch fails.
      if (received > how.limit) {
        tooLarge = true;
        return stop();
      }
      if (!sink(data)) {
        sinkRefused = true;
        return stop();
      }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A stalled transfer sends nothing, so the cancellation is looked at on a clock too.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (cancelled(how.cancel)) stop();
    });
    poll.start(100);
    // A reply already finished would not send its signal again, and the loop would wait for it in
    // vain.
    if (!reply->isFinished()) loop.exec();
    // Bytes may still be buffered when the reply finishes. After a deliberate stop they are left
    // alone, so a sink that refused is not called again.
    if (!tooLarge && !sinkRefused && !cancelled(how.cancel)) take();
    const int code = status();
    const QString errorText = reply->errorString();
    const QNetworkReply::NetworkError transportError = reply->error();
    const bool transport = transportError != QNetworkReply::NoError;
    // A redirect may give a relative address, which is resolved against the current one. The next
    // hop puts the result through the address and token checks again.
    const QUrl location = url.resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
    reply->deleteLater();
    // The deliberate stops come first: each aborts the reply, which leaves the same error as a
    // time-out and would otherwise be reported as a stall.
    if (cancelled(how.cancel)) return hubFailure(QStringLiteral("cancelled"), {}, "cancelled");
    if (tooLarge) return hubFailure(localized("Sunucunun yanıtı beklenenden büyük"), url.toString());
    if (sinkRefused) return hubFailure(localized("Model klasörü oluşturulamadı"), url.toString());
    if (code >= 300 && code < 400 && code != 304) {
      url = location;
      continue;
    }
    if (code == 401 || code == 403)
      return hubFailure(localized("Sunucu %lld yanıtını verdi: bu model bir erişim anahtarı istiyor (HF_TOKEN)", code),
                        url.toString(), kHubDeniedCode);
    if (code == 404)
      return hubFailure(localized("Sunucu 404 yanıtını verdi: böyle bir model ya da dosya yok"), url.toString(),
                        kHubDeniedCode);
    // Status 0 means that no HTTP answer came at all; it is left to the transport checks below.
    // 304 is not followed as a redirect and ends here.
    if (code != 200 && code != 0)
      return hubFailure(localized("Sunucu %lld yanıtını verdi", code), url.toString(), kHubRefusedCode);
    // The transfer's own time-out aborts the reply, which Qt names as a cancel.
    if (transportError == QNetworkReply::OperationCanceledError || transportError == QNetworkReply::TimeoutError)
      return hubFailure(localized("Sunucu %lld sn boyunca veri göndermedi", qlonglong(how.timeout / 1000)),
                        url.toString(), kHubStallCode);
    if (code == 0 && transport)
      return hubFailure(localized("Sunucuya ulaşılamadı (%@)", errorText), url.toString(), kHubNetworkCode);
    // The answer was a 200 but its body broke off. The sink has already had the first pieces, so
    // the caller must throw away what it stored.
    if (transport) return hubFailure(localized("Bağlantı yarıda kesildi (%@)", errorText), url.toString(), kHubShortCode);
    return {};
  }
  return hubFailure(localized("Sunucu çok kez yönlendirdi"), url.toString());
}

QString repoUrl(const HubAccess& access, const QString& path) {
  QString base = access.endpoint;
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + path;
}

// Whether the file at `path` is the listed one; reads it whole.
bool alreadyThere(const QString& path, const HubFile& file, const CancelFlag& cancel) {
  QFile in(path);
  // The cheap size test spares hashing a file that cannot match. A missing file has size 0 and so
  // passes for an entry listed as empty, but then fails to open.
  if (in.size() != file.size || !in.open(QIODevice::ReadOnly)) return false;
  Digest digest(file);
  while (!in.atEnd()) {
    // A cancel looks like a mismatch to the caller, which therefore tests the flag itself before
    // it starts a download.
    if (cancelled(cancel)) return false;
    const QByteArray piece = in.read(1 << 20);
    // A read error gives an empty piece without reaching the end; without this the loop would spin
    // for ever.
    if (piece.isEmpty()) return false;
    digest.add(piece);
  }
  return digest.matches();
}

}  // namespace

HubAccess HubAccess::fromEnvironment() {
  HubAccess a;
  const QString endpoint = qEnvironmentVariable("HF_ENDPOINT").trimmed();
  if (!endpoint.isEmpty()) a.endpoint = endpoint;
  // Trimmed because a line break left at the end of the value would spoil the header. An unset
  // variable leaves the token empty, and no Authorization header is sent.
  a.token = qgetenv("HF_TOKEN").trimmed();
  a.downloadTimeout = environmentSeconds("HF_HUB_DOWNLOAD_TIMEOUT", a.downloadTimeout);
  a.listingTimeout = environmentSeconds("HF_HUB_ETAG_TIMEOUT", a.listingTimeout);
  return a;
}

// The order is the order of fetching, with the weights last. Each name is required: a repository
// that lacks one is refused before anything is downloaded, so adding a name here shuts out models
// without it.
const std::vector<QString>& whisperModelFiles() {
  static const std::vector<QString> files = {
      QStringLiteral("config.json"),       QStringLiteral("generation_config.json"),
      QStringLiteral("preprocessor_config.json"), QStringLiteral("tokenizer.json"),
      QStringLiteral("vocab.json"),        QStringLiteral("merges.txt"),
      QStringLiteral("added_tokens.json"), QStringLiteral("special_tokens_map.json"),
      QStringLiteral("normalizer.json"),   QStringLiteral("model.safetensors")};
  return files;
}

// Exactly "owner/name", each part of ASCII letters, digits, "-", "_" and ".". The name goes into
// URLs as it stands, so nothing that needs escaping may pass: "openai/whisper-base" does, "a/b/c"
// and "openai/.." do not.
bool hubRepoName(const QString& repo) {
  const QStringList parts = repo.split(QLatin1Char('/'));
  if (parts.size() != 2) return false;
  for (const QString& p : parts) {
    if (!plainName(p)) return false;
    for (QChar c : p)
      if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_') &&
          c != QLatin1Char('.'))
        return false;
  }
  return true;
}

// Directories and nested paths are skipped, but one malformed entry among the remaining files
// fails the whole listing, even when the model does not need that file.
Result<std::vector<HubFile>> readHubTree(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) return hubFailure(localized("Model listesi okunamadı"));
  std::vector<HubFile> out;
  for (const QJsonValue& v : doc.array()) {
    const QJsonObject o = v.toObject();
    if (o.value(QStringLiteral("type")).toString() != QLatin1String("file")) continue;
    HubFile f;
    f.path = o.value(QStringLiteral("path")).toString();
    if (!plainName(f.path)) continue;  // nested files are none of the model's
    // A size past any int64 is refused before the cast, which would be undefined.
    const double size = o.value(QStringLiteral("size")).toDouble(-1);
    // A missing size reads as -1 and is refused, as is a fraction. The upper bound, 2^33, is far
    // below 2^53, so every size let through is exact as a double.
    if (!(size >= 0 && size <= double(kMaxModelFile)) || size != std::floor(size))
      return hubFailure(localized("Model listesi okunamadı"), f.path);
    f.size = int64_t(size);
    const QJsonObject lfs = o.value(QStringLiteral("lfs")).toObject();
    // A file in large-file storage has its content's SHA-256 in "lfs", others have git's blob hash
    // in "oid". Just one of the two is filled in, which `Digest` uses to choose its algorithm. A
    // missing "lfs" size reads as -1 and so never equals the entry's.
    if (!lfs.isEmpty()) {
      f.sha256 = lfs.value(QStringLiteral("oid")).toString().toLatin1();
      if (!lowerHex(f.sha256, 64) || lfs.value(QStringLiteral("size")).toDouble(-1) != size)
        return hubFailure(localized("Model listesi okunamadı"), f.path);
    } else {
      f.gitBlob = o.value(QStringLiteral("oid")).toString().toLatin1();
      if (!lowerHex(f.gitBlob, 40)) return hubFailure(localized("Model listesi okunamadı"), f.path);
    }
    out.push_back(std::move(f));
  }
  return out;
}

namespace {

// The listed entries of the model's files in `repo`, in the order they are fetched.
Result<std::vector<HubFile>> wantedFiles(const HubAccess& access, const QString& repo, const CancelFlag& cancel) {
  // Checked before the name becomes part of a URL.
  if (!hubRepoName(repo)) return hubFailure(localized("Model adı geçersiz: %@", repo));
  QByteArray listing;
  auto got = fetch(QUrl(repoUrl(access, QStringLiteral("/api/models/") + repo + QStringLiteral("/tree/main"))),
                   {access, cancel, timeoutMs(access.listingTimeout), kMaxListing}, [&](const QByteArray& piece) {
                     listing += piece;
                     return true;
                   });
  if (!got) return got.failure();
  auto tree = readHubTree(listing);
  if (!tree) return tree.failure();
  std::vector<HubFile> wanted;
  // Goes by the fixed list rather than the hub's, which gives the result its order and leaves the
  // repository's other files out.
  for (const QString& name : whisperModelFiles()) {
    const auto it = std::find_if(tree->begin(), tree->end(), [&](const HubFile& f) { return f.path == name; });
    if (it == tree->end()) return hubFailure(localized("Modelde %@ yok", name), repo);
    wanted.push_back(*it);
  }
  return wanted;
}

}  // namespace

Result<int64_t> hubDownloadSize(const HubAccess& access, const QString& repo, const CancelFlag& cancel) {
  auto wanted = wantedFiles(access, repo, cancel);
  if (!wanted) return wanted.failure();
  int64_t total = 0;
  // Counts every wanted file and looks at no folder, so files already downloaded are included.
  for (const HubFile& f : *wanted) total += f.size;
  return total;
}

Result<QString> downloadFromHub(const HubAccess& access, const QString& repo, const QString& folder,
                                const std::function<void(int64_t, int64_t)>& progress, const CancelFlag& cancel) {
  auto listed = wantedFiles(access, repo, cancel);
  if (!listed) return listed.failure();
  const std::vector<HubFile>& wanted = *listed;

  if (!QDir().mkpath(folder)) return hubFailure(localized("Model klasörü oluşturulamadı"), folder);
  // Pieces an earlier, broken-off run left behind.
  const QDir dir(folder);
  for (const QString& stale : dir.entryList({QStringLiteral("*.part-*")}, QDir::Files)) QFile::remove(dir.filePath(stale));

  int64_t total = 0, done = 0;
  for (const HubFile& f : wanted) total += f.size;
  if (progress) progress(0, total);
  for (const HubFile& f : wanted) {
    const QString path = dir.filePath(f.path);
    if (alreadyThere(path, f, cancel)) {
      // A file kept from before counts as done, so the progress still ends at the total.
      done += f.size;
      if (progress) progress(done, total);
      continue;
    }
    if (cancelled(cancel)) return hubFailure(QStringLiteral("cancelled"), {}, "cancelled");
    // A name of its own per attempt: an attempt given up on may still hold its file open.
    QFile out(path + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128).left(8));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return hubFailure(localized("Model klasörü oluşturulamadı"), out.errorString());
    Digest digest(f);
    // Kept so that the progress can step back: with 100 bytes done, a 50-byte file with a wrong
    // digest takes it to 150 and then to 100 again.
    const int64_t before = done;
    auto got = fetch(QUrl(repoUrl(access, QLatin1Char('/') + repo + QStringLiteral("/resolve/main/") + f.path)),
                {access, cancel, timeoutMs(access.downloadTimeout), f.size}, [&](const QByteArray& piece) {
                  // A short write, as on a full disk, refuses the piece, which makes `fetch` stop
                  // and fail. Only bytes that were written are hashed and counted.
                  if (out.write(piece) != piece.size()) return false;
                  digest.add(piece);
                  done += piece.size();
                  if (progress) progress(done, total);
                  return true;
                });
    const qint64 written = out.size();
    out.close();
    if (!got) {
      out.remove();
      return got.failure();
    }
    // A file that is not the one listed is never kept; the next attempt fetches it again.
    if (written != f.size || !digest.matches()) {
      out.remove();
      done = before;
      if (progress) progress(done, total);
      if (written < f.size)
        return hubFailure(localized("%@ eksik geldi: %lld / %lld bayt", f.path, qlonglong(written), qlonglong(f.size)),
                          repo, kHubShortCode);
      return hubFailure(localized("%@ bozuk geldi: özeti listedekiyle uyuşmuyor", f.path), repo, kHubDigestCode);
    }
    // `QFile::rename` does not replace an existing file, so the old one has to go first. A break
    // between the two steps leaves the name empty, and the next run fetches it again.
    QFile::remove(path);
    if (!out.rename(path)) return hubFailure(localized("Model klasörü oluşturulamadı"), path);
  }
  // Runs after all files are in place, so the digest is not noted for a download that failed
  // halfway. Weights listed with only a git hash get no note.
  for (const HubFile& f : wanted) {
    if (f.path != QLatin1String("model.safetensors") || f.sha256.isEmpty()) continue;
    QSaveFile digest(dir.filePath(QString::fromLatin1(kWhisperWeightsDigestName)));
    // The digest and its line break are 65 bytes. `QSaveFile` replaces the target only on commit,
    // so a failed write leaves an earlier note as it was.
    if (!digest.open(QIODevice::WriteOnly) || digest.write(f.sha256 + '\n') != f.sha256.size() + 1 || !digest.commit())
      return hubFailure(localized("Model klasörü oluşturulamadı"), digest.fileName());
  }
  return folder;
}

}  // namespace pellavo
