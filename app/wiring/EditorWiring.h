#pragma once
// The video editor's and the scene editor's seams filled from the studio's
// services: the kit libraries that name and time the editor's items, the
// kit transitions, replayed moments, burned-in captions and page segments of
// its frames, and the scene editor's pickers, libraries, camera matte, canvas
// hooks and tall layout style. Main thread, before the first editor opens.

#include <memory>

namespace pellavo {

class BackgroundLibrary;
class CaptionDemo;

class Captions;
class GuestCenter;
class ItemSettings;
struct EditorLibraries;
struct EditorRendererServices;
struct EditorServices;
class LensLibrary;
class LookSource;
class MomentCenter;
class PageLibrary;
class PageScene;
struct SceneEditorServices;
class StudioModels;
struct StudioScreens;
class TransitionLibrary;
class VerticalOutput;
namespace three {
class ThreeHost;
struct ThreeStoreLink;
}

// The installed kit items that the editors name, pick and draw, and the user's values of their settings.
struct EditorKits {
  const TransitionLibrary& transitions;
  const LensLibrary& lenses;
  const BackgroundLibrary& backgrounds;
  const PageLibrary& pages;
  ItemSettings& itemSettings;
  const LookSource& looks;  // the installed colour looks
  PageScene& pageOnAir;  // the page on air, whose data stand in for what a recorded page showed
};

// `moments`: installed kit items raise its revision, which the scene editor
// follows. `captionSamples`: the sample captions the canvas's caption layers
// show. `vertical`: the tall picture whose style the scene editor's tall
// layout takes. `guests`: the guest centre once made (it stays empty without
// the maker's guest service). `libraries`: what the editor's documents ask of
// the kits, filled here; `renderer`: what their renderers draw kit pieces
// with, filled here and handed to the documents through `libraries`.
// `threeStore`: the store the toolbar's 3D picker opens; `threeHost`: where the
// editor's replays of recorded 3D runs find their items again, over the
// installed interactions the 3D picker lists and the 3D template looks up.
// `screens`: the studio's screen sources, which the scene editor's screen layers pick from.
// `sceneEditor`: the scene editor's views of the screens, lenses and 3D items,
// and whether its caption layers have something to show. `sceneEdits`: what
// the switcher's editing commands and the scene editors ask above them, filled here.
void wireEditor(MomentCenter& moments, Captions& captions, CaptionDemo& captionSamples, VerticalOutput& vertical,
                const std::unique_ptr<GuestCenter>& guests, const EditorKits& kits, EditorLibraries& libraries,
                const three::ThreeStoreLink& threeStore, three::ThreeHost& threeHost, StudioScreens& screens,
                EditorRendererServices& renderer, SceneEditorServices& sceneEditor, EditorServices& sceneEdits);
// The layer inspector's chat, 3D and caption panels over the studio's sample
// chat and captions, the scene inspector's background editor over the installed
// backgrounds, and whether the canvas's chat layers have messages to show.
void wireEditorPanels(StudioModels& models);

}  // namespace pellavo
