#pragma once
// Live captions joined to the studio: caption layers draw the caption feed,
// the controller listens to the mixer's channels (or the guests' voices),
// the scenes tell it whether caption layers exist, the go-live engine
// publishes the caption words, takes record the caption snapshots, and the
// scene editor shows the caption inspector. Main thread, at start-up, before
// the engine and any renderer are made.

class QWidget;
class QUuid;

namespace pellavo {

class Switcher;

void installStudioCaptions();
// Once the guests' model is configured: guests' voices and names in the captions.
void installStudioCaptionGuests();

// The caption layer's inspector for that layer of the edited scene; null for any other kind.
QWidget* makeCaptionLayerPanel(Switcher& sw, const QUuid& layerID, QWidget* parent);

}  // namespace pellavo
