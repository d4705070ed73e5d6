#pragma once
// The application's identity, fixed when it is built.

#include <QString>

namespace pellavo {

QString appId();       // reverse-DNS application identifier
QString appVersion();  // marketing version, "1.2.3"
QString appBuild();    // build number, "0" for a local build

}  // namespace pellavo
