#pragma once
// The kit parts' seams: the switcher's kit transitions, the editor's kit items, kit
// scenes' checks and what kit previews track and draw.

#include "app/vcam/VirtualCameraServices.h"

namespace pellavo {

namespace MomentEngine {
class Engine;
}
class BackgroundLibrary;
class Defaults;
class ItemSettings;
class LensLibrary;
class LookLibrary;
class MomentLibrary;
class PageLibrary;
class SFX;
class TransitionLibrary;
class StoreCenter;
struct EditorKitItems;
struct KitLibraryServices;
struct KitPreviews;
struct SettingsServices;
struct LabBackgroundServices;
namespace interaction {
struct FocusLabSheets;
}

// The switcher's services for installed kit transitions: it offers them after
// fade and cut, hands the chosen one to the compositor with the user's values
// for its settings (in `itemSettings`) and plays its sound into the mix's
// `effects`, which outlive the switcher.
class KitTransitionServices : public VirtualCameraServices {
 public:
  KitTransitionServices(VirtualCamera& camera, const TransitionLibrary& transitions, const ItemSettings& itemSettings,
                        SFX& effects)
      : VirtualCameraServices(camera), transitions_(transitions), itemSettings_(itemSettings), effects_(effects) {}
  std::vector<TransitionStyle> kitTransitionStyles() override;
  std::vector<float> kitShaderValues(const TransitionKitRun& run) override;
  std::optional<KitTextValue> kitTextValue(const TransitionKitRun& run) override;
  bool itemSoundOn(const QString& id) override;
  double itemLevel(const QString& id) override;
  void playTransitionClip(const TransitionKitRun& run, float gain) override;

 private:
  const TransitionLibrary& transitions_;
  const ItemSettings& itemSettings_;
  SFX& effects_;
};

// Main thread. The settings pane's list of `transitions`, removed through
// `store`, the installed items the editor's library lists, into `kitItems`
// (its lenses, looks, pages and moments from `lenses`, `looks`, `pages` and `momentKits`), and the kit
// modes' moment drawing, by the studio's moment engine; the pane's list goes into `settings`; the
// kinds' previews draw with `previews`.
void wireTransitionKits(MomentEngine::Engine& moments, const TransitionLibrary& transitions, const LensLibrary& lenses,
                        const LookLibrary& looks, const PageLibrary& pages, StoreCenter& store,
                        EditorKitItems& kitItems, const MomentLibrary& momentKits, SettingsServices& settings,
                        KitPreviews& previews);
// What kit scenes check and what kit previews track and draw, into `previews`; the kit modes
// and the focus lab's mode; the kit tool server checks assets with `kitServices`.
void wireKits(KitPreviews& previews, const KitLibraryServices& kitServices, Defaults& defaults);
// What the interactions' focus lab draws: the kits' preview sheets, with `previews`.
interaction::FocusLabSheets focusLabSheets(const KitPreviews& previews);
// The engine lab's background check over `backgrounds`.
LabBackgroundServices labBackgroundServices(const BackgroundLibrary& backgrounds);

}  // namespace pellavo
