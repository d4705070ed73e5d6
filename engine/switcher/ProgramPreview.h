#pragma once
// The switcher's program and preview: which scene is on air and which one is
// next, takes with their transitions, and the output and transition
// settings. Owned by the switcher and reached through it; main thread only.

#include "output/settings/OutputSettings.h"
#include "engine/switcher/FrameEngineServices.h"
#include "engine/switcher/SwitcherTimers.h"
#include "engine/switcher/Transitions.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class Defaults;
class Switcher;
class SwitcherServices;

class ProgramPreview : public QObject {
  Q_OBJECT
  Q_PROPERTY(QUuid programSceneID READ programSceneUUID NOTIFY programSceneIDChanged)
  Q_PROPERTY(QUuid previewSceneID READ previewSceneUUID NOTIFY previewSceneIDChanged)
  Q_PROPERTY(bool isTransitioning READ isTransitioning NOTIFY isTransitioningChanged)
  Q_PROPERTY(bool studioMode READ studioMode WRITE setStudioMode NOTIFY studioModeChanged)
  Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY durationChanged)
  Q_PROPERTY(QString transitionStyle READ transitionStyle WRITE setTransitionStyle NOTIFY transitionStyleChanged)

 public:
  // Reads the stored output and transition settings.
  ProgramPreview(Switcher& switcher, Defaults& defaults, SwitcherServices& services, SwitcherTimers& timers);
  ~ProgramPreview() override;

  // ---- Program, preview, takes.
  std::optional<QUuid> programSceneID() const { return programSceneID_; }
  std::optional<QUuid> previewSceneID() const { return previewSceneID_; }
  QUuid programSceneUUID() const { return programSceneID_.value_or(QUuid()); }
  QUuid previewSceneUUID() const { return previewSceneID_.value_or(QUuid()); }
  void setProgramSceneID(std::optional<QUuid> id);
  void setPreviewSceneID(std::optional<QUuid> id);
  void goToScene(std::optional<QUuid> id);
  void setPreviewScene(std::optional<QUuid> id);
  void take(bool cut);
  bool isTransitioning() const { return isTransitioning_; }

  // ---- Output and transition settings.
  OutputResolution outputResolution() const { return outputResolution_; }
  void setOutputResolution(OutputResolution value);
  TransitionKind transition() const { return transition_; }
  void setTransition(TransitionKind value);
  QString transitionStyle() const { return transitionStyle_; }
  void setTransitionStyle(const QString& value);
  double duration() const { return duration_; }
  void setDuration(double value);
  bool studioMode() const { return studioMode_; }
  void setStudioMode(bool value);
  std::vector<TransitionStyle> transitionStyles() const;

 signals:
  void programSceneIDChanged();
  void previewSceneIDChanged();
  void isTransitioningChanged();
  void studioModeChanged();
  void outputResolutionChanged();
  void transitionChanged();
  void transitionStyleChanged();
  void durationChanged();

 private:
  void setIsTransitioning(bool value);
  void endTransition(uint64_t token);
  // Keep and store a setting without telling the compositor, so that a style
  // pick that changes several tells it once.
  void storeTransition(TransitionKind value);
  bool storeDuration(double value);  // false for a length that is not finite

  Switcher& switcher_;
  Defaults& defaults_;
  SwitcherServices& services_;
  SwitcherTimers& timers_;
  // Every callback handed out holds a weak copy and does nothing once the part is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  std::optional<QUuid> programSceneID_;
  std::optional<QUuid> previewSceneID_;
  bool isTransitioning_ = false;
  uint64_t takeToken_ = 0;
  bool studioMode_ = false;
  OutputResolution outputResolution_ = OutputResolution::hd;
  TransitionKind transition_ = TransitionKind::fade;
  QString transitionStyle_ = QStringLiteral("fade");
  double duration_ = 0.5;
};

}  // namespace pellavo
