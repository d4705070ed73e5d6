#pragma once
// The inspector panels of the layers that show text and live data: a text
// layer's content and style, a ticker's lines, an image layer's source, a
// list layer and a metric layer. Each writes its layer back through the
// switcher as one scene edit and reads it again when the scene changes.

#include <QUuid>

class QWidget;

namespace pellavo {

class Switcher;

// The panel for that layer of the edited scene; null for the other kinds.
QWidget* makeLiveDataLayerPanel(Switcher& sw, const QUuid& layerID, QWidget* parent);

}  // namespace pellavo
