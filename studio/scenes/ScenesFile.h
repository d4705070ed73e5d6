#pragma once
// The scene file: a JSON array of scenes in the application's support folder.

#include "studio/model/StudioScene.h"
#include "support/Result.h"

#include <QString>

#include <vector>

namespace pellavo {

// "scenes.json" in the application's support folder.
QString scenesFileURL();

// Writes the list sorted and pretty-printed and replaces the file atomically.
// A scene that would not read back (a non-finite number) fails the whole save
// and the old file stays as it was.
Result<void> saveScenes(const std::vector<StudioScene>& scenes, const QString& path = scenesFileURL());

}  // namespace pellavo
