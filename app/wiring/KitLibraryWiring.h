#pragma once
// The kit library joined to the studio: its ports to the nine kit item
// libraries, the scene reader, the shader cost measure, the moment triggers,
// live data and screen sources; and the scene list's origins once the
// switcher exists. Each kit kind is joined through its one row of the
// studio's registration (KitKindRegistry.h). Main thread.

#include "kits/library/KitLibraryServices.h"

#include <memory>
#include <vector>

namespace pellavo {

class AlertLibrary;
class BackgroundLibrary;
class ChatLibrary;
class DataSources;
class KitLibrary;
struct KitLibraryServices;
struct KitPreviews;
class LensLibrary;
class LookLibrary;
class MomentCenter;
class MomentLibrary;
class MomentTriggers;
class PageLibrary;
class StoreCenter;
struct StudioScreens;
class Switcher;
class TransitionLibrary;
namespace interaction {
class InteractionLibrary;
}
namespace MomentEngine {
class Engine;
}

// The studio's lens and transition libraries, whose changes raise the revision of `moments`.
std::unique_ptr<LensLibrary> makeLensLibrary(MomentCenter& moments);
std::unique_ptr<TransitionLibrary> makeTransitionLibrary(MomentCenter& moments);
// The studio's kit item libraries behind their kinds' ports.
struct KitPortLibraries {
  TransitionLibrary& transitions;
  LensLibrary& lenses;
  BackgroundLibrary& backgrounds;
  PageLibrary& pages;
  ChatLibrary& chatLooks;
  AlertLibrary& alertLooks;
  LookLibrary& looks;
  MomentLibrary& moments;
  interaction::InteractionLibrary& interactions;
};
// Fills the kit library's services `s`. `moments`: removals that change what the kit lists show raise its revision;
// pages and interactions leave through `store`, which releases unused packages;
// a kit scene's web sources join `data`; a kit scene's screen is the first of `screens`;
// a package scene is read with the scene checks of `previews`, a shader measured with its renderer;
// the kinds, and every kind's port and previews (among `previews`' kinds), are made by its row of kitKindRegistry().
void wireKitLibrary(KitLibraryServices& s, MomentCenter& moments, MomentTriggers& triggers, StoreCenter& store,
                    DataSources& data, const KitPortLibraries& libraries, const StudioScreens& screens,
                    MomentEngine::Engine& momentEngine, KitPreviews& previews);
// Pruning runs only where this was called: in the studio, never in another
// process. The drafts are listed (and orphans pruned) once the event loop runs.
void attachKitLibrary(KitLibrary& kits, Switcher& switcher);

}  // namespace pellavo
