#pragma once
// The go-live window as the studio shows it: the shared engine, chat, plans
// and catalogue, the moderation views, and the neighbours in the program.

#include "live/window/LiveCenterView.h"

#include <QHash>
#include <QString>

#include <functional>

class QWidget;

namespace pellavo {

class LiveCenter;
class Switcher;
struct LiveWindowServices;

// Adds pieces of other subsystems to the window's parts, with the window's links.
using LivePartsAdder = std::function<void(LiveCenterView::Parts&, const LiveWindowServices&)>;

// `ownHeader`: the view draws its own title row (a page that has a header of
// its own puts headerTrailing() there instead).
LiveCenterView* makeLiveCenterView(LiveCenter& lc, LiveRoute& route, Switcher* sw,
                                   const QHash<QString, QString>& directives, bool ownHeader, QWidget* parent,
                                   const LivePartsAdder& addParts = {});

// Subsystems above the window (the live desk and reports) add their parts
// here; `view` gives the window once it exists.
using LivePartsHook = std::function<void(LiveCenterView::Parts& parts, Switcher* sw, std::function<LiveCenterView*()> view)>;
void setLivePartsHook(LivePartsHook hook);

// The links each window is made with; the studio's wiring fills it (the
// standard links with the on-air alert queue). Empty: the standard links.
std::function<LiveWindowServices(LiveCenter&)>& liveWindowServices();

}  // namespace pellavo
