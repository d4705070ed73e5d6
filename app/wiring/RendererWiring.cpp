#include "app/wiring/RendererWiring.h"

#include "app/CommandLineModes.h"
#include "app/engine/StudioModels.h"
#include "app/wiring/ThreeWiring.h"
#include "editor/render/EditorRendererServices.h"
#include "engine/livedata/DataSources.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/background/KitBackgroundPlayer.h"
#include "kits/lens/KitLensService.h"
#include "kits/lens/LensLibrary.h"
#include "kits/looks/LookLibrary.h"
#include "kits/previews/KitPreview.h"
#include "kits/shader/KitShaderRuntime.h"
#include "vision/looks/LookLab.h"
#include "vision/looks/LookRender.h"
#include "vision/matte/InstallPersonMatte.h"
#include "engine/content/DrawnContent.h"
#include "engine/renderer/RendererServices.h"

namespace pellavo {

void wireRenderer(const CommandLine& commandLine, StudioModels& models) {
  RendererServices& services = models.renderer;
  // Colour looks of camera, screen and image layers, under the kit shader wrapper: "kit:" ids
  // resolve through the installed packages' library, which the models hold.
  services.looks = makeLayerLooks(std::shared_ptr<const LookSource>(&models.looks, [](const LookSource*) {}));
  // The look lab draws the studio's installed looks.
  installModeEntry("lookLabFlags",
                   [&looks = models.looks](const CommandLine& line) { return lookLabFlags(line, looks); });
  // Camera layers that wear a kit lens draw it with their own camera's tracking.
  services.lenses = std::make_shared<KitLensService>(
      [&lenses = models.lenses](const QString& reference) { return lenses.resolve(reference); });
  // Person mattes of camera layers whose backdrop is removed or blurred.
  installPersonMatte(services);
  models.atEnd([] { releasePersonMatte(); });
  // Scene layers of kind three show the pictures of the 3D host's engines; the
  // tool-server and kit-render modes get still pictures instead.
  wireThreeHost(commandLine, models);
  // Kit-shader backgrounds and layer shaders compile off the frame path and then draw.
  // Animated kit backgrounds that a scene names by document path play behind it.
  auto backgroundKits = std::make_shared<StudioBackgroundKits>(
      [&backgrounds = models.backgrounds](const Background& b) { return backgrounds.resolve(b); },
      &models.backgrounds.threeHost, services.three);
  // Text, list and metric layers read the live values the data sources publish.
  installRendererContent(services, std::make_shared<KitShaderRuntime>(), std::move(backgroundKits), models.data.live());
  // The video editor's renderers draw the layers of recorded and edited scenes with the same services.
  models.editorRenderer.scenes = &services;
  // So do the kit previews' renderer and stand-ins, whose kit modes put their samples into those values.
  models.kitPreviews.services.scenes = &services;
  models.kitPreviews.values = models.data.live();
}

}  // namespace pellavo
