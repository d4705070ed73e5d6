// Live caption recognition on a spoken fixture, through the live path: the
// fixture (sentences spoken by espeak-ng with a speaker's pauses between
// them) is written into the caption ring at the microphone's pace, 50 ms of
// 48 kHz stereo at a time, and the captions' feeder hands it to the
// recogniser as it does on air. Prints the latency from a word's end in the
// sound to the final result that holds it, the recogniser's CPU over the
// run, and the word error of the final texts against the script.
//
//   caption_recognition_bench --language tr_TR|en_US --recognizer whisper|sphinx
//                             [--model FOLDER] [--minutes M] [--pause S] [--step S]
//                             [--heard S] [--longest S] [--ahead S] [--threads N]
//
// --pause sets the quiet that settles a Whisper window, --step the new sound
// between its decodings, --heard the sound after a word that settles it,
// --longest the window that settles without a pause, --ahead the quiet at
// which the window is decoded ahead of the pause, --threads the matrix
// products' threads of the session; BENCH_SHOW=1 prints
// every final text as it arrives. The bench runs the recogniser alone;
// bench/captions/run.sh runs it beside the frame engine drawing 1080p30.
//
// Reference figures: latency p50 <= 1.5 s, p95 <= 3 s; CPU <= 60 % of one
// core on average (run it under taskset on two cores).

#include "speech/captions/CaptionFeeder.h"
#include "speech/captions/CaptionRing.h"
#include "speech/engine/SpeechRecognizer.h"
#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/WhisperRecognizer.h"
#include "support/EditDistance.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "bench/BenchFigures.h"

using namespace pellavo;
using namespace Qt::StringLiterals;

namespace {

const QStringList kTurkish = {
    u"merhaba arkadaşlar bugün yeni bir yayınla karşınızdayım"_s,
    u"söylediğim her şey ekranda anında yazıya dönüşüyor"_s,
    u"sorularınızı sohbetten yazabilirsiniz hepsini okuyacağım"_s,
    u"bugün size yeni oyunumuzu göstermek istiyorum"_s,
    u"önce ayarları açalım ve sesi biraz kısalım"_s,
    u"şimdi haritanın kuzeyine doğru ilerliyoruz"_s,
    u"yayını beğendiyseniz kanala abone olmayı unutmayın"_s,
    u"yarın akşam saat sekizde tekrar buradayız"_s,
};
const QStringList kEnglish = {
    u"good morning everyone and welcome to the stream"_s,
    u"everything I say turns into text on the screen right away"_s,
    u"you can write your questions in the chat and I will read them all"_s,
    u"today I want to show you our new game"_s,
    u"first let us open the settings and turn the sound down a little"_s,
    u"now we are moving towards the north of the map"_s,
    u"if you liked the stream do not forget to follow the channel"_s,
    u"we will be back here tomorrow evening at eight"_s,
};

double now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

QStringList plainWords(const QString& text) {
  QString t = text.toLower();
  t.replace(QRegularExpression(u"[^\\w\\s']"_s, QRegularExpression::UseUnicodePropertiesOption), u" "_s);
  return t.split(u' ', Qt::SkipEmptyParts);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString language = u"tr_TR"_s, which = u"whisper"_s, model;
  double minutes = 5;
  double pause = WhisperRecognizer::Config{}.pause;
  double step = WhisperRecognizer::Config{}.step;
  double longest = WhisperRecognizer::Config{}.longest;
  double context = WhisperRecognizer::Config{}.heard;
  double ahead = WhisperRecognizer::Config{}.ahead;
  int threads = WhisperRecognizer::Config{}.threads;
  const QStringList args = app.arguments();
  for (qsizetype i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == u"--language") language = args[++i];
    else if (args[i] == u"--recognizer") which = args[++i];
    else if (args[i] == u"--model") model = args[++i];
    else if (args[i] == u"--minutes") minutes = args[++i].toDouble();
    else if (args[i] == u"--pause") pause = args[++i].toDouble();
    else if (args[i] == u"--step") step = args[++i].toDouble();
    else if (args[i] == u"--longest") longest = args[++i].toDouble();
    else if (args[i] == u"--heard") context = args[++i].toDouble();
    else if (args[i] == u"--ahead") ahead = args[++i].toDouble();
    else if (args[i] == u"--threads") threads = args[++i].toInt();
  }
  const QStringList& sentences = language.startsWith(u"tr"_s) ? kTurkish : kEnglish;
  const QString voice = language.left(2);

