#pragma once
// Pictures of the desk's views for checking by eye, in both appearances.

#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"

#include <QDir>
#include <QImage>
#include <QWidget>

#include <functional>

namespace pellavo::test {

inline QString deskSnapshotDir() {
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QDir::currentPath() + QStringLiteral("/snapshots");
  QDir().mkpath(dir);
  return dir;
}

// Builds the view once per appearance and writes "<name>-koyu.png" and
// "<name>-acik.png"; returns the pictures (dark first).
inline std::vector<QImage> snapshotBoth(const QString& name, const std::function<std::unique_ptr<QWidget>()>& make) {
  std::vector<QImage> images;
  for (const auto& [appearance, tail] : {std::pair{Appearance::dark, QStringLiteral("koyu")},
                                         std::pair{Appearance::light, QStringLiteral("acik")}}) {
    StudioAppearance::shared().setAppearance(appearance);
    std::unique_ptr<QWidget> view = make();
    const auto written =
        gfx::writeWindowPng(view.get(), deskSnapshotDir() + QLatin1Char('/') + name + QLatin1Char('-') + tail + QStringLiteral(".png"));
    images.push_back(written.ok() ? QImage(written.value()) : QImage());
  }
  StudioAppearance::shared().setAppearance(Appearance::dark);
  return images;
}

}  // namespace pellavo::test
