/*
 * Keeps the list of picked sources in memory and on disk, together with the setting that lets
 * captures show the studio itself. The constructor loads both; after that a change updates the
 * member first and then saves, notifies or calls the services as needed, so whoever is called back
 * reads the new state. Capturing itself is left to the callbacks in Services.
 */
#include "sources/screen/capture/ScreenSources.h"

#include "support/Defaults.h"
#include "support/JsonFile.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace pellavo::screen {

namespace {
}

ScreenSources::ScreenSources(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {
  if (services_.defaults) includeSelf_ = readSetting(*services_.defaults, keys::screenIncludeSelf);
  // A file that cannot be opened, as before the first save, leaves the list empty.
  QFile file(services_.filePath);
  if (file.open(QIODevice::ReadOnly)) {
    if (std::optional<std::vector<ScreenSource>> read = decodeScreenSources(file.readAll())) {
      sources_ = std::move(*read);
    } else {
      file.close();
      const Result<QString> moved = moveAside(services_.filePath, QStringLiteral(".broken-"));
      logLine(moved ? QStringLiteral("[ekran] screens.json okunamadı, kenara alındı: ") + *moved
                    : QStringLiteral("[ekran] screens.json okunamadı ve kenara alınamadı"));
    }
  }
  if (!sources_.empty() && services_.guardOn && services_.guardOn() && services_.warmUpGuard) services_.warmUpGuard();
}

void ScreenSources::setPermissionDenied() {
  if (permissionDenied_) return;
  permissionDenied_ = true;
  emit permissionDeniedChanged();
}

void ScreenSources::setIncludeSelf(bool value) {
  // The same value again ends here: no save, no signal and no restarted captures.
  if (value == includeSelf_) return;
  includeSelf_ = value;
  if (services_.defaults) (void)writeSetting(*services_.defaults, keys::screenIncludeSelf, value);
  logLine(QStringLiteral("[ekran] Pellavo paylaşımda: ") + (value ? QStringLiteral("true") : QStringLiteral("false")));
  emit includeSelfChanged();
  if (services_.includeSelfChanged) services_.includeSelfChanged();
}

// A failed write is only logged: the source stays in the list and its capture is still started.
void ScreenSources::add(const ScreenSource& source) {
  sources_.push_back(source);
  emit sourcesChanged();
  write();
  if (services_.start) services_.start(source);
}

void ScreenSources::setPortalToken(const QString& id, const QString& token) {
  bool changed = false;
  for (ScreenSource& s : sources_) {
    // Each entry with this id gets the token, duplicates too; a token already in place causes no
    // write.
    if (s.id != id || s.portalToken == token) continue;
    s.portalToken = token;
    changed = true;
  }
  if (changed) write();
}

bool ScreenSources::showsSelf(const QString& id) const {
  if (!includeSelf_) return false;
  for (const ScreenSource& s : sources_) {
    if (s.id != id) continue;
    // The first entry with the id decides. A display shows the whole desktop, so it counts
    // whatever its program.
    return s.kind == ScreenSource::Kind::display || isSelf(s);
  }
  return false;
}

bool ScreenSources::isSelf(const ScreenSource& source) const {
  if (source.kind == ScreenSource::Kind::display) return false;
  const std::optional<QString> own =
      services_.ownBundleID.isEmpty() ? std::nullopt : std::optional<QString>(services_.ownBundleID);
  return source.bundleID == own;
}

// Replaced whole and atomically: a failed write leaves the old file and is logged.
void ScreenSources::write() {
  // Makes the folder if it is not there yet. The conditions below run in order, so commit, which
  // puts the new file in the old one's place, is reached only when the write reported no error.
  QDir().mkpath(QFileInfo(services_.filePath).absolutePath());
  QSaveFile file(services_.filePath);
  if (!file.open(QIODevice::WriteOnly) || file.write(encodeScreenSources(sources_)) < 0 || !file.commit())
    logLine(QStringLiteral("[ekran] screens.json yazılamadı: ") + file.errorString());
}

}  // namespace pellavo::screen
