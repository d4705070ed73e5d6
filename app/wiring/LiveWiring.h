#pragma once
// The go-live window's parts: the desk's and the plans', with the plan views'
// reach into the guest rooms and the account.

#include "live/planning/PlanningParts.h"

namespace pellavo {

// `guests`: the maker's guest service is configured.
PlanningServices studioPlanningServices(bool guests);
void wireLiveParts(bool guests);

}  // namespace pellavo
