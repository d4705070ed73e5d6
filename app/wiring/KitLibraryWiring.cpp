/*
 * Fills the kit library's services, a set of callbacks, so that the library can reach the studio's
 * parts. It happens in two stages: `wireKitLibrary` sets the ports, previews, checks and readers
 * before there is a switcher, and `attachKitLibrary` later replaces the scene origins and
 * schedules the first reload. The callbacks hold references to the centres, libraries and
 * previews, which must outlive the services. Because they look things up when called, parts of
 * those objects may be filled in after this wiring has run.
 */
#include "app/wiring/KitLibraryWiring.h"

#include "app/wiring/KitKindRegistry.h"
#include "app/wiring/ScreensWiring.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/center/MomentTriggers.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/background/KitBackShader.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/lens/KitLensShader.h"
#include "kits/lens/LensLibrary.h"
#include "kits/library/KitKind.h"
#include "kits/library/KitLibrary.h"
#include "kits/library/KitLibraryServices.h"
#include "kits/looks/KitLookCube.h"
#include "kits/looks/LookLibrary.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "kits/overlays/alerts/AlertScript.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "kits/overlays/chatlooks/ChatScript.h"
#include "kits/page/PageLibrary.h"
#include "kits/page/PageScript.h"
#include "kits/previews/KitPreview.h"
#include "kits/scenes/KitPackageScene.h"
#include "kits/transition/KitTransitionCompiler.h"
#include "kits/transition/TransitionLibrary.h"
#include "store/client/StoreCenter.h"
#include "engine/livedata/DataSources.h"
#include "engine/switcher/Switcher.h"
#include "support/LogLine.h"

#include <QPointer>
#include <QTimer>

