#pragma once
// The moments installed from kit packages: the index file "moments.json" in
// the packages root (pretty-printed, replaced atomically, in table order) and
// the parsed Moment of every entry, so nothing is parsed while live.
//
// Any thread. The lock guards the three lists only; it is never held while
// files are read or written, documents parsed or onChange runs.

#include "kits/library/KitLibraryEntry.h"
#include "kits/moments/Moment.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

class MomentLibrary {
 public:
  using Entry = KitLibraryEntry;
  // Loaded from KitLibrary::rootURL() on first use.
  static MomentLibrary& shared();
  // Reads `root`/moments.json; a missing or undecodable file leaves it empty.
  explicit MomentLibrary(QString root);

  // The moment, or none when the entry's document cannot be loaded (then
  // nothing changes). Reinstalling an id keeps its place and hidden state;
  // `persist` false keeps the entry out of moments.json.
  std::optional<Moment> install(const Entry& entry, bool persist);
  // The same for a moment already made (its id becomes the entry's).
  Moment installLoaded(const Entry& entry, Moment moment, bool persist);
  std::optional<Entry> entry(const QString& id) const;
  std::optional<Moment> moment(const QString& id) const;
  std::vector<Moment> allMoments() const;
  std::vector<Moment> visibleMoments() const;
  std::vector<Entry> entries() const;
  bool move(const QString& id, int target);
  bool setHidden(const QString& id, bool hidden);
  // The removed entry and whether moments.json must be written again.
  std::pair<std::optional<Entry>, bool> remove(const QString& id);
  void save();

  static QString itemID(const QString& packageID, const QString& path) { return kitItemID(packageID, path); }
  static std::optional<Moment> loadMoment(const Entry& entry);

  void setOnChange(std::function<void()> onChange);
  void changed();
  QString indexPath() const;

 private:
  QString root_;
  mutable std::mutex lock_;
  std::vector<Entry> entries_;
  std::vector<Moment> cache_;
  QSet<QString> unsaved_;
  std::function<void()> onChange_;
};

}  // namespace pellavo
