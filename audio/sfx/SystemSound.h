#pragma once
// The desktop's own short notification sounds, by the names the rest of the
// studio uses ("Glass", "Pop"). They are for the host alone: played through
// the effects engine's local listening, never into the program, a recording
// or a stream. A sound whose file is missing plays nothing.

#include "audio/sfx/ClipSamples.h"

#include <QHash>
#include <QString>

#include <mutex>

namespace pellavo {

class SFX;

class SystemSound {
 public:
  // Where Debian's freedesktop sound theme keeps its sounds.
  static QString themeFolder() { return QStringLiteral("/usr/share/sounds/freedesktop/stereo"); }

  // Plays through `sfx`'s local listening; decodes each sound once for the
  // life of this object.
  explicit SystemSound(SFX& sfx, QString folder = themeFolder());

  // The theme file a sound name stands for; empty for a name it has none for.
  static QString fileOf(const QString& name);

  // Starts `name` for local listening. False, and nothing plays, for an
  // unknown name or a missing or unreadable file. A file found missing is
  // looked for again on the next play, so installing the theme later works.
  bool play(const QString& name);

 private:
  SFX& sfx_;
  QString folder_;
  std::mutex lock_;
  QHash<QString, Clip> clips_;  // decoded once per name
};

}  // namespace pellavo
