#pragma once
// A shorts controller on a small take or project folder, with its own
// defaults, a chosen set of usable engines and a speech model that has no
// download source, as the panel's tests need it.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "shorts/engine/ShortsCenter.h"
#include "speech/whisper/WhisperEngine.h"
#include "speech/whisper/WhisperModel.h"
#include "support/Defaults.h"
#include "support/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace pellavo::shorts::test {

// A take of ten minutes with a microphone lane (its speech can be analysed) and a program
// recording; without them the take has no sound lane at all.
inline void writeSpeechTake(const QString& folder, bool withMic = true) {
  QDir().mkpath(folder);
  editortest::writeTake(folder, {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {700, 0}},
                        [withMic](TakeFormat::Manifest& m) {
                          if (!withMic) return;
                          m.audio.push_back({"mic", "Mikrofon", "mic", "mic.wav", 100.0});
                          m.program = TakeFormat::Manifest::Program{};
                        });
  if (withMic) QFile(QDir(folder).filePath("mic.wav")).open(QIODevice::WriteOnly);
}

// A made short's project beside nothing: its "kisa.json" marks the folder as a short.
inline void writeShortProject(const QString& folder) {
  QDir().mkpath(folder);
  ProjectInfo p;
  p.title = QStringLiteral("Kısa");
  p.created = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
  (void)writeJsonFile(QDir(folder).filePath(kProjectInfoFile), toJson(p));
  (void)writeJsonFile(QDir(folder).filePath(kEditFile), toJson(EditorEdit{}));
  ShortInfo info;
  info.created = p.created;
  info.project = true;
  info.title = QStringLiteral("Kısa");
  info.a = 1;
  info.b = 20;
  (void)writeJsonFile(QDir(folder).filePath(kShortInfoFile), info.toJson());
}

struct Fixture {
  QTemporaryDir home;
  Defaults defaults{QDir(home.path()).filePath("defaults.json"), {}};
  std::vector<ShortEngine> engines{ShortEngine::device};
  std::unique_ptr<EditorDocument> doc;
  std::unique_ptr<ShortsCenter> center;
  std::unique_ptr<WhisperModel> whisper;

  ShortsCenter::Environment environment() {
    ShortsCenter::Environment e;
    e.defaults = &defaults;
    e.engines = [this] { return engines; };
    e.refreshAgents = [] {};
    e.arguments = {QStringLiteral("pellavo")};
    e.choice = [](ShortEngine) { return AIModels::Choice{}; };
    return e;
  }
  // A speech model whose engine has nowhere to download from unless one is
  // given; `ready` leaves its marker first.
  WhisperModel& makeWhisper(bool ready = false, bool enabled = false, std::shared_ptr<WhisperEngine> engine = nullptr) {
    const QString support = QDir(home.path()).filePath("Whisper");
    if (ready) {
      QDir().mkpath(support);
      QFile marker(WhisperModel::markerURL(defaults, support));
      if (marker.open(QIODevice::WriteOnly)) marker.write(R"({"folder":"x","gpu":false})");
    }
    WhisperModel::Options o;
    HubAccess nowhere;
    nowhere.endpoint.clear();
    o.engine = engine ? std::move(engine) : std::make_shared<OnnxWhisperEngine>(nowhere);
    o.supportFolder = support;
    o.defaults = &defaults;
    whisper = std::make_unique<WhisperModel>(std::move(o));
    whisper->setEnabled(enabled);
    return *whisper;
  }
  ShortsCenter& takeCenter(bool withMic = true) {
    const QString folder = QDir(home.path()).filePath("Kayıt");
    writeSpeechTake(folder, withMic);
    doc = EditorDocument::open(folder, EditorLibraries::none());
    center = std::make_unique<ShortsCenter>(*doc, environment());
    // The live captions' language, which the studio's wiring hands its centres.
    center->captionLanguage = [] { return QStringLiteral("tr_TR"); };
    center->speechSide.language = center->captionLanguage;
    return *center;
  }
};

inline ShortFinder::Candidate candidate(const QString& title, int score = 50, double start = 10, double end = 40) {
  ShortFinder::Candidate c;
  c.id = QUuid::createUuid();
  c.title = title;
  c.score = score;
  c.start = start;
  c.end = end;
  return c;
}

}  // namespace pellavo::shorts::test
