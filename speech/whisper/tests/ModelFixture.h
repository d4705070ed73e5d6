#pragma once
// The speech model manager over a given engine, in a folder of its own, on a
// fake media clock, its pauses recorded instead of waited and every phase it
// passes noted.

#include "speech/whisper/WhisperModel.h"

#include "platform/MediaClock.h"
#include "support/Defaults.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace pellavo::whispertest {

struct ModelFixture {
  QTemporaryDir dir;
  FakeMediaClock clock{1000};
  std::unique_ptr<Defaults> defaults;
  std::vector<double> pauses;
  std::vector<WhisperModel::Phase> phases;
  std::unique_ptr<WhisperModel> model;

  // The self-test's file has a fixed name in the temporary folder: each
  // fixture gets a folder of its own, so cases run side by side do not meet.
  QByteArray tmpBefore = qgetenv("TMPDIR");
  ModelFixture() {
    defaults = std::make_unique<Defaults>(dir.filePath(QStringLiteral("defaults.json")), QStringList{});
    QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
    qputenv("TMPDIR", dir.filePath(QStringLiteral("tmp")).toUtf8());
  }
  ~ModelFixture() {
    model.reset();
    if (tmpBefore.isEmpty()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmpBefore);
  }
  QString support() const { return dir.filePath(QStringLiteral("Whisper")); }
  WhisperModel& make(std::shared_ptr<WhisperEngine> engine) {
    WhisperModel::Options o;
    o.engine = std::move(engine);
    o.supportFolder = support();
    o.defaults = defaults.get();
    o.watchInterval = 0.005;
    o.pause = [this](double s) -> QCoro::Task<> {
      pauses.push_back(s);
      co_return;
    };
    o.sample = [](int32_t) { return std::vector<WhisperModel::Row>{}; };
    model = std::make_unique<WhisperModel>(std::move(o));
    QObject::connect(model.get(), &WhisperModel::stateChanged, [this] {
      if (phases.empty() || phases.back() != model->state().phase) phases.push_back(model->state().phase);
    });
    return *model;
  }
  bool settled() const { return !model->running(); }
};

}  // namespace pellavo::whispertest
