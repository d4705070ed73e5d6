// Transcribes WAV files with the studio's Whisper engine, the model loaded
// once, and prints each file's words with their times and the CPU seconds
// its transcription took, as one JSON object:
//
//   whisper_words_bench [--use file|live|paced] [--eight-bit] [--least-context N] MODEL_FOLDER LANGUAGE AUDIO.wav...
//
// {"recordings":[{"file":"…","words":[{"word":" Hello","start":0.42,"end":0.8},…],
//                 "cpu":12.3,"wall":4.1},…],"loadCpu":0.9}
// or {"error":"…"} with status 1. The model folder holds the hub's files of
// one model (the engine prepares its packed form there on the first load).
//
// file: the whole recording in one transcription, with the options the
// silence cutter, the shorts finder and the transcripts use.
// live: the recording fed to the live captions' recogniser 100 ms at a time,
// as the captions' feeder feeds it, and the words of its final results. The
// session decodes within each feed, so the windows are those of a machine
// that keeps up with the sound, however long a decoding takes here.
// paced: as live, but fed at the microphone's pace to a session decoding on
// its own thread, as on air: the windows this machine cuts, under its load.
// The live uses' words carry "settled": when the word came out as final, in
// seconds of the recording (see collect below).
//
//   whisper_words_bench --detect MODEL_FOLDER AUDIO.wav...
//
// prints the language the studio tells for each file ("" for none), as
// {"recordings":[{"file","language"},…]}.
//
//   whisper_words_bench --choose MODEL_FOLDER...
//
// prints the models the studio would choose on this machine (its cores as
// the bench pins them): for live work by the studio's own measurement of
// the folders' models, largest first, for files the largest up to
// whisper-small, as {"live":{"variant","reason","runs":[…]},"file":{…}}.

#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/WhisperEngine.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/WhisperRecognizer.h"
#include "speech/whisper/WhisperWords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

using namespace pellavo;
using namespace Qt::StringLiterals;

namespace {

double cpuSeconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

int fail(const QString& why) {
  std::printf("%s\n", QJsonDocument(QJsonObject{{"error", why}}).toJson(QJsonDocument::Compact).constData());
  return 1;
}

QJsonObject word(const QString& text, double start, double end) {
  return QJsonObject{{"word", text}, {"start", start}, {"end", end}};
}

// What the captions' feeder hands the recogniser at a time: 100 ms at 16 kHz.
constexpr size_t kFeed = 1600;

// "openai_whisper-small" (the bench's folder of a model) is openai/whisper-small.
QString variantOfFolder(const QString& folder) {
  const QString name = folder.section(u'/', -1, -1, QString::SectionSkipEmpty);
  const qsizetype cut = name.indexOf(u'_');
  return cut < 0 ? name : name.left(cut) + u'/' + name.mid(cut + 1);
}

int choose(const QStringList& folders) {
  std::vector<std::pair<QString, QString>> models;
  for (const QString& f : folders) models.emplace_back(variantOfFolder(f), f);
  const std::shared_ptr<WhisperEngine> engine = OnnxWhisperEngine::studio();
  for (const auto& [variant, folder] : models)
    if (auto loaded = engine->load(folder, {}); !loaded) return fail(variant + u": "_s + loaded.failure().userText());
  const WhisperLiveMeasure measure = WhisperRecognizer::measure(*engine, models, WhisperRecognizer::Config{});
  const WhisperChoice live = WhisperModel::liveChoiceFrom(measure);
  QJsonArray runs;
  for (const WhisperLiveMeasure::Run& r : measure.runs)
    runs.append(QJsonObject{{"variant", r.variant}, {"cpu", r.cpu}, {"latency", r.latency}});
  // Files: the largest of the folders up to whisper-small, as the studio picks among ready models.
  const QStringList order = WhisperModel::candidates();
  QString file;
  for (const auto& [variant, folder] : models) {
    const qsizetype at = order.indexOf(variant);
    if (at >= 0 && at <= order.indexOf(u"openai/whisper-small"_s) && (file.isEmpty() || at > order.indexOf(file)))
      file = variant;
  }
  const QJsonObject out{{"live", QJsonObject{{"variant", live.variant}, {"reason", live.reason}, {"runs", runs}}},
                        {"file", QJsonObject{{"variant", file}}}};
  std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
  return 0;
}

}  // namespace

