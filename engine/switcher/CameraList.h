#pragma once
// The switcher's cameras: the listed cameras (system cameras, action cameras
// the user added, simulated ones), their drivers, their power and sleep, and
// how hard the frame engine has to work. Owned by the switcher and reached
// through it; main thread only.

#include "engine/switcher/CameraInfo.h"
#include "engine/switcher/CameraProvider.h"
#include "engine/switcher/FrameEngineServices.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class Defaults;
class FrameStore;
class Switcher;
class SwitcherServices;
struct StudioScene;

// How often the layers' test pattern draws (seconds): at the frame rate
// while a picture drawn at that rate shows it, at the scene tiles' pace
// while only tiles do.
struct TestPatternRate {
  static constexpr double kFull = 0.033;
  static constexpr double kTile = 0.5;
};

class CameraList : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool camerasOff READ camerasOff WRITE setCamerasOff NOTIFY camerasOffChanged)
  Q_PROPERTY(bool camerasAutoSleep READ camerasAutoSleep WRITE setCamerasAutoSleep NOTIFY camerasAutoSleepChanged)
  Q_PROPERTY(bool camerasAsleep READ camerasAsleep NOTIFY camerasAsleepChanged)
  Q_PROPERTY(bool camerasPageVisible READ camerasPageVisible WRITE setCamerasPageVisible NOTIFY camerasPageVisibleChanged)

 public:
  static constexpr double kIdleDelay = 3;
  static constexpr double kSleepDelay = 15;
  static constexpr double kPhoneLook = 12;
  static constexpr int kKnownCameraLimit = 64;

  // Reads the stored camera settings; the list itself starts with start().
  CameraList(Switcher& switcher, Defaults& defaults, SwitcherServices& services, CameraProvider& provider,
             FrameEngineServices& compositor, FrameStore& frames);
  ~CameraList() override;

  // ---- The list.
  const std::vector<CameraInfo>& cameras() const { return cameras_; }
  void refreshCameras();
  // The system cameras any scene uses, seen or not: they keep their cards and their place among the remembered.
  QSet<QString> systemCamerasInUse() const;
  // The system cameras shown by a stage tile, the program, the preview, the editor or a guest scene: those that stream.
  QSet<QString> systemCamerasShown() const;
  bool isOnProgram(const QString& sourceID) const;
  const QHash<QString, QString>& knownSystemCameras() const { return knownSystemCameras_; }
  const QStringList& addedCameras() const { return addedCameras_; }
  QStringList restoreAddedCameras(const std::optional<std::vector<StudioScene>>& fileScenes);
  bool camerasPageVisible() const { return camerasPageVisible_; }
  void setCamerasPageVisible(bool value);
  // Shows an action camera's catalogue card as switched off.
  void showCameraOff(const QString& kind);
  void startDriver(const QString& kind);
  void stopDriver(const QString& kind);

  // ---- Action cameras and simulated cameras.
  // The kinds the add-camera menu offers, in its order.
  static QStringList addableCameras();
  // Whether the scene on program has a visible layer showing this camera.
  bool isCameraOnProgram(const QString& id) const { return isOnProgram(id); }
  void addCamera(const QString& kind);
  void removeCamera(const QString& kind);
  // Saves the network and hands it to the camera's drivers; the password is never logged.
  void sendWiFi(const QString& name, const QString& password, const QString& camera);
  void applyDriverReport(const DriverReport& report, const QString& kind);
  // What a driver of `kind` calls with each report, on any thread: the report
  // is applied on the main thread, and not at all once the switcher is gone.
  std::function<void(const DriverReport&)> reportSink(const QString& kind);
  bool simulationMode() const { return simulationMode_; }
  void setSimulationMode(bool on);
  void simulateCamera(const QString& id);
  // Cameras whose test pattern runs now.
  const QSet<QString>& testSources() const { return testSources_; }
  const QHash<QString, CameraInfo>& realCameraStates() const { return realCameraStates_; }

  // ---- Camera power and the engine's demand.
  bool camerasOff() const { return camerasOff_; }
  void setCamerasOff(bool off);
  const QSet<QString>& offCameras() const { return offCameras_; }
  void setCameraOff(const QString& id, bool on);
  bool camerasAutoSleep() const { return camerasAutoSleep_; }
  void setCamerasAutoSleep(bool value);
  bool camerasAsleep() const { return camerasAsleep_; }
  bool pictureInUse();
  void updateCameraSleep();
  void updateDemand();
  CompositorDemand demand() const { return demand_; }
  void visibilityChanged();

 signals:
  void camerasChanged();
  void camerasOffChanged();
  void offCamerasChanged();
  void camerasAutoSleepChanged();
  void camerasAsleepChanged();
  void addedCamerasChanged();
  void simulationModeChanged();
  void camerasPageVisibleChanged();

 private:
  friend class Switcher;
  // The added cameras' cards and drivers, and the provider's watch (at the switcher's start).
  void start(const std::optional<std::vector<StudioScene>>& fileScenes);
  // Starts the test pattern of the given source drawing every `period`
  // seconds (none ends it); a running one takes the new period.
  void showPattern(const QString& id, std::optional<double> period);
  void dropTestSources();
  // Refreshes the list when the system cameras the scenes use are no longer those last seen.
  void refreshIfUseChanged();
  void setCameras(std::vector<CameraInfo> list);
  void replaceCamera(const CameraInfo& card);
  void dropTestSource(const QString& id);
  void rememberSystemCameras(const std::vector<CameraDevice>& devices);
  void firstInstallRebind(const std::vector<CameraDevice>& devices);

  Switcher& switcher_;
  Defaults& defaults_;
  SwitcherServices& services_;
  CameraProvider& provider_;
  FrameEngineServices& compositor_;
  FrameStore& frames_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  std::vector<CameraInfo> cameras_;
  QHash<QString, QString> knownSystemCameras_;
  QStringList knownCameraOrder_;  // most recently seen first
  QSet<QString> usedSystemCameras_;
  QSet<QString> shownSystemCameras_;
  bool camerasOff_ = false;
  QSet<QString> offCameras_;
  bool camerasAutoSleep_ = true;
  bool camerasAsleep_ = false;
  bool camerasPageVisible_ = false;
  std::optional<double> idleSince_;
  QString lastWatched_;
  std::optional<double> unusedSince_;
  CompositorDemand demand_;
  QStringList addedCameras_;
  QHash<QString, CameraInfo> realCameraStates_;
  QSet<QString> realDriverIDs_;
  QSet<QString> testSources_;
  QHash<QString, double> patternPeriods_;  // of the patterns showPattern started, while they run
  bool simulationMode_ = false;
  std::optional<QSet<QString>> blocked_;  // the withheld set last handed to the frame store
};

}  // namespace pellavo
