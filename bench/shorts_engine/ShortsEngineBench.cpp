// Seconds of the shorts engine's steps on a 30-minute take: the take's log
// (a frame line every 1/30 s with its sound levels, chat, alerts) read as the
// finder's input, and the on-device choice with the heat map. The speech of
// the take is given as words (2.5 a second, English), as the speech analysis
// would hand them over. Target for a whole run: under 2 minutes on 8 cores.
//
//   shorts_engine_bench [--runs N]

#include "editor/document/EditorDocument.h"
#include "editor/document/testing/TakeFixture.h"
#include "output/takes/TakeReader.h"
#include "shorts/engine/ShortsCenter.h"
#include "support/Defaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "bench/BenchFigures.h"

using namespace pellavo;
using namespace pellavo::shorts;

namespace {

constexpr double kLength = 30 * 60;
constexpr double kClock = 1000;

void writeLog(const QString& folder) {
  editortest::writeTake(folder, {editortest::stateLine(0, QUuid::createUuid())}, {});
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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int runs = 3;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  QTemporaryDir dir;
  writeLog(dir.path());
  auto doc = EditorDocument::open(dir.path());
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
  for (int r = 0; r < runs; ++r) {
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
    while (center.state.kind != ShortsState::Kind::done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    chooseMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    found = center.results.size();
  }
  std::printf("words: %zu, chats: %zu, levels: %zu, supports: %zu, candidates: %zu\n", words.size(), chats, levels,
              supports, found);
  printFigures("take log read as the finder's input, 30 min", readMs);
  printFigures("on-device choice with the heat map, 30 min", chooseMs);
  return 0;
}
