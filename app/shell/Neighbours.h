#pragma once
// What the application shell uses of the studio's other subsystems. Each
// neighbour is a small interface whose base form is the null one: it keeps the
// behaviour of a subsystem that is not there yet (a service returns at once, a
// list is empty, the gate lets the studio through). A subsystem plugs in by
// deriving from its interface; the menus disable an item whose model is absent.

#include "support/UnsetNames.h"
#include "engine/switcher/AppSection.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace pellavo {


// Observed neighbours tell the shell when something its menus or views read
// has changed.
class Neighbour : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
 signals:
  void changed();
};

struct Shot {
  QString id;
  QString name;
};

// The root studio model as the shell sees it.
class SwitcherModel : public Neighbour {
 public:
  virtual bool isEditing() const { return editing_; }
  virtual void setEditing(bool on) { if (editing_ != on) { editing_ = on; emit changed(); } }
  virtual bool camerasOff() const { return camerasOff_; }
  virtual void setCamerasOff(bool off) { if (camerasOff_ != off) { camerasOff_ = off; emit changed(); } }
  virtual bool studioMode() const { return false; }
  virtual AppSection section() const { return section_; }
  virtual void setSection(AppSection s) { if (section_ != s) { section_ = s; emit changed(); } }
  virtual void goToScene(const QString&) {}
  virtual void setPreviewScene(const QString&) {}
  virtual void editProgramScene() {}
  virtual std::vector<Shot> visibleShots() const { return {}; }
  // False when there was nothing to undo or redo (or nothing to act on).
  virtual bool undoOrRedo(bool /*undo*/) { return false; }
  virtual bool cutSelectedLayers() { return false; }
  virtual bool copySelectedLayers() { return false; }
  virtual bool pasteLayers() { return false; }
  virtual bool duplicateSelectedLayers() { return false; }
  virtual bool removeSelectedLayers(bool /*includeLocked*/) { return false; }
  virtual bool selectAllLayers() { return false; }
  virtual bool groupSelectedLayers() { return false; }
  virtual bool ungroupSelectedLayers() { return false; }
  virtual void syncCaptionLayers() {}

 private:
  bool editing_ = false;
  bool camerasOff_ = false;
  AppSection section_ = AppSection::stage;
};

enum class Gate { suspended, deleted, updateRequired, studio, signIn, unreachable };

class AccountModel : public Neighbour {
 public:
  virtual Gate gate() const { return Gate::studio; }
  virtual void handleAuthURL(const QUrl&) {}
};

class ReviewModel : public Neighbour {
 public:
  virtual int64_t windowRequest() const { return 0; }
  virtual void setSwitcher(SwitcherModel*) {}
  virtual void openFromURL(const QUrl&) {}
};

class CrashModel : public Neighbour {
 public:
  virtual bool hasPending() const { return false; }
  virtual void check() {}
  virtual void showPrompt() {}
  virtual void closePrompt() {}
};

class AudioModel : public Neighbour {
 public:
  virtual bool masterMuted() const { return false; }
  virtual void toggleMasterMute() {}
  virtual void startWhenReady() {}
};

class LiveWidgetModel : public Neighbour {
 public:
  virtual bool isOpen() const = 0;
  virtual void open() = 0;
  virtual void close() = 0;
};

class GuestModel : public Neighbour {
 public:
  virtual void setShowInvite(bool) = 0;
  virtual void sendAllBackstage() = 0;
  virtual int liveGuestCount() const = 0;
};

class RecordModel : public Neighbour {
 public:
  virtual std::optional<QString> lastTake() const = 0;
};

// The secret guard's settings that the blur switch touches. `lock` guards
// `all` and `generation`.
class SecretGuardModel : public Neighbour {
 public:
  std::mutex lock;
  bool all = false;
  int64_t generation = 0;
  virtual void rescanAll() {}
};

class VideoEditorModel : public Neighbour {
 public:
  virtual void open(const QString& recording) = 0;
  virtual void newProject() = 0;
  virtual void openVideos() = 0;
  virtual void openRecordingOrProject() = 0;
  // True when `window` shows a video-editor document; then its media import runs.
  virtual bool chooseMediaFilesFor(QWidget* window) = 0;
  // Shows the export of the edit open now (or says what to open first).
  virtual void exportEdit() {}
};

