// Transcribes one WAV with the studio's Whisper engine and prints its words
// with their times and the process's CPU seconds as one JSON object:
//
//   whisper_words_bench MODEL_FOLDER AUDIO.wav LANGUAGE
//
// {"words":[{"word":" Hello","start":0.42,"end":0.8},…],"cpu":12.3,"wall":4.1,"loadCpu":0.9}
// (the transcription's CPU and wall seconds, and the load's CPU seconds apart)
// or {"error":"…"} with status 1. The model folder holds the hub's files of
// one model (the engine prepares its packed form there on the first load).

#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/WhisperEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/resource.h>

#include <cstdio>

using namespace pellavo;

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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: whisper_words_bench MODEL_FOLDER AUDIO.wav LANGUAGE\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  auto samples = SilenceCut::readMono16k(QString::fromLocal8Bit(argv[2]));
  if (!samples) return fail(samples.failure().userText());
  OnnxWhisperEngine engine(HubAccess::fromEnvironment());
  QElapsedTimer wall;
  wall.start();
  const double load0 = cpuSeconds();
  auto model = engine.load(folder, {});
  if (!model) return fail(model.failure().userText());
  const double cpu0 = cpuSeconds();
  wall.restart();
  auto words = engine.transcribe(**model, *samples, WhisperOptions::forCutting(QString::fromLocal8Bit(argv[3])), {});
  if (!words) return fail(words.failure().userText());
  QJsonArray list;
  for (const WhisperWord& w : *words)
    list.append(QJsonObject{{"word", w.text}, {"start", double(w.start)}, {"end", double(w.end)}});
  const QJsonObject out{{"words", list},
                        {"cpu", cpuSeconds() - cpu0},
                        {"wall", double(wall.nsecsElapsed()) / 1e9},
                        {"loadCpu", cpu0 - load0}};
  std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
  return 0;
}
