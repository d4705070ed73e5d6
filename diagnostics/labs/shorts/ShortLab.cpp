// The shorts lab: the whole shorts road on synthesised English speech over a
// drawn face, without an agent: an on-device find run, the preview of the
// first candidate, its making as a project short read back from disk, the
// AI choice of every engine, the run state's equality, the creator's taste
// left alone, and the panel's results layout drawn dark and light; then a
// take of that talk with a shared window, a name tag and burnt-in live
// captions, found, previewed, made and exported.

#include "diagnostics/labs/shorts/ShortLabs.h"
#include "editor/document/EditorLibraries.h"
#include "diagnostics/labs/shorts/ShortRun.h"

#include "agent/core/AIModels.h"
#include "diagnostics/labs/run/HeadlessLab.h"
#include "editor/document/EditorDocument.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "editor/model/ShortInfo.h"
#include "editor/render/EditorRenderer.h"
#include "engine/model/SceneJson.h"
#include "output/takes/TakeReader.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "shorts/panel/ShortsHelpers.h"
#include "shorts/panel/ShortsPanel.h"
#include "shorts/panel/ShortsResults.h"
#include "shorts/preview/ShortPreviewModel.h"
#include "engine/frames/FrameStore.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Defaults.h"
#include "support/InputFile.h"
#include "support/SettingsKeys.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>

namespace pellavo::shorts {

namespace {

// The take is cut from the talk's own sound, so the talk is as long as the
// take: 66 s leaves a candidate's longest length (60 s) more than the 75 % of
// the take a candidate may span, so a run that offers the whole take shows.
constexpr double kTakeSeconds = 66;
constexpr double kTalkSeconds = kTakeSeconds;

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

void checkChoices(Report& report, Defaults& settings) {
  const AIChoiceStore choices(settings, AIChoiceStore::shortsKeys());  // the user's, as the studio reads them
  const AIModels::Choice device = shortsAIChoice(&choices, ShortEngine::device);
  report.check(device == AIModels::Choice{}, QStringLiteral("cihaz motorunun yapay zekâ seçimi boş"),
               device.model.value_or(QString()));
  for (ShortEngine engine : {ShortEngine::claude, ShortEngine::codex}) {
    const AIModels::Choice choice = shortsAIChoice(&choices, engine);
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
void drawPanels(Report& report, ShortsCenter& center, ShortPreviewModel& preview, const QString& folder,
                const QString& name = QStringLiteral("panel")) {
  StudioMotion::setInstant(true);
  for (bool dark : {true, false}) {
    ShortsPanel::Environment env;
    env.run = [](ShortsCenter&) {};
    env.openFolder = [](const QString&) {};
    installResults(env, center, preview, PanelTones{dark ? Appearance::dark : Appearance::light});
    env.loadPreview = [](const ShortFinder::Candidate&) {};  // the first candidate stays loaded
    ShortsPanel panel(center, nullptr, PanelTones{dark ? Appearance::dark : Appearance::light}, [] {}, std::move(env));
    panel.resize(1320, 880);
    setWindowAppearance(&panel, dark ? Appearance::dark : Appearance::light);
    panel.show();
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + (dark ? QStringLiteral("-koyu.png") : QStringLiteral("-acik.png")));
    const Result<QString> written = gfx::writeWidgetPng(&panel, path);
    report.check(written.ok() && panel.content() == ShortsPanel::Content::results,
                 QStringLiteral("panel sonuçları çizildi: ") + QFileInfo(path).fileName(),
                 written.ok() ? QStringLiteral("sonuç düzeni gösterilmedi") : written.failure().message);
  }
  StudioMotion::setInstant(false);
}

// The mean difference of two pictures' grey levels over a unit rectangle.
double meanDifference(const QImage& a, const QImage& b, const NRect& r) {
  const QImage x = a.convertToFormat(QImage::Format_Grayscale8), y = b.convertToFormat(QImage::Format_Grayscale8);
  if (x.size() != y.size() || x.isNull()) return 0;
  double sum = 0;
  int n = 0;
  for (int py = int(r.y * x.height()); py < int((r.y + r.h) * x.height()) && py < x.height(); py += 2)
    for (int px = int(r.x * x.width()); px < int((r.x + r.w) * x.width()) && px < x.width(); px += 2) {
      sum += std::abs(int(x.constScanLine(py)[px]) - int(y.constScanLine(py)[px]));
      ++n;
    }
  return n ? sum / n : 0;
}

std::optional<QImage> frameOf(const QString& video, double t) {
  const QString png = video + QStringLiteral(".kare.png");
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-ss", QString::number(t, 'f', 2), "-i", video, "-frames:v",
                                          "1", png});
  if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) return std::nullopt;
  QImage image(png);
  QFile::remove(png);
  if (image.isNull()) return std::nullopt;
  return image;
}

