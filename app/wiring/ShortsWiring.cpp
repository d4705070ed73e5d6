#include "app/wiring/ShortsWiring.h"

#include "agent/core/AgentSetup.h"
#include "editor/document/EditorDocument.h"
#include "editor/export/EditorExport.h"
#include "editor/export/EditorExportView.h"
#include "editor/player/EditorPlayer.h"
#include "editor/window/EditorView.h"
#include "editor/window/VideoEditorWindows.h"
#include "shorts/engine/ShortsCenter.h"
#include "shorts/panel/ShortsPanel.h"
#include "shorts/panel/ShortsResults.h"
#include "shorts/preview/ShortPreviewModel.h"
#include "speech/captions/Captions.h"
#include "studio/widgets/Palette.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace pellavo {

namespace {

// A document's shorts centre, hearing and captioning in the live captions' language,
// its made shorts opening in the studio's editor windows.
shorts::ShortsCenter& studioShorts(EditorDocument& doc, Captions& captions, AgentSetup& agents,
                                   AIChoiceStore& choices, VideoEditorWindows& windows) {
  shorts::ShortsCenter& center = shorts::shortsCenter(doc, windows.defaults(), agents, choices);
  center.openFolder = [&windows](const QString& folder) { windows.open(folder); };
  // With "Detect" the speech is analysed as "auto" and the search takes the
  // language Whisper tells; the short's captions need one of their own
  // until then: the interface's.
  center.speechSide.language = [&captions] { return captions.language(); };
  WhisperModel& whisper = captions.speechModel();
  center.speechSide.modelBusy = [&whisper] { return shorts::ShortsCenter::SpeechSide::busy(whisper); };
  center.speechSide.tools = [&whisper] { return SilenceCutter::Tools::standard(whisper); };
  center.captionLanguage = [&captions] {
    const QString spoken = captions.language();
    return spoken == Captions::detectLanguage() ? Captions::defaultLanguage(appLanguage()) : spoken;
  };
  return center;
}

// The harness's way into a find of the windowed studio ("shortfind=FOLDER"):
// the take or project opens in the video editor and, once the agents are
// known, its find starts with the engine in the settings, as the panel's button does.
void startHarnessFind(Captions& captions, AgentSetup& setup, AIChoiceStore& choices, VideoEditorWindows& windows) {
  const QHash<QString, QString>& options = uiSnapshotOptions();
  if (!options.contains(QStringLiteral("shortfind"))) return;
  const QString folder = options.value(QStringLiteral("shortfind"));
  QTimer::singleShot(0, qApp, [folder, &captions, &setup, &choices, &windows] {
    EditorWindow* window = windows.open(folder);
    if (!window) {
      logLine(QStringLiteral("[kisa] arama için açılamadı: ") + folder);
      return;
    }
    QPointer<EditorWindow> guard(window);
    auto* once = new QObject(window);
    const auto start = [guard, once, &setup, &captions, &choices, &windows] {
      if (!guard || once->property("started").toBool() || setup.scanning() || setup.phase() != AgentSetup::Phase::done)
        return;
      once->setProperty("started", true);
      once->deleteLater();
      studioShorts(guard->document(), captions, setup, choices, windows).run();
      logLine("[kisa] sınama araması başladı");
    };
    QObject::connect(&setup, &AgentSetup::changed, once, start);
    setup.startScan();
    start();
  });
}

// The harness's evening in little ("editorround=VIDEO", at "editorroundat"
// seconds after start, 1 unless given): a project of the video opens in the
// video editor, plays with the shorts panel open, and both close again, so
// that the idle bench measures what stays behind. With "editorroundfind" the
// panel also runs a find, plays the first short's preview and makes that
// short, which opens in an editor of its own and is exported from there
// before every editor closes; "captions" turns live captions on at the start.
void startHarnessEditorRound(Captions& captions, AgentSetup& agents, AIChoiceStore& choices,
                             VideoEditorWindows& windows) {
  const QString video = uiSnapshotOptions().value(QStringLiteral("editorround"));
  if (uiSnapshotOptions().contains(QStringLiteral("captions"))) captions.setEnabled(true);
  if (video.isEmpty()) return;
  bool given = false;
  const double at = uiSnapshotOptions().value(QStringLiteral("editorroundat")).toDouble(&given);
  const bool find = uiSnapshotOptions().contains(QStringLiteral("editorroundfind"));
  QTimer::singleShot(int(1000 * (given && at > 0 ? at : 1)), qApp, [video, find, &captions, &agents, &choices, &windows] {
    EditorWindow* window = windows.createProjectWithMedia({video});
    if (!window) {
      logLine(QStringLiteral("[kisa] düzenleyici turu açılamadı: ") + video);
      return;
    }
    window->player().play(1.0);
    window->view().openShorts();
    QPointer<EditorWindow> guard(window);
    const auto finish = [guard] {
      if (!guard) return;
      guard->view().closeShorts();
      guard->close();
      logLine("[kisa] düzenleyici turu bitti");
    };
    if (!find) {
      QTimer::singleShot(5000, window, finish);
      return;
    }
    // The find, the preview and the making each wait for the step before; a
    // step that does not come within two minutes still ends the round.
    shorts::ShortsCenter& center = studioShorts(window->document(), captions, agents, choices, windows);
    auto* steps = new QObject(window);
    const auto step = [guard, steps, &center, finish, &windows] {
      if (!guard) return;
      const int at = steps->property("step").toInt();
      if (at == 0 && center.state.kind == shorts::ShortsState::Kind::done && !center.results.empty()) {
        steps->setProperty("step", 1);
        if (auto* preview = guard->findChild<ShortPreviewModel*>()) preview->togglePlay();
        logLine("[kisa] sınama önizlemesi oynuyor");
        (void)center.make(center.results.front(), false);
      } else if (at == 0 && center.state.kind == shorts::ShortsState::Kind::failed) {
        logLine(QStringLiteral("[kisa] sınama araması olmadı: ") + center.state.text);
        steps->setProperty("step", 2);
        QTimer::singleShot(0, guard, finish);
      } else if (at == 1 && center.made.contains(center.results.front().id)) {
        logLine("[kisa] sınama kısası yapıldı");
        steps->setProperty("step", 2);
        EditorWindow* made = windows.open(center.made.value(center.results.front().id));
        if (!made) {
          QTimer::singleShot(0, guard, finish);
          return;
        }
        made->view().openExport();
        EditorExport& exporter = made->view().exporter();
        QPointer<EditorWindow> short_(made);
        QObject::connect(&exporter, &EditorExport::changed, steps, [guard, short_, &exporter, finish] {
          if (exporter.running() || !short_) return;
          logLine(exporter.finished() ? "[kisa] sınama kısası dışa aktarıldı" : "[kisa] sınama dışa aktarımı olmadı");
          short_->close();
          QTimer::singleShot(3000, guard, finish);
        });
        EditorDocument& doc = made->document();
        exporter.start(doc, EditorExportView::suggestedPath(doc), ExportJob::Codec::h264, doc.output());
      }
    };
    QObject::connect(&center, &shorts::ShortsCenter::changed, steps, step);
    QTimer::singleShot(1000, steps, [&center] { center.run(); });
    QTimer::singleShot(120000, steps, finish);
  });
}

}  // namespace

