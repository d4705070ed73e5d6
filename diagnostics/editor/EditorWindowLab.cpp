// `--editorwindow`: the set-up, the silence branch and the main script of the
// editor window check. The measured phases and loops are in EditorWindowPerf.

#include "diagnostics/editor/EditorWindowLab.h"

#include "diagnostics/editor/EditorLab.h"
#include "diagnostics/replay/Capture.h"
#include "diagnostics/replay/LabCamera.h"
#include "editor/document/EditorDocument.h"
#include "editor/export/EditorExport.h"
#include "editor/export/EditorExportView.h"
#include "editor/panels/EditorEffects.h"
#include "editor/player/EditorPlayer.h"
#include "editor/silence/SilenceCutter.h"
#include "editor/window/EditorView.h"
#include "editor/window/VideoEditorWindows.h"
#include "engine/compositor/Compositor.h"
#include "studio/widgets/Appearance.h"
#include "engine/model/StudioScene.h"
#include "platform/gfx/WindowPng.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/whisper/WhisperModel.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace pellavo::EditorWindowLab {

using ReplayLab::print;
using ReplayLab::runLoopFor;
using ReplayLab::kLabCamera;
using ReplayLab::LabCamera;

double monotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

QString shotSuffix(bool light) {
  return (appLanguage() == QLatin1String("en") ? QStringLiteral("en-") : QStringLiteral("tr-")) +
         (light ? QStringLiteral("acik") : QStringLiteral("koyu"));
}

