/*
 * Gives the shell's tests models they can steer and inspect. A test sets public fields such as
 * `studio`, `live` or `pending`, runs shell code against the model interfaces, then reads the
 * journal or the values that some fakes keep themselves. FakeWorld owns one of each and hands out
 * their addresses through neighbours(). Setters that emit changed() store the new value first, so
 * a listener that reads the model back sees it.
 */
#pragma once
// Recording stand-ins for the shell's neighbours: each call appends its name
// to one shared journal, so a test can check what ran and in which order.

#include "app/shell/Neighbours.h"

#include <QCoroSignal>

#include <string>
#include <vector>

namespace pellavo::test {

using Journal = std::vector<std::string>;

// Matches whole entries, so "program:shot1" is not found through "program:shot11".
inline bool contains(const Journal& journal, const std::string& entry) {
  return std::find(journal.begin(), journal.end(), entry) != journal.end();
}

class FakeSwitcher : public SwitcherModel {
 public:
  explicit FakeSwitcher(Journal& j) : j_(j) {}
  bool studioMode() const override { return studio; }
  // Besides recording, this runs the base implementation, so section() really changes and tests
  // can read it afterwards.
  void setSection(AppSection s) override { j_.push_back("section:" + sectionTitle(s).toStdString()); SwitcherModel::setSection(s); }
  void goToScene(const QString& id) override { j_.push_back("program:" + id.toStdString()); }
  void setPreviewScene(const QString& id) override { j_.push_back("preview:" + id.toStdString()); }
  void editProgramScene() override { j_.push_back("editProgram"); }
  std::vector<Shot> visibleShots() const override { return shots; }
  // Records the attempt before looking at the history, so a refused undo also shows up in the
  // journal. With historySteps = 1 the first call returns true, the second returns false, and the
  // journal holds two entries. Undo and redo draw on the same counter.
  bool undoOrRedo(bool undo) override {
    j_.push_back(undo ? "sceneUndo" : "sceneRedo");
    if (historySteps == 0) return false;
    --historySteps;
    return true;
  }
  // The result says whether there was a selection to act on; the menus answer false with a beep.
  bool copySelectedLayers() override { j_.push_back("copyLayers"); return selection; }
  bool duplicateSelectedLayers() override { j_.push_back("duplicateLayers"); return selection; }
  void syncCaptionLayers() override { j_.push_back("captions"); }

  bool studio = false;
  bool selection = false;
  int historySteps = 0;
  std::vector<Shot> shots;

 private:
  Journal& j_;
};

class FakeAccount : public AccountModel {
 public:
  Gate gate() const override { return current; }
  void setGate(Gate g) { current = g; emit changed(); }
  // Addresses are kept as text in the order of arrival, apart from the journal, so a test can
  // compare the whole list.
  void handleAuthURL(const QUrl& url) override { urls.append(url.toString()); }
  Gate current = Gate::studio;
  QStringList urls;
};

class FakeReview : public ReviewModel {
 public:
  explicit FakeReview(Journal& j) : j_(j) {}
  int64_t windowRequest() const override { return request; }
  // The number grows with every request, so a listener can tell a repeated request from one it has
  // already handled.
  void raise() { ++request; emit changed(); }
  void setSwitcher(SwitcherModel*) override { j_.push_back("review.sw"); }
  void openFromURL(const QUrl& url) override { urls.append(url.toString()); }
  int64_t request = 0;
  QStringList urls;

 private:
  Journal& j_;
};

class FakeCrash : public CrashModel {
 public:
  explicit FakeCrash(Journal& j) : j_(j) {}
  bool hasPending() const override { return pending; }
  void setPending(bool p) { pending = p; emit changed(); }
  void check() override { j_.push_back("crash.check"); }
  void showPrompt() override { j_.push_back("crash.show"); }
  void closePrompt() override { j_.push_back("crash.close"); }
  bool pending = false;

 private:
  Journal& j_;
};

class FakeAudio : public AudioModel {
 public:
  explicit FakeAudio(Journal& j) : j_(j) {}
  void toggleMasterMute() override { j_.push_back("mute"); }
  void startWhenReady() override { j_.push_back("audio"); }

 private:
  Journal& j_;
};

// The launch film and the moderation scopes end when the test says so.
class FakeServices : public StartServices {
  Q_OBJECT
 public:
  explicit FakeServices(Journal& j) : j_(j) {}
  // A QCoro task runs at once up to its first suspension, so "film:start" is in the journal when
  // the call returns. "film:end" follows after the test emits filmEnded. The signal must be
  // emitted while the coroutine waits, because an earlier emission is not remembered.
  QCoro::Task<> playLaunchFilm() override {
    j_.push_back("film:start");
    co_await qCoro(this, &FakeServices::filmEnded);
    j_.push_back("film:end");
  }
  // Works like the film but waits for its own signal, so a test can finish the two in either order
  // and see what the shell held back.
  QCoro::Task<> loadModerationScopes() override {
    j_.push_back("scopes:start");
    co_await qCoro(this, &FakeServices::scopesLoaded);
    j_.push_back("scopes:end");
  }
  void probeVirtualCamera() override { j_.push_back("vcam"); }
  void startDataSources() override { j_.push_back("datasources"); }
  void installCanvasZoom(SwitcherModel&) override { j_.push_back("zoom"); }
  void registerUploadedFonts() override { j_.push_back("fonts"); }
  void offerMove() override { j_.push_back("offerMove"); }
  void rehearseUpdateForSnapshot() override { j_.push_back("rehearse"); }
 signals:
  void filmEnded();
  void scopesLoaded();

 private:
  Journal& j_;
};

class FakeEditorTools : public EditorToolsModel {
 public:
  explicit FakeEditorTools(Journal& j) : j_(j) {}
  void install(SwitcherModel&) override { j_.push_back("editorShortcuts"); }
  bool isEditorFocused() const override { return focused; }
  bool focused = false;

