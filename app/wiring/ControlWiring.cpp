#include "app/wiring/ControlWiring.h"

#include "app/StudioControl.h"

namespace pellavo {

void wireControl(bool guests) { installStudioControl(guests); }

}  // namespace pellavo
