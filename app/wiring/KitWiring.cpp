/*
 * Connects the installed kits to the places that show, play and draw them: transition settings,
 * the editor's library, the preview services, the command line modes and the engine lab. Much of
 * it is callbacks that read a library when called, so they see what is installed at that moment
 * and need the library to outlive them. The preview callbacks point back at the `KitPreviews` they
 * are stored in. That object must therefore stay where it is: the callbacks of a copy would go on
 * drawing with the original.
 */
#include "app/wiring/KitWiring.h"

#include "app/wiring/KitKindRegistry.h"
#include "agent/toolserver/KitCommandLine.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "app/CommandLineModes.h"
#include "app/settings/SettingsServices.h"
#include "audio/sfx/SFX.h"
#include "chat/hub/ChatDemo.h"
#include "onair/kitpreviews/KitChatPreview.h"
#include "onair/moments/engine/MomentEngine.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "editor/panels/EditorKitItems.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/background/KitBackgroundFastPath.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/background/KitBackgroundPlayer.h"
#include "kits/lens/KitLensItem.h"
#include "kits/lens/LensLibrary.h"
#include "kits/lens/LensTrack.h"
#include "kits/library/ItemSettings.h"
#include "kits/looks/LookLibrary.h"
#include "kits/overlays/interactions/lab/FocusLab.h"
#include "kits/page/PageLibrary.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitSheets.h"
#include "kits/previews/TransitionSheets.h"
#include "kits/scenes/KitSceneServices.h"
#include "kits/shader/KitShader.h"
#include "kits/transition/TransitionLibrary.h"
#include "app/wiring/StoreWiring.h"
#include "store/client/StoreCenter.h"
#include "engine/compositor/lab/LabBackgrounds.h"

namespace pellavo {

namespace {

// Reads the transition library directly but removes through the store. It owns neither, so both
// must outlive the settings that share this link.
class StudioTransitionKitLink final : public TransitionKitServices {
 public:
  StudioTransitionKitLink(const TransitionLibrary& library, StoreCenter& store) : library_(library), store_(store) {}
  std::vector<InstalledTransition> installed() const override {
    std::vector<InstalledTransition> out;
    for (const auto& item : library_.items()) {
      // The origin starts out empty and is filled from the library's entry below; an item without
      // an entry is still listed, with no origin.
      InstalledTransition row{item->id, item->title, std::nullopt, item->clip.has_value(),
                              int(item->settings.size())};
      if (const auto entry = library_.entry(item->id)) row.origin = entry->origin.package;
      out.push_back(std::move(row));
    }
    return out;
  }
  // Through the store, which releases the kit's files once nothing uses them.
  void remove(const QString& id) override { store_.removeTransitionPackage(id); }
  // A store kit's creator, as its package on this computer records it.
  std::optional<StoreCreator> creator(const QString& origin) const override {
    // No creator on record gives nullopt. A creator whose `official` mark is absent is reported as
    // not official.
    const auto creator = storeCreatorOf(store_, origin);
    return creator ? std::optional(StoreCreator{creator->displayName(), creator->official.value_or(false)})
                   : std::nullopt;
  }

