// Live captions on real broadcast audio, through the studio's own live path:
// the recordings of one language of the broadcast set (takes of real speech
// over music, and music alone) are played one after another into the
// caption ring at the microphone's pace, 50 ms of 48 kHz stereo at a time,
// and the captions' feeder hands the sound to the Whisper recogniser,
// decoding on its own thread, as on air. Prints the share of a core the
// run took, the delay from a word's end in the sound to its first showing
// (passing guess or final line, p50 and p90), how many shown words a
// later guess took back before the phrase ended and how many guess words
// the settled words took the place of with others; then the same recordings
// through the file path with the same model, not timed. Writes both runs'
// words as whisper_words_bench's JSON (live words with "settled", the time
// they were first shown) for bench/captions/live.sh to count their word
// errors.
//
//   live_captions_bench --model FOLDER --language en|tr --save LIVE.json [--file FILE.json]
//                       [--eight-bit [--decoder eight|half]] [--threads N] [--step S] [--heard S] [--least-context N] [--prompt N]
//                       [--no-prefix] [--no-sentence-context] [--no-guesses] [--log-passes] [--on-feed]
//                       RECORDING.wav...
//
// --decoder keeps a decoded token's products in 8 bits or in half precision
// with --eight-bit, whatever the studio's rule for the model and language.
// --step, --heard and --threads set the recogniser's options of those names,
// --least-context the fewest encoder positions (20 ms each) a window gets,
// --prompt the characters of the words shown before a window it goes on from (0: none).
// --no-prefix decodes a window's settled words again each time instead of
// giving them to the decoder as the text the window begins with.
// --no-guesses shows no passing guess: each word first as it settles.
// --no-sentence-context lets a phrase that ends in a pause within its
// sentence, or a window cut for its length, leave the window whole, so that
// the words after it are heard alone.
// --log-passes logs each result's pass: how it came (two passes agreed, a
// pause, a window too long), the sound after its last word and the pass's times.
// --on-feed hands the recordings' 16 kHz sound to the recogniser itself, as
// fast as it decodes, each window decoded within the feed that completes it:
// the windows a machine that keeps up cuts, so the words are the same from
// run to run whatever the load, for comparing one form of a model with
// another; no delays then, and the share of a core is over the sound's length.

#include "speech/captions/CaptionFeeder.h"
#include "speech/captions/CaptionRing.h"
#include "speech/engine/SpeechRecognizer.h"
#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/WhisperEngine.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/WhisperRecognizer.h"
#include "speech/whisper/WhisperWords.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "bench/BenchFigures.h"

using namespace pellavo;
using namespace Qt::StringLiterals;

namespace {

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

QString plain(const QString& word) {
  QString out;
  for (const QChar c : word)
    if (c.isLetterOrNumber()) out += c.toLower();
  return out;
}

// A recording as the microphone's tap gives it: 48 kHz stereo.
std::vector<float> stereo48k(const QString& path) {
  QProcess ffmpeg;
  ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-i"_s, path, u"-f"_s, u"f32le"_s, u"-ac"_s, u"2"_s, u"-ar"_s,
                             u"48000"_s, u"-"_s});
  ffmpeg.waitForFinished(-1);
  const QByteArray bytes = ffmpeg.readAllStandardOutput();
  std::vector<float> out(size_t(bytes.size()) / sizeof(float));
  std::memcpy(out.data(), bytes.constData(), out.size() * sizeof(float));
  return out;
}

struct Shown {
  double at = 0;  // seconds since the first sound
  bool final = false;
  std::vector<RecognizedWord> words;
};

