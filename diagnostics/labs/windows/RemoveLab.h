#pragma once
// The remove lab: on the kit root named by PELLAVO_KIT_ROOT (PELLAVO_API must
// be set too), what moving, hiding, updating and removing moments and
// deleting a draft do to the libraries and the files.

namespace pellavo {
class MomentCenter;
}

namespace pellavo::UpdateLab {

// The studio's moment centre, which the settings and removal labs show and
// change; filled by the studio's wiring before the command-line modes.
MomentCenter*& labMomentCenter();

// One line per check; 0, or 2 without the variables.
int removeLab();

}  // namespace pellavo::UpdateLab
