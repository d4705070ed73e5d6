#pragma once
// The editor's windows: one top-level window per recording or project
// folder, registered under the folder's canonical path. The window owns the
// folder's document and player; closing it closes the player (the document
// saves itself after every change). The editor's keys are one filter on the
// application that serves every editor window.

#include "support/UnsetNames.h"
#include "audio/devices/AudioDevice.h"
#include "editor/export/EditorExport.h"
#include "editor/export/EditorExportView.h"
#include "studio/widgets/Palette.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;

namespace pellavo {

class AudioCenter;
class Defaults;
class EditorDocument;
struct EditorClipboard;
class EditorEffects;
struct EditorLibraries;
class EditorPlayer;
class FrameStore;
class EditorView;
class InspectorFolds;
struct KitSetting;
class SilenceCutter;
class VideoEditorWindows;
class Switcher;
class WhisperModel;

class EditorWindow final : public QWidget {
  Q_OBJECT
 public:
  // The document's silence cutter comes along when it prepared the document
  // (a short's first opening); the window makes one otherwise. `windows`
  // registers it and outlives it.
  EditorWindow(VideoEditorWindows& windows, std::unique_ptr<EditorDocument> doc, std::optional<AudioDevice> device,
               EditorExportView::ChoosePath chooseExport, std::unique_ptr<SilenceCutter> silence = nullptr);
  ~EditorWindow() override;

  EditorDocument& document() { return *doc_; }
  EditorPlayer& player() { return *player_; }
  EditorView& view() { return *view_; }
  SilenceCutter& silence() { return *silence_; }
  const QString& folder() const { return folder_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  VideoEditorWindows& windows_;
  QString folder_;
  std::unique_ptr<EditorDocument> doc_;
  std::unique_ptr<EditorPlayer> player_;
  std::unique_ptr<SilenceCutter> silence_;  // before the document goes
  // The window's own shut sections where nothing installed the studio's (the editor's tests and labs).
  std::unique_ptr<InspectorFolds> ownFolds_;
  EditorView* view_ = nullptr;
};

// The windows open now, by folder, with the hooks they meet the desktop and
// the studio through and the key filter that serves them all. The studio's
// is one of its models, filled by the wiring; labs and tests make their own.
// Main thread only.
class VideoEditorWindows {
 public:
  // How the windows meet the desktop; tests replace the alert and the chooser.
  struct Services {
    std::function<void(const QString& message, const QString& detail)> alert;
    EditorExportView::ChoosePath chooseExport;
    std::function<std::optional<AudioDevice>()> soundDevice;
    // The shorts feature sits above the editor: whether a document's recording
    // can be searched for shorts (the top bar's button), and the panel laid
    // over the window's content; `close` takes it away again.
    std::function<bool(EditorDocument&)> canFindShorts;
    std::function<QWidget*(EditorDocument&, EditorPlayer&, PanelTones, std::function<void()> close, QWidget* parent)>
        shortsPanel;
    // The studio's engine, whose device that keeps dropping out the viewer marks.
    AudioCenter* audio = nullptr;
    // The language the silence cutter hears speech in: the live captions'.
    std::function<QString()> captionLanguage = {};
    // The studio's speech model, through which the silence cutter hears with Whisper; none, without it.
    WhisperModel* whisper = nullptr;
    // The studio's effects catalogue, one for every window.
    EditorEffects* effects = nullptr;
    // The studio's kit libraries, which every document opened here reads.
    const EditorLibraries* libraries = nullptr;
    // The studio's editor clipboard, which every document opened here copies into and pastes from.
    EditorClipboard* clipboard = nullptr;
    // The studio's shut inspector sections, which every window shows alike.
    InspectorFolds* folds = nullptr;
    // A moment's kit settings card in the inspector, with the studio's item settings behind it.
    std::function<QWidget*(const QString& itemID, const std::vector<KitSetting>& settings, std::function<void()> changed)>
        kitSettingsCard;
    // The running studio's switcher, whose scenes the inspector offers a scene clip; none without it.
    std::function<Switcher*()> studio = {};
    // The members still empty, for the start-up wiring check.
    QStringList unset() const {
      return unsetNames({{"alert", bool(alert)},
                         {"chooseExport", bool(chooseExport)},
                         {"soundDevice", bool(soundDevice)},
                         {"canFindShorts", bool(canFindShorts)},
                         {"shortsPanel", bool(shortsPanel)},
                         {"audio", audio != nullptr},
                         {"captionLanguage", bool(captionLanguage)},
                         {"whisper", whisper != nullptr},
                         {"effects", effects != nullptr},
                         {"libraries", libraries != nullptr},
                         {"clipboard", clipboard != nullptr},
                         {"folds", folds != nullptr},
                         {"kitSettingsCard", bool(kitSettingsCard)},
                         {"studio", bool(studio)}});
    }
  };

