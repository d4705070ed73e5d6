// The shorts lab: the whole shorts road on synthesised English speech over a
// drawn face, without an agent: an on-device find run, the preview of the
// first candidate, its making as a project short read back from disk, the
// AI choice of every engine, the run state's equality, the creator's taste
// left alone, and the panel's results layout drawn dark and light.

#include "diagnostics/labs/shorts/ShortLabs.h"
#include "diagnostics/labs/shorts/ShortRun.h"

#include "agent/core/AIModels.h"
#include "diagnostics/labs/run/HeadlessLab.h"
#include "editor/document/EditorDocument.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "editor/model/ShortInfo.h"
#include "platform/gfx/WindowPng.h"
#include "shorts/panel/ShortsHelpers.h"
#include "shorts/panel/ShortsPanel.h"
#include "shorts/panel/ShortsResults.h"
#include "shorts/preview/ShortPreviewModel.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Defaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace pellavo::shorts {

namespace {

constexpr double kTalkSeconds = 90;

class Report {
 public:
  void check(bool ok, const QString& name, const QString& why = {}) {
    if (ok) {
      printLine(QStringLiteral("✓ ") + name);
    } else {
      ++problems_;
      printLine(QStringLiteral("✗ ") + name + QStringLiteral(": ") + (why.isEmpty() ? QStringLiteral("olmadı") : why));
    }
  }
  int finish() const {
    printLine(problems_ == 0 ? QStringLiteral("SONUÇ: hepsi geçti") : QStringLiteral("SONUÇ: %1 sorun").arg(problems_));
    return problems_ == 0 ? 0 : 1;
  }

