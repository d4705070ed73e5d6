#pragma once
// Where the studio stands on disk and how one release replaces another. Only
// one layout updates itself, a user-owned root:
//   <root>/releases/<version>-<build>/{bin,share}/   one folder per release
//   <root>/current                                   a link to one of them
//   <root>/previous                                  the one before, kept for going back
// The desktop file runs <root>/current/bin/pellavo. Any other install (a
// distribution package, a folder the user cannot write, a build tree) is
// updated by hand. Nothing here ever asks for other rights.

#include "app/updater/UpdateRelease.h"
#include "support/Result.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pellavo::updater {

struct InstallPlan {
  QString root;
  bool operator==(const InstallPlan&) const = default;
  QString releasesFolder() const { return root + QStringLiteral("/releases"); }
  QString currentLink() const { return root + QStringLiteral("/current"); }
  QString previousLink() const { return root + QStringLiteral("/previous"); }
};

// A plan when `executable` (its real path) is <root>/releases/<name>/bin/<program>,
// the releases folder and <root> are writable, and "current" is a link or absent.
std::optional<InstallPlan> installPlan(const QString& executable);

// True for a program inside a CMake build folder.
bool isBuildTree(const QString& executable);

// The release folder's own name when `executable` lies in the layout, else empty.
QString releaseFolderOf(const QString& executable);

// The release a folder holds, from its manifest; none when the manifest is
// missing or unreadable, or belongs to another program than `appId`.
std::optional<Release> releaseInFolder(const QString& folder, const QString& appId);

// The name of the release folder a link of the layout points at ("" when none).
QString linkTarget(const QString& link);

// Points `link` at releases/<folder>, replacing it in one rename.
Result<void> pointLink(const QString& link, const QString& folder);

// Starts `program` detached with the marker that makes it wait for this
// process (`predecessorPid`) to end before it takes the studio's place.
Result<void> startSuccessor(const QString& program, const QStringList& arguments, qint64 predecessorPid);

// Removes leftover staging folders and every release folder of `appId` but
// those named in `keep`. A folder without our manifest is not ours to remove.
void pruneReleases(const InstallPlan& plan, const QStringList& keep, const QString& appId);

}  // namespace pellavo::updater