  // The windows keep their panels' widths and the editor's switches in `defaults`; their players present
  // into `frames`, which outlives them.
  VideoEditorWindows(Defaults& defaults, FrameStore& frames);
  VideoEditorWindows(Defaults& defaults, FrameStore& frames, Services hooks);
  // Closes the windows still open (their documents save) and takes the key filter off.
  ~VideoEditorWindows();
  VideoEditorWindows(const VideoEditorWindows&) = delete;
  VideoEditorWindows& operator=(const VideoEditorWindows&) = delete;

  void setHooks(Services hooks);
  const Services& services() const { return hooks_; }
  Defaults& defaults() const { return defaults_; }
  FrameStore& frames() const { return frames_; }

  // Opens the folder in its window, or brings its window forward. None (after
  // an alert) when the folder is no recording or project or does not open.
  EditorWindow* open(const QString& folder, std::optional<QRect> frame = std::nullopt);
  EditorWindow* window(const QString& folder) const;
  bool isEditorWindow(const QWidget* window) const;
  EditorWindow* editor(const QWidget* window) const;
  // The windows open now (tests, the studio's close).
  std::vector<EditorWindow*> all() const;
  // Deletes every window made here, a closed one whose deletion is still due
  // too, so that their documents save while what they read is still there.
  void closeAll();

  // The folder panel, starting in `startFolder`, then `open` of the chosen folder.
  EditorWindow* openRecordingOrProject(const QString& startFolder);

  // A new empty project in the projects folder, opened; none after an alert.
  EditorWindow* newProject();
  // The file panel for videos and sounds, then `createProjectWithMedia` of the chosen files.
  EditorWindow* newProjectFromVideos();
  // A project placing `files` in their order, titled after the first, opened;
  // none after an alert.
  EditorWindow* createProjectWithMedia(const QStringList& files);
  // The panel's filter: every video and sound type the system knows.
  static QString mediaNameFilter();

  // The close handler: forgets the window of the folder.
  void windowWillClose(const QString& folder);
  // A document's silence cutter, hearing in the language the hooks name.
  std::unique_ptr<SilenceCutter> newSilenceCutter(EditorDocument& doc) const;

  void installKeyMonitor();
  // True when the key was the editor's.
  static bool handleKey(EditorWindow& window, const QKeyEvent& event);
  static std::vector<double> editPoints(const EditorDocument& doc);
  static double nextEditPoint(const EditorDocument& doc);
  static double previousEditPoint(const EditorDocument& doc);
  static void toggleMute(EditorDocument& doc);
  static void playSelection(EditorDocument& doc, EditorPlayer& player);

 private:
  void alert(const QString& message, const QString& detail) const;
  const EditorLibraries& libraries() const;

  QMap<QString, QPointer<EditorWindow>> registry_;
  // Every window made here, closed ones too until they are deleted: none may outlive the registry it tells.
  std::vector<QPointer<EditorWindow>> made_;
  Defaults& defaults_;
  FrameStore& frames_;
  Services hooks_;
  std::unique_ptr<QObject> keys_;  // the key filter on the application, once a window opened
};
}  // namespace pellavo
