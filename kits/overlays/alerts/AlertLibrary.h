#pragma once
// The alert looks the streamer can choose from: the built-in ones (resource
// folder "Alerts", one folder per look) and the alert items of installed and
// draft kit packages, indexed in "alerts.json" in the packages root. The
// chosen look is the user default "live.alertLook".
//
// Any thread. `lock` guards the lists and is never held while a document is
// parsed, the index is written or `onChange` runs.

#include "kits/library/KitLibraryEntry.h"
#include "kits/overlays/alerts/AlertItem.h"

#include <QSet>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {

class AlertLibrary {
 public:
  static constexpr const char* kLookKey = "live.alertLook";
  static constexpr const char* kDefaultLook = "builtin:alert/kart";

  static AlertLibrary& shared();
  // Reads the built-ins from `builtinFolder` and the index from `root`.
  AlertLibrary(const QString& builtinFolder, const QString& root);

  std::vector<AlertItem> items() const;
  std::optional<AlertItem> currentLook() const;
  std::optional<AlertItem> find(const std::optional<QString>& id) const;  // takes the lock
  std::optional<AlertItem> add(const KitLibraryEntry& entry, bool persist);
  std::optional<KitLibraryEntry> remove(const QString& id);
  std::vector<KitLibraryEntry> entries() const;

  static QString kitID(const QString& packageID, const QString& filePath) { return kitItemID(packageID, filePath); }

  std::function<void()> onChange;

 private:
  std::optional<AlertItem> findLocked(const std::optional<QString>& id) const;
  static std::optional<AlertItem> loadItem(const KitLibraryEntry& entry);
  void save();

  QString root_;
  mutable std::mutex lock_;
  std::vector<KitLibraryEntry> entries_;
  std::vector<AlertItem> cache_;
  std::vector<AlertItem> builtins_;
  QSet<QString> unsaved_;
};

}  // namespace pellavo