void windowShot(QWidget* window, const QString& output, const QString& name) {
  const QString file = name + QStringLiteral(".png");
  const bool look = gfx::lookCheckRun();
  if (look) gfx::prepareLook(window);
  QApplication::processEvents();
  QImage image(window->size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  window->render(&image);
  // The snapshot run's look check measures the window itself; its sheets
  // are windows of their own, drawn over it below for the eye.
  if (look) gfx::printLook(window, image, name);
  // The window's own sheets are windows of their own: drawn over it where
  // they stand, or under its top bar when the window system placed them off it.
  QPainter painter(&image);
  for (QDialog* sheet : window->findChildren<QDialog*>()) {
    if (!sheet->isVisible()) continue;
    QPoint at = sheet->geometry().topLeft() - window->geometry().topLeft();
    if (!window->rect().contains(QRect(at, sheet->size())))
      at = QPoint((window->width() - sheet->width()) / 2, EditorView::kTopBar);
    sheet->render(&painter, at);
  }
  painter.end();
  (void)QImageWriter(QDir(output).filePath(file), "png").write(image);  // a picture that cannot be written still gets its line
  print(QStringLiteral("yazıldı: ") + file);
}

namespace {

// Look and effects as the mode wants them, for this process only.
void setLook(bool light) {
  StudioAppearance::shared().setAppearance(light ? Appearance::light : Appearance::dark);
}

void applyLook(EditorWindow& window, bool light) { window.view().setDark(!light); }

// "<prefix><language>-<look><tail>"; under the look check the window is drawn
// in the other look as well, so that one run measures both.
void lookShots(EditorWindow& window, const QString& output, const QString& prefix, const QString& tail, bool light) {
  windowShot(&window, output, prefix + shotSuffix(light) + tail);
  if (!gfx::lookCheckRun()) return;
  for (const bool look : {!light, light}) {
    setLook(look);
    applyLook(window, look);
    runLoopFor(1.0);
    if (look != light) windowShot(&window, output, prefix + shotSuffix(look) + tail);
  }
}

// The live studio behind the window: the lab camera filling a black scene.
struct LiveStudio {
  explicit LiveStudio(FrameStore& store) : frames(store) {}

  FrameStore& frames;  // the lab's windows', where the camera and the program go
  std::unique_ptr<Compositor> compositor;
  std::shared_ptr<LabCamera> camera;

  void start() {
    Compositor::Options options;
    options.store = &frames;
    compositor = std::make_unique<Compositor>(std::move(options));
    camera = std::make_shared<LabCamera>(frames);
    StudioScene scene;
    scene.id = QUuid::createUuid();
    scene.name = QStringLiteral("Canlı");
    scene.background.kind = Background::Kind::color;
    scene.background.color = RGBA{0, 0, 0, 1};
    Layer layer = Layer::make(QStringLiteral("Kamera"), LayerKind::Source{kLabCamera}, NRect{0, 0, 1, 1});
    layer.visible = true;
    layer.opacity = 1;
    layer.fit = Layer::Fit::fill;
    scene.layers = {layer};
    CompositorState state;
    state.program = scene;
    state.renderPreview = false;
    compositor->setState(state);
    camera->start(30);
    compositor->start();
  }
  void stop() {
    if (compositor) compositor->stop();
    if (camera) camera->stop();
  }
};

QString stateText(const SilenceCutter::State& s) {
  using K = SilenceCutter::State::Kind;
  switch (s.kind) {
    case K::idle: return QStringLiteral("idle");
    case K::analyzing: return QStringLiteral("analyzing");
    case K::nothing: return QStringLiteral("nothing");
    case K::done:
      return QStringLiteral("done(count: %1, removed: %2, fillers: %3)")
          .arg(s.count)
          .arg(QString::number(s.removed))
          .arg(s.fillers);
    case K::failed: return QStringLiteral("failed(text: %1)").arg(s.text);
  }
  return {};
}

void resize(EditorWindow& window, int width, int height) {
  window.setGeometry(80, 60, width, height);
  window.repaint();
}

// Closed and gone, so its document has saved before the user's edit goes back.
void closeWindow(EditorWindow* window) {
  window->close();
  delete window;
}

int silenceBranch(EditorWindow& window, const QString& output, const QString& suffix) {
  EditorDocument& doc = window.document();
  SilenceCutter& cutter = window.silence();
  doc.setSelection({});
  windowShot(&window, output, QStringLiteral("sessizlik-0-once-") + suffix);
  const double before = doc.duration();
  const double t0 = monotonicNow();
  cutter.analyze();
  runLoopFor(0.4);
  windowShot(&window, output, QStringLiteral("sessizlik-1-cozumleniyor-") + suffix);
  while (cutter.state().kind == SilenceCutter::State::Kind::analyzing && monotonicNow() - t0 < 60) runLoopFor(0.1);
  print(QString::asprintf("sessizlik: %s · %.1f → %.1f sn (%.1f sn'de) · kelime zamanı %s",
                          qPrintable(stateText(cutter.state())), before, doc.duration(), monotonicNow() - t0,
                          cutter.usedTranscript() ? "evet" : "hayır"));
  windowShot(&window, output, QStringLiteral("sessizlik-2-sonuc-") + suffix + QStringLiteral("-1440"));
  cutter.choosePreset(SilenceCut::Preset::fast);
  print(QString::asprintf("  Hızlı: %s · %.1f sn", qPrintable(stateText(cutter.state())), doc.duration()));
  windowShot(&window, output, QStringLiteral("sessizlik-3-hizli-") + suffix);
  resize(window, 1040, 700);
  runLoopFor(1.5);
  windowShot(&window, output, QStringLiteral("sessizlik-4-sonuc-") + suffix + QStringLiteral("-1040"));
  cutter.choosePreset(SilenceCut::Preset::balanced);
  runLoopFor(1);
  const EditorLab::ExportOutcome out =
      EditorLab::exportAndWait(doc, QDir(output).filePath(QStringLiteral("sessizlik-dengeli.mp4")), 1280, 720);
  print(QStringLiteral("  dışa aktarma: ") + (out.ok ? QStringLiteral("tamam") : QStringLiteral("olmadı ") + out.message));
  cutter.revert();
  runLoopFor(1);
  print(QString::asprintf("  Geri Al: %.1f sn (önce %.1f)", doc.duration(), before));
  return 0;
}

void libraryLine(const EditorEffects& effects) {
  QStringList counts;
  for (EditorEffects::Kind kind : EditorEffects::kKinds) {
    const auto tiles = effects.tiles(kind);
    int withVideo = 0;
    for (const EditorEffects::Tile& tile : tiles)
      if (tile.video) ++withVideo;
    counts << QStringLiteral("%1 %2/%3").arg(EditorEffects::toString(kind)).arg(withVideo).arg(tiles.size());
  }
  print(QStringLiteral("kütüphane: ") + counts.join(QStringLiteral(" · ")) + QStringLiteral(" videolu"));
}

void playbackCheck(EditorWindow& window) {
  EditorDocument& doc = window.document();
  const double from = doc.playhead();
  window.player().resetRenderStats();
  window.player().play(1.0);
  runLoopFor(2);
  window.player().pause();
  const double to = doc.playhead();
  print(QString::asprintf("oynatma: %.2f → %.2f sn (%.2f sn ilerledi), %d kare çizildi", from, to, to - from,
                          window.player().renderStats().frames));
}

void interfaceExport(EditorWindow& window, const QString& path) {
  EditorExport exporter;
  window.player().play(1.0);
  const double t0 = monotonicNow();
  exporter.start(window.document(), path, ExportJob::Codec::h264, QSize(1920, 1080));
  while (exporter.running() && monotonicNow() - t0 < 120) runLoopFor(0.1);
  window.player().pause();
  print(QString::asprintf("dışa aktarma (arayüz yolu): %s %s · %.1f sn", exporter.finished() ? "tamam" : "olmadı",
                          qPrintable(exporter.failure().value_or(QString())), monotonicNow() - t0));
}

qint64 sizeOf(const QString& path) {
  const QFileInfo info(path);
  return info.exists() ? info.size() : -1;
}

void buttonExport(EditorWindow& window, const QString& path, const QString& output, const QString& suffix) {
  QFile::remove(path);
  window.player().play(1.0);
  window.view().openExport();
  runLoopFor(0.8);
  windowShot(&window, output, QStringLiteral("pencere-") + suffix + QStringLiteral("-disa-aktar"));
  if (EditorExportView* sheet = window.view().exportSheet())
    for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>())
      if (button->text() == localized("Dışa Aktar")) {
        button->click();
        break;
      }
  const double t0 = monotonicNow();
  qint64 last = -1;
  // A file still being written can stand still for a moment: it counts once the sheet's export has ended.
  for (;;) {
    runLoopFor(0.5);
    const qint64 now = sizeOf(path);
    const bool settled = now >= 1 && now == last && !window.view().exporter().running();
    last = now;
    if (settled || monotonicNow() - t0 >= 90) break;
  }
  window.player().pause();
  windowShot(&window, output, QStringLiteral("pencere-") + suffix + QStringLiteral("-disa-aktarildi"));
  print(QString::asprintf("dışa aktarma (düğme yolu): %s · %.1f sn, %lld bayt", last >= 1 ? "dosya var" : "dosya yok",
                          monotonicNow() - t0, static_cast<long long>(last)));
}

void selectFirstTransition(EditorDocument& doc) {
  for (const EditorClip& clip : doc.timeline().clips)
    if (clip.transition) {
      doc.setSelection({EditorItem::transition(clip.id)});
      return;
    }
}

void showAudio(EditorDocument& doc) {
  const auto lanes = doc.audioLanes();
  const auto& clips = doc.timeline().clips;
  if (lanes.empty() || clips.size() < 2) return;
  const QUuid last = clips.back().id, first = clips.front().id;
  const QString lane = lanes.front().id;
  doc.history().change([&](EditorEdit& edit) {
    for (EditorEdit::Clip& clip : edit.clips)
      if (clip.id == last) {
        EditorEdit::AudioMix& mix = clip.audio[lane];
        mix.gain = -8;
        mix.fadeIn = 3;
        mix.fadeOut = 4;
      }
  });
  doc.setSelection({EditorItem::audio(last, lane), EditorItem::clip(first)});
  doc.setPlayhead(doc.timeline().clips.back().ds + 2.0);
}

std::optional<double> secondsOf(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  bool ok = false;
  const double seconds = QString::fromUtf8(value).trimmed().toDouble(&ok);
  return ok ? std::optional(seconds) : std::nullopt;
}

}  // namespace

