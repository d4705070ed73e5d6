/*
 * Decides by the name alone whether a file may serve as a kit asset; nothing here looks at the
 * disk. Kinds with a list of extensions go through isAssetFileName, which checks the shape of the
 * whole name before its extension. Shader and script names skip the list, as their patterns
 * contain the extension.
 */
#include "kits/validation/AssetNames.h"

#include <QRegularExpression>

namespace pellavo {

namespace {

bool matchesName(const QString& name, const QRegularExpression& pattern) {
  // The patterns let dots stand side by side, so "a..png" matches and is refused only by the
  // second test.
  return pattern.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

}  // namespace

bool isAssetFileName(const QString& name, const QStringList& extensions) {
  // 1 + 63 characters, extension included. \z is the very end of the text, where $ would also
  // match before a final line break.
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,63}\\z"));
  if (!matchesName(name, pattern)) return false;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return false;
  // "photo.PNG" is looked up as "png", so an upper-case entry in `extensions` could never match.
  return extensions.contains(name.mid(dot + 1).toLower());
}

bool isImageFileName(const QString& name) {
  static const QStringList kinds{"png", "jpg", "jpeg", "heic", "webp", "gif", "tiff"};
  return isAssetFileName(name, kinds);
}

bool isVideoFileName(const QString& name) {
  static const QStringList kinds{"mp4", "mov", "m4v"};
  return isAssetFileName(name, kinds);
}

const QStringList& soundFileExtensions() {
  static const QStringList kinds{"wav", "m4a", "mp3", "aiff", "aif", "caf"};
  return kinds;
}

bool isSoundFileName(const QString& name) { return isAssetFileName(name, soundFileExtensions()); }

bool isLUTFileName(const QString& name) {
  static const QStringList kinds{"cube"};
  return isAssetFileName(name, kinds);
}

bool isFontFileName(const QString& name) {
  static const QStringList kinds{"ttf", "otf"};
  return isAssetFileName(name, kinds);
}

bool isModelFileName(const QString& name) {
  static const QStringList kinds{"glb", "gltf", "bin", "obj", "mtl", "hdr", "json",
                                 "png", "jpg",  "jpeg", "webp", "heic", "ttf", "otf"};
  return isAssetFileName(name, kinds);
}

// The two source kinds fix their extension in the pattern itself, in lower case.
bool isShaderFileName(const QString& name) {
  // 1 + 59 characters, then the 6 of ".metal": at most 66.
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,59}\\.metal\\z"));
  return matchesName(name, pattern);
}

bool isScriptFileName(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,59}\\.js\\z"));
  return matchesName(name, pattern);
}

}  // namespace pellavo
