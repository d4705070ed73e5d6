/*
 * Small stateless helpers that turn a driver's raw data into what it reports: the age of the
 * newest picture, the credentials on disk and the status's name in the log. stampPicture() writes
 * the time that picturesArriving() later judges, with 0 meaning that no picture has come yet.
 */
#include "sources/actioncams/DriverContract.h"

#include "support/LogLine.h"
#include "support/Paths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pellavo {

// The limit is strict: with lastFrame 100, 101.9 still counts as arriving and 102.0 does not.
bool picturesArriving(double lastFrame, double now) { return lastFrame > 0 && now - lastFrame < 2.0; }

// `now` must not be 0, or the next picture would count as the first again.
void stampPicture(std::atomic<double>& lastFrame, double now, const QString& firstLine, const QString& what) {
  double expected = 0;
  // Only the thread that moves lastFrame off 0 writes the line, so it is written once.
  if (lastFrame.compare_exchange_strong(expected, now)) {
    logLine(firstLine + what);
    return;
  }
  lastFrame.store(now);
}

QString cameraStateFolder() {
  const QString folder = Paths::supportDir();
  (void)Paths::ensureFolder(folder);
  return folder;
}

std::optional<GoProCredentials> readGoProCredentials(const QString& folder) {
  QFile file(folder + QStringLiteral("/gopro.json"));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Reads at most 1 MiB. Text that is cut off or malformed parses to a null document, which the
  // array test turns away.
  const QJsonDocument doc = QJsonDocument::fromJson(file.read(1 << 20));
  if (!doc.isArray()) return std::nullopt;
  std::optional<GoProCredentials> first;
  // Goes through the whole array even after the first entry is kept, because each one must be
  // complete. An entry that is not an object becomes an empty one and fails the key test; empty
  // strings pass.
  for (const QJsonValue& entry : doc.array()) {
    const QJsonObject object = entry.toObject();
    const char* keys[] = {"serial", "ip", "username", "password", "certificate"};
    for (const char* key : keys)
      if (!object.value(QLatin1String(key)).isString()) return std::nullopt;  // one bad entry spoils the file
    if (!first)
      first = GoProCredentials{object.value(QLatin1String("serial")).toString(),
                               object.value(QLatin1String("ip")).toString(),
                               object.value(QLatin1String("username")).toString(),
                               object.value(QLatin1String("password")).toString(),
                               object.value(QLatin1String("certificate")).toString()};
  }
  return first;
}

QString statusName(const CameraInfo::Status& status) {
  if (status.isLive()) return QStringLiteral("live");
  if (status == CameraInfo::Status::connecting()) return QStringLiteral("connecting");
  if (status == CameraInfo::Status::offline()) return QStringLiteral("offline");
  // Anything not matched above is named standby.
  return QStringLiteral("standby");
}

}  // namespace pellavo
