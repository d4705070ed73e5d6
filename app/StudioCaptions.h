#pragma once
// The scene editor's caption inspector over the studio's captions.

class QWidget;
class QUuid;

namespace pellavo {

class CaptionDemo;
class Captions;
class Switcher;

// The caption layer's inspector for that layer of the edited scene, over the
// studio's captions with its sample captions `demo` behind it; null for any
// other kind.
QWidget* makeCaptionLayerPanel(Switcher& sw, const QUuid& layerID, Captions& captions, CaptionDemo& demo,
                               QWidget* parent);

}  // namespace pellavo