// The language the studio tells for each file, as it tells a file's: from
// its voice sample (WhisperModel::voiceSample) with the folder's model.
int detect(const QString& folder, const QStringList& files) {
  const std::shared_ptr<WhisperEngine> engine = OnnxWhisperEngine::studio();
  auto loaded = engine->load(folder, {});
  if (!loaded) return fail(loaded.failure().userText());
  QJsonArray recordings;
  for (const QString& file : files) {
    auto voice = WhisperModel::voiceSample(file);
    if (!voice) return fail(file + u": "_s + voice.failure().userText());
    QString language;
    if (!voice->empty())
      if (auto told = engine->detectLanguage(**loaded, *voice, WhisperOptions::forCutting(QString()))) language = *told;
    recordings.append(QJsonObject{{"file", file}, {"language", language}});
  }
  std::printf("%s\n", QJsonDocument(QJsonObject{{"recordings", recordings}}).toJson(QJsonDocument::Compact).constData());
  return 0;
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.size() >= 2 && args[0] == u"--choose") return choose(args.mid(1));
  if (args.size() >= 3 && args[0] == u"--detect") return detect(args[1], args.mid(2));
  QString use = u"file"_s;
  if (args.size() >= 2 && args[0] == u"--use") {
    use = args[1];
    args = args.mid(2);
  }
  // The linear layers through the model's 8-bit weights.
  const bool eightBit = !args.isEmpty() && args[0] == u"--eight-bit";
  if (eightBit) args = args.mid(1);
  // A decoded token's products in 8 bits or in half precision, whatever the
  // studio's rule for the model and language.
  std::optional<bool> eightBitDecoder;
  if (eightBit && args.size() >= 2 && args[0] == u"--decoder") {
    eightBitDecoder = args[1] == u"eight";
    args = args.mid(2);
  }
  // The fewest encoder positions a live window gets (live uses).
  int leastContext = WhisperRecognizer::kLeastContext;
  if (args.size() >= 2 && args[0] == u"--least-context") {
    leastContext = args[1].toInt();
    args = args.mid(2);
  }
  if (args.size() < 3 || (use != u"file" && use != u"live" && use != u"paced")) {
    std::fprintf(stderr, "usage: whisper_words_bench [--use file|live|paced] [--eight-bit [--decoder eight|half]] [--least-context N] MODEL_FOLDER "
                         "LANGUAGE AUDIO.wav...\n");
    return 2;
  }
  const QString folder = args[0];
  const QString language = args[1];
  const QStringList files = args.mid(2);

  const std::shared_ptr<WhisperEngine> engine = OnnxWhisperEngine::studio();
  WhisperRecognizer::Config config;
  config.engine = engine;
  config.folder = [folder]() -> std::optional<QString> { return folder; };
  config.decodeOnFeed = use == u"live";
  config.eightBit = [eightBit] { return eightBit; };
  // The folders are named as the studio names a hub repository's: openai_whisper-small.
  const QString folderName = QFileInfo(folder).fileName();
  const QString repository = folderName.section(u'_', 0, 0) + u'/' + folderName.section(u'_', 1);
  const auto decodesInEightBits = [eightBitDecoder, repository](const QString& heard) {
    return eightBitDecoder.value_or(WhisperModel::eightBitDecoderByDefault(repository, heard));
  };
  config.eightBitDecoder = decodesInEightBits;
  config.leastContext = leastContext;
  const WhisperRecognizer live(config);

  // The model is packed and loaded before any clock starts, as the studio finds it ready.
  const double load0 = cpuSeconds();
  std::shared_ptr<WhisperLoaded> model;
  if (auto loaded = live.loaded(folder)) model = *loaded;
  else return fail(loaded.failure().detail.isEmpty() ? loaded.failure().userText() : loaded.failure().detail);
  const double loadCpu = cpuSeconds() - load0;

  QJsonArray recordings;
  for (const QString& file : files) {
    auto samples = SilenceCut::readMono16k(file);
    if (!samples) return fail(file + u": "_s + samples.failure().userText());
    QJsonArray list;
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    if (use == u"file") {
      // As a file's transcription runs: its voice in chunks side by side when it is long.
      WhisperOptions options = WhisperOptions::forCutting(language);
      options.eightBit = eightBit;
      options.eightBitDecoder = eightBit && decodesInEightBits(language);
      auto words = engine->transcribeSound(*model, WhisperSound::of(*samples), options, {});
      if (!words) return fail(file + u": "_s + words.failure().userText());
      // The file's words as WhisperModel::transcribe hands them on: without the inventions.
      std::vector<SilenceCut::Span> spans;
      for (const WhisperWord& w : *words) spans.push_back({double(w.start), double(w.end), w.text, {}, {}});
      for (const SilenceCut::Span& w : withoutInventedPieces(spans)) list.append(word(*w.text, w.start, w.end));
    } else {
      auto session = live.open(language);
      if (!session) return fail(file + u": "_s + session.failure().detail);
      std::vector<RecognitionResult> results;
      const auto started = std::chrono::steady_clock::now();
      auto due = started;
      // A final word's caption time: the sound fed so far when it came out
      // (live), or the seconds since the first feed (paced), both on the
      // recording's own clock.
      auto collect = [&](double now) {
        for (const RecognitionResult& r : results)
          if (r.final)
            for (const RecognizedWord& w : r.words) {
              QJsonObject o = word(u" "_s + w.text, w.start, w.end);
              o.insert(u"settled"_s, now);
              list.append(o);
            }
        results.clear();
      };
      for (size_t at = 0; at < samples->size(); at += kFeed) {
        const size_t count = std::min(kFeed, samples->size() - at);
        if (auto r = (*session)->feed(samples->data() + at, count, results); !r)
          return fail(file + u": "_s + r.failure().detail);
        if (use == u"paced") {
          std::this_thread::sleep_until(due += std::chrono::milliseconds(100));
          collect(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        } else {
          collect(double(at + count) / 16000.0);
        }
      }
      if (auto r = (*session)->finish(results); !r) return fail(file + u": "_s + r.failure().detail);
      collect(use == u"paced" ? std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()
                              : double(samples->size()) / 16000.0);
    }
    recordings.append(QJsonObject{{"file", file},
                                  {"words", list},
                                  {"cpu", cpuSeconds() - cpu0},
                                  {"wall", double(wall.nsecsElapsed()) / 1e9}});
  }
  const QJsonObject out{{"recordings", recordings}, {"loadCpu", loadCpu}};
  std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
  return 0;
}
