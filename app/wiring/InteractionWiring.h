#pragma once
// Installed interaction kits joined to the studio: live chat and Twitch
// rewards and polls reach the interaction centre, the side panel shows the
// interactions section and the settings their pane, takes record the runs,
// and scripts get the application's language. Main thread, at start-up,
// after the moments and before the engine is made.

#include "app/settings/InteractionSettings.h"

#include <functional>

namespace pellavo {

class LiveCenter;
class StudioModels;

// The interactions pane's view of the broadcast; `openStore` opens the store.
InteractionSettingsServices interactionSettingsLinks(LiveCenter& live, std::function<void()> openStore);

void wireInteractions(StudioModels& models);

}  // namespace pellavo
