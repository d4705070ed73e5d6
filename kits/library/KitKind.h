#pragma once
// The kinds of kit item that live in a library of their own (scenes join the
// scene list instead). A kind's row (its data: folder, index file and every
// text said of it) is made by the kind's own folder (`alertKitKind()` beside
// the alert library); the studio's registration of the kinds
// (app/wiring/KitKindRegistry.cpp) names each row once, with its tools, port
// and previews, and the wiring hands the list of them (`KitKinds`) to the
// package readers, the kit library, the store and the tool server. The kit
// library adds, removes, reports and prunes through the rows.

#include <QString>
#include <QStringList>

#include <functional>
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
  // The one line the store and the drafts say of an item of the kind, given
  // the stream events that fire it, in the manifest's order.
  std::function<QString(const QStringList& events)> describes;
  // Whether the line is said only where the caller names the item's type; a
  // caller that passes the kind alone gets the scene's line for it.
  bool describedByTypeOnly = false;
};

// The row of scenes, which have previews and tools but no library of their
// own and so no place among the kinds.
const KitKind& kitSceneKind();

// The kinds a studio (or a tool, a test) knows, in the order removal and
// pruning walk them. Empty until made from the rows.
class KitKinds {
 public:
  KitKinds() = default;
  explicit KitKinds(std::vector<KitKind> rows) : rows_(std::move(rows)) {}

  bool empty() const { return rows_.empty(); }
  size_t size() const { return rows_.size(); }
  std::vector<KitKind>::const_iterator begin() const { return rows_.begin(); }
  std::vector<KitKind>::const_iterator end() const { return rows_.end(); }

  // The row of an item type, or none (scenes, unknown types).
  const KitKind* find(const QString& id) const;
  // The kind's name for the user; an unknown id stands for itself.
  QString caption(const QString& id) const;
  // The folders a package holds, in their fixed order: scenes, each kind's, assets, previews.
  QStringList packageFolders() const;
  // The folders an item document may be written in: scenes and each kind's.
  QStringList itemFolders() const;

 private:
  std::vector<KitKind> rows_;
};

}  // namespace pellavo