namespace pellavo {

namespace {

// Turns "made or failed" into "error or none": nullopt means the script was accepted, otherwise
// the failure's message comes back.
template <class Made>
std::optional<QString> refusalOf(const Made& made) {
  if (made) return std::nullopt;
  return made.failure().message;
}

// The same answer for compilers that return a variant, where holding a QString means an error and
// the other alternative is the compiled shader.
template <class Compiled>
std::optional<QString> compileError(const Compiled& compiled) {
  if (const QString* error = std::get_if<QString>(&compiled)) return *error;
  return std::nullopt;
}

// The runtimes the draft asset tools check scripts and shaders with; a
// runtime object made for a check is dropped at once.
void installAssetChecks(KitLibraryServices& s) {
  // Success carries the cube's `n`; a reader's error text becomes the failure.
  s.parseCube = [](const QString& text) -> Result<int> {
    auto cube = KitLookCube::read(text.toUtf8());
    if (const QString* error = std::get_if<QString>(&cube)) return makeFailure(*error);
    return std::get<KitLookCube>(cube).n;
  };
  s.pageScriptError = [](const QString& source) { return refusalOf(PageScript::make(source, {})); };
  s.alertScriptError = [](const QString& source) { return refusalOf(AlertScript::make(source, {}, {})); };
  s.chatScriptError = [](const QString& source) { return refusalOf(ChatScript::make(source, {}, {})); };
  s.lensShaderError = [](const QString& source) { return compileError(KitLensShader::compile(source)); };
  s.transitionShaderError = [](const QString& source) { return compileError(KitTransitionCompiler::compile(source)); };
  // The bool in the result tells whether the shader reacts to sound, not whether it compiled:
  // false is still a success, and a compile error comes back as a failure. `strands` picks the
  // mesh compiler over the pixel one.
  s.compileBackground = [](const QString& source, bool strands) -> Result<bool> {
    if (strands) {
      const auto compiled = KitMeshShader::compile(source);
      if (const QString* error = std::get_if<QString>(&compiled)) return makeFailure(*error);
      return std::get<std::shared_ptr<const KitMeshShader>>(compiled)->reactsToSound();
    }
    const auto compiled = KitBackShader::compile(source);
    if (const QString* error = std::get_if<QString>(&compiled)) return makeFailure(*error);
    return std::get<std::shared_ptr<const KitBackShader>>(compiled)->reactsToSound();
  };
}

// A change may come from another thread; the library ends before the centre.
template <class Library>
std::unique_ptr<Library> revisingLibrary(MomentCenter& moments) {
  // The change callback is queued to the centre's thread, so the library's change returns before
  // the revision is raised. The pointer is copied into both closures, as the outer one outlives
  // this call.
  auto made = std::make_unique<Library>(KitLibrary::rootURL());
  made->setOnChange([centre = &moments] {
    QMetaObject::invokeMethod(centre, [centre] { centre->raiseRevision(); }, Qt::QueuedConnection);
  });
  return made;
}

}  // namespace

std::unique_ptr<LensLibrary> makeLensLibrary(MomentCenter& moments) { return revisingLibrary<LensLibrary>(moments); }

std::unique_ptr<TransitionLibrary> makeTransitionLibrary(MomentCenter& moments) {
  return revisingLibrary<TransitionLibrary>(moments);
}

void wireKitLibrary(KitLibraryServices& s, MomentCenter& moments, MomentTriggers& triggers, StoreCenter& store,
                    DataSources& data, const KitPortLibraries& libraries, const StudioScreens& screens,
                    MomentEngine::Engine& momentEngine, KitPreviews& previews) {
  // The kit scenes in use: none (nothing known) until the switcher is made and attached.
  s.sceneOrigins = [] { return std::optional<std::vector<SceneOrigin>>(); };
  // A bundle of references that ends with this function. Port and preview makers may take
  // references out of it but must not keep the bundle itself.
  const KitKindLinks links{s, libraries, moments, store, momentEngine, previews};
  std::vector<KitKind> kinds;
  for (const KitKindRegistration& registered : kitKindRegistry()) {
    // Pushed before the next two lines, which read the id back from it; port and previews are thus
    // filed under the same key as the kind.
    kinds.push_back(registered.kind());
    s.ports[kinds.back().id] = registered.port(links);
    previews.kinds[kinds.back().id] = registered.previews(links);
  }
  // Moved after the loop, since the loop still reads `kinds.back()`.
  s.kinds = KitKinds(std::move(kinds));
  // Scenes join the scene list, not a library, but have store previews too.
  previews.kinds[kitSceneKind().id] = scenePreviews(previews);
  s.raiseRevision = [&moments] { moments.raiseRevision(); };
  // The ports made above already refer to `s` and read this callback when something is removed, so
  // setting it after them is enough.
  s.sweepUnused = [&store](const KitLibraryEntry& removed) { store.sweepUnused(removed); };
  // Returns the raw names of the events `bindKit` reports as bound, not the list that was asked
  // for.
  s.assignFreeEvents = [&triggers](const QString& id, const QStringList& events) {
    QStringList bound;
    for (StreamEvent e : triggers.bindKit(id, events)) bound << streamEventRaw(e);
    return bound;
  };
  s.addDataSource = [&data](const DataSource& source) { data.add(source); };
  // Worked out at each call, so it follows the screens as they are then.
  s.firstScreenSource = [&screens] { return firstScreenSourceID(screens); };
  // `previews.scenes` is held by reference: its shader and background checks are set by
  // `wireKits`, and a copy taken here would miss them if that runs later.
  s.readScene = [&sceneChecks = previews.scenes](const QString& folder, const QString& itemPath, const QStringList& cameraIDs,
                               const std::optional<QString>& screen) -> Result<KitLibraryServices::SceneRead> {
    Result<KitSceneResult> read =
        readPackageScene(folder, itemPath, packageSceneBinding(sceneChecks, folder, cameraIDs, screen));
    // A failed read passes its failure on unchanged. On success the scene and sources are moved
    // out, as `read` ends here.
    if (!read) return read.failure();
    return KitLibraryServices::SceneRead{std::move(read->scene), read->cameras, read->screens, std::move(read->sources)};
  };
  s.measureShader = [&previews](const KitShader& shader) { return KitPreview::renderScene(previews, shader).cost; };
  installAssetChecks(s);
}

// Replaces the placeholder that always answered "nothing known". `kits` is captured by reference
// and must still be there when the event loop runs the reload.
void attachKitLibrary(KitLibrary& kits, Switcher& switcher) {
  // From the studio's scene list while its switcher lives; nothing known once it has gone.
  kits.services.sceneOrigins = [sw = QPointer<Switcher>(&switcher)]()
      -> std::optional<std::vector<SceneOrigin>> {
    if (!sw) return std::nullopt;
    // An empty list is a real answer, "no kit scenes in use", and differs from nullopt, "not
    // known". With three scenes of which one has an origin, the list has one entry; two scenes of
    // the same origin give two.
    std::vector<SceneOrigin> origins;
    for (const StudioScene& scene : sw->sceneList().scenes())
      if (scene.origin) origins.push_back(*scene.origin);
    return origins;
  };
  // Once the studio runs: the drafts listed, and the items of drafts that are gone taken out.
  QTimer::singleShot(0, &switcher, [&kits] { kits.reload(); });
}

}  // namespace pellavo