 private:
  Journal& j_;
};

class FakeServer : public ServerModel {
 public:
  // The name keeps two servers apart in the shared journal: "remote.start" and "control.start"
  // come from the same method.
  FakeServer(Journal& j, std::string name) : j_(j), name_(std::move(name)) {}
  bool enabled() const override { return on; }
  // The pointer is kept as well as recorded, so a test can check which switcher was given, or that
  // it was null.
  void setSwitcher(SwitcherModel* sw) override { j_.push_back(name_ + ".sw"); given = sw; }
  void start() override { j_.push_back(name_ + ".start"); }
  bool on = false;
  SwitcherModel* given = nullptr;

 private:
  Journal& j_;
  std::string name_;
};

class FakeMoments : public MomentModel {
 public:
  explicit FakeMoments(Journal& j) : j_(j) {}
  std::vector<MomentButton> tapMoments() const override { return taps; }
  std::vector<MomentButton> holdMoments() const override { return holds; }
  void fire(const QString& id) override { j_.push_back("fire:" + id.toStdString()); }
  void start() override { j_.push_back("moments"); }
  std::vector<MomentButton> taps, holds;

 private:
  Journal& j_;
};

// Keeps a real open or closed state, so code that toggles the page takes the right branch on its
// next call. An empty `page` means that no page has been chosen.
class FakePages : public PageModel {
 public:
  explicit FakePages(Journal& j) : j_(j) {}
  bool isOpen() const override { return open_; }
  bool closeUp() const override { return true; }
  void setSceneCloseUp(bool on) override { j_.push_back(on ? "pageScene.closeUp" : "pageScene.wide"); }
  std::optional<QString> chosenPage() const override { return page; }
  void open(const QString& p) override { j_.push_back("page.open:" + p.toStdString()); open_ = true; }
  void close() override { j_.push_back("page.close"); open_ = false; }
  void playActions(const std::vector<PageAction>& actions) override { j_.push_back("page.play:" + std::to_string(actions.size())); }
  void loadCursorImages() override { j_.push_back("cursors"); }
  // Finishes without suspending, so the caller can go on at once; unlike the film it needs no
  // signal from the test.
  QCoro::Task<> warmUp() override {
    j_.push_back("warmUp:start");
    co_return;
  }
  std::optional<QString> page;

 private:
  Journal& j_;
  bool open_ = false;
};

class FakeGuests : public GuestModel {
 public:
  explicit FakeGuests(Journal& j) : j_(j) {}
  void setShowInvite(bool) override { j_.push_back("invite"); }
  void sendAllBackstage() override { j_.push_back("backstage"); }
  int liveGuestCount() const override { return live; }
  int live = 0;

 private:
  Journal& j_;
};

// Has no journal: the open state is the whole record, and changed() lets the menus update their
// title.
class FakeLiveWidget : public LiveWidgetModel {
 public:
  bool isOpen() const override { return open_; }
  void open() override { open_ = true; emit changed(); }
  void close() override { open_ = false; emit changed(); }

 private:
  bool open_ = false;
};

// Counts in an atomic instead of writing to the journal, because the contention test calls
// rescanAll from eight threads and a std::vector cannot take unsynchronised appends.
class FakeSecretGuard : public SecretGuardModel {
 public:
  void rescanAll() override { rescans.fetch_add(1); }
  std::atomic<int> rescans{0};
};

class FakeVideoEditor : public VideoEditorModel {
 public:
  explicit FakeVideoEditor(Journal& j) : j_(j) {}
  void open(const QString& r) override { j_.push_back("video.open:" + r.toStdString()); }
  void newProject() override { j_.push_back("video.new"); }
  void openVideos() override { j_.push_back("video.openVideos"); }
  void openRecordingOrProject() override { j_.push_back("video.openRecording"); }
  bool chooseMediaFilesFor(QWidget*) override { return false; }

 private:
  Journal& j_;
};

// An empty `take` means there is no last recording, which removes the matching item from the file
// menu.
class FakeRecords : public RecordModel {
 public:
  std::optional<QString> lastTake() const override { return take; }
  std::optional<QString> take;
};

// Every neighbour as a recording fake, wired into one Neighbours value.
struct FakeWorld {
  // Declared before the fakes that hold a reference to it, so it is built first and destroyed
  // last.
  Journal journal;
  FakeSwitcher sw{journal};
  FakeAccount account;
  FakeReview review{journal};
  FakeCrash crash{journal};
  FakeAudio audio{journal};
  FakeServices services{journal};
  FakeEditorTools editorTools{journal};
  FakeServer remote{journal, "remote"};
  FakeServer control{journal, "control"};
  FakeMoments moments{journal};
  FakePages pages{journal};
  FakeGuests guests{journal};
  FakeLiveWidget liveWidget;
  FakeSecretGuard secretGuard;
  FakeVideoEditor videoEditor{journal};
  FakeRecords records;

  // The result holds plain pointers into this object, so the world must outlive whatever receives
  // it. The switcher is not among them, because the menus take it as a separate reference. A test
  // can set single pointers to null in its copy to leave a model out.
  ShellServices neighbours() {
    ShellServices n;
    n.account = &account;
    n.review = &review;
    n.crash = &crash;
    n.audio = &audio;
    n.services = &services;
    n.editorTools = &editorTools;
    n.remote = &remote;
    n.control = &control;
    n.moments = &moments;
    n.pages = &pages;
    n.guests = &guests;
    n.liveWidget = &liveWidget;
    n.secretGuard = &secretGuard;
    n.videoEditor = &videoEditor;
    n.records = &records;
    return n;
  }
};

}  // namespace pellavo::test
