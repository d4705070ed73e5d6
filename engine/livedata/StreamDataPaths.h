#pragma once
// The stream's own live-data paths, one row each: the studio's text fields
// show a path by its name, the kit guide lists the paths a package may name,
// and the kit checker accepts exactly those. The studio knows more paths than
// a kit may rely on (every platform's own count, guest slots past the first).

#include <QString>

#include <span>

namespace pellavo {

struct StreamDataPath {
  const char* path;          // "yayin.sohbet.yazar"
  QString (*shownName)();    // in the interface language, read on each call
  const char* description;   // the kit guide's English line; empty when kits may not name it
  bool kitMayName;           // the guide lists it and the kit checker accepts it
};

// In the kit guide's order for the paths a kit may name.
std::span<const StreamDataPath> streamDataPaths();

}  // namespace pellavo
