#pragma once
// The kinds of kit item that live in a library of their own (scenes join the
// scene list instead), one row each in one table. The kit library adds,
// removes, reports and prunes items of every kind by going through it, so
// adding a kind is its folder, its library wired as a port of the kit
// library's services, and a row here. The preview sheets, the store media
// writer and the kit tools go through the same rows: each row's preview
// functions and document functions are filled at start-up by the area that
// draws and checks them.

#include "kits/library/KitKindDocument.h"
#include "kits/library/KitKindPreview.h"
#include "kits/library/KitLibraryServices.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace pellavo {

struct KitKind {
  QString id;         // "moment": the manifest's item type and the name of its library's port
  QString folder;     // "moments": where a package keeps items of this kind
  QString indexFile;  // "moments.json": its library's index in the packages root
  const char* addedLine = nullptr;      // logged before the title of an added item
  std::function<QString()> caption;     // the kind's name for the user
  std::function<QString()> copyFailed;  // an add that failed before the library saw the item
  std::function<QString()> unreadable;  // an add the library did not take
  // The kind's preview sheet, pictures, clips and cost, filled at start-up by
  // the area that draws them; shared so the rows of the constant table can be filled.
  std::shared_ptr<KitPreviewKind> previews = std::make_shared<KitPreviewKind>();
  // Reading the kind's documents into its items and checking them, filled at
  // start-up by the area that holds the checks; shared for the same reason.
  std::shared_ptr<KitKindDocument> document = std::make_shared<KitKindDocument>();
};

// Every kind, in the order removal and pruning walk them.
const std::vector<KitKind>& kitKinds();
// The row of an item type, or none (scenes, unknown types).
const KitKind* kitKind(const QString& id);
// The kind's library index in the packages root ("moments.json"); empty for an unknown id.
QString kitKindIndexFile(const QString& id);
// The kind's name for the user; an unknown id stands for itself.
QString kitKindCaption(const QString& id);

}  // namespace pellavo
