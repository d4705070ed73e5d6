#pragma once
// The kinds the tests of the tool server serve. These tests sit below the
// studio's registration of the kit kinds, so they list the kinds' tool rows
// themselves, in the registration's order; the registration's own test
// (app/tests/WiringKitKindsTest.cpp) checks the studio serves every kind.

#include "agent/toolserver/kinds/AlertTools.h"
#include "agent/toolserver/kinds/BackgroundTools.h"
#include "agent/toolserver/kinds/ChatTools.h"
#include "agent/toolserver/kinds/InteractionTools.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "agent/toolserver/kinds/LensTools.h"
#include "agent/toolserver/kinds/LookTools.h"
#include "agent/toolserver/kinds/MomentTools.h"
#include "agent/toolserver/kinds/PageTools.h"
#include "agent/toolserver/kinds/SceneTools.h"
#include "agent/toolserver/kinds/TransitionTools.h"

namespace pellavo::test {

inline KindToolRows everyKindTools() {
  return {sceneKindTools(),       momentKindTools(), transitionKindTools(),  lookKindTools(),
          lensKindTools(),        backgroundKindTools(), pageKindTools(), interactionKindTools(),
          chatKindTools(),        alertKindTools()};
}

}  // namespace pellavo::test
