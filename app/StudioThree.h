#pragma once
// The 3D host in the studio: the scene renderer's 3D frames, the interaction
// centre's events, still pictures in the tool-server and kit-render modes,
// the scene editor's 3D picker and the inspector of 3D layers.

class QUuid;
class QWidget;

namespace pellavo {

class CommandLine;
class Switcher;

void installThreeHost(const CommandLine& commandLine);
// The 3D picker's store button opens the store section of this switcher.
void attachThreeStore(Switcher& sw);
// The inspector of a layer of kind `three` in the edited scene; null for any other layer.
QWidget* makeThreeLayerPanel(Switcher& sw, const QUuid& layerID, QWidget* parent);

}  // namespace pellavo
