#pragma once
// The scene editor's caption inspector over the shared captions.

class QWidget;
class QUuid;

namespace pellavo {

class Switcher;

// The caption layer's inspector for that layer of the edited scene; null for any other kind.
QWidget* makeCaptionLayerPanel(Switcher& sw, const QUuid& layerID, QWidget* parent);

}  // namespace pellavo
