#pragma once
// The asset fields that script-drawn kit items (alert and chat looks) share:
// the "images" and "fonts" lists and the "script" object, each checked with
// an English message for the kit author, and the reading of the script text.

#include "kits/validation/KitReport.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace pellavo {

// An asset name to the path of an existing file, or none.
using KitResolver = std::function<std::optional<QString>(const QString& name)>;

struct KitAssets {
  QHash<QString, QString> images;  // name → file path
  QHash<QString, QString> fonts;   // name → file path
  QSet<QString> used;              // every well-formed name read, found or not
};

// Reads "images" and "fonts" of `object`; without a resolver names are only
// checked for their form. Fonts that resolve are registered for the process.
KitAssets readKitAssets(KitObject& object, const KitResolver* resolver);
// "script"."asset" when it names a .js file.
std::optional<QString> readScriptAsset(KitObject& object);
// The script's text; `report` gets the "script.asset" error when it cannot be read.
std::optional<QString> readScriptText(const QString& name, const KitResolver* resolver, KitReport& report);

}  // namespace pellavo
