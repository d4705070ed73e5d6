#pragma once
// The remove lab: on the kit root named by PELLAVO_KIT_ROOT (PELLAVO_API must
// be set too), what moving, hiding, updating and removing moments and
// deleting a draft do to the libraries and the files.

namespace pellavo {
class KitLibrary;
class MomentCenter;
class MomentTriggers;
class StoreCenter;
}

namespace pellavo::UpdateLab {

// One line per check on the studio's `moments`, their `triggers`, its drafts and `store`; 0, or 2 without the variables.
int removeLab(MomentCenter& moments, MomentTriggers& triggers, KitLibrary& kits, StoreCenter& store);

}  // namespace pellavo::UpdateLab
