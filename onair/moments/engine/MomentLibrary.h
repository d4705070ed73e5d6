#pragma once
// The moments installed from kit packages: the index file "moments.json" in
// the packages root (pretty-printed, replaced atomically, in table order) and
// the parsed Moment of every entry, so nothing is parsed while live. Its own
// are the table's order and the hidden marks the user sets; a reinstall keeps
// both.

#include "kits/library/KitItemLibrary.h"
#include "kits/moments/Moment.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

class MomentLibrary : public KitItemLibrary<Moment> {
 public:
  // Reads the index of `root` when made; safe from any thread.
  explicit MomentLibrary(QString root);

  // A moment already made, installed as `install` would (its id becomes the entry's).
  Moment installLoaded(const Entry& entry, Moment moment, bool persist);
  std::optional<Moment> moment(const QString& id) const;
  std::vector<Moment> allMoments() const { return copies(); }
  std::vector<Moment> visibleMoments() const;
  // The caller saves and calls onChange when these answer true.
  bool move(const QString& id, int target);
  bool setHidden(const QString& id, bool hidden);
  // The removed entry and whether moments.json must be written again; the
  // caller saves and calls onChange.
  std::pair<std::optional<Entry>, bool> remove(const QString& id);

  static QString itemID(const QString& packageID, const QString& path) { return kitItemID(packageID, path); }
  static std::optional<Moment> loadMoment(const Entry& entry);
};

}  // namespace pellavo