 private:
  const TransitionLibrary& library_;
  StoreCenter& store_;
};

}  // namespace

// A fresh answer from the library at each call; nothing is cached here.
std::vector<TransitionStyle> KitTransitionServices::kitTransitionStyles() { return transitions_.styles(); }

// Combines the kit's declared settings with the values stored under its id and flattens them into
// floats for the shader. A kit that is no longer in the library gives an empty vector, so callers
// must not count on a fixed length.
std::vector<float> KitTransitionServices::kitShaderValues(const TransitionKitRun& run) {
  const auto item = transitions_.item(run.id);
  if (!item) return {};
  const KitSet set = KitSetting::shaderValues(item->settings, itemSettings_.values(run.id));
  return std::vector<float>(set.begin(), set.end());
}

// Uses the same lookup and stored values as the shader's numbers; nullopt if the kit is no longer
// in the library.
std::optional<KitTextValue> KitTransitionServices::kitTextValue(const TransitionKitRun& run) {
  const auto item = transitions_.item(run.id);
  if (!item) return std::nullopt;
  return KitSetting::textValue(item->settings, itemSettings_.values(run.id));
}

bool KitTransitionServices::itemSoundOn(const QString& id) { return itemSettings_.soundOn(id); }

double KitTransitionServices::itemLevel(const QString& id) { return itemSettings_.level(id); }

// Silent when the kit is gone or has no clip. The gain is played as given: the item's sound switch
// and level are not consulted here, so a caller that wants them must apply them first.
void KitTransitionServices::playTransitionClip(const TransitionKitRun& run, float gain) {
  const auto item = transitions_.item(run.id);
  if (item && item->clip) effects_.play(*item->clip, gain);
}

// The references taken here are kept by the callbacks set below, so the engine, libraries and
// previews must outlive the settings, the editor's items and the preview services.
void wireTransitionKits(MomentEngine::Engine& moments, const TransitionLibrary& transitions, const LensLibrary& lenses,
                        const LookLibrary& looks, const PageLibrary& pages, StoreCenter& store,
                        EditorKitItems& kitItems, const MomentLibrary& momentKits, SettingsServices& settings,
                        KitPreviews& previews) {
  // Shared ownership covers the link alone, not the library and store behind it.
  settings.transitionKits = std::make_shared<StudioTransitionKitLink>(transitions, store);
  // A publication's store videos are drawn by the kinds of the studio's kit previews.
  store.setKitPreviews(previews);
  // The editor's library lists the installed items of each kit library in its own order.
  kitItems.moments = [&momentKits] {
    // Just the visible moments are listed. The fourth field is the tint: moments, looks and
    // transitions get one fixed value, while lenses and pages bring their own.
    std::vector<EditorKitItem> out;
    for (const Moment& m : momentKits.visibleMoments()) out.push_back({m.id, m.title, m.symbol, 0x9AA0A6, {}});
    return out;
  };
  kitItems.looks = [&looks] {
    std::vector<EditorKitItem> out;
    for (const Look& look : looks.items()) out.push_back({look.id, look.title, {}, 0x9AA0A6, {}});
    return out;
  };
  kitItems.lenses = [&lenses] {
    std::vector<EditorKitItem> out;
    for (const auto& item : lenses.items())
      out.push_back({item->lens.id, item->lens.title, item->lens.symbol, item->lens.tint, {}});
    return out;
  };
  kitItems.transitions = [&transitions] {
    // Transitions are the one kind here that fills the last field, with their length in seconds;
    // the other lists leave it empty.
    std::vector<EditorKitItem> out;
    for (const auto& item : transitions.items())
      out.push_back({item->id, item->title, {}, 0x9AA0A6, item->seconds});
    return out;
  };
  kitItems.pages = [&pages] {
    std::vector<EditorKitItem> out;
    for (const auto& item : pages.items()) out.push_back({item->id, item->title, item->symbol, item->tint, {}});
    return out;
  };
  // Moment renders of the kit modes are drawn the way the live engine draws them.
  previews.services.drawMoment = [&moments](const KitPreviewServices::MomentDraw& draw, const Picture& frame,
                                            int width, int height) {
    // Translates the preview's request into the engine's input: focus and size make the face, text
    // becomes the stamp, level the strength. A field added to the request has to be carried over
    // here too, or the render will not see it.
    MomentEngine::Engine::PoseInput input;
    input.pose = draw.pose;
    input.face = MomentEngine::Face{draw.focus, draw.size};
    input.stamp = draw.text;
    input.moment = draw.moment;
    input.t = draw.time;
    input.strength = draw.level;
    input.values = draw.values;
    return moments.renderPose(input, frame, width, height);
  };
  KitPreviewServices& services = previews.services;
  services.momentSheet = [&moments, &previews](const Moment& moment) {
    return KitChatPreview::momentSheet(previews, moment, moments);
  };
  // Takes its samples from the chat demo and captures nothing, so it depends on no other object.
  services.chatSamples = [] { return ChatDemo::samples(); };
  services.chatSheet = [&previews](const ChatLookItem& look) { return KitChatPreview::chatSheet(previews, look); };
  services.alertSheet = [&previews](const AlertItem& alert) { return KitChatPreview::alertSheet(previews, alert); };
  // Passes on the milliseconds alone from the measured cost.
  services.busyChatCost = [&previews](const ChatLookItem& look) {
    return KitChatPreview::chatCost(previews, look).milliseconds;
  };
}

// `previews`, `kitServices` and `defaults` are captured by reference and must live as long as the
// installed mode entries. Since the services are read when a mode runs, it does not matter whether
// the asset checks were set before or after this call.
void wireKits(KitPreviews& previews, const KitLibraryServices& kitServices, Defaults& defaults) {
  // Kit scenes added from packages name shaders and background kits that must still read here.
  previews.scenes.shaderCompiles = [](const QString& path) { return KitShader::load(path) != nullptr; };
  // A path that does not load gives nullopt. Otherwise the fields a scene needs are copied out and
  // the loaded item itself is let go.
  previews.scenes.loadBackground = [](const QString& path) -> std::optional<KitSceneBackgroundItem> {
    const auto item = KitBackgroundItem::loadPath(path);
    if (!item) return std::nullopt;
    return KitSceneBackgroundItem{item->base, item->accent, item->speed, item->settings, item->assets};
  };
  // The kit modes and the kit tool server draw with the studio's previews; the
  // tool server checks assets with the kit library's checks.
  installModeEntry("kitModeFlags", [&previews, &kitServices, &defaults](const CommandLine& line) {
    // The tool rows are built from the registry when the mode runs, not at wiring time.
    return runKitCommandLine(line, previews, kitServices, defaults, kitKindToolRows());
  });
  // Kit previews track their placeholder people with the lens tracker.
  previews.services.lensTrack = [](const PixelBufferRef& picture, const LensTrack::Wants& wants,
                                   const std::vector<KitMore::Point>& previous) {
    // The caller keeps the tracking state: `previous` goes in with each picture, and nothing is
    // held here between calls.
    return LensTrack::still(picture, wants, previous);
  };
  previews.services.lensMask = [](const PixelBuffer& buffer, const RectF& rect) { return lensPersonMask(buffer, rect); };
  previews.services.bodyMore = [](const PixelBufferRef& picture,
                                  const std::vector<KitMore::Point>& previous) -> std::optional<KitMore> {
    // Runs the same still tracker with fixed wants and returns just its `more` part, which may be
    // empty.
    return LensTrack::still(picture, {true, true, false}, previous).more;
  };
  // The interactions' focus lab draws the kits' preview sheets.
  installModeEntry("focusLabFlags",
                   [&previews](const CommandLine& line) {
                     // The sheets are made when the mode runs, so they draw with the previews as
                     // wired by then.
                     return interaction::focusLabFlags(line, focusLabSheets(previews));
                   });
}

// The returned sheets keep a reference to `previews`, so they must not outlive it.
interaction::FocusLabSheets focusLabSheets(const KitPreviews& previews) {
  interaction::FocusLabSheets sheets;
  // Flattens the kit's sheet into caption and picture pairs in the sheet's order, moving both out
  // instead of copying the pictures.
  sheets.sheet = [&previews](const interaction::InteractionItem& item, const QString& source) {
    std::vector<std::pair<QString, Picture>> frames;
    for (CaptionedPicture& frame : KitSheets::interactionSheet(previews, item, source).pictures)
      frames.emplace_back(std::move(frame.caption), std::move(frame.picture));
    return frames;
  };
  sheets.coverFraming = [](const InteractionPlace& place) { return KitSheets::interactionCoverBox(place); };
  return sheets;
}

// The three callbacks share one reference to the library, which must outlive the returned
// services.
LabBackgroundServices labBackgroundServices(const BackgroundLibrary& backgrounds) {
  // The engine lab's background check draws the installed pixel background kits on both paths.
  LabBackgroundServices lab;
  lab.plainShaderKits = [&backgrounds] {
    // A kit is listed if it has a shader and neither a mesh nor a `three` part; one with both a
    // shader and a mesh is left out.
    std::vector<LabBackgroundServices::Kit> kits;
    for (const auto& item : backgrounds.items())
      if (item->shader && !item->mesh && !item->three) kits.push_back({item->id, item->base, item->accent});
    return kits;
  };
  lab.waitReady = [&backgrounds](const QString& id) {
    // The checks run left to right, so an unknown id or a kit without a shader answers false at
    // once, without waiting for programs.
    const auto item = backgrounds.item(id);
    return item && item->shader && KitBackgroundFastPath::waitForPrograms(item->shader, kitShaderDevice());
  };
  // Each call makes a new runtime, which resolves a background through the library when asked, so
  // it follows later installs and removals.
  lab.makeRuntime = [&backgrounds] {
    return std::make_shared<StudioBackgroundKits>(
        [&backgrounds](const Background& b) { return backgrounds.resolve(b); });
  };
  return lab;
}

}  // namespace pellavo
