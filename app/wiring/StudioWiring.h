#pragma once
// The studio's one wiring place: the seams of the linked parts are filled by
// the area files beside this one, in the order the studio needs them. The
// studio and its wiring check make the same calls.

#include <functional>

namespace pellavo {

class CommandLine;
class StudioModels;
struct AppParts;

// Before the command-line modes: the engines, libraries and drawing services
// that modes use headless too, and the models the shell reaches through
// `parts`, held by `models`.
void wireStudioServices(AppParts& parts, StudioModels& models, const CommandLine& commandLine);
// With the maker's account service configured: the account gate (`activate`
// brings the main window up once signed in), the guests and what they reach.
void wireAccountServices(AppParts& parts, StudioModels& models, std::function<void()> activate);
// Once the studio window is to show: the panes and the outside controllers.
// `guests` as wireAccountServices ran.
void wireStudioViews(StudioModels& models, bool guests);

}  // namespace pellavo
