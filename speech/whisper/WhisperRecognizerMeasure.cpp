#include "speech/whisper/WhisperRecognizer.h"

#include "speech/whisper/WhisperModel.h"
#include "support/LogLine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace pellavo {

namespace {

constexpr int kMeasureRate = 16000;

}  // namespace

WhisperLiveMeasure WhisperRecognizer::measure(WhisperEngine& engine, const std::vector<std::pair<QString, QString>>& models,
                                              const Config& config) {
  // Six seconds of a voiced sound in syllables: the encoder's cost, most of
  // the work, does not depend on what is said.
  constexpr double kSeconds = 6.0;
  std::vector<float> sound(size_t(kSeconds * kMeasureRate));
  for (size_t i = 0; i < sound.size(); ++i) {
    const double t = double(i) / kMeasureRate;
    const double syllable = 0.5 + 0.5 * std::sin(2 * M_PI * 4 * t);
    double v = 0;
    for (int h = 1; h <= 8; ++h) v += std::sin(2 * M_PI * 130 * h * t) / h;
    sound[i] = float(0.08 * syllable * v);
  }
  auto threadCpu = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
  };
  WhisperLiveMeasure out;
  for (const auto& [variant, folder] : models) {
    auto loaded = engine.load(folder, {});
    if (!loaded) {
      logLine(QStringLiteral("[whisper] ölçülemedi: ") + variant + QStringLiteral(": ") + loaded.failure().message);
      continue;
    }
    std::vector<double> latencies;
    const double cpuFrom = threadCpu();
    for (double upTo = config.step; upTo <= kSeconds + 1e-9; upTo += config.step) {
      const double seconds = std::min(upTo, config.longest);
      const size_t from = size_t((upTo - seconds) * kMeasureRate);
      const std::vector<float> window(sound.begin() + ptrdiff_t(from), sound.begin() + ptrdiff_t(upTo * kMeasureRate));
      const auto started = std::chrono::steady_clock::now();
      WhisperOptions options = windowOptions(QStringLiteral("en"), seconds, config.threads, config.leastContext);
      // Measured in the form the live captions decode it with.
      options.eightBit = WhisperModel::isEightBit(variant) || eightBitLive(WhisperModel::repositoryOf(variant));
      options.eightBitDecoder = options.eightBit && WhisperModel::eightBitDecoderByDefault(variant, QStringLiteral("en"));
      // Speech gives about three tokens a second; the sound above has no words,
      // and a decoder that invents some for it is held to speech's count, so
      // that the measure is of speech, not of a loop.
      options.sampleLength = int(std::ceil(seconds * 4)) + 4;
      options.unheardNoSpeechThreshold = 0;
      (void)engine.transcribe(**loaded, window, options, {});
      latencies.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    // The live path decodes again every `step` of new sound: the share of a
    // core is the decoding's time over the sound's.
    const double cpu = (threadCpu() - cpuFrom) / kSeconds;
    std::sort(latencies.begin(), latencies.end());
    // A word's caption waits for the sound that settles it, for the next
    // decoding after that (half a step on average), and for that decoding.
    const double median = (latencies.empty() ? 0 : latencies[latencies.size() / 2]) + config.heard + config.step / 2;
    out.runs.push_back({variant, cpu, median});
    // The share is written "%17" in Turkish; QString has no escape for a
    // percent sign before a place marker, so it goes in with the number.
    logLine(QStringLiteral("[whisper] canlı ölçüm %1: çekirdek payı %2, gecikme %3 sn")
                .arg(variant, QLatin1Char('%') + QString::number(std::lround(cpu * 100)),
                     QString::number(median, 'f', 2)));
    if (WhisperLiveMeasure::fits(out.runs.back())) break;
  }
  return out;
}

}  // namespace pellavo
