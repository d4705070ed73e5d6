#pragma once
// The scene a UI snapshot opens the layers popover on: four groups of six
// layers (one group hidden, two layers of another hidden) and four loose
// text layers, so the list shows every state it has.

#include <QUuid>

namespace pellavo {

class Switcher;
struct StudioScene;

StudioScene itemListDemoScene();
// Adds the demo scene to the switcher's list without it ever reaching the
// scene file; returns its id.
QUuid addItemListDemo(Switcher& sw);

}  // namespace pellavo