 private:
  int problems_ = 0;
};

std::optional<QJsonObject> readObject(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
  if (!doc.isObject()) return std::nullopt;
  return doc.object();
}

// The preview of `candidate` loaded: its pieces, spoken lines and a caption picture.
void checkPreview(Report& report, ShortsCenter& center, ShortPreviewModel& preview, const ShortFinder::Candidate& candidate) {
  center.loadPreview(preview, candidate);
  const bool ready = lab::awaitUntil(&preview, &ShortPreviewModel::changed, [&] { return preview.ready(); }, 120);
  report.check(ready && !preview.segments().empty(), QStringLiteral("önizleme parçaları yüklendi"),
               ready ? QStringLiteral("parça yok") : QStringLiteral("önizleme hazır olmadı"));
  report.check(!preview.transcript().empty(), QStringLiteral("önizlemede konuşma satırları var"),
               QStringLiteral("satır yok"));
  // The caption of the first line shows once the player stands on it.
  if (!preview.transcript().empty()) preview.scrub(preview.transcript().front().start + 0.2);
  const bool caption = lab::awaitUntil(&preview, &ShortPreviewModel::changed,
                                       [&] { return preview.captionImage() && !preview.captionImage()->isNull(); }, 60);
  report.check(caption, QStringLiteral("önizlemede altyazı resmi var"), QStringLiteral("altyazı çizilmedi"));
}

// The first candidate made as a project short, its record and edit read back.
void checkMaking(Report& report, ShortsCenter& center, const ShortFinder::Candidate& candidate) {
  const std::optional<QString> folder = lab::makeShort(center, candidate);
  report.check(bool(folder), QStringLiteral("ilk aday kısa video yapıldı"), QStringLiteral("klasör yazılmadı"));
  if (!folder) return;
  const auto record = readObject(QDir(*folder).filePath(QStringLiteral("kisa.json")));
  const ShortInfo info = record ? ShortInfo::fromJson(*record) : ShortInfo{};
  report.check(record && info.project && std::abs(info.a - candidate.start) < 0.5 && info.b > info.a,
               QStringLiteral("kisa.json okundu"),
               record ? QStringLiteral("kayıt adayla uyuşmuyor") : QStringLiteral("okunamadı"));
  QFile edit(QDir(*folder).filePath(kEditFile));
  const Result<EditorEdit> decoded =
      edit.open(QIODevice::ReadOnly) ? decodeEdit(edit.readAll()) : Result<EditorEdit>(makeFailure(QStringLiteral("yok")));
  report.check(decoded.ok() && !decoded.value().clips.empty(), QStringLiteral("edit.json okundu"),
               decoded.ok() ? QStringLiteral("klip yok") : QStringLiteral("okunamadı"));
  const std::vector<ListedShort> listed = ShortInfo::list(center.document()->takeFolder());
  report.check(listed.size() == 1 && QFileInfo(listed.front().url) == QFileInfo(*folder),
               QStringLiteral("kısa video \"Kısa Videolar\" içinde listelendi"),
               QStringLiteral("%1 kısa listelendi").arg(listed.size()));
}

void checkChoices(Report& report) {
  const AIModels::Choice device = shortsAIChoice(ShortEngine::device);
  report.check(device == AIModels::Choice{}, QStringLiteral("cihaz motorunun yapay zekâ seçimi boş"),
               device.model.value_or(QString()));
  for (ShortEngine engine : {ShortEngine::claude, ShortEngine::codex}) {
    const AIModels::Choice choice = shortsAIChoice(engine);
    const bool known = !choice.effort || AIModels::knownEfforts().contains(*choice.effort);
    report.check(known, QStringLiteral("%1 seçimi geçerli").arg(toString(engine)),
                 QStringLiteral("bilinmeyen efor ") + choice.effort.value_or(QString()));
  }
}

void checkStates(Report& report) {
  const bool same = ShortsState::working(QStringLiteral("a")) == ShortsState::working(QStringLiteral("a")) &&
                    ShortsState{} == ShortsState{};
  const bool differ = ShortsState::working(QStringLiteral("a")) != ShortsState::working(QStringLiteral("b")) &&
                      ShortsState::working(QStringLiteral("a")) != ShortsState::failed(QStringLiteral("a")) &&
                      ShortsState{} != ShortsState{ShortsState::Kind::done, {}};
  report.check(same && differ, QStringLiteral("durum eşitliği"), QStringLiteral("eşitlik yanlış"));
}

// The panel's results layout over the run's own candidates, dark and light.
void drawPanels(Report& report, ShortsCenter& center, ShortPreviewModel& preview, const QString& folder) {
  StudioMotion::setInstant(true);
  for (bool dark : {true, false}) {
    ShortsPanel::Environment env;
    env.run = [](ShortsCenter&) {};
    env.openFolder = [](const QString&) {};
    installResults(env, center, preview, EditorPalette{dark});
    env.loadPreview = [](const ShortFinder::Candidate&) {};  // the first candidate stays loaded
    ShortsPanel panel(center, nullptr, EditorPalette{dark}, [] {}, std::move(env));
    panel.resize(1320, 880);
    setWindowAppearance(&panel, dark ? Appearance::dark : Appearance::light);
    panel.show();
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(dark ? QStringLiteral("panel-koyu.png") : QStringLiteral("panel-acik.png"));
    const Result<QString> written = gfx::writeWidgetPng(&panel, path);
    report.check(written.ok() && panel.content() == ShortsPanel::Content::results,
                 QStringLiteral("panel sonuçları çizildi: ") + QFileInfo(path).fileName(),
                 written.ok() ? QStringLiteral("sonuç düzeni gösterilmedi") : written.failure().message);
  }
  StudioMotion::setInstant(false);
}

int runLab(const QString& folder) {
  Report report;
  const QString video = QDir(folder).filePath(QStringLiteral("konusma.mp4"));
  const bool talk = QFileInfo::exists(video) ||
                    lab::makeTalkVideo(video, kTalkSeconds, QDir(folder).filePath(QStringLiteral("cumleler")));
  report.check(talk, QStringLiteral("90 sn İngilizce konuşma ve yüz resmi"), QStringLiteral("espeak-ng ya da ffmpeg çalışmadı"));
  if (!talk) return report.finish();

  const QString project = QDir(folder).filePath(QStringLiteral("proje.") + kProjectFolderExtension);
  QDir(project).removeRecursively();
  const bool created = bool(EditorDocument::createProject(QStringLiteral("proje"), {video}, folder));
  auto document = created ? EditorDocument::open(project) : nullptr;
  report.check(bool(document), QStringLiteral("proje kuruldu"), project);
  if (!document) return report.finish();

  const QJsonValue tasteBefore = Defaults::shared().value(QStringLiteral("shorts.taste"));
  const std::unique_ptr<ShortsCenter> center = lab::headlessCenter(*document, ShortRunOptions{}.language, true);
  const std::optional<QString> why = lab::findShorts(*center);
  report.check(!why && center->usedEngine == ShortEngine::device,
               QStringLiteral("cihaz araması bitti: %1 aday").arg(center->results.size()), why.value_or(QString()));
  if (why) return report.finish();

  const ShortFinder::Candidate first = center->results.front();
  ShortPreviewModel preview;
  checkPreview(report, *center, preview, first);
  checkMaking(report, *center, first);
  checkChoices(report);
  checkStates(report);
  // A vote in a "--short" run is not remembered as the creator's taste.
  center->vote(first, true);
  report.check(Defaults::shared().value(QStringLiteral("shorts.taste")) == tasteBefore,
               QStringLiteral("beğeni geçmişi değişmedi"), QStringLiteral("shorts.taste yazıldı"));
  drawPanels(report, *center, preview, folder);
  return report.finish();
}

}  // namespace

std::optional<int> shortLabFlags(const CommandLine& line) {
  const QStringList words = line.valuesAfter(QStringLiteral("--shortlab"));
  if (!line.has(QStringLiteral("--shortlab")) || words.isEmpty()) return std::nullopt;
  prepareHeadlessLab();
  const QString folder = QFileInfo(words[0]).absoluteFilePath();
  if (!QDir().mkpath(folder)) {
    printLine(QStringLiteral("✗ klasör: kurulamadı: ") + folder);
    printLine(QStringLiteral("SONUÇ: 1 sorun"));
    return 1;
  }
  return runLab(folder);
}

}  // namespace pellavo::shorts
