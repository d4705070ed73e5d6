#pragma once
// What one rail cell shows, derived from the models at every redraw.

#include "app/content/RailSources.h"
#include "engine/switcher/AppSection.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo {

struct CameraInfo;

struct RailInputs {
  AppSection section = AppSection::stage;
  AppSection current = AppSection::stage;
  bool editing = false;
  RailPhase phase = RailPhase::idle;
  std::optional<QDateTime> startedAt;
  QDateTime now;
  bool muted = false;
  int liveCameras = 0;
  std::optional<QString> attention;
};

struct RailCellLook {
  bool selected = false;
  bool alert = false;
  bool onAir = false;
  bool spinner = false;   // a starting broadcast shows a spinner in place of the icon
  bool strong = false;    // semibold caption
  bool level = false;     // the master level bar under the audio caption
  QString symbol;
  QString caption;
  std::optional<int> cameraBadge;
  std::optional<QString> attention;
};

RailCellLook railCellLook(const RailInputs& in);

// Cameras that deliver pictures, simulated ones aside.
int liveCameraCount(const std::vector<CameraInfo>& cameras);

}  // namespace pellavo
