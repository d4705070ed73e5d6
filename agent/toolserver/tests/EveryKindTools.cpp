/*
 * Gathers the tool rows of ten kinds into one KindToolRows value, which the tests hand to a Server
 * when they construct it.
 */
#include "agent/toolserver/tests/EveryKindTools.h"

#include "agent/toolserver/kinds/AlertTools.h"
#include "agent/toolserver/kinds/BackgroundTools.h"
#include "agent/toolserver/kinds/ChatTools.h"
#include "agent/toolserver/kinds/InteractionTools.h"
#include "agent/toolserver/kinds/LensTools.h"
#include "agent/toolserver/kinds/LookTools.h"
#include "agent/toolserver/kinds/MomentTools.h"
#include "agent/toolserver/kinds/PageTools.h"
#include "agent/toolserver/kinds/SceneTools.h"
#include "agent/toolserver/kinds/TransitionTools.h"

namespace pellavo::test {

// A kind left out here has no row in that value, so a new kind needs its include and its call.
KindToolRows everyKindTools() {
  return {sceneKindTools(),       momentKindTools(), transitionKindTools(),  lookKindTools(),
          lensKindTools(),        backgroundKindTools(), pageKindTools(), interactionKindTools(),
          chatKindTools(),        alertKindTools()};
}

}  // namespace pellavo::test
