#pragma once
// The kinds of kit item that live in a library of their own (scenes join the
// scene list instead), one row each in one table: the kinds' data, which the
// package readers below the studio's wiring share. A row holds the kind's
// folder, index file and every text said of it (the kit library's lines, its
// port's removal line, the kit tools' words). The kit library adds, removes,
// reports and prunes through the rows. The studio's registration of the kinds
// (app/wiring/KitKindRegistry.cpp) holds each kind's tools, port and
// previews, one row for each row here, in this order.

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
  const char* removedLine = nullptr;    // logged before the id of a removed item; none where its port logs its own
  // Whether a removal changes what the kit lists show (the moment centre's revision).
  bool removalRaisesRevision = false;
  // How the kit tools' texts name the kind ("chat look"), and the name of a document without one.
  const char* toolWord = nullptr;
  const char* toolDefaultName = nullptr;
};

// The row of scenes, which have previews and tools but no library of their
// own and so no place in the kind table.
const KitKind& kitSceneKind();
// Every kind, in the order removal and pruning walk them.
const std::vector<KitKind>& kitKinds();
// The row of an item type, or none (scenes, unknown types).
const KitKind* kitKind(const QString& id);
// The kind's library index in the packages root ("moments.json"); empty for an unknown id.
QString kitKindIndexFile(const QString& id);
// The kind's name for the user; an unknown id stands for itself.
QString kitKindCaption(const QString& id);

}  // namespace pellavo
