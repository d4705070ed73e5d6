#pragma once
// Unpacking a release archive (.tar.gz) that came from outside. Only regular
// files and folders are written, under relative paths that stay inside the
// destination; a file is never opened through a link nor over an existing
// one, and its mode is cut back to 0755 or 0644.

#include "support/Result.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace pellavo::updater {

struct UnpackLimits {
  int64_t maxEntries = 10'000;
  int64_t maxBytes = int64_t{2} << 30;  // all files together, as unpacked
};

// Creates `destination` (which must not exist yet) and unpacks into it. On a
// failure what was written stays; the caller removes the folder.
Result<void> unpackRelease(const QString& archivePath, const QString& destination, UnpackLimits limits = {});
Result<void> unpackReleaseBytes(const QByteArray& archive, const QString& destination, UnpackLimits limits = {});

// The entry's path made relative and clean ("./a//b/" → "a/b"), or an empty
// text when it is absolute, climbs with "..", or names nothing.
QString cleanEntryPath(const QByteArray& path);

}  // namespace pellavo::updater
