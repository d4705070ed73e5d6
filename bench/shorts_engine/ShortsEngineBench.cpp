// Seconds of the shorts engine on a 30-minute take. First its steps alone:
// the take's log (a frame line every 1/30 s with its sound levels, chat,
// alerts) read as the finder's input, and the on-device choice with the heat
// map, with the speech given as words (2.5 a second, English). Then a whole
// heuristic find run on the same take with an English speech lane (spoken by
// espeak-ng) and a 720p program recording: speech analysis beside the picture
// track, the log, the choice and the thumbnails, first with empty caches and
// then again with the caches the first run left. Target for a whole run:
// under 2 minutes on 8 cores.
//
//   shorts_engine_bench [--runs N] [--steps-only] [--speech-cached] [--minutes M]
//                       [--keep-speech FILE] [--speech FILE] [--media DIR] [--whisper FOLDER]
//                       [--file-model VARIANT] [--talk AUDIO] [--find-only]
//
// --speech-cached stores the speech analysis (the words above) before the
// whole runs, so that they time everything but the recogniser. --keep-speech
// copies the speech analysis the first whole run made (the recogniser's own
// words) to FILE; --speech stores such a kept analysis beforehand instead of
// the made-up words, to work on the finder with real recogniser output without
// waiting for the recogniser again. --minutes makes a shorter take. --media
// keeps the take's made media in DIR and uses them again in later rounds.
// --whisper FOLDER lets the find runs' speech analysis take Whisper words
// too, from the model whose hub files FOLDER holds (the on-device model as
// it is once ready), and prints the time that transcription took;
// --file-model names that model as the recordings' model setting does
// ("openai/whisper-small+8bit" for its 8-bit form). --talk takes the speech
// lane from AUDIO (real speech, music between, as bench/whisper's broadcast
// set joins it), repeated for the whole take, instead of espeak-ng's talk.
// --find-only leaves the steps out, so that the process's peak memory is
// that of the whole runs.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/testing/TakeFixture.h"
#include "output/takes/TakeReader.h"
#include "shorts/engine/ShortsCenter.h"
#include "speech/whisper/WhisperEngine.h"
#include "speech/whisper/WhisperModel.h"
#include "support/Defaults.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>

#include "bench/BenchFigures.h"
#include "bench/ShortRules.h"

using namespace pellavo;
using namespace pellavo::shorts;

namespace {

double kLength = 30 * 60;
constexpr double kClock = 1000;

void writeLog(const QString& folder) {
  editortest::writeTake(folder, {editortest::stateLine(0, QUuid::createUuid())}, {}, [](TakeFormat::Manifest& m) {
    m.audio.push_back({"mic", "Mikrofon", "mic", "mic.wav", kClock});
    m.program = TakeFormat::Manifest::Program{};
  });
  QFile log(QDir(folder).filePath("log.jsonl"));
  (void)log.open(QIODevice::Append);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < int(kLength * 30); ++i) {
    const double t = kClock + i / 30.0;
    QByteArray a = "[";
    for (int k = 0; k < 12; ++k) a += (k ? "," : "") + QByteArray::number(-60 + 40 * unit(random), 'f', 2);
    log.write(R"({"k":"frame","s":0,"t":)" + QByteArray::number(t, 'f', 4) + R"(,"a":)" + a + "]}\n");
    if (i % 60 == 0)
      log.write(R"({"k":"chat","t":)" + QByteArray::number(t, 'f', 3) +
                R"(,"chat":[{"id":"c)" + QByteArray::number(i) + R"(","platform":"twitch","author":"viewer)" +
                QByteArray::number(i % 300) + R"(","text":"that was great","kind":"chat","at":)" + QByteArray::number(t, 'f', 3) +
                "}]}\n");
    if (i % 9000 == 0) log.write(R"({"k":"show","t":)" + QByteArray::number(t, 'f', 3) + R"(,"show":{"op":"alert"}})" "\n");
  }
}

