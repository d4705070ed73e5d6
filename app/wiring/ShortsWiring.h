#pragma once
// The editor window's shorts seams filled from the shorts feature: the top
// bar's button condition and the panel laid over the window. Main thread,
// before the first editor opens.

namespace pellavo {

class AgentSetup;

// `agents`: the outside agents the shorts find with.
void wireShorts(AgentSetup& agents);

}  // namespace pellavo
