/*
 * Looks kinds up by id in the rows a KitKinds holds, lists the folders those rows imply, and names
 * the library ports still to be set before every kind can be used.
 */
#include "kits/library/KitKind.h"

#include "kits/library/KitLibraryServices.h"

namespace pellavo {

// The pointer leads into this object's own rows and is valid no longer than they are.
const KitKind* KitKinds::find(const QString& id) const {
  for (const KitKind& kind : rows_)
    if (kind.id == id) return &kind;
  return nullptr;
}

QString KitKinds::caption(const QString& id) const {
  const KitKind* kind = find(id);
  return kind ? kind->caption() : id;
}

QStringList KitKinds::itemFolders() const {
  QStringList names{kitSceneKind().folder};
  for (const KitKind& kind : rows_) names << kind.folder;
  return names;
}

QStringList KitKinds::packageFolders() const {
  return itemFolders() << QStringLiteral("assets") << QStringLiteral("previews");
}

QStringList KitLibraryServices::unsetPorts() const {
  if (kinds.empty()) return {QStringLiteral("kinds")};
  QStringList names;
  for (const KitKind& kind : kinds) {
    // A port counts as set only with entries, install and remove all present.
    const Port* p = port(kind.id);
    if (!p || !p->entries || !p->install || !p->remove) names.append(QStringLiteral("ports.") + kind.id);
  }
  return names;
}

const KitKind& kitSceneKind() {
  // The functions of this row are empty, so calling its caption would throw.
  static const KitKind scenes{QStringLiteral("scene"), QStringLiteral("scenes"), QString(), nullptr, {}, {}, {},
                              nullptr, false, "scene", "sahne", {}, false};
  return scenes;
}

}  // namespace pellavo
