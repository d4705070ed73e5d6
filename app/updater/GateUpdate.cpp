/*
 * Builds the gate screen's button, status line and browser link from the update center's current
 * state, and hands the gate a provider that is set again on each change.
 */
#include "app/updater/GateUpdate.h"

#include "app/updater/UpdateCenter.h"
#include "app/updater/UpdatePanel.h"
#include "app/updater/UpdateStatus.h"

#include <QPointer>

namespace pellavo::updater {

GateUpdateAction gateUpdateAction(UpdateCenter& center) {
  GateUpdateAction action;
  if (auto primary = updatePrimaryAction(center)) {
    action.title = primary->title;
    action.enabled = primary->enabled;
    action.run = primary->action;
  }
  action.status = updateStatusLine(center).text;
  // Before the download starts, the package may also be fetched by hand.
  if (is<phase::Idle>(center.phase()))
    if (const auto offer = center.offer(); offer && offer->url && UpdateCenter::canInstallInApp(*offer))
      action.browserDownload = QUrl(*offer->url);
  return action;
}

void followUpdates(AccountGateView& gate, UpdateCenter& center) {
  // The provider may outlive the center, so it holds a guarded pointer and gives an empty action
  // once the center is gone. The gate is the connection's context, which ends the connection with
  // it.
  QPointer<UpdateCenter> watched(&center);
  const auto provider = [watched]() -> GateUpdateAction { return watched ? gateUpdateAction(*watched) : GateUpdateAction{}; };
  gate.setUpdateAction(provider);
  QObject::connect(&center, &UpdateCenter::changed, &gate, [&gate, provider] { gate.setUpdateAction(provider); });
}

}  // namespace pellavo::updater