// The recordings' words through `session` decoding within each feed (see
// --on-feed), saved as the live run's are, each word settled at its end.
int fedAtOnce(SpeechRecognizer::Session& session, const QStringList& files,
              const std::vector<std::pair<double, double>>& spans, const QString& save, bool eightBit,
              const QString& model, const QString& language) {
  std::vector<float> sound;
  for (const QString& f : files) {
    auto samples = SilenceCut::readMono16k(f);
    if (!samples) return 1;
    sound.insert(sound.end(), samples->begin(), samples->end());
  }
  sound.resize(sound.size() + 2 * 16000, 0.0f);
  std::vector<RecognitionResult> results;
  const double cpuBefore = cpuSeconds();
  for (size_t at = 0; at < sound.size(); at += 1600)
    if (!session.feed(sound.data() + at, std::min<size_t>(1600, sound.size() - at), results)) return 1;
  if (!session.finish(results)) return 1;
  const double cpu = cpuSeconds() - cpuBefore;
  std::vector<QJsonArray> words(files.size());
  size_t count = 0;
  for (const RecognitionResult& r : results) {
    if (!r.final) continue;
    for (const RecognizedWord& w : r.words) {
      const double middle = (w.start + w.end) / 2;
      for (size_t f = 0; f < spans.size(); ++f)
        if (middle < spans[f].second || f + 1 == spans.size()) {
          words[f].append(QJsonObject{{"word", u" "_s + w.text},
                                      {"start", w.start - spans[f].first},
                                      {"end", w.end - spans[f].first},
                                      {"settled", w.end - spans[f].first}});
          count += 1;
          break;
        }
    }
  }
  const double seconds = double(sound.size()) / 16000;
  std::printf("live on the feed %s %s%s: %.0f %% of a core over %.0f s of sound (%zu words)\n", qPrintable(model),
              qPrintable(language), eightBit ? " 8-bit" : "", 100 * cpu / seconds, seconds, count);
  QJsonArray recordings;
  for (qsizetype f = 0; f < files.size(); ++f)
    recordings.append(QJsonObject{{"file", files[f]}, {"words", words[size_t(f)]}});
  QFile out(save);
  if (!out.open(QIODevice::WriteOnly)) return 1;
  out.write(QJsonDocument(QJsonObject{{"recordings", recordings}, {"cpu", cpu}}).toJson());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString model, language = u"en"_s, save, fileSave;
  bool eightBit = false, onFeed = false;
  std::optional<bool> eightBitDecoder;  // none: the studio's rule
  WhisperRecognizer::Config config;
  QStringList files;
  const QStringList args = app.arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    const bool more = i + 1 < args.size();
    if (args[i] == u"--model" && more) model = args[++i];
    else if (args[i] == u"--language" && more) language = args[++i];
    else if (args[i] == u"--save" && more) save = args[++i];
    else if (args[i] == u"--file" && more) fileSave = args[++i];
    else if (args[i] == u"--threads" && more) config.threads = args[++i].toInt();
    else if (args[i] == u"--step" && more) config.step = args[++i].toDouble();
    else if (args[i] == u"--heard" && more) config.heard = args[++i].toDouble();
    else if (args[i] == u"--least-context" && more) config.leastContext = args[++i].toInt();
    else if (args[i] == u"--eight-bit") eightBit = true;
    else if (args[i] == u"--decoder" && more) eightBitDecoder = args[++i] == u"eight";
    else if (args[i] == u"--prompt" && more) config.prompt = args[++i].toInt();
    else if (args[i] == u"--on-feed") onFeed = true;
    else if (args[i] == u"--no-prefix") config.settledPrefix = false;
    else if (args[i] == u"--no-guesses") config.guesses = false;
    else if (args[i] == u"--log-passes") config.logPasses = true;
    else if (args[i] == u"--no-sentence-context") config.sentenceContext = false;
    else files << args[i];
  }
  if (model.isEmpty() || save.isEmpty() || files.isEmpty()) {
    std::fprintf(stderr, "usage: live_captions_bench --model FOLDER --language en|tr --save LIVE.json [--file FILE.json] "
                         "[--eight-bit [--decoder eight|half]] [--threads N] [--step S] [--prompt N] [--on-feed] [--no-prefix] [--no-sentence-context] [--log-passes] "
                         "RECORDING.wav...\n");
    return 2;
  }
  config.decodeOnFeed = onFeed;
  config.engine = OnnxWhisperEngine::studio();
  config.folder = [model]() -> std::optional<QString> { return model; };
  config.eightBit = [eightBit] { return eightBit; };
  // The folders are named as the studio names a hub repository's: openai_whisper-small.
  const QString folderName = QFileInfo(model).fileName();
  const QString repository = folderName.section(u'_', 0, 0) + u'/' + folderName.section(u'_', 1);
  const auto decodesInEightBits = [eightBitDecoder, repository](const QString& heard) {
    return eightBitDecoder.value_or(WhisperModel::eightBitDecoderByDefault(repository, heard));
  };
  config.eightBitDecoder = decodesInEightBits;
  const WhisperRecognizer recognizer(config);
  // The model is packed and loaded before the clock starts, as the captions find it ready.
  auto loaded = recognizer.loaded(model);
  if (!loaded) {
    std::fprintf(stderr, "model: %s\n", qPrintable(loaded.failure().detail));
    return 1;
  }

  // The recordings one after another, as one stretch of a broadcast.
  std::vector<float> sound;
  std::vector<std::pair<double, double>> spans;  // each recording's seconds in it
  for (const QString& f : files) {
    const std::vector<float> s = stereo48k(f);
    if (s.empty()) {
      std::fprintf(stderr, "%s: no sound\n", qPrintable(f));
      return 1;
    }
    const double from = double(sound.size()) / 2 / 48000;
    sound.insert(sound.end(), s.begin(), s.end());
    spans.emplace_back(from, double(sound.size()) / 2 / 48000);
  }
  // The last phrase's pause, heard to its end.
  sound.resize(sound.size() + 2 * 48000 * 2, 0.0f);

  auto session = recognizer.open(language);
  if (!session) {
    std::fprintf(stderr, "open: %s\n", qPrintable(session.failure().detail));
    return 1;
  }
  if (onFeed) return fedAtOnce(**session, files, spans, save, eightBit, QFileInfo(model).fileName(), language);
  CaptionRing ring;
  std::mutex lock;
  std::vector<Shown> shown;
  const double start = now();
  const double cpuBefore = cpuSeconds();
  {
    CaptionFeeder feeder(ring, std::move(session).value(), [&](CaptionFeeder::Delivery d) {
      const double at = now() - start;
      std::lock_guard guard(lock);
      for (const RecognitionResult& r : d.results) shown.push_back({at, r.final, r.words});
    });
    constexpr size_t kBlock = 2400;  // 50 ms
    for (size_t at = 0; at < sound.size() / 2; at += kBlock) {
      const size_t count = std::min(kBlock, sound.size() / 2 - at);
      ring.write(sound.data() + 2 * at, int64_t(count));
      const double due = start + double(at + count) / 48000;
      if (due > now()) std::this_thread::sleep_for(std::chrono::duration<double>(due - now()));
    }
  }
  const double wall = now() - start;
  const double cpu = cpuSeconds() - cpuBefore;

  // Each final word's first showing: the earliest result before it that
  // held a word alike over the same sound.
  std::vector<double> delays;
  std::vector<QJsonArray> words(files.size());
  int takenBack = 0, replaced = 0;
  std::vector<RecognizedWord> guess;  // the passing guess on screen
  for (size_t k = 0; k < shown.size(); ++k) {
    const Shown& s = shown[k];
    if (!s.final) {
      // A guess that drops or changes a word the one before it showed.
      for (size_t i = 0; i < guess.size(); ++i)
        if (i >= s.words.size() || plain(s.words[i].text) != plain(guess[i].text)) {
          takenBack += int(guess.size() - i);
          break;
        }
      guess = s.words;
      continue;
    }
    // Guess words the settled ones took the place of with other words.
    for (size_t i = 0; i < guess.size() && i < s.words.size(); ++i)
      replaced += plain(s.words[i].text) != plain(guess[i].text) ? 1 : 0;
    guess.clear();
    for (const RecognizedWord& w : s.words) {
      double first = s.at;
      for (size_t j = 0; j < k; ++j) {
        if (shown[j].at >= first) break;
        for (const RecognizedWord& o : shown[j].words)
          if (plain(o.text) == plain(w.text) && o.start < w.end + 0.3 && o.end > w.start - 0.3) {
            first = shown[j].at;
            break;
          }
      }
      delays.push_back(first - w.end);
      const double middle = (w.start + w.end) / 2;
      for (size_t f = 0; f < spans.size(); ++f)
        if (middle < spans[f].second || f + 1 == spans.size()) {
          words[f].append(QJsonObject{{"word", u" "_s + w.text},
                                      {"start", w.start - spans[f].first},
                                      {"end", w.end - spans[f].first},
                                      {"settled", first - spans[f].first}});
          break;
        }
    }
  }
  const double seconds = double(sound.size()) / 2 / 48000;
  QFile load(u"/proc/loadavg"_s);
  const QByteArray loadAverage = load.open(QIODevice::ReadOnly) ? load.readLine().trimmed() : QByteArray();
  std::printf("live %s %s%s: %.0f %% of a core over %.0f s of sound; shown after the word's end p50 %.2f s, p90 %.2f s "
              "(%zu words); taken back before the phrase's end: %d; guess words the settled ones changed: %d; "
              "load average %s\n",
              qPrintable(QFileInfo(model).fileName()), qPrintable(language), eightBit ? " 8-bit" : "", 100 * cpu / wall,
              seconds, percentile(delays, 0.5), percentile(delays, 0.9), delays.size(), takenBack, replaced, loadAverage.constData());
  QJsonArray recordings;
  for (qsizetype f = 0; f < files.size(); ++f)
    recordings.append(QJsonObject{{"file", files[f]}, {"words", words[size_t(f)]}});
  QFile out(save);
  if (!out.open(QIODevice::WriteOnly)) return 1;
  out.write(QJsonDocument(QJsonObject{{"recordings", recordings}, {"cpu", cpu}, {"wall", wall}}).toJson());
  out.close();

  if (fileSave.isEmpty()) return 0;
  // The file path with the same model: what the live captions' words are held to.
  QJsonArray fileRecordings;
  for (const QString& f : files) {
    auto samples = SilenceCut::readMono16k(f);
    if (!samples) return 1;
    WhisperOptions options = WhisperOptions::forCutting(language);
    options.eightBit = eightBit;
    options.eightBitDecoder = eightBit && decodesInEightBits(language);
    auto heard = config.engine->transcribeSound(**loaded, WhisperSound::of(*samples), options, {});
    if (!heard) return 1;
    std::vector<SilenceCut::Span> spansOfWords;
    for (const WhisperWord& w : *heard) spansOfWords.push_back({double(w.start), double(w.end), w.text, {}, {}});
    QJsonArray list;
    for (const SilenceCut::Span& w : withoutInventedPieces(spansOfWords))
      list.append(QJsonObject{{"word", *w.text}, {"start", w.start}, {"end", w.end}});
    fileRecordings.append(QJsonObject{{"file", f}, {"words", list}});
  }
  QFile fileOut(fileSave);
  if (!fileOut.open(QIODevice::WriteOnly)) return 1;
  fileOut.write(QJsonDocument(QJsonObject{{"recordings", fileRecordings}}).toJson());
  return 0;
}
