#pragma once
// The live section's page: the go-live window under the section header.

class QWidget;

namespace pellavo {

class LiveCenter;
class LiveRoute;

// `route`: whether the section was asked to open on the guests.
void registerLivePage(LiveCenter& lc, LiveRoute& route);

}  // namespace pellavo
