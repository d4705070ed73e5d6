#pragma once
// The output pane: the program's resolution and frame rate, and the virtual
// camera and microphone that other applications pick, each with its one next
// step. It also gives the attention text that opens the settings on it.

#include "app/settings/SettingsServices.h"
#include "app/settings/SettingsPane.h"

#include <QWidget>

#include <optional>

namespace pellavo {

class FrameRateRow;
class ResolutionPicker;
class SettingsStatusRow;
class Switcher;
class ToneLabel;

// The pane's attention text: only output has one, while the camera waits for the user.
std::optional<QString> settingsAttention(SettingsPane pane, const VirtualCameraState& camera);
// The first pane, in pane order, with an attention text.
std::optional<SettingsPane> paneNeedingAttention(const VirtualCameraState& camera);

class OutputPane : public QWidget {
  Q_OBJECT
 public:
  OutputPane(Switcher& sw, SettingsServices& neighbours, QWidget* parent = nullptr);

  ResolutionPicker* resolutionPicker() const { return resolution_; }
  QString caption() const;
  FrameRateRow* frameRateRow() const { return frameRate_; }
  SettingsStatusRow* cameraRow() const { return camera_; }
  SettingsStatusRow* microphoneRow() const { return microphone_; }

 private:
  void refreshResolution();
  void refreshCamera();
  void refreshMicrophone();

  Switcher& sw_;
  SettingsServices& n_;
  ResolutionPicker* resolution_;
  ToneLabel* caption_;
  FrameRateRow* frameRate_;
  SettingsStatusRow* camera_;
  SettingsStatusRow* microphone_;
  std::optional<VirtualCameraState> shownCamera_;
};

}  // namespace pellavo
