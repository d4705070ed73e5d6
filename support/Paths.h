#pragma once
// The studio's folders on Linux. Nothing here creates a folder; callers use
// ensureFolder() where they write.

#include <QString>

namespace pellavo::Paths {

QString supportDir();    // $XDG_DATA_HOME/Pellavo (application support)
QString configDir();     // $XDG_CONFIG_HOME/Pellavo (user defaults)
QString logsDir();       // $XDG_STATE_HOME/Pellavo/logs
QString cachesDir();     // $XDG_CACHE_HOME/Pellavo
QString resourcesDir();  // $PELLAVO_RESOURCES, else share/pellavo beside the binary

// Creates `path` and its parents; `privateMode` makes the last folder 0700.
bool ensureFolder(const QString& path, bool privateMode = false);

}  // namespace pellavo::Paths
