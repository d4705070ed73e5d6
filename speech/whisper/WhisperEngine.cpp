/*
 * Builds the option sets and sound sources a transcription takes, and fetches models from a hub
 * for the ONNX engine. A sound is a reader that pushes blocks of samples into a callback, so
 * memory and files are taken the same way. The general engine gathers those blocks for its
 * transcribe call and answers language and download size with failures; the ONNX engine asks the
 * hub for the size.
 */
#include "speech/whisper/WhisperEngine.h"

#include "speech/silencecut/SilenceCut.h"
#include "support/Localized.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <mutex>

namespace pellavo {

QString whisperUnavailableText() { return localized("Bu bilgisayarda yazıya dökme bu sürümde yok"); }

WhisperOptions WhisperOptions::forCutting(const QString& locale) {
  // A locale is cut to its first two characters, so "tr-TR" gives "tr"; a shorter one is kept
  // whole, and "auto" leaves the default language untouched.
  WhisperOptions o;
  // "auto", or no language at all: the model tells it from the sound.
  if (locale != QLatin1String("auto")) o.language = locale.size() < 2 ? locale : locale.left(2);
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

// The reader keeps a reference, not a copy: `samples` must outlive the sound. Each read starts
// again at the first sample.
WhisperSound WhisperSound::of(const std::vector<float>& samples) {
  return {[&samples](const Block& block) -> Result<void> {
    // A window's worth at a time, as a file is read.
    constexpr size_t kBlock = 30 * 16000;
    // 1,000,000 samples come as 480,000, 480,000 and 40,000; an empty vector gives no block at
    // all.
    for (size_t at = 0; at < samples.size(); at += kBlock) block(samples.data() + at, std::min(kBlock, samples.size() - at));
    return {};
  }};
}

WhisperSound WhisperSound::ofFile(const QString& path) {
  return {[path](const Block& block) { return SilenceCut::readMono16k(path, block); }};
}

// Holds the whole sound in memory, and a failed read is returned before any transcribing.
Result<std::vector<WhisperWord>> WhisperEngine::transcribeSound(WhisperLoaded& model, const WhisperSound& sound,
                                                                const WhisperOptions& options,
                                                                const std::function<void(double, const QString&)>& progress) {
  std::vector<float> samples;
  auto read = sound.read([&](const float* s, size_t n) { samples.insert(samples.end(), s, s + n); });
  if (!read) return read.failure();
  return transcribe(model, samples, options, progress);
}

Result<QString> WhisperEngine::detectLanguage(WhisperLoaded&, const std::vector<float>&, const WhisperOptions&) {
  return makeFailure(localized("Bu konuşma motoru dili bulamıyor"), QStringLiteral("language"));
}

Result<int64_t> WhisperEngine::downloadSize(const QString&, const CancelFlag&) {
  return makeFailure(localized("İndirme boyutu bilinmiyor"), QStringLiteral("size"));
}

OnnxWhisperEngine::OnnxWhisperEngine(HubAccess hub) : hub_(std::move(hub)) {}

std::shared_ptr<WhisperEngine> OnnxWhisperEngine::studio() {
  return std::make_shared<OnnxWhisperEngine>(HubAccess::fromEnvironment());
}

bool OnnxWhisperEngine::available() const { return !hub_.endpoint.isEmpty(); }

void OnnxWhisperEngine::setLog(std::function<void(const QString&)> log) {
  std::lock_guard guard(logLock_);
  log_ = std::move(log);
}

void OnnxWhisperEngine::log(const QString& line) const {
  std::function<void(const QString&)> log;
  {
    // The callback is copied under the lock and called after its release, so it may itself call
    // setLog without deadlocking.
    std::lock_guard guard(logLock_);
    log = log_;
  }
  if (log) log(line);
}

Result<QString> OnnxWhisperEngine::download(const QString& variant, const QString& folder,
                                            const std::function<void(int64_t, int64_t)>& progress,
                                            const CancelFlag& cancel) {
  return downloadFromHub(hub_, variant, folder, progress, cancel);
}

Result<int64_t> OnnxWhisperEngine::downloadSize(const QString& variant, const CancelFlag& cancel) {
  return hubDownloadSize(hub_, variant, cancel);
}

}  // namespace pellavo