// A moment as the studio menu lists it (the kit moment itself is kits/moments/Moment).
struct MomentButton {
  QString id;
  QString title;
  std::optional<QChar> holdKey;  // hold moments only
};

class MomentModel : public Neighbour {
 public:
  virtual std::vector<MomentButton> tapMoments() const = 0;
  virtual std::vector<MomentButton> holdMoments() const = 0;
  virtual void fire(const QString& id) = 0;
  virtual void start() = 0;
};

enum class PageAction { like, subscribe, comment };

class PageModel : public Neighbour {
 public:
  virtual bool isOpen() const = 0;
  virtual bool closeUp() const = 0;
  virtual void setSceneCloseUp(bool) = 0;
  virtual std::optional<QString> chosenPage() const = 0;
  virtual void open(const QString& page) = 0;
  virtual void close() = 0;
  virtual void playActions(const std::vector<PageAction>&) = 0;
  virtual void loadCursorImages() = 0;
  virtual QCoro::Task<> warmUp() = 0;
};

// The scene editor's tools: its keyboard monitor and which windows show it.
class EditorToolsModel : public Neighbour {
 public:
  virtual void install(SwitcherModel&) {}
  // The key window shows the scene editor and no text widget has the focus.
  virtual bool isEditorFocused() const;
  virtual bool isEditorWindow(const QWidget* window) const;
};

// Listeners the user switches on in the settings.
class ServerModel : public Neighbour {
 public:
  virtual bool enabled() const { return false; }
  virtual void setSwitcher(SwitcherModel*) {}
  virtual void start() {}
};

// Scheduled-stream reminders, started before the windows.
class StreamPlansModel : public Neighbour {
 public:
  virtual void loadDemo() {}
  virtual void start() {}
};

// The studio's remaining start-up services, one call each.
class StartServices : public Neighbour {
 public:
  virtual QCoro::Task<> playLaunchFilm();
  virtual void probeVirtualCamera() {}
  virtual QCoro::Task<> loadModerationScopes();
  virtual void startDataSources() {}
  virtual void installCanvasZoom(SwitcherModel&) {}
  virtual void registerUploadedFonts() {}
  virtual void offerMove() {}
  virtual void rehearseUpdateForSnapshot() {}

  // True the first time only: the start task runs once for these services,
  // however often a window shows the studio.
  bool claimStart() { return !std::exchange(started_, true); }

 private:
  bool started_ = false;
};

// Every neighbour the shell talks to. Pointers that stay null are models that
// do not exist (their menu items are disabled); the rest default to null forms.
struct ShellServices {
  AccountModel* account = nullptr;
  ReviewModel* review = nullptr;
  CrashModel* crash = nullptr;
  AudioModel* audio = nullptr;
  StartServices* services = nullptr;
  EditorToolsModel* editorTools = nullptr;
  ServerModel* remote = nullptr;
  ServerModel* control = nullptr;
  StreamPlansModel* plans = nullptr;
  LiveWidgetModel* liveWidget = nullptr;
  GuestModel* guests = nullptr;
  RecordModel* records = nullptr;
  SecretGuardModel* secretGuard = nullptr;
  VideoEditorModel* videoEditor = nullptr;
  MomentModel* moments = nullptr;
  PageModel* pages = nullptr;

  // Fills every service pointer still null with its shared null form.
  ShellServices withNullForms() const;
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"account", bool(account)},
                       {"review", bool(review)},
                       {"crash", bool(crash)},
                       {"audio", bool(audio)},
                       {"services", bool(services)},
                       {"editorTools", bool(editorTools)},
                       {"remote", bool(remote)},
                       {"control", bool(control)},
                       {"plans", bool(plans)},
                       {"liveWidget", bool(liveWidget)},
                       {"guests", bool(guests)},
                       {"records", bool(records)},
                       {"secretGuard", bool(secretGuard)},
                       {"videoEditor", bool(videoEditor)},
                       {"moments", bool(moments)},
                       {"pages", bool(pages)}});
  }
};

}  // namespace pellavo
