#include "editor/model/ProjectInfo.h"

#include "editor/model/EditorUtilities.h"
#include "support/JsonFile.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace pellavo {

ProjectSettings projectSettings(const ProjectInfo& info) {
  ProjectSettings s;
  if (!info.output.empty()) {
    s.width = std::max<int64_t>(info.output[0], 16);
    s.height = info.output.size() > 1 ? std::max<int64_t>(info.output[1], 16) : 1080;
  }
  s.fps = normalizedFPS(info.fps);
  s.title = info.title;
  s.formatDecided = info.formatChosen.value_or(false);
  return s;
}

Result<ProjectInfo> readProjectInfo(const QString& folder) {
  QFile file(QDir(folder).filePath(kProjectInfoFile));
  if (!file.open(QIODevice::ReadOnly))
    return makeFailure(localized("Proje dosyası okunamadı: %@", QDir::toNativeSeparators(file.fileName())),
                       QStringLiteral("io"), file.errorString());
  return decodeProjectInfo(file.readAll());
}

namespace {

// Whole pixels, the fraction dropped; a size beyond the integer range is clamped.
int64_t wholePixels(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int64_t>(std::clamp(std::trunc(v), -9.0e18, 9.0e18));
}

}  // namespace

Result<bool> saveProjectInfo(const QString& folder, double outputWidth, double outputHeight, double fps,
                             bool formatDecided) {
  auto info = readProjectInfo(folder);
  if (!info) return false;
  info->output = {wholePixels(outputWidth), wholePixels(outputHeight)};
  info->fps = fps;
  if (formatDecided) info->formatChosen = true;
  const QString path = QDir(folder).filePath(kProjectInfoFile);
  // Through a temporary file: a crash or a full disk mid-write must not leave a
  // truncated description, which would make the project unopenable.
  const Result<void> written = writeJsonFile(path, toJson(*info));
  if (!written) {
    const Failure& f = written.failure();
    logLine(QStringLiteral("[düzenleyici] proje.json yazılamadı: %1").arg(f.detail.isEmpty() ? f.message : f.detail));
    return f;
  }
  return true;
}

QString projectsFolder() {
  if (qEnvironmentVariableIsSet("PELLAVO_PROJECTS_DIR")) return qEnvironmentVariable("PELLAVO_PROJECTS_DIR");
  QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  if (movies.isEmpty()) movies = QDir::home().filePath(QStringLiteral("Videos"));
  return localizedFolder("Projeler", QDir(movies).filePath(QStringLiteral("Pellavo")));
}

}  // namespace pellavo
