#pragma once
// The studio's controller of the camera helper `pellavo-camera`: at launch it
// finds out whether a helper of our own version answers, starts one when none
// does, replaces one of another version (asking it to quit first), binds the
// feeder, and when the camera does not come up says why. Its one observable
// value, `state`, is what the output settings pane and the side rail show.

#include "app/vcam/Feeder.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QString>

#include <sys/types.h>

#include <memory>
#include <optional>

namespace pellavo {

class Defaults;
class FrameStore;

class VirtualCamera : public QObject {
  Q_OBJECT
  Q_PROPERTY(State state READ state NOTIFY stateChanged)

 public:
  // The eleven states the views know. needsApproval, disabled and
  // needsRelaunch have no cause on Linux; they come only from "vcamstate".
  enum class State {
    notInstalled,
    installing,
    needsApproval,
    ready,
    sending,
    needsRestart,
    stuck,
    disabled,
    needsRelaunch,
    repairing,
    failed
  };
  Q_ENUM(State)
  static QString toString(State state);
  static std::optional<State> fromString(const QString& text);

  struct Setup {
    QString helperPath;        // the pellavo-camera binary; beside ours by default
    QString folder;            // the runtime folder; camera::runtimeFolder() by default
    QString logPath;           // the helper's standard error; logs/camera.log by default
    QString expectedVersion;   // "<version>/<build>" of this studio
    FrameStore* store = nullptr;   // required: where the program picture is read
    Defaults* defaults = nullptr;  // required: the settings store
    double startWait = 15.0;   // for the helper to answer after a start
    double replaceWait = 16.0;
    double repairWait = 12.0;
    double quitWait = 4.0;     // for a replaced helper to end
    double termWait = 2.0;     // between SIGTERM and SIGKILL
    // The UI snapshot harness's options; uiSnapshotOptions() when not given.
    std::optional<QHash<QString, QString>> snapshotOptions;
  };

  // The studio's is one of its models.
  explicit VirtualCamera(Setup setup, QObject* parent = nullptr);
  ~VirtualCamera() override;

  State state() const { return state_; }
  const Setup& setup() const { return setup_; }
  // The text a `failed` state carries, already localized; empty otherwise.
  QString failureText() const { return failureText_; }

  // The launch check; the start task calls it once.
  void probe();
  // Starts the helper (from notInstalled or failed: the views' "install" and "retry").
  void install();
  // Only in stuck or needsRestart: ends the helper that does not answer and starts a new one.
  void repair();
  // Whether the last repair was less than 1800 s ago (a date in the future is not).
  bool repairedRecently() const;
  // No cause on Linux: nothing to do.
  void relaunchApp() {}
  // Whether another program watches; none when it cannot be told.
  std::optional<bool> clientWatching() const;

  // The studio quits: the feeder stops for good and the helper is let go
  // (it shows its placeholder). Runs on the application's aboutToQuit.
  void shutDown();

  Feeder& feeder() { return *feeder_; }
  // For tests: the pid of the helper holding the lock, when it is a pellavo-camera of ours.
  std::optional<pid_t> helperPid() const;

 signals:
  void stateChanged();

 private:
  void setState(State state, QString failure = {});
  bool tryBind();
  void startHelper();
  void awaitHelper(double seconds, bool afterRepair);
  void checkAwaiting();
  State diagnose(QString* failure);
  void replace(const camera::message::Hello& running);
  void watchFolder();
  void finishRepair();
  void helperGone();
  QString socketPath() const;

  Setup setup_;
  std::unique_ptr<Feeder> feeder_;
  State state_ = State::notInstalled;
  QString failureText_;
  QFileSystemWatcher* watcher_ = nullptr;
  // The running wait for the helper: its deadline on the wall clock, and whether it follows a repair.
  std::optional<qint64> awaitUntil_;
  bool awaitAfterRepair_ = false;
  QTimer* awaitTimer_ = nullptr;
  bool shutDown_ = false;
  // A helper of another version was asked to quit (once per controller); the old one may still be going.
  bool replaced_ = false;
  bool replacing_ = false;
};

}  // namespace pellavo
