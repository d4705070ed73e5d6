#include "app/wiring/ShortsWiring.h"

#include "agent/core/AgentSetup.h"
#include "editor/document/EditorDocument.h"
#include "editor/player/EditorPlayer.h"
#include "editor/window/EditorView.h"
#include "editor/window/VideoEditorWindows.h"
#include "shorts/engine/ShortsCenter.h"
#include "shorts/panel/ShortsPanel.h"
#include "shorts/panel/ShortsResults.h"
#include "shorts/preview/ShortPreviewModel.h"
#include "support/DiagnosticOptions.h"
#include "support/LogLine.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace pellavo {

namespace {

// The harness's way into a find of the windowed studio ("shortfind=FOLDER"):
// the take or project opens in the video editor and, once the agents are
// known, its find starts with the engine in the settings, as the panel's button does.
void startHarnessFind() {
  const QHash<QString, QString>& options = uiSnapshotOptions();
  if (!options.contains(QStringLiteral("shortfind"))) return;
  const QString folder = options.value(QStringLiteral("shortfind"));
  QTimer::singleShot(0, qApp, [folder] {
    EditorWindow* window = VideoEditorWindows::open(folder);
    if (!window) {
      logLine(QStringLiteral("[kisa] arama için açılamadı: ") + folder);
      return;
    }
    QPointer<EditorWindow> guard(window);
    AgentSetup& setup = AgentSetup::shared();
    auto* once = new QObject(window);
    const auto start = [guard, once, &setup] {
      if (!guard || once->property("started").toBool() || setup.scanning() || setup.phase() != AgentSetup::Phase::done)
        return;
      once->setProperty("started", true);
      once->deleteLater();
      shorts::shortsCenter(guard->document()).run();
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
// that the idle bench measures what stays behind.
void startHarnessEditorRound() {
  const QString video = uiSnapshotOptions().value(QStringLiteral("editorround"));
  if (video.isEmpty()) return;
  bool given = false;
  const double at = uiSnapshotOptions().value(QStringLiteral("editorroundat")).toDouble(&given);
  QTimer::singleShot(int(1000 * (given && at > 0 ? at : 1)), qApp, [video] {
    EditorWindow* window = VideoEditorWindows::createProjectWithMedia({video});
    if (!window) {
      logLine(QStringLiteral("[kisa] düzenleyici turu açılamadı: ") + video);
      return;
    }
    window->player().play(1.0);
    window->view().openShorts();
    QTimer::singleShot(5000, window, [window] {
      window->view().closeShorts();
      window->close();
      logLine("[kisa] düzenleyici turu bitti");
    });
  });
}

}  // namespace

void wireShorts() {
  VideoEditorWindows::Services services = VideoEditorWindows::services();
  // Deciding whether the button shows makes the document's controller, as opening it would.
  services.canFindShorts = [](EditorDocument& doc) { return shorts::shortsCenter(doc).canFindShorts(); };
  services.shortsPanel = [](EditorDocument& doc, EditorPlayer& player, EditorPalette palette,
                            std::function<void()> close, QWidget* parent) -> QWidget* {
    shorts::ShortsCenter& center = shorts::shortsCenter(doc);
    // The panel's own preview model, made once with the panel and released with it; it
    // plays where the editor's sound plays.
    const auto sound = VideoEditorWindows::services().soundDevice;
    auto* preview = new ShortPreviewModel(sound ? sound() : std::nullopt);
    shorts::ShortsPanelEnvironment env;
    shorts::installResults(env, center, *preview, palette);
    auto* panel = new shorts::ShortsPanel(center, &player, palette, std::move(close), std::move(env), parent);
    preview->setParent(panel);
    return panel;
  };
  VideoEditorWindows::setHooks(std::move(services));
  startHarnessFind();
  startHarnessEditorRound();
}

}  // namespace pellavo
