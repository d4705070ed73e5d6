#pragma once
// The generated guest stage scene ("Konuklar"), built from plain inputs: the
// base scene the host was on, the live guests in stage order, the effective
// layout and the stage settings. Generated layers carry fixed identifiers by
// stage slot, so a rebuild keeps the same layers for the same positions.

#include "guests/stage/GuestLayout.h"
#include "engine/model/StudioScene.h"

#include <QRectF>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace pellavo {

// The two scene ids the stage alternates between.
const std::array<QUuid, 2>& stageSceneIDs();
// Stage slots: 0 host card, 1 host, 2 + i the i-th live guest, 90 screen, p + 10/20/30 the card of slot p.
QUuid stageLayerID(int slot);
VerticalPlacement stageVerticalPlacement(const std::optional<QRectF>& tall);

struct StageGuest {
  int slot = 0;  // the guest's own slot (its sources), not its stage slot
  QString name;
  QString handle;  // without the at sign
  Layer::Backdrop backdrop = Layer::Backdrop::keep;
};

struct StageInputs {
  QUuid id;
  std::optional<StudioScene> base;
  std::vector<StageGuest> live;          // live-guest order
  std::optional<int> screenGuest;        // slot of the live guest whose shared screen is on stage
  std::optional<Layer> hostScreen;       // the base scene's own screen capture
  std::optional<Layer> host;             // the host's camera layer
  GuestLayout layout = GuestLayout::side;  // the effective layout
  bool showNames = true;
  bool highlightSpeaker = true;
  int stageSpeaker = -1;
  QString hostName;
};

StudioScene buildStageScene(const StageInputs& in);

// The base scene's host camera: its largest visible source layer (group
// visible too) that is neither a screen nor a guest; the earlier one on ties.
std::optional<Layer> hostLayerIn(const StudioScene& base);
Layer defaultHostLayer(const QString& source, const QString& hostName);
// The base scene's own screen capture (not a guest's share); group visibility aside.
std::optional<Layer> hostScreenLayerIn(const StudioScene& base);

// The name card over one tile: ground, name and (when it says more) handle.
std::vector<Layer> nameCardLayers(const QString& name, const QString& handle, const std::optional<QRectF>& tall,
                                  int base, const QRectF& tile);

// Whether a rebuild would change what the stored scene shows.
bool sameStageScene(const StudioScene& a, const StudioScene& b);
bool sameStageLayer(const Layer& a, const Layer& b);

}  // namespace pellavo
