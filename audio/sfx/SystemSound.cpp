/*
 * Maps a sound name to a theme file, decodes that file on first use and plays it through the
 * effects engine's local path. Decoded clips stay in a table keyed by name.
 */
#include "audio/sfx/SystemSound.h"

#include "audio/sfx/SFX.h"

#include <QDir>
#include <QFileInfo>

namespace pellavo {

namespace {
// Notification sounds are short; anything longer is not the file we expect.
constexpr double kMaxSeconds = 10.0;
}  // namespace

SystemSound::SystemSound(SFX& sfx, QString folder) : sfx_(sfx), folder_(std::move(folder)) {}

QString SystemSound::fileOf(const QString& name) {
  if (name == QLatin1String("Glass")) return QStringLiteral("message-new-instant.oga");
  if (name == QLatin1String("Pop")) return QStringLiteral("message.oga");
  return {};
}

bool SystemSound::play(const QString& name) {
  const QString file = fileOf(name);
  if (file.isEmpty()) return false;
  Clip clip;
  {
    // Held through the decoding, so two first plays at once decode the file once.
    std::lock_guard hold(lock_);
    auto found = clips_.constFind(name);
    if (found != clips_.cend()) {
      clip = *found;
    } else {
      const QString path = QDir(folder_).filePath(file);
      if (!QFileInfo(path).isFile()) return false;
      auto loaded = loadClip(path, QStringLiteral("system:") + name, 1.0f, kMaxSeconds);
      if (!loaded.ok()) return false;
      // Only a successful load is stored, so a failure is tried again at the next play.
      clip = clips_.insert(name, loaded.value()).value();
    }
  }
  sfx_.playLocalOnly(clip);
  return true;
}

}  // namespace pellavo
