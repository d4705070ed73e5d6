/*
 * Builds the key a cached script is found by, and reads typed values out of the objects a script
 * gives back. The readers share one pattern: the owner must be an object, and the member must
 * already have the wanted type. JavaScript's own conversions are thus never applied, and the text
 * "5" does not read as a number.
 */
#include "kits/overlays/canvas/CachedScript.h"

#include "support/HexDigest.h"
#include "support/KitLanguage.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// A QHash has no fixed order, so the names are sorted to give equal sets equal keys: b.png and
// a.png become "a.png|b.png".
QString joinedSorted(const QHash<QString, QString>& names) {
  QStringList keys = names.keys();
  keys.sort();
  return keys.join(QLatin1Char('|'));
}

}  // namespace

QString cachedScriptKey(const QString& source, const QHash<QString, QString>& images,
                        const QHash<QString, QString>& fonts) {
  return sha256Hex(source + joinedSorted(images) + joinedSorted(fonts) + QLatin1Char('|') + kitLanguage());
}

namespace script {

bool isObject(JSContextRef ctx, JSValueRef v) { return v && JSValueIsObject(ctx, v); }

std::optional<double> numberIn(JSContextRef ctx, JSValueRef owner, const char* key, double lowest, double highest) {
  if (!isObject(ctx, owner)) return std::nullopt;
  const JSValueRef v = property(ctx, owner, key);
  if (!JSValueIsNumber(ctx, v)) return std::nullopt;
  const double n = JSValueToNumber(ctx, v, nullptr);
  // Tested before clamping, which would otherwise turn an infinity into one of the limits.
  if (!std::isfinite(n)) return std::nullopt;
  return std::min(std::max(n, lowest), highest);
}

std::optional<bool> flagIn(JSContextRef ctx, JSValueRef owner, const char* key) {
  if (!isObject(ctx, owner)) return std::nullopt;
  const JSValueRef v = property(ctx, owner, key);
  if (!JSValueIsBoolean(ctx, v)) return std::nullopt;
  return JSValueToBoolean(ctx, v);
}

std::optional<QString> textIn(JSContextRef ctx, JSValueRef owner, const char* key) {
  if (!isObject(ctx, owner)) return std::nullopt;
  const JSValueRef v = property(ctx, owner, key);
  if (!JSValueIsString(ctx, v)) return std::nullopt;
  return toQString(ctx, v);
}

}  // namespace script

}  // namespace pellavo
