#pragma once
// Which bare file names a kit may use for its assets. One rule for every kind:
// an ASCII letter or digit first, then letters, digits, ".", "_" or "-", no
// "..", within a length, and a lower-cased extension from the kind's list. A
// name that passes can be joined to a package's assets folder as it is.

#include <QString>
#include <QStringList>

namespace pellavo {

// Up to 64 characters with an extension from `extensions` (lower case).
bool isAssetFileName(const QString& name, const QStringList& extensions);

bool isImageFileName(const QString& name);   // png, jpg, jpeg, heic, webp, gif, tiff
bool isVideoFileName(const QString& name);   // mp4, mov, m4v
bool isSoundFileName(const QString& name);   // wav, m4a, mp3, aiff, aif, caf
const QStringList& soundFileExtensions();
bool isLUTFileName(const QString& name);     // cube
bool isFontFileName(const QString& name);    // ttf, otf
bool isModelFileName(const QString& name);   // what a 3D scene may load
bool isShaderFileName(const QString& name);  // up to 60 characters, then ".metal"
bool isScriptFileName(const QString& name);  // up to 60 characters, then ".js"

}  // namespace pellavo
