#pragma once
// The scene file: a JSON array of scenes in the application's support folder,
// and the default scenes that stand in for it on a first start.

#include "engine/model/StudioScene.h"
#include "support/Result.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo {

// "scenes.json" in the application's support folder; in a benchmark run
// (PELLAVO_BENCH) in the bench folder, so that snapshot runs are repeatable.
QString scenesFileURL();
QString scenesFileFor(const std::optional<QString>& bench);

// Writes the list sorted and pretty-printed and replaces the file atomically.
// A scene that would not read back (a non-finite number) fails the whole save
// and the old file stays as it was.
Result<void> saveScenes(const std::vector<StudioScene>& scenes, const QString& path = scenesFileURL());

struct LoadedScenes {
  std::vector<StudioScene> scenes;  // empty unless the file held scenes
  // No file, or a file holding "[]": a first start.
  bool fresh = false;
  // A file was there but could not be read or decoded; the user's text.
  std::optional<QString> problem;
  // Where that file was moved to; none when it could not be moved.
  std::optional<QString> keptAside;
};

// Reads the scene file. A file that exists but cannot be read or decoded is
// not a first start: it is moved aside as "scenes.json.broken-<time>" (so
// that saving the defaults cannot destroy the user's scenes), logged, and
// reported in `problem`.
LoadedScenes loadScenes(const QString& path = scenesFileURL());

// The three scenes of a first start, with new ids on every call.
std::vector<StudioScene> defaultScenes();
// Scenes a first start made in the other language and nobody changed since
// take the language the studio runs in now (Turkish scenes in an English
// studio, English ones in a Turkish studio), keeping their identities and
// the camera they were bound to; true when any did.
bool relabelFirstStartScenes(std::vector<StudioScene>& scenes);

}  // namespace pellavo
