#pragma once
// What the settings panes read and drive outside the switcher, each behind a
// small interface. The base forms are the services as they stand while their
// own subsystems are absent: the camera not installed, no microphone, idle
// and not recording, the stored privacy values shown but not changeable, no
// installed transition kits. Controls whose action is absent are disabled.

#include "support/UnsetNames.h"
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace pellavo {

class Defaults;
class Switcher;
struct SettingsServices;

// The page of a pane that another subsystem owns.
using SettingsPageMaker = std::function<QWidget*(Switcher& sw, SettingsServices& neighbours, QWidget* parent)>;

// The virtual camera's eleven states.
enum class VirtualCameraStep {
  notInstalled, installing, needsApproval, disabled, stuck, repairing, needsRelaunch, needsRestart, ready, sending,
  failed
};

struct VirtualCameraState {
  VirtualCameraStep step = VirtualCameraStep::notInstalled;
  QString failure;  // the text of `failed`, shown as it is
  bool operator==(const VirtualCameraState&) const = default;
};

class VirtualCameraSetupServices : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual VirtualCameraState state() const { return {}; }
  // False while this build has no installer: "Kur", "Onar", "Yeniden Dene" and "Yeniden Aç" stay disabled.
  virtual bool actionsAvailable() const { return false; }
  virtual void install() {}
  virtual void repair() {}
  virtual void relaunchApp() {}
 signals:
  void stateChanged();
};

// Whether a repair finished less than half an hour ago, from "vcam.repairedAt"
// (seconds since 1970, or an ISO 8601 date). A date ahead of `now` is a wrong
// clock or a bad value, not a recent repair.
bool repairedRecently(const Defaults& defaults, const QDateTime& now);

class VirtualMicServices : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual bool ready() const { return false; }
  virtual bool canInstall() const { return false; }
  virtual void install() {}
 signals:
  void readyChanged();
};

// The broadcast and the recording, for the rows that refuse changes while either runs.
class StudioActivity : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual bool live() const { return false; }
  virtual bool recording() const { return false; }
 signals:
  void changed();
};

// The secret guard. The base form reads the stored values and changes nothing.
class SecretGuardServices : public QObject {
  Q_OBJECT
 public:
  explicit SecretGuardServices(Defaults& defaults, QObject* parent = nullptr);
  virtual bool available() const { return false; }
  virtual bool on() const;
  virtual bool hard() const;
  virtual QStringList words() const;
  virtual void setEnabled(bool) {}
  virtual void setStrict(bool) {}
  virtual void setWords(const QStringList&) {}
 signals:
  // Posted on the main thread after each rescan that a settings change started.
  void changed();

 protected:
  Defaults& defaults_;
};

// Whether the studio's own windows appear in screen shares.
class ScreenShareServices : public QObject {
  Q_OBJECT
 public:
  explicit ScreenShareServices(Defaults& defaults, QObject* parent = nullptr);
  virtual bool available() const { return false; }
  virtual bool includeSelf() const;
  virtual void setIncludeSelf(bool) {}

 protected:
  Defaults& defaults_;
};

// What happens to crash reports: "ask", "always" or "never".
class CrashReportsServices : public QObject {
  Q_OBJECT
 public:
  explicit CrashReportsServices(Defaults& defaults, QObject* parent = nullptr);
  virtual bool available() const { return false; }
  virtual QString mode() const;
  virtual void setMode(const QString&) {}

 protected:
  Defaults& defaults_;
};

// An installed transition kit item as the transition pane lists it.
struct InstalledTransition {
  QString id;
  QString title;
  std::optional<QString> origin;  // none: the item has no index entry
  bool hasClip = false;
  int settingsCount = 0;
};

struct StoreCreator {
  QString displayName;
  bool official = false;
};

class TransitionKitServices {
 public:
  virtual ~TransitionKitServices() = default;
  // In the library's cache order.
  virtual std::vector<InstalledTransition> installed() const { return {}; }
  virtual std::optional<StoreCreator> creator(const QString& /*origin*/) const { return std::nullopt; }
  virtual void remove(const QString& /*id*/) {}
  // The item's settings card; `changed` runs after each edit. Null while there is none.
  virtual QWidget* makeItemSettings(const QString& /*id*/, std::function<void()> /*changed*/, QWidget* /*parent*/) {
    return nullptr;
  }
};

// The pairing block's first step: get the phone app, or pair.
enum class DeckStep { get, pair };

class RemoteServerServices : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual bool enabled() const = 0;
  virtual void setEnabled(bool on) = 0;
  virtual bool everPaired() const = 0;
  virtual QWidget* makePairingBlock(DeckStep step, QWidget* parent) = 0;
 signals:
  void enabledChanged();
};

struct SettingsServices {
  // The base forms over `defaults`.
  explicit SettingsServices(Defaults& defaults);

  Defaults* defaults;
  std::shared_ptr<VirtualCameraSetupServices> camera;
  std::shared_ptr<VirtualMicServices> microphone;
  std::shared_ptr<StudioActivity> activity;
  std::shared_ptr<SecretGuardServices> secretGuard;
  std::shared_ptr<ScreenShareServices> screenShare;
  std::shared_ptr<CrashReportsServices> crashReports;
  std::shared_ptr<TransitionKitServices> transitionKits;
  std::shared_ptr<RemoteServerServices> remote;  // none: the remote pane is not in this build
  // Plays the launch film again at once; empty while the film has no player.
  std::function<void()> playLaunchFilm;
  // The account button at the page's top trailing corner; empty: nothing there.
  std::function<QWidget*(QWidget* parent)> makeAccountButton;
  // The general pane's card of the on-device speech model; empty: no card.
  std::function<QWidget*(QWidget* parent)> makeSpeechModelCard;
  // Starts a new instance and quits this one.
  std::function<void()> relaunch;
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
  // The pages other subsystems own, by pane (registerSettingsPage).
  QHash<int, SettingsPageMaker> pages;
  // The members still empty or in their base forms, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"defaults", bool(defaults)},
                       {"camera", installed(camera, bases_.camera)},
                       {"microphone", installed(microphone, bases_.microphone)},
                       {"activity", installed(activity, bases_.activity)},
                       {"secretGuard", installed(secretGuard, bases_.secretGuard)},
                       {"screenShare", installed(screenShare, bases_.screenShare)},
                       {"crashReports", installed(crashReports, bases_.crashReports)},
                       {"transitionKits", installed(transitionKits, bases_.transitionKits)},
                       {"remote", bool(remote)},
                       {"playLaunchFilm", bool(playLaunchFilm)},
                       {"makeAccountButton", bool(makeAccountButton)},
                       {"makeSpeechModelCard", bool(makeSpeechModelCard)},
                       {"relaunch", bool(relaunch)}});
  }

 private:
  template <typename T>
  static bool installed(const std::shared_ptr<T>& member, const void* base) {
    return member && member.get() != base;
  }
  // The base forms the constructor made.
  struct Bases {
    const void* camera;
    const void* microphone;
    const void* activity;
    const void* secretGuard;
    const void* screenShare;
    const void* crashReports;
    const void* transitionKits;
  } bases_;
};

}  // namespace pellavo
