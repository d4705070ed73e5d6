#pragma once
// What the platform tests share: running a call to its end in a nested event
// loop (the stand-ins answer from the same loop) and the platform addresses
// pointed at the stand-ins.

#include "platforms/webapi/PlatformEndpoints.h"
#include "platforms/webapi/testing/PlatformStandIn.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/FinishTask.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

namespace pellavo::test {

// The named platform addresses pointed at the stand-ins, in a settings store
// of the test's own, with the user texts in their Turkish source form.
class PointedEndpoints {
 public:
  explicit PointedEndpoints(const QJsonObject& endpoints, const QJsonObject& clientIDs = {}) {
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    (void)settings_.set(QStringLiteral("platforms.endpoints"), endpoints);
    if (!clientIDs.isEmpty()) (void)settings_.set(QStringLiteral("platforms.clientIDs"), clientIDs);
  }
  // The addresses as the calls are handed them.
  PlatformEndpoints platforms() const { return PlatformEndpoints::fromDefaults(settings_); }

 private:
  QTemporaryDir folder_;
  Defaults settings_{folder_.filePath(QStringLiteral("defaults.json")), {}};
};

}  // namespace pellavo::test
