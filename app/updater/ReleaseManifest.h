#pragma once
// "pellavo-release.json" at the top of a release folder: which program it is
// and which version and build. Read from bytes that came from outside.

#include "app/updater/UpdateRelease.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace pellavo::updater {

inline constexpr const char* kManifestName = "pellavo-release.json";
inline constexpr qsizetype kManifestLimit = 64 * 1024;

struct ReleaseManifest {
  QString app;      // application identifier
  QString version;  // never empty
  QString build;    // may be empty
  // Lowest glibc the release runs on, empty when it names none.
  QString minimumGlibc;
  bool operator==(const ReleaseManifest&) const = default;

  Release release() const;
};

// None for anything but a JSON object within the size limit whose "app" and
// "version" are texts (and "build", "minimumGlibc" texts when present).
std::optional<ReleaseManifest> parseReleaseManifest(const QByteArray& bytes);
QByteArray encodeReleaseManifest(const ReleaseManifest& manifest);

// A version or build text that may stand in a file name: letters, digits and
// ". _ + ~ -", starting with a letter or digit, at most 64 characters.
bool isSafeNamePart(const QString& text);

}  // namespace pellavo::updater
