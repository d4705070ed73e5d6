// The studio's Whisper engine on one recording: the words it hears and the
// CPU time it takes (this process's, all threads) on a given thread count.
// usage: whisper_engine_bench MODEL-FOLDER AUDIO [LANGUAGE] [THREADS] [ROUNDS] [WORKERS]
// WORKERS decodes the recording's chunks side by side, as a file's
// transcription does, that many at once; without it the whole recording is
// decoded in one run.
// The model folder holds the hub's files (scripts/fetch-test-model.sh
// fetches them); its pack is made on the first run and not timed.

#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/WhisperChunks.h"
#include "speech/whisper/WhisperDecode.h"
#include "speech/whisper/WhisperEngine.h"
#include "speech/whisper/WhisperPack.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pellavo;
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: whisper_engine_bench MODEL-FOLDER AUDIO [LANGUAGE] [THREADS] [ROUNDS]\n");
    return 2;
  }
  const QString language = args.value(3, QStringLiteral("en"));
  const int threads = args.value(4, QStringLiteral("2")).toInt();
  const int rounds = std::max(1, args.value(5, QStringLiteral("1")).toInt());
  const int workers = args.value(6, QStringLiteral("0")).toInt();
  OnnxWhisperEngine engine{HubAccess::fromEnvironment()};
  auto model = engine.load(args[1], {});
  if (!model) {
    std::fprintf(stderr, "load: %s (%s)\n", qPrintable(model.failure().message), qPrintable(model.failure().detail));
    return 1;
  }
  auto samples = SilenceCut::readMono16k(args[2]);
  if (!samples) {
    std::fprintf(stderr, "audio: %s\n", qPrintable(samples.failure().message));
    return 1;
  }
  WhisperOptions options = WhisperOptions::forCutting(language);
  options.threads = threads;
  const double seconds = double(samples->size()) / 16000;
  for (int r = 0; r < rounds; ++r) {
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    auto pack = WhisperPack::open(args[1]);
    if (!pack) return 1;
    auto words = workers > 0 ? whisperTranscribeChunks(**pack, WhisperSound::of(*samples), options, {}, workers)
                             : engine.transcribe(**model, *samples, options, {});
    const double cpu = cpuSeconds() - cpu0;
    if (!words) {
      std::fprintf(stderr, "transcribe: %s\n", qPrintable(words.failure().message));
      return 1;
    }
    if (r == 0 && workers == 0) {
      // The decoding attempts of each window, once, untimed.
      (void)whisperTranscribe(**pack, *samples, options, {}, [](const WhisperAttempt& a) {
        std::printf("attempt: temperature %.1f, %zu tokens, log-probability %.2f (first %.2f), no speech %.2f, "
                    "compression %.2f\n",
                    a.temperature, a.tokens.size(), a.avgLogProb, a.firstLogProb, a.noSpeechProb, a.compressionRatio);
      });
    }
    if (r == 0)
      for (const WhisperWord& w : *words) std::printf("%7.2f %7.2f %s\n", w.start, w.end, qPrintable(w.text));
    std::printf("audio %.1f s, %d threads, %d workers: CPU %.2f s, wall %.2f s, %zu words\n", seconds, threads,
                workers, cpu, double(wall.elapsed()) / 1000, words->size());
  }
  return 0;
}
