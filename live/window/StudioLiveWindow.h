#pragma once
// The go-live window as the studio shows it: the shared engine, chat, plans
// and catalogue, the moderation views, and the neighbours in the program.

#include "live/window/LiveCenterView.h"
#include "support/UnsetNames.h"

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

// Subsystems above the window (the live desk and reports) add their parts
// here; `view` gives the window once it exists.
using LivePartsHook = std::function<void(LiveCenterView::Parts& parts, Switcher* sw, std::function<LiveCenterView*()> view)>;

// What the studio's wiring gives every go-live window it makes.
struct StudioLiveWindowServices {
  // The links each window is made with (the standard links with the on-air
  // alert queue). Empty: the standard links.
  std::function<LiveWindowServices(LiveCenter&)> links;
  // The parts of the subsystems above the window. Empty: none.
  LivePartsHook parts;
  // The members still empty, for the start-up wiring check.
  QStringList unset() const { return unsetNames({{"links", bool(links)}, {"parts", bool(parts)}}); }
};

// `ownHeader`: the view draws its own title row (a page that has a header of
// its own puts headerTrailing() there instead).
LiveCenterView* makeLiveCenterView(LiveCenter& lc, LiveRoute& route, const StudioLiveWindowServices& studio,
                                   Switcher* sw, const QHash<QString, QString>& directives, bool ownHeader,
                                   QWidget* parent, const LivePartsAdder& addParts = {});

}  // namespace pellavo
