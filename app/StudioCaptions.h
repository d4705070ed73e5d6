#pragma once
// The scene editor's caption inspector over the shared captions.

class QWidget;
class QUuid;

namespace pellavo {

class CaptionDemo;
class Switcher;

// The caption layer's inspector for that layer of the edited scene, with the
// studio's sample captions `demo` behind it; null for any other kind.
QWidget* makeCaptionLayerPanel(Switcher& sw, const QUuid& layerID, CaptionDemo& demo, QWidget* parent);

}  // namespace pellavo
