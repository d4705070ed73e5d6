// The studio engine's loading and transcription over the packed model.

#include "speech/whisper/WhisperChunks.h"
#include "speech/whisper/WhisperDecode.h"
#include "speech/whisper/WhisperEngine.h"
#include "speech/whisper/WhisperPack.h"
#include "support/Localized.h"

#include <QDir>
#include <QFile>

#include <sched.h>

#include <algorithm>
#include <thread>

namespace pellavo {

namespace {

class PackLoaded final : public WhisperLoaded {
 public:
  explicit PackLoaded(std::unique_ptr<WhisperPack> p) : pack(std::move(p)) {}
  std::unique_ptr<WhisperPack> pack;
};

}  // namespace

int whisperThreads(const WhisperOptions& options) {
  if (options.threads > 0) return options.threads;
  // Every core this process may run on, not the machine's: helpers beyond
  // them only wait for one another, busily. File work is what the user
  // waits for; the live path names its one thread itself.
  cpu_set_t set;
  CPU_ZERO(&set);
  const int usable = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set)
                                                                  : int(std::thread::hardware_concurrency());
  return std::max(1, usable);
}

Result<std::shared_ptr<WhisperLoaded>> OnnxWhisperEngine::load(const QString& folder, const WhisperLoadConfig& config) {
  // The manager follows a load by these lines; each one also tells its
  // watchdog that the load is alive.
  if (config.verbose) log(QStringLiteral("Loading text decoder"));
  if (!whisperPackCurrent(folder)) {
    int shown = -1;
    auto packed = prepareWhisperPack(
        folder,
        [&](double fraction) {
          const int percent = int(fraction * 100);
          if (!config.verbose || percent / 10 == shown / 10) return;
          shown = percent;
          log(QStringLiteral("Packing weights %1%").arg(percent));
        },
        {});
    if (!packed) return packed.failure();
  }
  if (config.verbose) log(QStringLiteral("Loading audio encoder"));
  auto pack = WhisperPack::open(folder);
  if (!pack) {
    // A pack damaged after it was written (its sources unchanged) is made again once.
    QFile::remove(QDir(folder).filePath(QString::fromLatin1(kWhisperPackName)));
    auto packed = prepareWhisperPack(folder, {}, {});
    if (!packed) return packed.failure();
    pack = WhisperPack::open(folder);
    if (!pack) return pack.failure();
  }
  if (config.verbose) log(QStringLiteral("Loaded audio encoder"));
  return std::shared_ptr<WhisperLoaded>(std::make_shared<PackLoaded>(std::move(*pack)));
}

Result<std::vector<WhisperWord>> OnnxWhisperEngine::transcribe(WhisperLoaded& model, const std::vector<float>& samples,
                                                               const WhisperOptions& options,
                                                               const std::function<void(double, const QString&)>& progress,
                                                               const CancelFlag& cancel) {
  auto* loaded = dynamic_cast<PackLoaded*>(&model);
  if (!loaded || !loaded->pack) return makeFailure(localized("Konuşma modeli yüklenmedi"), QStringLiteral("whisper"));
  return whisperTranscribe(*loaded->pack, samples, options, progress, {}, cancel);
}

Result<std::vector<WhisperWord>> OnnxWhisperEngine::transcribeSound(
    WhisperLoaded& model, const WhisperSound& sound, const WhisperOptions& options,
    const std::function<void(double, const QString&)>& progress) {
  auto* loaded = dynamic_cast<PackLoaded*>(&model);
  if (!loaded || !loaded->pack) return makeFailure(localized("Konuşma modeli yüklenmedi"), QStringLiteral("whisper"));
  // A recording read from a file is the long work: its chunks side by side.
  return whisperTranscribeChunks(*loaded->pack, sound, options, progress);
}

Result<QString> OnnxWhisperEngine::detectLanguage(WhisperLoaded& model, const std::vector<float>& samples,
                                                  const WhisperOptions& options) {
  auto* loaded = dynamic_cast<PackLoaded*>(&model);
  if (!loaded || !loaded->pack) return makeFailure(localized("Konuşma modeli yüklenmedi"), QStringLiteral("whisper"));
  return whisperDetectLanguage(*loaded->pack, samples, options);
}

}  // namespace pellavo