void wireShorts(Captions& captions, AgentSetup& agents, AIChoiceStore& choices, VideoEditorWindows& windows) {
  VideoEditorWindows::Services services = windows.services();
  services.captionLanguage = [&captions] { return captions.language(); };
  services.whisper = &captions.speechModel();
  // Deciding whether the button shows makes the document's controller, as opening it would.
  services.canFindShorts = [&captions, &agents, &choices, &windows](EditorDocument& doc) {
    return studioShorts(doc, captions, agents, choices, windows).canFindShorts();
  };
  services.shortsPanel = [&captions, &agents, &choices, &windows](EditorDocument& doc, EditorPlayer& player,
                                                                  PanelTones palette, std::function<void()> close,
                                                                  QWidget* parent) -> QWidget* {
    shorts::ShortsCenter& center = studioShorts(doc, captions, agents, choices, windows);
    // The panel's own preview model, made once with the panel and released with it; it
    // plays where the editor's sound plays.
    const auto sound = windows.services().soundDevice;
    auto* preview = new ShortPreviewModel(windows.frames(), sound ? sound() : std::nullopt);
    shorts::ShortsPanelEnvironment env;
    env.agents = &agents;
    env.whisper = &captions.speechModel();
    shorts::installResults(env, center, *preview, palette);
    auto* panel = new shorts::ShortsPanel(center, &player, palette, std::move(close), std::move(env), parent);
    preview->setParent(panel);
    return panel;
  };
  windows.setHooks(std::move(services));
  startHarnessFind(captions, agents, choices, windows);
  startHarnessEditorRound(captions, agents, choices, windows);
}

}  // namespace pellavo
