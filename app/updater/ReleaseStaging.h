#pragma once
// Turning a verified release archive into a release folder beside the running
// one: unpacked into a hidden staging folder, checked, then renamed into place.
// Blocks its thread; runs off the main thread.

#include "app/updater/ReleaseArchive.h"
#include "app/updater/ReleaseInstaller.h"
#include "app/updater/UpdateRelease.h"
#include "support/Result.h"

namespace pellavo::updater {

struct StageRequest {
  QString archive;
  InstallPlan plan;
  Release release;  // the release the archive was announced as
  Release running;  // this program's version and build
  QString appId;
  QStringList occupied;  // release folders that must not be replaced (current, previous, running)
  UnpackLimits limits;
};

// The name of the new release folder under releases/. Any failure removes the staging folder.
Result<QString> stageRelease(const StageRequest& request);

// "<version>-<build or 0>"
QString releaseFolderName(const Release& release);

}  // namespace pellavo::updater
