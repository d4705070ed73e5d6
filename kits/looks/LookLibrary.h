#pragma once
// The looks that installed kit packages bring: an index file "looks.json" in
// the packages root (compact, replaced atomically, in library order) and the
// parsed Look of every entry, so pickers and renderers find a kit look by id
// at any time without reading files. The studio's (a member of StudioModels,
// reading KitLibrary::rootURL()) is its LookSource, through which Look::find
// resolves "kit:" ids; a look that comes or goes drops its graded colour
// cubes, so its next use grades afresh. Any thread may read it.

#include "kits/library/KitItemLibrary.h"
#include "kits/library/KitKind.h"
#include "vision/looks/Look.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

// The look kind's row: its package folder, index file and texts.
KitKind lookKitKind();

class LookLibrary : public LookSource, public KitItemLibrary<Look> {
 public:
  explicit LookLibrary(QString root);

  // Not the look source's own install, which names the studio's source.
  using KitItemLibrary::install;
  std::vector<Look> items() const override { return copies(); }
  std::optional<Look> item(const QString& id) const override;

  // The removed entry; none (and no save) for an unknown id.
  std::optional<Removed> removePackage(const QString& id) { return remove(id); }

  // Reads and parses the entry's document with its package's assets; no side effects.
  static std::optional<Look> readLook(const Entry& entry);

 private:
  void itemInstalled(const Entry& entry) override { forgetCubes(entry.id); }
  void itemRemoved(const Entry& entry) override { forgetCubes(entry.id); }
  static void forgetCubes(const QString& id);
};

}  // namespace pellavo
