#pragma once
// The alert looks the streamer can choose from: the built-in ones (resource
// folder "Alerts", one folder per look) and the alert items of installed and
// draft kit packages, indexed in "alerts.json" in the packages root. The
// chosen look is the user default "live.alertLook"; removing that look lets
// the default one apply again.

#include "kits/library/KitItemLibrary.h"
#include "kits/library/KitKind.h"
#include "kits/overlays/alerts/AlertItem.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo {

// The alert kind's row: its package folder, index file and texts.
KitKind alertKitKind();

class Defaults;

class AlertLibrary : public KitItemLibrary<AlertItem> {
 public:
  static constexpr const char* kDefaultLook = "builtin:alert/kart";

  // The built-ins of the resources and the index of the packages root. Any
  // thread may read it; the studio's is a member of StudioModels, which
  // outlives the overlay that draws alerts with it. The look in use is the one
  // chosen in `defaults`.
  explicit AlertLibrary(Defaults& defaults);
  // Reads the built-ins from `builtinFolder` and the index from `root`.
  AlertLibrary(Defaults& defaults, const QString& builtinFolder, const QString& root);

  // The built-ins, then every installed look whose script is not a built-in's.
  std::vector<AlertItem> items() const;
  std::optional<AlertItem> currentLook() const;
  // The built-in, else the installed look with this id (none: the default
  // look), else the first built-in.
  std::optional<AlertItem> find(const std::optional<QString>& id) const;
  Ptr add(const Entry& entry, bool persist) { return install(entry, persist); }

  static std::optional<AlertItem> readAlert(const Entry& entry);

 private:
  void itemRemoved(const Entry& entry) override;

  QString storedLook() const;

  Defaults& defaults_;
  std::vector<AlertItem> builtins_;  // never changes after the library is made
};

}  // namespace pellavo
