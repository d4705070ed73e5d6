#pragma once
// Installed moment kits joined to the studio: the live moment engine draws on
// the wide and the tall program picture, every take records each moment
// request and the moment configuration, the side panel shows the moments
// section, stream events and spoken phrases reach the moment centre, and the
// frame engine's lab can measure the idle tiles. Main thread, at start-up, after the
// captions (whose take feeds this extends) and before the engine is made.

#include "engine/compositor/lab/PerfLab.h"

#include <memory>

namespace pellavo {

class MomentCenter;
class MomentModel;
class StudioModels;

void wireMoments(StudioModels& models);
// What the frame engine's lab (`--perflab`) reaches above the engine: the
// moment tiles' load check and the background kits, over the studio's models.
PerfLabContext studioPerfLabContext(StudioModels& models);
// The moment centre as the studio menus and the start task see it.
std::unique_ptr<MomentModel> makeStudioMomentModel(MomentCenter& center);

}  // namespace pellavo
