/*
 * Collects the kit kinds by calling each library's own function, and wraps them in a services
 * object for tests.
 */
#include "kits/testing/KitKindsForTests.h"

#include "kits/background/BackgroundLibrary.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/lens/LensLibrary.h"
#include "kits/looks/LookLibrary.h"
#include "kits/moments/MomentKind.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "kits/page/PageLibrary.h"
#include "kits/transition/TransitionLibrary.h"

namespace pellavo::test {

// The order of these calls is the order of the list, so a new kind belongs where the registration
// has it.
KitKinds allKitKinds() {
  return KitKinds({momentKitKind(), transitionKitKind(), lookKitKind(), lensKitKind(), backgroundKitKind(),
                   pageKitKind(), interactionKitKind(), chatLookKitKind(), alertKitKind()});
}

KitLibraryServices kitServicesOfAllKinds() {
  KitLibraryServices services;
  services.kinds = allKitKinds();
  return services;
}

}  // namespace pellavo::test