std::vector<SilenceCut::Span> englishWords() {
  const QStringList vocabulary{"today", "we", "build", "a", "small", "robot", "and", "then", "it", "walks",
                               "look", "at", "this", "part", "why?", "amazing"};
  std::mt19937 random(7);
  std::vector<SilenceCut::Span> words;
  int inSentence = 0;
  for (double t = 0; t < kLength - 1; t += 0.4) {
    QString w = vocabulary[qsizetype(random() % unsigned(vocabulary.size()))];
    if (++inSentence >= 12 && random() % 3 == 0) w += QLatin1Char('.'), inSentence = 0;
    words.push_back({t, t + 0.3, w, std::nullopt, std::nullopt});
  }
  return words;
}

bool tool(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(program, arguments);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString talkFile;  // --talk

// The speech lane (an English talk repeated for the whole take) and the program recording.
bool makeMedia(const QString& folder) {
  const QString talk = talkFile.isEmpty() ? QDir(folder).filePath("talk.wav") : talkFile;
  const QString text =
      "Hello everyone and welcome back. Today we build a small robot from old parts, and then we teach it to walk "
      "across the table. Look at this motor: it is tiny, but it is strong enough to lift the whole frame. "
      "Why does it shake? Because the battery sits too high. Let us move it down and try again. Amazing, it walks!";
  return (!talkFile.isEmpty() || tool("espeak-ng", {"-v", "en-us", "-s", "160", "-w", talk, text})) &&
         tool("ffmpeg", {"-v", "error", "-y", "-stream_loop", "-1", "-i", talk, "-t", QString::number(kLength), "-ar",
                         "48000", "-ac", "1", QDir(folder).filePath("mic.wav")}) &&
         tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                         QStringLiteral("testsrc2=size=1280x720:rate=30:duration=%1").arg(kLength), "-c:v", "libx264",
                         "-preset", "ultrafast", "-g", "60", "-pix_fmt", "yuv420p", QDir(folder).filePath("program.mp4")});
}

// The take's media, made in `folder`; with a `keep` folder, made there once
// per length and linked into the take, so that later rounds skip the encoding.
bool writeMedia(const QString& folder, const QString& keep) {
  if (keep.isEmpty()) return makeMedia(folder);
  const QString kept = QDir(keep).filePath(QStringLiteral("take-%1s%2").arg(kLength).arg(talkFile.isEmpty() ? QString() : QStringLiteral("-") + QFileInfo(talkFile).completeBaseName()));
  if (!QFile::exists(QDir(kept).filePath("program.mp4"))) {
    QDir().mkpath(kept);
    if (!makeMedia(kept)) {
      QDir(kept).removeRecursively();  // a half-made file must not pass for made next time
      return false;
    }
  }
  for (const char* file : {"mic.wav", "program.mp4"})
    if (!QFile::link(QDir(kept).absoluteFilePath(file), QDir(folder).filePath(file))) return false;
  return true;
}

double cpuSeconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// The speech analysis's tools: none, or Whisper on the model the bench's
// settings name (the switch on, the folder chosen), its time printed.
SilenceCutter::Tools speechTools(Defaults* defaults, const QString& support) {
  if (!defaults) return SilenceCutter::Tools::offline();
  SilenceCutter::Tools tools;
  tools.whisperKey = [defaults, support](const QString& locale) {
    return WhisperModel::textKey(*defaults, support, locale)
        .value_or(whisperTextKey(WhisperModel::fileVariantFor(*defaults, support, locale), QString(), locale));
  };
  tools.whisperTranscribe = [defaults, support](const QString& wav, const QString& locale,
                                                const SilenceCut::ProgressFn& progress) {
    OnnxWhisperEngine engine(HubAccess::fromEnvironment());
    const double cpu = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    auto words = WhisperModel::transcribe(engine, *defaults, support, wav, locale, progress);
    // A digest of the words and their times, so that two builds' words can be told apart at a glance.
    QByteArray heard;
    if (words)
      for (const SilenceCut::Span& w : *words)
        heard += w.text.value_or(QString()).toUtf8() + ' ' + QByteArray::number(w.start) + ' ' +
                 QByteArray::number(w.end) + '\n';
    std::printf("  Whisper words: %zu in %.1f s, %.0f processor seconds, digest %s\n",
                words ? words->size() : size_t(0),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpuSeconds() - cpu,
                QCryptographicHash::hash(heard, QCryptographicHash::Sha1).toHex().left(12).constData());
    return words;
  };
  return tools;
}

