#pragma once
// The asset fields that script-drawn kit items (alert and chat looks) share:
// the "images" and "fonts" lists and the "script" object, each checked with
// an English message for the kit author, and the reading of the script text.

#include "kits/validation/KitReport.h"
#include "support/LogLine.h"

#include <QHash>
#include <QJsonValue>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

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

// Calls `visit` with the name, document and resolver of each folder below
// `folder`, in name order, whose `documentName` reads as JSON; the resolver
// finds the files beside the document. Others are passed over.
void forEachBuiltinDocument(const QString& folder, const QString& documentName,
                            const std::function<void(const QString& name, const QJsonValue& document,
                                                     const KitResolver& resolver)>& visit);

// The items the application ships in `folder`, one folder each, marked
// built-in, with the id `idPrefix` + folder name. `parse(document, id,
// resolver, report)` gives the item or none; a document that fails logs
// `failedLine`, the folder name and the report's summary.
template <class Item, class Parse>
std::vector<Item> readBuiltinItems(const QString& folder, const QString& documentName, const QString& idPrefix,
                                   const QString& failedLine, Parse parse) {
  std::vector<Item> items;
  forEachBuiltinDocument(folder, documentName,
                         [&](const QString& name, const QJsonValue& document, const KitResolver& resolver) {
                           KitReport report;
                           std::optional<Item> item = parse(document, idPrefix + name, &resolver, report);
                           if (!item) {
                             logLine(failedLine + name + QLatin1Char(' ') + report.summary());
                             return;
                           }
                           item->builtin = true;
                           items.push_back(std::move(*item));
                         });
  return items;
}

}  // namespace pellavo
