#pragma once
// The application's identity, fixed when it is built.

#include <QString>

class QGuiApplication;

namespace pellavo {

QString appId();       // reverse-DNS application identifier
QString appVersion();  // marketing version, "1.2.3"
QString appBuild();    // build number, "0" for a local build

// The studio's names on its application object, in every executable of the
// studio: the name (so that the settings, the language among them, are the
// studio's), the version, the build number (which areas below the app read
// where a build is written down, a take's "app" line) and the desktop file's
// name, by which Wayland matches windows to pellavo.desktop.
void nameApplication(QGuiApplication& app);

}  // namespace pellavo
