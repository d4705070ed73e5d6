#pragma once
// The presentation side of the scene model: symbols and content titles are
// declared with their types; here are the luma weight kit effects share and
// the one way a user's picture or video file enters a scene.

#include "support/Result.h"

#include <QString>

namespace pellavo {

// Rec. 709 luma weights.
double luminance(double r, double g, double b);

// "Media" in the application's support folder, created (with its parents) when missing.
QString mediaFolder();

// Copies a picked file into the media folder under a fresh 8-digit prefix and
// returns the copy's path; the picked file stays where it was. A failed copy
// is logged and returned as a failure the caller can show.
Result<QString> importMediaFile(const QString& path);
// The name of the file as the user picked it: a copy in the media folder
// without the prefix its import gave it, any other path's own file name.
QString pickedFileName(const QString& path);

}  // namespace pellavo
