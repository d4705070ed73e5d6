#include "editor/document/testing/TakeFixture.h"

#include "engine/model/SceneJson.h"
#include "support/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace pellavo::editortest {

QByteArray stateLine(int index, std::optional<QUuid> scene, bool fade, double duration, bool previous,
                     double takeStarted) {
  TakeFormat::State s;
  if (scene)
    s.program = QJsonObject{{"id", scene->toString(QUuid::WithoutBraces).toUpper()}, {"name", "Sahne"}, {"layers", QJsonArray{}}};
  if (previous) s.previous = QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)}};
  s.fade = fade;
  s.duration = duration;
  s.takeStarted = takeStarted;
  TakeFormat::Line l;
  l.k = "state";
  l.i = index;
  l.t = 0;
  l.state = s;
  return *TakeFormat::encodeLine(l);
}

void writeTake(const QString& folder, const std::vector<QByteArray>& states,
               const std::vector<std::pair<double, int>>& frames, std::function<void(TakeFormat::Manifest&)> change,
               const std::vector<MomentEngine::Event>& moments) {
  TakeFormat::Manifest m;
  m.app = "Pellavo 1 (1)";
  m.title = "Kayıt";
  m.created = m.wallStart = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
  if (change) change(m);
  (void)writeJsonFile(QDir(folder).filePath("take.json"), m.toJson());
  QFile f(QDir(folder).filePath("log.jsonl"));
  (void)f.open(QIODevice::WriteOnly);
  for (const QByteArray& s : states) f.write(s + "\n");
  for (const auto& e : moments) {
    TakeFormat::Line l;
    l.k = "moment";
    l.t = e.time;
    l.moment = e.toJson();
    f.write(*TakeFormat::encodeLine(l) + "\n");
  }
  for (const auto& [t, s] : frames)
    f.write(QByteArray(R"({"k":"frame","s":)") + QByteArray::number(s) + R"(,"t":)" + QByteArray::number(t, 'g', 17) +
            "}\n");
}

void writeSceneTake(const QString& folder, const StudioScene& scene, double seconds,
                    const std::vector<TakeFormat::Line>& lines) {
  TakeFormat::State state;
  state.program = toJson(scene);
  state.fade = false;
  TakeFormat::Line line;
  line.k = "state";
  line.i = 0;
  line.t = 0;
  line.state = state;
  std::vector<std::pair<double, int>> frames;
  for (int i = 0; i <= int(std::lround(seconds * 30)); ++i) frames.emplace_back(100 + i / 30.0, 0);
  writeTake(folder, {*TakeFormat::encodeLine(line)}, frames);
  QFile log(QDir(folder).filePath("log.jsonl"));
  if (!log.open(QIODevice::Append)) return;
  for (const TakeFormat::Line& l : lines) log.write(*TakeFormat::encodeLine(l) + "\n");
}

}  // namespace pellavo::editortest
