#pragma once
// What the platform tests share: running a call to its end in a nested event
// loop (the stand-ins answer from the same loop) and pointing the platform
// addresses at the stand-ins for the life of a test.

#include "platforms/webapi/testing/PlatformStandIn.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/FinishTask.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>

#include <optional>

namespace pellavo::test {

// Sends the named platform addresses to the stand-ins while alive, with the
// user texts in their Turkish source form.
class PointedEndpoints {
 public:
  explicit PointedEndpoints(const QJsonObject& endpoints, const QJsonObject& clientIDs = {}) {
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    (void)Defaults::shared().set(QStringLiteral("platforms.endpoints"), endpoints);
    if (!clientIDs.isEmpty()) (void)Defaults::shared().set(QStringLiteral("platforms.clientIDs"), clientIDs);
  }
  ~PointedEndpoints() {
    Defaults::shared().remove(QStringLiteral("platforms.endpoints"));
    Defaults::shared().remove(QStringLiteral("platforms.clientIDs"));
  }
};

}  // namespace pellavo::test