// One whole find run; its seconds, or a negative figure when it did not end done.
double findRun(EditorDocument& doc, const ShortsEnvironment& env, const SilenceCutter::Tools& tools, size_t& found,
               QString& why) {
  ShortsCenter center(doc, env);
  center.setEngine(ShortEngine::device);
  center.speechSide.modelBusy = [] { return false; };
  center.speechSide.language = [] { return QStringLiteral("en_US"); };
  center.speechSide.tools = [tools] { return tools; };
  const double cpuBefore = cpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const auto since = [&start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  center.run();
  const QString firstText = center.state.text;
  std::optional<double> speechDone, picturesDone;
  while (center.state.kind == ShortsState::Kind::working) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);  // sleeps until the run posts its next step
    // The steps' ends, to see which one the run waits for.
    if (!speechDone && center.state.text != firstText) speechDone = since();
    if (!picturesDone && center.visualFraction && *center.visualFraction >= 1) picturesDone = since();
  }
  const double seconds = since();
  // Processor seconds beside the wall-clock ones: on a loaded machine they
  // tell less work apart from a fairer share of the cores.
  std::printf("  speech analysed after %.1f s, picture track after %.1f s, %.0f processor seconds\n",
              speechDone.value_or(-1), picturesDone.value_or(-1), cpuSeconds() - cpuBefore);
  found = center.results.size();
  why = center.state.text;
  // The moments themselves, to compare the finds of two builds on the same take.
  QStringList moments;
  for (const ShortFinder::Candidate& c : center.results)
    moments << QStringLiteral("%1-%2").arg(c.start, 0, 'f', 2).arg(c.end, 0, 'f', 2);
  std::printf("  moments found: %s\n", moments.join(QStringLiteral(", ")).toUtf8().constData());
  // The picture task may outlive a failed run; the next run must not find it half done.
  if (center.pictureTask) center.pictureTask->future.waitForFinished();
  return center.state.kind == ShortsState::Kind::done ? seconds : -seconds;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures appear as they come, also into a file
  int runs = 3;
  bool stepsOnly = false, findOnly = false, speechCached = false;
  QString keepSpeech, keptSpeech, media, whisper, fileModel;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--speech-cached") == 0) speechCached = true;
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--steps-only") == 0) stepsOnly = true;
    if (std::strcmp(argv[i], "--find-only") == 0) findOnly = true;
    if (std::strcmp(argv[i], "--minutes") == 0 && i + 1 < argc) kLength = std::max(1.0, std::atof(argv[i + 1])) * 60;
    if (std::strcmp(argv[i], "--keep-speech") == 0 && i + 1 < argc) keepSpeech = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--speech") == 0 && i + 1 < argc) keptSpeech = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--media") == 0 && i + 1 < argc) media = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--whisper") == 0 && i + 1 < argc) whisper = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--file-model") == 0 && i + 1 < argc) fileModel = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--talk") == 0 && i + 1 < argc) talkFile = QFileInfo(QString::fromLocal8Bit(argv[i + 1])).absoluteFilePath();
  }
  QTemporaryDir dir;
  writeLog(dir.path());
  auto doc = EditorDocument::open(dir.path(), EditorLibraries::none());
  if (!doc) {
    std::printf("the take fixture did not open\n");
    return 1;
  }
  Defaults defaults(QDir(dir.path()).filePath("defaults.json"), {});
  ShortsEnvironment env{&defaults, [] { return std::vector<ShortEngine>{ShortEngine::device}; }, [] {}, {"bench"},
                        {}, {}, {}, {}};
  const std::vector<SilenceCut::Span> words = englishWords();
  std::vector<double> readMs, chooseMs;
  size_t found = 0, chats = 0, levels = 0, supports = 0;
  for (int r = 0; r < (findOnly ? 0 : runs); ++r) {
    auto start = std::chrono::steady_clock::now();
    auto reader = TakeReader::open(dir.path(), true);
    if (!reader.ok()) return 1;
    const ShortFinder::Input input =
        ShortsCenter::readTakeSignals(kLength, words, {}, std::nullopt, std::nullopt, *reader.value(), kClock);
    chats = input.chats.size(), levels = input.levels.size(), supports = input.supports.size();
    readMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());

    ShortsCenter center(*doc, env);
    center.setEngine(ShortEngine::device);
    center.state = ShortsState::working("bench");
    start = std::chrono::steady_clock::now();
    (void)center.findCandidates(input, ShortFinder::Length::auto_, {}, "en_US", "Bench");
    while (center.state.kind != ShortsState::Kind::done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    chooseMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    found = center.results.size();
    if (r == 0 && !checkShortRules("on-device choice", center.results, ShortFinder::Length::auto_, kLength)) return 1;
  }
  if (!findOnly) {
    std::printf("words: %zu, chats: %zu, levels: %zu, supports: %zu, candidates: %zu\n", words.size(), chats, levels,
                supports, found);
    const QByteArray minutes = QByteArray::number(kLength / 60, 'f', 0) + " min";
    printFigures(("take log read as the finder's input, " + minutes).constData(), readMs);
    printFigures(("on-device choice with the heat map, " + minutes).constData(), chooseMs);
  }
  if (stepsOnly) return 0;
  // The steps' document goes before the whole runs: the studio holds one
  // document of a take, and its frame lines (some 60 MB for 30 minutes)
  // would count twice in the whole runs' peak memory.
  doc.reset();

  const auto made = std::chrono::steady_clock::now();
  if (!writeMedia(dir.path(), media)) {
    std::printf("the take's media could not be made (espeak-ng, ffmpeg)\n");
    return 1;
  }
  std::printf("media of the take made in %.1f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count());
  auto take = EditorDocument::open(dir.path(), EditorLibraries::none());
  if (!take) return 1;
  const auto lane = ShortsCenter(*take, env).cutter().speechLane();
  if (!lane) return 1;
  const QString laneCache = SilenceCutter::laneCacheURL(dir.path(), *lane);
  if (!keptSpeech.isEmpty()) {
    const auto kept = SilenceCutter::readAnalysis(keptSpeech);
    if (!kept) {
      std::printf("the kept speech analysis %s did not decode\n", keptSpeech.toUtf8().constData());
      return 1;
    }
    SilenceCutter::saveAnalysis(*kept, laneCache);
    std::printf("kept speech analysis stored beforehand: %zu recognised words\n", kept->words.size());
  } else if (speechCached) {
    SilenceCut::Analysis analysis;
    analysis.duration = kLength;
    analysis.words = words;
    analysis.usedTranscript = true;
    analysis.version = SilenceCut::analysisVersion;
    analysis.levels = std::vector<float>(size_t(kLength * 2), 0.4f);
    SilenceCutter::saveAnalysis(analysis, laneCache);
    std::printf("speech analysis stored beforehand: the runs below leave the recogniser out\n");
  }
  if (!whisper.isEmpty()) {
    (void)defaults.set(QStringLiteral("transcribe.whisper.folder"), QDir(whisper).absolutePath());
    if (!fileModel.isEmpty()) (void)defaults.set(QStringLiteral("transcribe.whisper.fileModel"), fileModel);
    std::printf("speech analysis with Whisper words from %s (%s)\n", whisper.toUtf8().constData(),
                WhisperModel::shortName(WhisperModel::variantFor(defaults, dir.path(), WhisperUse::file)).toUtf8().constData());
  }
  const SilenceCutter::Tools tools = speechTools(whisper.isEmpty() ? nullptr : &defaults, dir.path());
  for (const char* pass : {"empty caches", "caches of the run before"}) {
    QString why;
    const double seconds = findRun(*take, env, tools, found, why);
    if (!keepSpeech.isEmpty() && QFile::exists(laneCache)) {
      QFile::remove(keepSpeech);
      if (QFile::copy(laneCache, keepSpeech)) std::printf("speech analysis kept in %s\n", keepSpeech.toUtf8().constData());
      keepSpeech.clear();
    }
    if (seconds < 0) {
      std::printf("whole find run, %.0f min, %s: ended without candidates after %.1f s (%s)\n", kLength / 60, pass, -seconds,
                  why.toUtf8().constData());
      return 1;
    }
    std::printf("whole heuristic find run, %.0f min English take, %s: %.1f s (target for 30 min: under 120 s on 6 cores, 90 s on 8), "
                "%zu candidates\n", kLength / 60, pass, seconds, found);
  }
  return 0;
}
