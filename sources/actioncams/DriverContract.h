#pragma once
// What every action-camera driver shares: when pictures count as arriving,
// the first-picture log line, and the folder of camera state files with the
// GoPro credentials it may hold.

#include "engine/switcher/CameraInfo.h"

#include <QString>

#include <atomic>
#include <optional>

namespace pellavo {

// Pictures arrive while the newest is less than 2 s old; a driver that has
// never decoded one (lastFrame 0) is never live.
bool picturesArriving(double lastFrame, double now);

// Stamps `lastFrame` with `now`; the first stamp of a driver's life also
// writes `firstLine` + `what` to the log.
void stampPicture(std::atomic<double>& lastFrame, double now, const QString& firstLine, const QString& what);

// The folder of camera state files ("Pellavo" in the support folder), made
// when missing; a failure to make it is left to the reader or writer.
QString cameraStateFolder();

struct GoProCredentials {
  QString serial;
  QString ip;
  QString username;
  QString password;  // never logged
  QString certificate;  // PEM
  bool operator==(const GoProCredentials&) const = default;
};

// The first credentials of "gopro.json" in `folder`; none when the file is
// missing, unreadable, not an array of complete objects, or empty.
std::optional<GoProCredentials> readGoProCredentials(const QString& folder);

// The status's name for log lines: "live", "connecting", "standby", "offline".
QString statusName(const CameraInfo::Status& status);

}  // namespace pellavo
