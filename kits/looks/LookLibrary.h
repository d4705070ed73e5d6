#pragma once
// The looks that installed kit packages bring: an index file "looks.json" in
// the packages root (compact, replaced atomically, in library order) and the
// parsed Look of every entry, so pickers and renderers find a kit look by id
// at any time without reading files. It is the studio's LookSource, through
// which Look::find resolves "kit:" ids.
//
// Any thread. The lock guards the three lists only; it is never held while
// files are read or written, documents parsed, the cube cache touched or
// onChange runs.

#include "kits/library/KitLibraryEntry.h"
#include "sources/looks/Look.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {

class LookLibrary : public LookSource {
 public:
  // Loaded from KitLibrary::rootURL() on first use; safe from any thread.
  static std::shared_ptr<LookLibrary> shared();
  // Reads `root`/looks.json. An index that does not read as entries is moved
  // aside as "looks.json.broken-<time>" so the next save cannot lose it.
  explicit LookLibrary(QString root);

  std::vector<Look> items() const override;
  std::optional<Look> item(const QString& id) const override;
  std::vector<KitLibraryEntry> entries() const;

  // The look, or none when the entry's document cannot be read or is invalid.
  // Reinstalling an id replaces it in place. `persist` false keeps the look
  // out of looks.json (it lives until the process ends).
  std::optional<Look> install(const KitLibraryEntry& entry, bool persist);
  // The removed entry; none (and no save) for an unknown id.
  std::optional<KitLibraryEntry> removePackage(const QString& id);
  void save();

  static QString kitID(const QString& packageID, const QString& filePath) { return kitItemID(packageID, filePath); }
  // Reads and parses the entry's document with its package's assets; no side effects.
  static std::optional<Look> readLook(const KitLibraryEntry& entry);

  // Runs on the installing or removing thread after every change.
  void setOnChange(std::function<void()> onChange);

  QString indexPath() const;

 private:
  void changed();

  QString root_;
  mutable std::mutex lock_;
  std::vector<KitLibraryEntry> entries_;
  std::vector<Look> cache_;
  QSet<QString> unsaved_;
  std::function<void()> onChange_;
};

}  // namespace pellavo
