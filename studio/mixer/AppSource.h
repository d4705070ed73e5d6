#pragma once
// The applications the exclusion list offers. An application is named by its
// executable's name, the key the system-sound capture matches its streams by.

#include <QIcon>
#include <QString>

#include <memory>
#include <vector>

namespace pellavo {

struct ListedApp {
  QString id;    // executable name; empty when unknown
  QString name;  // shown name; empty when unknown
  QIcon icon;
  qint64 pid = 0;
};

class AppSource {
 public:
  virtual ~AppSource() = default;
  // The applications running now, in the order the system reports them.
  virtual std::vector<ListedApp> apps() = 0;
};

// Applications with a playback stream on the sound server, one row per
// executable, never this process.
std::unique_ptr<AppSource> makeSoundServerApps();
// Those, and under X11 also the programs with a top-level window.
std::unique_ptr<AppSource> makeSystemApps();

// What the list shows: without this process, one row per identifier (the
// first seen), sorted by name with a plain comparison, equal names keeping
// their order.
std::vector<ListedApp> exclusionRows(std::vector<ListedApp> apps, qint64 ownPid, const QString& ownId);

}  // namespace pellavo
