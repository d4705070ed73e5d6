#include "studio/mixer/AVSyncCenter.h"

#include "support/Defaults.h"

namespace pellavo {

AVSyncCenter& AVSyncCenter::shared() {
  static AVSyncCenter* center = new AVSyncCenter;  // lives to the end of the process
  return *center;
}

AVSyncCenter::AVSyncCenter() {
  watch_ = Defaults::shared().value(QStringLiteral("avsync.lips")).toBool(false);
}

void AVSyncCenter::setPhase(const Phase& phase) {
  if (phase == phase_) return;
  phase_ = phase;
  emit phaseChanged();
}

void AVSyncCenter::setCameraID(const std::optional<QString>& id) {
  if (id == cameraID_) return;
  cameraID_ = id;
  emit cameraIDChanged();
}

void AVSyncCenter::setWatch(bool on) {
  (void)Defaults::shared().set(QStringLiteral("avsync.lips"), on);
  if (on == watch_) return;
  watch_ = on;
  emit watchChanged();
}

void AVSyncCenter::cancel() { setPhase(Idle{}); }

}  // namespace pellavo
