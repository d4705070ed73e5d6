// The speech analysis on long files: the analysis run without a transcript
// on a 10-minute recording (target: under 10 s), and pocketsphinx's real-time
// factor on synthesised English (target: under 0.7). Fixtures are made with
// ffmpeg and espeak-ng in a temporary folder.
//
//   speech_bench [--minutes N]

#include "speech/engine/SpeechRecognizer.h"
#include "speech/silencecut/SilenceCut.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace pellavo;

namespace {

bool run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(600000) && p.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int minutes = 10;
  const QStringList args = app.arguments();
  if (const auto i = args.indexOf(QStringLiteral("--minutes")); i >= 0 && i + 1 < args.size()) minutes = args[i + 1].toInt();
  QTemporaryDir dir;
  // Speech-like sound: a pitched buzz that comes and goes every few seconds.
  const QString longFile = dir.filePath(QStringLiteral("long.wav"));
  if (!run(QStringLiteral("ffmpeg"),
           {"-v", "error", "-y", "-f", "lavfi", "-i",
            "aevalsrc=0.3*sin(2*PI*(140+20*sin(t))*t)*gt(sin(1.3*t)\\,0):s=16000", "-t",
            QString::number(minutes * 60), "-c:a", "pcm_s16le", longFile})) {
    std::fprintf(stderr, "ffmpeg failed\n");
    return 1;
  }
  QElapsedTimer timer;
  timer.start();
  auto analysis = SilenceCut::analyze(longFile);
  const double analyzeSeconds = timer.elapsed() / 1000.0;
  if (!analysis) return 1;
  std::printf("analyze %d min without transcript: %.2f s (%zu speech spans, %zu vowels)\n", minutes, analyzeSeconds,
              analysis->speech.size(), analysis->vowels ? analysis->vowels->size() : size_t{0});

  if (!SpeechRecognizer::system().hasModel(QStringLiteral("en-US"))) {
    std::printf("pocketsphinx: no model\n");
    return 0;
  }
  const QString speech = dir.filePath(QStringLiteral("speech.wav"));
  QStringList sentences;
  for (int i = 0; i < 6; ++i) sentences << QStringLiteral("The quick brown fox jumps over the lazy dog near the river bank.");
  if (!run(QStringLiteral("espeak-ng"), {"-v", "en-us", "-w", speech, sentences.join(QLatin1Char(' '))})) {
    std::printf("pocketsphinx: no espeak-ng\n");
    return 0;
  }
  auto levels = SilenceCut::measureLevels(speech);
  timer.restart();
  auto words = SilenceCut::transcribe(speech, QStringLiteral("en-US"));
  const double seconds = timer.elapsed() / 1000.0;
  if (!words || !levels) return 1;
  std::printf("pocketsphinx: %.2f s for %.2f s of speech, real-time factor %.2f, %zu words\n", seconds,
              levels->duration, seconds / levels->duration, words->size());
  return 0;
}
