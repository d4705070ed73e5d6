#pragma once
// What the update-required screen offers, from where the updater stands:
// the panel's primary step as its button, the panel's status as its line.

#include "platforms/account/views/AccountGateView.h"

namespace pellavo::updater {

class UpdateCenter;

GateUpdateAction gateUpdateAction(UpdateCenter& center);

// Makes `gate` follow `center` for as long as both exist.
void followUpdates(AccountGateView& gate, UpdateCenter& center);

}  // namespace pellavo::updater
