#pragma once
// The settings' live pane's reach into the live window, the chat hub's alerts
// and the alert library: one set, which the studio's settings window and the
// settings lab both give the pane.

#include "app/settings/LiveSettings.h"

#include <functional>

class QWidget;

namespace pellavo {

class AlertLibrary;
class ChatHub;
class ItemSettings;
class LiveOverlay;
class LiveWidget;
class Switcher;

// `liveWindow` answers the floating live window's switch, `hub` the alert
// switch; the sample alert goes on `overlay` (none: it has nowhere to go);
// `alerts` holds the looks to choose from, `itemSettings` their values, whose colour panels offer the scene
// colours of `sw` (none: no scene colours); `openStore` opens the store; `pane` is the page the links watch
// from, whose end ends the watching.
LiveSettingsServices liveSettingsLinks(LiveWidget& liveWindow, ChatHub& hub, LiveOverlay* overlay, AlertLibrary& alerts,
                                       ItemSettings& itemSettings, Switcher* sw, std::function<void()> openStore,
                                       QWidget* pane);

}  // namespace pellavo