// A take as a user records one (a test-pattern camera, a shared window, a
// name tag, live captions burnt into the program): its find run keeps to
// the length rules, its candidate previews upright on the part of the
// picture that holds content, and the short made of it, exported, shows one
// set of captions. Three frames of that export are kept as PNG.
void checkCaptionedTake(Report& report, const QString& folder, const EditorLibraries& libraries, Defaults& settings) {
  const QString take = QDir(folder).filePath(QStringLiteral("kayit"));
  const auto failed =
      lab::makeCaptionedTake(take, QDir(folder).filePath(QStringLiteral("cumleler/konusma.wav")), kTakeSeconds,
                             libraries, settings);
  report.check(!failed, QStringLiteral("kamera deseni, paylaşılan pencere, isimlik ve yakılmış altyazılı kayıt"),
               failed.value_or(QString()));
  if (failed) return;
  auto document = EditorDocument::open(take, libraries);
  if (!document) {
    report.check(false, QStringLiteral("kayıt açıldı"), take);
    return;
  }
  const std::unique_ptr<ShortsCenter> center = lab::headlessCenter(*document, settings, ShortRunOptions{}.language, true);
  const std::optional<QString> why = lab::findShorts(*center);
  report.check(!why && center->isTake(), QStringLiteral("kayıtta arama bitti: %1 aday").arg(center->results.size()),
               why.value_or(QString()));
  if (why) return;

  // The finder's length and overlap rules, and a moment that is a part of the take.
  const auto [shortest, longest] = ShortFinder::lengthRange(ShortFinder::Length::auto_);
  QStringList spans;
  bool kept = center->results.size() <= size_t(ShortFinder::wantedCount(kTakeSeconds));
  for (const ShortFinder::Candidate& c : center->results) {
    const double seconds = c.end - c.start;
    spans << QStringLiteral("%1 sn'den %2 sn").arg(c.start, 0, 'f', 1).arg(seconds, 0, 'f', 1);
    kept = kept && seconds >= shortest && seconds <= longest + 0.35 && seconds <= 0.75 * kTakeSeconds;
  }
  report.check(kept, QStringLiteral("adaylar uzunluk kuralına uyuyor: ") + spans.join(QStringLiteral(", ")),
               QStringLiteral("%1–%2 sn dışında ya da kaydın neredeyse tamamı").arg(shortest).arg(longest));

  const ShortFinder::Candidate first = center->results.front();
  FrameStore frames;  // the preview's pictures: the lab runs without the studio's models
  ShortPreviewModel preview(frames);
  center->loadPreview(preview, first);
  (void)lab::awaitUntil(&preview, &ShortPreviewModel::changed, [&] { return preview.ready(); }, 120);
  const auto shownFrame = [&](double t) -> std::optional<QImage> {
    int arrived = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&preview, &ShortPreviewModel::frameChanged, [&arrived] { ++arrived; });
    preview.scrub(t);
    const bool got = lab::awaitUntil(&preview, &ShortPreviewModel::frameChanged, [&] { return arrived > 0; }, 30);
    QObject::disconnect(counting);
    const PixelBufferRef frame = preview.frame();
    if (!got || !frame) return std::nullopt;
    PictureRenderer ctx(WorkingSpace::srgb);
    return ctx.renderImage(Picture::fromBuffer(frame), RectF{0, 0, double(frame->width()), double(frame->height())});
  };
  const std::optional<QImage> upright = shownFrame(0.5);
  report.check(preview.ready() && upright && upright->height() > 1.7 * upright->width(),
               QStringLiteral("kaydın önizlemesi dikey 9:16"),
               upright ? QStringLiteral("%1×%2").arg(upright->width()).arg(upright->height()) : QStringLiteral("kare yok"));

  // The panel as the user sees it on this take, its preview standing on a spoken line.
  if (!preview.transcript().empty()) (void)shownFrame(preview.transcript().front().start + 0.2);
  drawPanels(report, *center, preview, folder, QStringLiteral("panel-kayit"));

  const std::optional<QString> made = lab::makeShort(*center, first);
  report.check(bool(made), QStringLiteral("kayıttan kısa video yapıldı"), QStringLiteral("klasör yazılmadı"));
  if (!made) return;
  const QString video = QDir(folder).filePath(QStringLiteral("kisa-kayit.mp4"));
  const std::optional<QString> exported = lab::exportShort(*made, video, libraries, settings);
  report.check(!exported, QStringLiteral("kısa video dışa aktarıldı"), exported.value_or(QString()));
  if (exported) return;

  // One set of captions: where the take's caption layer would stand in the
  // short, the exported frame differs from the same short drawn without its
  // own captions, which keeps the recorded ones.
  auto shortDoc = EditorDocument::open(*made, libraries);
  std::unique_ptr<TakeReader> reader;
  if (auto opened = TakeReader::open(take, true)) reader = std::move(*opened);
  if (!shortDoc || !reader) return;
  auto bare = std::make_shared<EditorSnapshot>(*shortDoc->snapshot());
  bare->captionStyle.hidden = true;
  bare->ownCaptions = false;
  EditorRenderer renderer(reader.get(), bare, false);
  // What the short draws under its own captions: the preview's picture.
  auto under = std::make_shared<EditorSnapshot>(*shortDoc->snapshot());
  under->captions.clear();
  EditorRenderer underRenderer(reader.get(), under, false);
  std::optional<NRect> layer;
  if (!reader->states().empty() && reader->states().front().program)
    if (const auto scene = fromJson<StudioScene>(*reader->states().front().program); scene.ok())
      if (const auto tall = renderer.verticalScene(scene.value(), 0))
        for (const Layer& l : tall->layers)
          if (l.kind.is<LayerKind::Caption>()) layer = l.frame;
  const double duration = shortDoc->snapshot()->duration;
  int shown = 0;
  double least = 1e9, previewLeast = 1e9, previewApart = 0;
  const auto drawnAt = [](EditorRenderer& r, double t, int w, int h) -> std::optional<QImage> {
    const PixelBufferRef drawn = r.renderFrame(t, w, h);
    if (!drawn) return std::nullopt;
    PictureRenderer ctx(WorkingSpace::srgb);
    return ctx.renderImage(Picture::fromBuffer(drawn), RectF{0, 0, double(w), double(h)});
  };
  for (int k = 0; k < 3; ++k) {
    const double t = duration * (0.25 + 0.25 * k);
    const auto frame = frameOf(video, t);
    if (!frame) continue;
    if (frame->save(QDir(folder).filePath(QStringLiteral("kisa-kare-%1.png").arg(k + 1)))) ++shown;
    const auto without = drawnAt(renderer, t, 1080, 1920);
    if (!layer || !without) continue;
    least = std::min(least, meanDifference(*frame, *without, *layer));
    // The preview at that time: the short's own picture, not the program
    // with its burnt-in captions.
    const auto seen = shownFrame(t);
    if (!seen) continue;
    (void)seen->save(QDir(folder).filePath(QStringLiteral("onizleme-kare-%1.png").arg(k + 1)));
    const auto recorded = drawnAt(renderer, t, seen->width(), seen->height());
    const auto own = drawnAt(underRenderer, t, seen->width(), seen->height());
    if (!recorded || !own) continue;
    previewLeast = std::min(previewLeast, meanDifference(*seen, *recorded, *layer));
    previewApart = std::max(previewApart, meanDifference(*seen, *own, NRect{0, 0, 1, 1}));
  }
  report.check(shown == 3, QStringLiteral("kısa videodan üç kare: kisa-kare-1…3.png"), QStringLiteral("%1 kare").arg(shown));
  report.check(layer && least > 12, QStringLiteral("kısa videoda tek altyazı: kaydın altyazı katmanı çizilmedi"),
               layer ? QStringLiteral("fark %1").arg(least, 0, 'f', 1) : QStringLiteral("altyazı katmanı yerleşmedi"));
  report.check(layer && previewLeast > 12 && previewApart < 20,
               QStringLiteral("önizleme dışa aktarılanı çiziyor, kaydın altyazısı olmadan"),
               QStringLiteral("altyazı bandında fark %1, kısanın resminden fark %2")
                   .arg(previewLeast, 0, 'f', 1)
                   .arg(previewApart, 0, 'f', 1));
}