std::optional<int> editorWindowFlags(const CommandLine& line, EditorEffects& effects,
                                     const EditorLibraries& libraries, const VideoEditorWindows& studio) {
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--editorwindow"));
  if (at < 0 || at + 2 >= args.size()) return std::nullopt;
  EditorLab::prepareRun();
  (void)QDir().mkpath(args[at + 2]);
  return editorWindow(args[at + 1], args[at + 2], effects, libraries, studio);
}

int editorWindow(const QString& folder, const QString& output, EditorEffects& effects,
                 const EditorLibraries& libraries, const VideoEditorWindows& studio) {
  EditorLab::prepareRun();
  const bool light = qEnvironmentVariableIsSet("PELLAVO_EDITOR_LIGHT");
  const QString suffix = shotSuffix(light);
  setLook(light);
  // The effects library lists what the public sees, whoever is signed in.
  effects.publicOnly = true;

  const QString saveTo = qEnvironmentVariable("PELLAVO_EDITOR_SAVE_TO");
  VideoEditorWindows::Services hooks;
  hooks.effects = &effects;
  hooks.libraries = &libraries;
  hooks.alert = [](const QString& message, const QString& detail) {
    std::fprintf(stderr, "%s %s\n", qPrintable(message), qPrintable(detail));
  };
  // The silence branch hears in the language the studio's captions would listen in, with the lab's own speech model,
  // made with the settings store of the studio's windows.
  WhisperModel whisper(WhisperModel::studioOptions(studio.defaults()));
  CaptionFeed feed;  // read by nothing: the captions are made only for the language they listen in
  hooks.captionLanguage = [language = Captions(feed, whisper).language()] { return language; };
  hooks.whisper = &whisper;
  // The sheet saves where the run says, without asking.
  if (!saveTo.isEmpty()) hooks.chooseExport = [saveTo](QWidget*, const QString&) { return saveTo; };
  // The shorts panel as the studio wired it, over this window's take.
  hooks.canFindShorts = studio.services().canFindShorts;
  hooks.shortsPanel = studio.services().shortsPanel;
  // The lab's own windows, after the speech model they hear with and closed before it.
  // They present into a frame store of their own.
  FrameStore frames;
  VideoEditorWindows windows(studio.defaults(), frames, std::move(hooks));

  LiveStudio live{frames};
  const bool withLive = qEnvironmentVariableIsSet("PELLAVO_EDITOR_LIVE");
  if (withLive) live.start();

  // Only a folder that opens has an edit to give back.
  std::unique_ptr<EditorLab::EditKeeper> keeper;
  if (QDir(folder).exists(QStringLiteral("take.json")) || QDir(folder).exists(QStringLiteral("proje.json")))
    keeper = std::make_unique<EditorLab::EditKeeper>(folder, QStringLiteral("edit.json.pencere"));

  const double t0 = monotonicNow();
  windows.open(folder, QRect(80, 60, 1440, 900));
  EditorWindow* window = windows.window(folder);
  if (!window) {
    print(QStringLiteral("açılamadı"));
    live.stop();
    return 1;
  }
  applyLook(*window, light);
  EditorDocument& doc = window->document();
  print(QString::asprintf("açılış: %.0f ms (%.1f dk, %d parça, %d an)", (monotonicNow() - t0) * 1000,
                          doc.duration() / 60, int(doc.segments().size()), int(doc.timeline().momentClips.size())));

  runLoopFor(1.5);
  doc.setPlayhead(10.3);
  for (const EditorMomentClip& moment : doc.timeline().momentClips)
    if (moment.title == QLatin1String("Konfeti")) {
      doc.setSelection({EditorItem::moment(moment.key)});
      break;
    }
  runLoopFor(5);

  if (qEnvironmentVariableIsSet("PELLAVO_EDITOR_SILENCE")) {
    const int code = silenceBranch(*window, output, suffix);
    closeWindow(window);
    live.stop();
    return code;
  }

  lookShots(*window, output, QStringLiteral("pencere-"), QStringLiteral("-1440"), light);
  // The look check sees the shorts panel over the take as well, opened in
  // each look as a user opens it.
  if (gfx::lookCheckRun() && windows.services().shortsPanel) {
    for (const bool look : {light, !light}) {
      setLook(look);
      applyLook(*window, look);
      window->view().openShorts();
      runLoopFor(2.0);
      windowShot(window, output, QStringLiteral("kisa-") + shotSuffix(look));
      window->view().closeShorts();
      runLoopFor(0.5);
    }
    setLook(light);
    applyLook(*window, light);
    runLoopFor(1.0);
  }
  libraryLine(effects);
  playbackCheck(*window);

  if (const auto seconds = secondsOf("PELLAVO_EDITOR_PINCHLOOP")) pinchLoop(*window, *seconds);
  if (const auto seconds = secondsOf("PELLAVO_EDITOR_PLAYLOOP")) playLoop(*window, *seconds);
  if (qEnvironmentVariableIsSet("PELLAVO_EDITOR_PERF")) measuredPhases(*window);

  if (const QString path = qEnvironmentVariable("PELLAVO_EDITOR_EXPORT"); !path.isEmpty()) interfaceExport(*window, path);
  if (!saveTo.isEmpty()) buttonExport(*window, saveTo, output, suffix);

  selectFirstTransition(doc);
  if (qEnvironmentVariableIsSet("PELLAVO_EDITOR_SHOWAUDIO")) showAudio(doc);
  resize(*window, 1040, 700);
  runLoopFor(2.5);
  lookShots(*window, output, QStringLiteral("pencere-"), QStringLiteral("-1040"), light);
  closeWindow(window);

  if (withLive) live.stop();
  runLoopFor(0.3);
  return 0;
}

}  // namespace pellavo::EditorWindowLab
