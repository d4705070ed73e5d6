#include "speech/whisper/WhisperEngine.h"

#include "support/Localized.h"

#include <QDir>
#include <QFile>

#include <opencv2/dnn.hpp>

#include <mutex>

namespace pellavo {

namespace {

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

OnnxWhisperEngine::OnnxWhisperEngine(HubAccess hub) : hub_(std::move(hub)) {}

std::shared_ptr<WhisperEngine> OnnxWhisperEngine::studio() {
  return std::make_shared<OnnxWhisperEngine>(HubAccess::fromEnvironment());
}

bool OnnxWhisperEngine::available() const { return !hub_.endpoint.isEmpty(); }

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

Result<QString> OnnxWhisperEngine::download(const QString& variant, const QString& folder,
                                            const std::function<void(int64_t, int64_t)>& progress,
                                            const CancelFlag& cancel) {
  return downloadFromHub(hub_, variant, folder, progress, cancel);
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
