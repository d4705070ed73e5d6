#pragma once
// The panel of a captured screen's layer: which screen, window or program it
// shows (with the picker to choose another), then the screen capture's own
// cards (the studio's windows in shares, the secret guard) as the
// application provides them through `EditorServices`.

#include <QUuid>

class QWidget;

namespace pellavo {

class Switcher;

// Null when the layer is not a captured screen.
QWidget* makeScreenLayerPanel(Switcher& sw, const QUuid& layerID, QWidget* parent);

}  // namespace pellavo
