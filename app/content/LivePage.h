#pragma once
// The live section's page: the go-live window under the section header.

class QWidget;

namespace pellavo {

class LiveCenter;
class LiveRoute;
class SectionPages;
struct StudioLiveWindowServices;

// `route`: whether the section was asked to open on the guests; `studio`:
// what the studio's wiring gives its go-live window.
void registerLivePage(SectionPages& pages, LiveCenter& lc, LiveRoute& route, const StudioLiveWindowServices& studio);

}  // namespace pellavo
