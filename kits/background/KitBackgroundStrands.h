#pragma once
// Strand backgrounds: `point` becomes a vertex shader over the vertex and
// instance index, `light` the fragment shader whose light adds up in a
// half-float target, and `finish` the full-screen pass that mixes that light
// with its three bloom levels (GlowStage). Drawn and read back on the
// caller's thread. Internal to the background runtime.

#include "kits/background/KitBackgroundPlayer.h"

#include <memory>
#include <optional>
#include <variant>

namespace pellavo {

struct GlowPipelines;
class GlowStage;

// The strand library in GLSL (no version line) for the translated author's
// text: KitMesh, KitPoint, the mesh helpers and the three stage entries
// kitMeshVertex, kitMeshFragment and kitMeshFinal.
QString kitStrandLibrary(const QString& translated, bool takesSet);

// The library compiled into the glow stage's two programs on the kit device,
// or the author's failure text (lines beginning "- ").
std::variant<std::shared_ptr<const GlowPipelines>, QString> compileKitStrands(const QString& translated,
                                                                               bool takesSet);
QString kitStrandFallbackSentence();

// The frame of a strand item over exactly the rectangle (the ground under
// it); none when nothing can be drawn. `stage` is the item's bloom stage,
// made here on first use and kept by the caller for the next frame.
std::optional<Picture> drawKitStrands(const KitBackgroundItem& item, const KitBackgroundPlayer::Request& request,
                                      const KitBackgroundPlayer::Clock& clock, std::shared_ptr<GlowStage>& stage);

}  // namespace pellavo
