#pragma once
// Installed moment kits joined to the studio: the live moment engine draws on
// the wide and the tall program picture, every take records each moment
// request and the moment configuration, the side panel shows the moments
// section, stream events and spoken phrases reach the moment centre, and the
// frame engine's lab can measure the idle tiles. Main thread, at start-up, after the
// captions (whose take feeds this extends) and before the engine is made.

#include "app/settings/LiveSettings.h"

#include <functional>

class QWidget;

namespace pellavo {

class ChatHub;
class LiveOverlay;

// The settings' live pane's reach into the live window, `hub`'s alerts and the
// alert library, with its sample alert on `overlay`; `openStore` opens the
// store, `pane` is the pane they watch from.
LiveSettingsServices liveSettingsLinks(ChatHub& hub, LiveOverlay& overlay, std::function<void()> openStore,
                                       QWidget* pane);

class MomentCenter;
class MomentModel;
class StudioModels;

void wireMoments(StudioModels& models);
// The moment centre as the studio menus and the start task see it.
MomentModel* studioMomentModel(MomentCenter& center);

}  // namespace pellavo
