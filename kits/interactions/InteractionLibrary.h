#pragma once
// The interactions installed from kit packages: index file
// "interactions.json" in the packages root, each entry's item parsed (and its
// 2D script test-run) when the library is made. Lookups return copies.
//
// Any thread. The lock guards the lists only; documents are read and parsed,
// the index written and `onChange` called outside it.

#include "kits/interactions/InteractionItem.h"
#include "kits/library/KitLibraryEntry.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo::interaction {

class InteractionLibrary {
 public:
  static InteractionLibrary& shared();
  // Reads the index in `root`.
  explicit InteractionLibrary(const QString& root);

  std::optional<InteractionItem> item(const QString& id) const;
  std::optional<QString> script(const QString& id) const;
  std::vector<InteractionItem> items() const;
  std::optional<KitLibraryEntry> entry(const QString& id) const;
  std::vector<KitLibraryEntry> entries() const;

  // Loads the entry's item; none (and no change) when it cannot be loaded.
  std::optional<InteractionItem> add(const KitLibraryEntry& entry, bool saved);
  std::optional<KitLibraryEntry> remove(const QString& id);

  static QString kitID(const QString& packageID, const QString& filePath) { return kitItemID(packageID, filePath); }
  static std::optional<std::pair<InteractionItem, QString>> loadItem(const KitLibraryEntry& entry);

  std::function<void()> onChange;

 private:
  void save();

  QString root_;
  mutable std::mutex lock_;
  std::vector<KitLibraryEntry> entries_;
  std::vector<InteractionItem> cache_;
  QHash<QString, QString> scripts_;
  QSet<QString> unsaved_;
};

}  // namespace pellavo::interaction
