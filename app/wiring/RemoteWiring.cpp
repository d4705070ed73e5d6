#include "app/wiring/RemoteWiring.h"

#include "app/StudioRemote.h"

namespace pellavo {

void wireRemote() { installStudioRemote(); }

}  // namespace pellavo
