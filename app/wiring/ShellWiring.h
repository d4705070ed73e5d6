#pragma once
// The shell's neighbours over the studio's models, the switcher's maker with
// its services, and the account gate with what the maker's service brings.

#include "app/engine/StudioEngine.h"
#include "app/engine/StudioModels.h"

#include <functional>

class QWidget;

namespace pellavo {

struct AppParts;

// Before the other seams: the shell's neighbours, the crash flags, the
// outside controllers' start and the switcher's maker.
void wireShell(AppParts& parts, StudioModels& models);
// With the maker's account service enabled: the account gate before the
// studio (`activate` brings the main window up once signed in) and the crash
// reports' and updates' service ...
void wireAccountGate(AppParts& parts, StudioModels& models, std::function<void()> activate);
// ... and, once the guest centre is configured, the shell's guest commands.
void wireGuestModel(AppParts& parts, StudioModels& models);
// What the shell's switcher maker hands makeStudioSwitcher: the studio's
// switcher services and the engine's neighbours (the wiring check reads them
// here, as it makes no switcher).
StudioSwitcherSetup studioSwitcherSetup(StudioModels& models);
// Once the main window shows: what brings it forward from the floating live window.
void wireMainWindow(StudioModels& models, QWidget& window);

}  // namespace pellavo