int runLab(const QString& folder, const EditorLibraries& libraries, Defaults& settings) {
  Report report;
  const QString video = QDir(folder).filePath(QStringLiteral("konusma.mp4"));
  const bool talk = reusableLabFile(video) ||
                    lab::makeTalkVideo(video, kTalkSeconds, QDir(folder).filePath(QStringLiteral("cumleler")));
  report.check(talk, QStringLiteral("%1 sn İngilizce konuşma ve yüz resmi").arg(kTalkSeconds),
               QStringLiteral("espeak-ng ya da ffmpeg çalışmadı"));
  if (!talk) return report.finish();

  const QString project = QDir(folder).filePath(QStringLiteral("proje.") + kProjectFolderExtension);
  QDir(project).removeRecursively();
  const bool created = bool(EditorDocument::createProject(QStringLiteral("proje"), {video}, folder));
  auto document = created ? EditorDocument::open(project, libraries) : nullptr;
  report.check(bool(document), QStringLiteral("proje kuruldu"), project);
  if (!document) return report.finish();

  // The lab's centre reads the same store, where its taste is looked at.
  const QJsonValue tasteBefore = readSetting(settings, keys::shortsTaste);
  const std::unique_ptr<ShortsCenter> center = lab::headlessCenter(*document, settings, ShortRunOptions{}.language, true);
  const std::optional<QString> why = lab::findShorts(*center);
  report.check(!why && center->usedEngine == ShortEngine::device,
               QStringLiteral("cihaz araması bitti: %1 aday").arg(center->results.size()), why.value_or(QString()));
  if (why) return report.finish();

  const ShortFinder::Candidate first = center->results.front();
  FrameStore frames;  // the preview's pictures: the lab runs without the studio's models
  ShortPreviewModel preview(frames);
  checkPreview(report, *center, preview, first);
  checkMaking(report, *center, first);
  checkChoices(report, settings);
  checkStates(report);
  // A vote in a "--short" run is not remembered as the creator's taste.
  center->vote(first, true);
  report.check(readSetting(settings, keys::shortsTaste) == tasteBefore,
               QStringLiteral("beğeni geçmişi değişmedi"), QStringLiteral("shorts.taste yazıldı"));
  drawPanels(report, *center, preview, folder);
  checkCaptionedTake(report, folder, libraries, settings);
  return report.finish();
}

}  // namespace

std::optional<int> shortLabFlags(const CommandLine& line, const EditorLibraries& libraries, Defaults& settings) {
  const QStringList words = line.valuesAfter(QStringLiteral("--shortlab"));
  if (!line.has(QStringLiteral("--shortlab")) || words.isEmpty()) return std::nullopt;
  prepareHeadlessLab();
  // The modes run before the studio's look applies; the panels drawn here
  // are the studio's, scroll bars and all.
  if (!qobject_cast<StudioStyle*>(QApplication::style())) QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
  const QString folder = QFileInfo(words[0]).absoluteFilePath();
  if (!QDir().mkpath(folder)) {
    printLine(QStringLiteral("✗ klasör: kurulamadı: ") + folder);
    printLine(QStringLiteral("SONUÇ: 1 sorun"));
    return 1;
  }
  return runLab(folder, libraries, settings);
}

}  // namespace pellavo::shorts
