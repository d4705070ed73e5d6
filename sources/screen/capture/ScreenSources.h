#pragma once
// The screen sources the user picked, kept in "screens.json" beside the
// scene file, and whether captures may show the studio's own windows. The
// list only grows; every change is written whole. Main thread only.

#include "sources/screen/capture/ScreenSource.h"
#include "support/UnsetNames.h"

#include <QObject>

#include <functional>

namespace pellavo {
class Defaults;
}

namespace pellavo::screen {

class ScreenSources : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool includeSelf READ includeSelf WRITE setIncludeSelf NOTIFY includeSelfChanged)
  Q_PROPERTY(bool permissionDenied READ permissionDenied NOTIFY permissionDeniedChanged)

 public:
  struct Services {
    Defaults* defaults = nullptr;
    QString filePath;  // "screens.json"
    QString ownBundleID = QStringLiteral("pellavo");
    // Absent: no guard, nothing warmed up.
    std::function<bool()> guardOn;
    std::function<void()> warmUpGuard;
    // Starts the capture of a newly added source; restarts the captures a
    // change of includeSelf concerns. Filled by the capture streams; absent: none.
    std::function<void(const ScreenSource&)> start;
    std::function<void()> includeSelfChanged;
    // The members still empty, for the start-up wiring check.
    QStringList unset() const {
      return unsetNames({{"defaults", bool(defaults)},
                         {"filePath", !filePath.isEmpty()},
                         {"guardOn", bool(guardOn)},
                         {"warmUpGuard", bool(warmUpGuard)},
                         {"start", bool(start)},
                         {"includeSelfChanged", bool(includeSelfChanged)}});
    }
  };

  // Reads the file; a file that does not decode is moved aside, so that the
  // next add does not overwrite the sources in it.
  explicit ScreenSources(Services services, QObject* parent = nullptr);

  const std::vector<ScreenSource>& sources() const { return sources_; }
  const Services& services() const { return services_; }
  bool permissionDenied() const { return permissionDenied_; }
  void setPermissionDenied();
  bool includeSelf() const { return includeSelf_; }
  void setIncludeSelf(bool value);

  // Appends the source (an id already listed is kept twice), writes the file
  // and starts the capture.
  void add(const ScreenSource& source);
  // The portal's new restore token of a source (each token restores once);
  // the only change a source ever sees. Written at once.
  void setPortalToken(const QString& id, const QString& token);
  // Whether the capture of that source shows the studio's own windows.
  bool showsSelf(const QString& id) const;
  // An application or window source of the studio itself.
  bool isSelf(const ScreenSource& source) const;

 signals:
  void sourcesChanged();
  void includeSelfChanged();
  void permissionDeniedChanged();

 private:
  void write();

  Services services_;
  std::vector<ScreenSource> sources_;
  bool permissionDenied_ = false;
  bool includeSelf_ = false;
};

}  // namespace pellavo::screen