  // The fixture: sentences spoken in turn until it lasts `minutes`.
  QTemporaryDir dir;
  std::vector<std::vector<float>> spoken;
  for (qsizetype i = 0; i < sentences.size(); ++i) {
    const QString wav = dir.filePath(u"s%1.wav"_s.arg(i));
    QProcess say;
    say.start(u"espeak-ng"_s, {u"-v"_s, voice, u"-s"_s, u"150"_s, u"-w"_s, wav, sentences[i]});
    say.waitForFinished(60000);
    auto samples = SilenceCut::readMono16k(wav);
    if (!samples || samples->empty()) {
      std::fprintf(stderr, "espeak-ng gave no sound\n");
      return 1;
    }
    spoken.push_back(*samples);
  }
  std::vector<float> fixture;
  QStringList script;
  const size_t gap = 12000;  // 0.75 s between sentences
  for (size_t k = 0; double(fixture.size()) / 16000 < minutes * 60; ++k) {
    const size_t i = k % spoken.size();
    fixture.insert(fixture.end(), spoken[i].begin(), spoken[i].end());
    fixture.resize(fixture.size() + gap, 0.0f);
    script << plainWords(sentences[qsizetype(i)]);
  }
  fixture.resize(fixture.size() + 32000, 0.0f);

  std::unique_ptr<WhisperRecognizer> whisper;
  const SpeechRecognizer* recognizer = &SpeechRecognizer::system();
  if (which == u"whisper") {
    WhisperRecognizer::Config config;
    config.engine = OnnxWhisperEngine::studio();
    config.folder = [model]() -> std::optional<QString> { return model; };
    config.pause = pause;
    config.step = step;
    config.longest = longest;
    config.heard = context;
    config.ahead = ahead;
    config.threads = threads;
    whisper = std::make_unique<WhisperRecognizer>(std::move(config));
    recognizer = whisper.get();
    // The model is packed and loaded before the clock starts, as the captions find it ready.
    if (auto loaded = whisper->loaded(model); !loaded) {
      std::fprintf(stderr, "model: %s\n", qPrintable(loaded.failure().detail));
      return 1;
    }
  }
  auto session = recognizer->open(language);
  if (!session) {
    std::fprintf(stderr, "open: %s\n", qPrintable(session.failure().detail));
    return 1;
  }

  CaptionRing ring;
  std::mutex lock;
  std::vector<double> latencies;
  QStringList heard;
  double start = 0;
  const double cpuBefore = cpuSeconds();
  start = now();
  CaptionFeeder feeder(ring, std::move(session).value(), [&](CaptionFeeder::Delivery d) {
    const double at = now() - start;
    std::lock_guard guard(lock);
    for (const RecognitionResult& r : d.results) {
      if (!r.final) continue;
      heard << plainWords(r.text);
      if (qEnvironmentVariableIsSet("BENCH_SHOW")) std::printf("%6.2f  %s\n", at, qPrintable(r.text));
      for (const RecognizedWord& w : r.words) latencies.push_back(at - w.end);
    }
  });
  std::vector<float> block;
  for (size_t at = 0; at < fixture.size(); at += 800) {
    block.clear();
    for (size_t i = at; i < std::min(at + 800, fixture.size()); ++i)
      for (int k = 0; k < 3; ++k) block.insert(block.end(), {fixture[i], fixture[i]});
    ring.write(block.data(), int64_t(block.size() / 2));
    const double due = start + double(at + 800) / 16000;
    if (due > now()) std::this_thread::sleep_for(std::chrono::duration<double>(due - now()));
  }
  const double took = now() - start;
  const double cpu = cpuSeconds() - cpuBefore;

  std::lock_guard guard(lock);
  const int errors = editDistance(script, heard);
  std::printf("caption recognition · %s · %s · %.1f min of sound\n", qPrintable(language), qPrintable(which),
              double(fixture.size()) / 16000 / 60);
  std::printf("latency (word end → final): n=%zu p50=%.2f s p95=%.2f s max=%.2f s   (reference: p50 <= 1.5 s, p95 <= 3 s)\n",
              latencies.size(), percentile(latencies, 0.5), percentile(latencies, 0.95), percentile(latencies, 1.0));
  std::printf("recognition CPU: %.0f %% of one core on average   (reference: <= 60 %%)\n", 100 * cpu / took);
  std::printf("word error: %.1f %% (%d of %lld script words)\n", 100.0 * errors / double(std::max<qsizetype>(script.size(), 1)),
              errors, static_cast<long long>(script.size()));
  // The recogniser yields to everything else: its figures mean little on a loaded machine.
  QFile load(u"/proc/loadavg"_s);
  if (load.open(QIODevice::ReadOnly)) std::printf("load average: %s\n", load.readLine().trimmed().constData());
  return 0;
}
