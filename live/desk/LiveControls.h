#pragma once
// The row of live controls under the go-live window's stage: program sound
// with the quick sound popover, and the cameras with their menu. Moments and
// the guest invitation join when their subsystems exist (their controls are
// hidden until then).

#include "live/desk/ControlFaces.h"
#include "engine/switcher/AppSection.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace pellavo {

class AudioCenter;
class Switcher;
struct CameraInfo;

// One line of the cameras menu.
struct CameraMenuEntry {
  QString id;
  QString label;
  bool on = true;
  bool enabled = true;
  bool operator==(const CameraMenuEntry&) const = default;
};

class LiveControls : public QWidget {
  Q_OBJECT
 public:
  LiveControls(Switcher& sw, AudioCenter& ac, bool compact, QWidget* parent = nullptr);

  LiveControl* microphone() const { return mic_; }
  LiveControl* cameras() const { return cameras_; }
  bool soundOpen() const { return sound_ != nullptr && sound_->isVisible(); }
  void openSound();

  // −90 dB while the program sound is muted, else the master's peak.
  static float micLevel(const AudioCenter& ac);
  // The cameras listed (offline ones only when added by hand), with their labels.
  static std::vector<CameraMenuEntry> cameraMenu(const Switcher& sw);
  static QString cameraLabel(const CameraInfo& camera);
  // Leaves scene editing first, then shows the section.
  static void showSection(Switcher& sw, AppSection section);

 private:
  void refresh();

  Switcher& sw_;
  AudioCenter& ac_;
  bool compact_;
  LiveControl* mic_ = nullptr;
  LiveControl* cameras_ = nullptr;
  QPointer<QWidget> sound_;
};

}  // namespace pellavo
