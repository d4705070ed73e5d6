#pragma once
// Synthetic camera pictures for fixture scenes: every source identifier of a
// scene that starts with "test." gets a test card in the frame store, so a
// scene file can be drawn without cameras (the scene-render tool, golden tests
// and the renderer benchmark).

#include "engine/model/StudioScene.h"

#include "platform/picture/PixelBuffer.h"

namespace pellavo {

class FrameStore;

// "test.grid": a grid over a colour wash; any other name: colour bars over a ramp.
PixelBufferRef fixtureSourcePicture(const QString& id, int width = 1280, int height = 720);
// Puts a fresh picture for every "test." source of the scene into `store`; returns how many.
int putFixtureSources(const StudioScene& scene, FrameStore& store);

// Layers and scenes of fixture scenes in a line each (the benchmarks' scenes).
Layer fixtureShape(const char* name, NRect frame, RGBA fill, double radius = 0, bool shadow = false);
Layer fixtureCamera(const char* id, NRect frame);
Layer fixtureStill(const QString& path, NRect frame);
// A scene over a blue-to-purple gradient.
StudioScene fixtureScene(const char* name, std::vector<Layer> layers);

}  // namespace pellavo
