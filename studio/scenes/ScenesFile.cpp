/*
 * Writes the scene list as JSON to the default or a given path. A failed write is logged with its
 * detail and still returned for the caller to handle.
 */
#include "studio/scenes/ScenesFile.h"

#include "studio/model/SceneJson.h"
#include "support/JsonFile.h"
#include "support/LogLine.h"
#include "support/Paths.h"

namespace pellavo {

QString scenesFileURL() { return Paths::supportDir() + QStringLiteral("/scenes.json"); }

Result<void> saveScenes(const std::vector<StudioScene>& scenes, const QString& path) {
  auto written = writeJsonFile(path, toJson(scenes));
  if (!written) logLine(QStringLiteral("[sahneler] sahne dosyası yazılamadı: %1").arg(written.failure().detail));
  return written;
}

}  // namespace pellavo
