#pragma once
// The helper's log: one time-stamped line to standard error, which the studio
// points at logs/camera.log. The studio's own log file is not touched: the
// helper outlives the studio and must not rotate its files.

#include <QString>

namespace pellavo::camera {

void cameraLog(const QString& text);

}  // namespace pellavo::camera
