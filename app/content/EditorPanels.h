#pragma once
// What the scene editor shows of subsystems above it: a chat layer's settings
// panel in the inspector column, and whether chat layers have messages to
// show on the canvas.

#include <QUuid>

class QWidget;

namespace pellavo {

class Switcher;

// The chat layer's settings panel for that layer of the edited scene, writing
// its box back through the switcher; null for any other kind of layer.
QWidget* makeChatLayerPanel(Switcher& sw, const QUuid& layerID, QWidget* parent);

// Registers the chat panel with the layer inspector, and the chat's content
// test with the canvas.
void installEditorPanels();

}  // namespace pellavo
