#pragma once
// What the kit tools keep across calls of one tool server: how an effect
// shader's test frame is drawn and timed and what a look's frame costs (the
// preview renderer unless a test puts in a fixed cost), the strength the
// look pictures are drawn at, the kit items' saved settings, and the cube,
// script and shader checks the asset tools run.

#include "kits/previews/KitPreview.h"

#include <array>
#include <functional>
#include <memory>

namespace pellavo {

class Defaults;
class ItemSettings;
class KitShader;
struct KitLibraryServices;
struct Look;

struct ToolState {
  ToolState(KitPreviews& previews, const KitLibraryServices& kitServices, Defaults& defaults)
      : previews(previews), kitServices(kitServices), defaults(defaults) {}

  // What the kit previews draw with: the studio's, or a headless mode's own.
  KitPreviews& previews;
  // The checks KitLibrary's asset operations run: the studio's, or a test's own.
  const KitLibraryServices& kitServices;
  // The settings store the studio shares with this process: the shared folders, the items' settings.
  Defaults& defaults;

  using EffectPreview = std::function<KitShaderPreview(const KitShader&, const std::array<float, 4>& p, double time)>;

  EffectPreview effectPreview = [&previews = previews](const KitShader& shader, const std::array<float, 4>& p,
                                                        double time) {
    return KitPreview::renderScene(previews, shader, p, time);
  };
  // Milliseconds of one 1080p frame over the stand-in camera.
  std::function<double(const Look&)> lookCost = [&previews = previews](const Look& look) {
    return standinLookCost(previews, look);
  };
  // 1 unless preview_look asked for less; save_look puts it back.
  double lookAmount = 1;

  static double standinLookCost(const KitPreviews& previews, const Look& look);

  // The kit items' saved settings the interaction tools list and change: the
  // server's own, on the shared defaults and following the other studio
  // processes' changes, made at the first of those calls.
  ItemSettings& itemSettings();

 private:
  std::shared_ptr<ItemSettings> itemSettings_;
};

}  // namespace pellavo
