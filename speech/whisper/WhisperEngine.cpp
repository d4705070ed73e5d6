#include "speech/whisper/WhisperEngine.h"

#include "net/api/WebClient.h"
#include "platform/vision/ModelStore.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <openssl/evp.h>
#include <opencv2/dnn.hpp>

#include <mutex>

namespace pellavo {

namespace {

constexpr int64_t kMaxManifest = 1 << 20;
constexpr int64_t kMaxModelFile = int64_t(4) << 30;

std::mutex& engineLogLock() {
  static std::mutex lock;
  return lock;
}
std::function<void(const QString&)>& engineLog() {
  static std::function<void(const QString&)> log;
  return log;
}

Failure engineFailure(const QString& message, const QString& detail = {}) {
  Failure f;
  f.message = message;
  f.code = QStringLiteral("whisper");
  f.detail = detail;
  return f;
}

// GETs `url`; status 200 only, at most `limit` bytes. `sink` takes each piece.
Result<void> fetchInto(const QUrl& url, int64_t limit, const CancelFlag& cancel,
                       const std::function<bool(const QByteArray&)>& sink) {
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  int64_t received = 0;
  bool refused = false;
  auto take = [&] {
    const QByteArray data = reply->readAll();
    received += data.size();
    if (received > limit || !sink(data) || (cancel && cancel->load())) {
      refused = true;
      reply->abort();
    }
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    if (refused || !announcesMoreThan(*reply, limit)) return;
    refused = true;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  if (!refused) take();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QString errorText = reply->errorString();
  const bool transport = reply->error() != QNetworkReply::NoError;
  reply->deleteLater();
  if (cancel && cancel->load()) return engineFailure(QStringLiteral("cancelled"));
  if (refused) return engineFailure(localized("Sunucunun yanıtı beklenenden büyük"), url.toString());
  if (status != 200 && status != 0) return engineFailure(localized("Sunucu %lld yanıtını verdi", status), url.toString());
  if (transport) return engineFailure(errorText, url.toString());
  return {};
}

// Plain names only: the files land in the variant's folder and nowhere else.
bool plainName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/')) &&
         !name.contains(QLatin1Char('\\'));
}

}  // namespace

Result<std::vector<WhisperManifestFile>> readWhisperManifest(const QByteArray& bytes) {
  const QJsonDocument doc = QJsonDocument::fromJson(bytes);
  const QJsonArray files = doc.object().value(QStringLiteral("files")).toArray();
  std::vector<WhisperManifestFile> out;
  for (const QJsonValue& v : files) {
    const QJsonObject o = v.toObject();
    WhisperManifestFile f;
    f.name = o.value(QStringLiteral("name")).toString();
    // A size past any int64 is refused before the cast, which would be undefined.
    const double bytes = o.value(QStringLiteral("bytes")).toDouble(-1);
    f.bytes = bytes >= 0 && bytes <= double(kMaxModelFile) ? int64_t(bytes) : -1;
    f.sha256 = o.value(QStringLiteral("sha256")).toString().toLower().toLatin1();
    if (!plainName(f.name) || f.bytes < 0 || f.bytes > kMaxModelFile || f.sha256.size() != 64)
      return engineFailure(localized("Model listesi okunamadı"), f.name);
    out.push_back(std::move(f));
  }
  if (out.empty()) return engineFailure(localized("Model listesi okunamadı"));
  return out;
}

namespace {

class OnnxLoaded final : public WhisperLoaded {
 public:
  cv::dnn::Net mel, encoder, decoder;
};

}  // namespace

QString whisperUnavailableText() { return localized("Cihaz üstü yazıya dökme bu sürümde yok"); }

WhisperOptions WhisperOptions::forCutting(const QString& locale) {
  WhisperOptions o;
  o.language = locale.size() < 2 ? locale : locale.left(2);
  return o;
}

WhisperOptions WhisperOptions::forSelfTest() {
  WhisperOptions o;
  o.language = QStringLiteral("tr");
  o.skipSpecialTokens = false;
  o.wordTimestamps = false;
  o.chunkByVoice = false;
  return o;
}

OnnxWhisperEngine::OnnxWhisperEngine(QString base) : base_(std::move(base)) {}

std::shared_ptr<WhisperEngine> OnnxWhisperEngine::studio(const Defaults& defaults) {
  return std::make_shared<OnnxWhisperEngine>(
      defaults.string(QStringLiteral("transcribe.whisper.base")).value_or(QString()));
}

bool OnnxWhisperEngine::available() const { return !base_.isEmpty(); }

void OnnxWhisperEngine::setLog(std::function<void(const QString&)> log) {
  std::lock_guard guard(engineLogLock());
  engineLog() = std::move(log);
}

void OnnxWhisperEngine::log(const QString& line) const {
  std::function<void(const QString&)> log;
  {
    std::lock_guard guard(engineLogLock());
    log = engineLog();
  }
  if (log) log(line);
}

Result<QString> OnnxWhisperEngine::download(const QString& variant, const QString& baseFolder,
                                            const std::function<void(double)>& progress, const CancelFlag& cancel) {
  if (base_.isEmpty()) return engineFailure(whisperUnavailableText());
  if (!ModelStore::baseAllowed(base_)) return engineFailure(localized("İndirme adresi güvenli değil"), base_);
  if (!plainName(variant)) return engineFailure(localized("Model listesi okunamadı"), variant);
  const QString root = base_.endsWith(QLatin1Char('/')) ? base_ : base_ + QLatin1Char('/');
  QByteArray manifestBytes;
  auto got = fetchInto(QUrl(root + variant + QStringLiteral("/manifest.json")), kMaxManifest, cancel,
                       [&](const QByteArray& piece) {
                         manifestBytes += piece;
                         return true;
                       });
  if (!got) return got.failure();
  auto manifest = readWhisperManifest(manifestBytes);
  if (!manifest) return manifest.failure();

  const QString folder = QDir(baseFolder).filePath(variant);
  if (!QDir().mkpath(folder)) return engineFailure(localized("Model klasörü oluşturulamadı"), folder);
  int64_t total = 0, done = 0;
  for (const WhisperManifestFile& f : *manifest) total += f.bytes;
  for (const WhisperManifestFile& f : *manifest) {
    const QString path = QDir(folder).filePath(f.name);
    QFile out(path + QStringLiteral(".part"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return engineFailure(localized("Model klasörü oluşturulamadı"), out.errorString());
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    bool writeFailed = false;
    got = fetchInto(QUrl(root + variant + QLatin1Char('/') + f.name), f.bytes, cancel, [&](const QByteArray& piece) {
      if (piece.isEmpty()) return true;
      if (out.write(piece) != piece.size()) {
        writeFailed = true;
        return false;
      }
      EVP_DigestUpdate(ctx, piece.constData(), size_t(piece.size()));
      done += piece.size();
      if (progress && total > 0) progress(double(done) / double(total));
      return true;
    });
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx, md, &len);
    EVP_MD_CTX_free(ctx);
    out.close();
    const QByteArray digest = QByteArray(reinterpret_cast<const char*>(md), int(len)).toHex();
    if (writeFailed) {
      QFile::remove(out.fileName());
      return engineFailure(localized("Model klasörü oluşturulamadı"), out.errorString());
    }
    if (!got) {
      QFile::remove(out.fileName());
      return got.failure();
    }
    // A file that is not the one listed is never kept: the folder then lacks
    // it, which the caller treats as an incomplete download.
    if (digest != f.sha256 || out.size() != f.bytes) {
      QFile::remove(out.fileName());
      QFile::remove(path);
      continue;
    }
    QFile::remove(path);
    if (!QFile::rename(out.fileName(), path)) return engineFailure(localized("Model klasörü oluşturulamadı"), path);
  }
  return folder;
}

Result<std::shared_ptr<WhisperLoaded>> OnnxWhisperEngine::load(const QString& folder, const WhisperLoadConfig& config) {
  auto model = std::make_shared<OnnxLoaded>();
  const QDir dir(folder);
  struct Part {
    const char* file;
    const char* before;
    const char* after;
    cv::dnn::Net* net;
  };
  const Part parts[] = {{"MelSpectrogram.onnx", nullptr, nullptr, &model->mel},
                        {"TextDecoder.onnx", "Loading text decoder", nullptr, &model->decoder},
                        {"AudioEncoder.onnx", "Loading audio encoder", "Loaded audio encoder", &model->encoder}};
  for (const Part& part : parts) {
    if (config.verbose && part.before) log(QString::fromLatin1(part.before));
    const QString path = dir.filePath(QString::fromLatin1(part.file));
    if (!QFile::exists(path)) return engineFailure(localized("Model dosyası eksik: %@", QString::fromLatin1(part.file)));
    try {
      *part.net = cv::dnn::readNetFromONNX(QFile::encodeName(path).toStdString());
    } catch (const cv::Exception& e) {
      return engineFailure(localized("Model dosyası okunamadı: %@", QString::fromLatin1(part.file)),
                           QString::fromStdString(e.what()));
    }
    if (part.net->empty()) return engineFailure(localized("Model dosyası okunamadı: %@", QString::fromLatin1(part.file)));
    part.net->setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    part.net->setPreferableTarget(config.alternate ? cv::dnn::DNN_TARGET_OPENCL : cv::dnn::DNN_TARGET_CPU);
    if (config.verbose && part.after) log(QString::fromLatin1(part.after));
  }
  return std::shared_ptr<WhisperLoaded>(model);
}

Result<std::vector<WhisperWord>> OnnxWhisperEngine::transcribe(WhisperLoaded&, const std::vector<float>&,
                                                               const WhisperOptions&,
                                                               const std::function<void(double, const QString&)>&) {
  // The components load, but this build has no decoder that turns them into words.
  return engineFailure(whisperUnavailableText());
}

}  // namespace pellavo
