#pragma once
// Every kit kind, from the kinds' own rows in the registration's order, for
// tests that run without the studio's wiring. WiringKitKindsTest fails when
// this list and the studio's registration name different kinds.

#include "kits/library/KitKind.h"
#include "kits/library/KitLibraryServices.h"

namespace pellavo::test {

KitKinds allKitKinds();
// Kit library services with nothing but those kinds filled in.
KitLibraryServices kitServicesOfAllKinds();

}  // namespace pellavo::test
