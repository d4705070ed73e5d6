/*
 * Connects the two editors to the running studio by filling callback slots and service pointers
 * that they use later. wireEditor has wireLibraries and wireRenderer fill the lookups by kit id
 * and sets the pickers, views and canvas hooks itself; wireEditorPanels adds the slots that need
 * the whole StudioModels. The two write different members of SceneEditorServices, so neither
 * replaces what the other set. Most slots are lambdas that hold references and ask at the time of
 * the call, so the studio's objects must outlive the editors that call them.
 */
#include "app/wiring/EditorWiring.h"
#include "app/engine/StudioModels.h"

#include "app/StudioCaptions.h"
#include "app/content/EditorPanels.h"
#include "audio/engine/AudioCenter.h"
#include "chat/hub/ChatDemo.h"
#include "chat/hub/ChatHub.h"
#include "studio/sceneeditor/shell/SceneEditorServices.h"
#include "app/wiring/PageWiring.h"
#include "app/wiring/ScreensWiring.h"
#include "app/wiring/EditorInspectorParts.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "onair/three/ThreeHost.h"
#include "onair/three/views/ThreePicker.h"
#include "editor/document/EditorLibraries.h"
#include "editor/runs/RecordedRuns.h"
#include "guests/model/Guest.h"
#include "guests/model/GuestCenter.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/background/editor/BackgroundEditor.h"
#include "kits/interactions/EditorInteractions.h"
#include "kits/lens/LensLibrary.h"
#include "kits/library/ItemSettings.h"
#include "kits/library/KitSetting.h"
#include "kits/page/PageLibrary.h"
#include "kits/transition/TransitionLibrary.h"
#include "platform/vision/PersonSegmenter.h"
#include "shorts/captions/ShortCaptions.h"
#include "vision/looks/Look.h"
#include "vision/matte/MattePlate.h"
#include "vision/matte/PersonMatte.h"
#include "speech/captions/CaptionDemo.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "engine/sceneedits/EditorServices.h"
#include "studio/sceneeditor/EditorViews.h"
#include "studio/sceneeditor/canvas/EditorCanvas.h"
#include "studio/sceneeditor/ImageFileDialog.h"
#include "engine/vertical/VerticalOutput.h"
#include "engine/renderer/RendererServices.h"

namespace pellavo {

namespace {

// A caption layer added in the scene editor turns the live captions on.
class CaptionsOn final : public CaptionsSwitch {
 public:
  explicit CaptionsOn(Captions& captions) : captions_(captions) {}
  void enableForCaptionLayer() override { captions_.setEnabled(true); }

 private:
  Captions& captions_;
};

// Adapts ShortCaptions to the renderer's CaptionDrawer interface. The words, language and style
// are fixed at construction, so a change in one of them needs a new drawer.
class BurnedCaptions final : public EditorRendererServices::CaptionDrawer {
 public:
  BurnedCaptions(const std::vector<SilenceCut::Span>& words, const std::optional<QString>& language,
                 const EditorEdit::CaptionStyle& style)
      : captions_(words, language, style) {}
  std::optional<Picture> drawPhrase(double time, double width, double height) override {
    return captions_.drawPhrase(time, width, height);
  }

 private:
  ShortCaptions captions_;
};

// The camera's background plate and segmentation state. The quality levels
// run on the bundled segmentation networks (the recurrent model only
// refines the best one when it is there), so they are offered with those.
class CameraMatte final : public EditorMatte {
 public:
  bool modelAvailable() const override { return PersonSegmenter::installed(PersonSegmenter::Shape::general); }
  Plate plate(const QString& source) override {
    const matte::PlateStatus s = matte::MattePlate::shared()->status(source);
    Plate out;
    // The two Kind enums are matched by number, so their cases must keep the same values; a case
    // inserted in the middle of one alone would silently turn later states into others.
    out.kind = Plate::Kind(int(s.kind));
    out.seconds = s.seconds;
    out.share = s.share;
    out.date = s.date;
    return out;
  }
  void learn(const QString& source) override { matte::MattePlate::shared()->learn(source); }
  void forget(const QString& source) override { matte::MattePlate::shared()->forget(source); }
  void trustAgain(const QString& source) override { matte::MattePlate::shared()->trustAgain(source); }
  std::optional<Status> status(const QString& source) override {
    const auto s = matte::PersonMatte::shared()->status(source);
    if (!s) return std::nullopt;
    return Status{int(s->first), s->second};
  }
};

// Each slot looks its item up again on every call and keeps no copy, so the answer follows what
// the library holds then. The slots that return Facts give nullopt for an id that is not found and
// leave fields they do not set at their defaults.
void wireLibraries(EditorLibraries& libraries, const MomentCenter& moments, const TransitionLibrary& transitions,
                   const LensLibrary& lenses, const BackgroundLibrary& backgrounds, const PageLibrary& pages,
                   const LookSource& looks) {
  // A held moment's row is as long as it is held and ends with its release.
  libraries.momentKit = [&moments](const QString& id) { return moments.moment(id); };
  libraries.moment = [&moments](const QString& id) -> std::optional<EditorLibraries::Facts> {
    const auto moment = moments.moment(id);
    if (!moment) return std::nullopt;
    EditorLibraries::Facts facts;
    facts.title = moment->title;
    facts.symbol = moment->symbol;
    facts.duration = moment->duration;
    if (moment->hold) facts.hold = EditorLibraries::Hold{moment->hold->attack, moment->hold->release};
    // voice and sound receive the moment's own id, not the voice or clip itself. A moment with a
    // clip and no voice fills sound with its id and leaves voice untouched.
    if (moment->voice) facts.voice = moment->id;
    if (moment->clip) facts.sound = moment->id;
    return facts;
  };
  libraries.look = [&looks](const QString& id) -> std::optional<EditorLibraries::Facts> {
    const auto look = Look::find(looks, id);
    if (!look) return std::nullopt;
    EditorLibraries::Facts facts;
    facts.title = look->title;
    return facts;
  };
  libraries.lens = [&lenses](const QString& id) -> std::optional<EditorLibraries::Facts> {
    const auto item = lenses.resolve(id);
    if (!item) return std::nullopt;
    EditorLibraries::Facts facts;
    facts.title = item->lens.title;
    facts.symbol = item->lens.symbol;
    return facts;
  };
  libraries.transition = [&transitions](const QString& id) -> std::optional<EditorLibraries::Facts> {
    const auto item = transitions.item(id);
    if (!item) return std::nullopt;
    EditorLibraries::Facts facts;
    facts.title = item->title;
    facts.duration = item->seconds;
    return facts;
  };
  libraries.page = [&pages](const QString& id) { return pages.item(id); };
  libraries.backgrounds = [&backgrounds] {
    std::vector<EditorLibraries::BackgroundKit> out;
    // Null entries are skipped, so the list handed on can be shorter than the library's.
    for (const auto& item : backgrounds.items())
      if (item) out.push_back({item->id, item->title, backgrounds.documentPath(item->id)});
    return out;
  };
}

void wireRenderer(EditorRendererServices& services, const MomentCenter& moments, const TransitionLibrary& transitions,
                  const ItemSettings& itemSettings) {
  // The kernel and values the switcher would run the kit with; the edit's
  // own parameters and settings are laid over them by the renderer.
  services.transition =
      [&transitions, &itemSettings](const QString& id) -> std::optional<EditorRendererServices::KitTransitionPieces> {
    const auto item = transitions.item(id);
    if (!item) return std::nullopt;
    const TransitionKitRun run = transitionKitRun(*item);
    // Unknown ids and kits whose run has no shader end the same way, as nullopt, before any
    // setting is read. The caller gets either pieces with a shader or nothing.
    if (!run.shader) return std::nullopt;
    // Read once and used for both the shader values and the text, so the two come from the same
    // state of the user's settings.
    const QJsonObject values = itemSettings.values(id);
    const KitSet set = KitSetting::shaderValues(item->settings, values);
    EditorRendererServices::KitTransitionPieces pieces;
    pieces.shader = run.shader;
    pieces.p = run.p;
    pieces.past = run.past;
    pieces.settings.assign(set.begin(), set.end());
    pieces.text = KitSetting::textValue(item->settings, values);
    return pieces;
  };
  services.captions = [](const std::vector<SilenceCut::Span>& words, const std::optional<QString>& language,
                         const EditorEdit::CaptionStyle& style) -> std::unique_ptr<EditorRendererServices::CaptionDrawer> {
    return std::make_unique<BurnedCaptions>(words, language, style);
  };
  services.moment = [&moments](const QString& id) { return moments.moment(id); };
}

}  // namespace

// The guest centre need not exist yet: its unique_ptr is taken by reference and may still be
// empty, but the unique_ptr itself must stay in place. The lambdas capture the objects that kits
// refers to and not kits itself, so the struct may be a temporary while those objects may not.
void wireEditor(MomentCenter& moments, Captions& captions, CaptionDemo& captionSamples, VerticalOutput& vertical,
                const std::unique_ptr<GuestCenter>& guests, const EditorKits& kits, EditorLibraries& libraries,
                const three::ThreeStoreLink& threeStore, three::ThreeHost& threeHost, StudioScreens& screens,
                EditorRendererServices& renderer, SceneEditorServices& sceneEditor, EditorServices& sceneEdits) {
  // Recording frames in the editor draw the take's interaction and 3D runs replayed.
  installRecordedRuns(renderer, threeHost, kits.itemSettings.hold());
  wireLibraries(libraries, moments, kits.transitions, kits.lenses, kits.backgrounds, kits.pages, kits.looks);
  libraries.momentConfig = [&moments] { return moments.liveConfig(); };
  libraries.renderer = &renderer;
  // The inspector's sound switch of a moment.
  libraries.itemSettings = &kits.itemSettings;
  // libraries already points at renderer, and since it holds the address and not a copy, the slots
  // filled from here on are seen through it too.
  wireRenderer(renderer, moments, kits.transitions, kits.itemSettings);
  renderer.page = editorPageDrawer(kits.pages, kits.pageOnAir);
  sceneEdits.images = std::make_shared<ImageFileDialog>();
  sceneEdits.captions = std::make_shared<CaptionsOn>(captions);
  sceneEdits.screens = editorScreenSources(screens);
  sceneEdits.interactions = interaction::editorInteractionLibrary(threeHost.library());
  sceneEdits.looks = installedEditorLooks(kits.looks);
  sceneEdits.lenses = installedEditorLenses(kits.lenses);
  sceneEdits.matte = std::make_shared<CameraMatte>();
  // The connection has context as its receiver, so Qt drops it when context is destroyed; the
  // returned handle lets the caller end it sooner.
  sceneEdits.watchKits = [&moments](QObject* context, std::function<void()> changed) {
    return QObject::connect(&moments, &MomentCenter::revisionChanged, context, std::move(changed));
  };
  // The toolbar's guest rows name the guest holding each slot.
  sceneEdits.guestName = [&guests](int slot) -> std::optional<QString> {
    // Tested on each call because the guest centre may be made after this wiring. With guests in
    // slots 1 and 3, asking for slot 2 runs through the list and gives nullopt.
    if (!guests) return std::nullopt;
    for (const Guest* g : guests->guests())
      if (g->slot == slot) return g->name();
    return std::nullopt;
  };
  EditorViews& views = sceneEditor.views;
  views.screens = editorScreenViews(screens);
  views.lenses = installedLensCards(kits.lenses, kits.itemSettings);
  // The toolbar's 3D button lists the installed 3D items; a pick becomes a layer.
  views.threePicker = [&threeStore, &installed = threeHost.library()](std::function<void(const InteractionItem&)> pick) -> QWidget* {
    // The items are gathered anew for each picker. pick is copied into the inner lambda because a
    // choice can come after this function has returned; the chosen item is cut down to id, title
    // and place, and an empty pick makes the choice do nothing.
    return new three::ThreePicker(three::threeItems(installed), [pick](const interaction::InteractionItem& item) {
      if (pick) pick(InteractionItem{item.id, item.title, item.place});
    }, threeStore);
  };
  // The scene editor's tall layout is the one the vertical output derives.
  sceneEdits.verticalStyle = [&vertical] { return vertical.currentStyle(); };
  // A caption layer on the canvas has something to show while the demo or the feed says something.
  sceneEditor.canvas.captions = [&captionSamples, &feed = captions.feed()] {
    // Running samples settle the answer without a look at the feed. Otherwise one snapshot serves
    // both tests, so they judge the same moment: live text with an empty segments list already
    // counts.
    if (captionSamples.running()) return true;
    const CaptionSnapshot s = feed.snapshot();
    return !s.segments.isEmpty() || !s.live.isEmpty();
  };
}

void wireEditorPanels(StudioModels& models) {
  // The layer inspector shows the chat, 3D and caption layers' editors as their content.
  SceneEditorServices& sceneEditor = models.sceneEditor;
  sceneEditor.views.layerPanel = [&models](Switcher& sw, const QUuid& id, QWidget* parent) -> QWidget* {
    // The makers are tried in turn and the first panel that is not null wins. The caption maker's
    // result is returned as it is, so a layer that none of the three takes yields null.
    if (QWidget* chat = makeChatLayerPanel(sw, id, models.demo, models.chatLooks, models.marketRoute, parent))
      return chat;
    if (QWidget* three = makeThreeLayerPanel(sw, id, models.threeHost, models.marketRoute, parent)) return three;
    return makeCaptionLayerPanel(sw, id, models.captions, models.captionDemo, parent);
  };
  // With no layer selected the scene inspector edits the scene's background.
  // Its tiles of 3D backgrounds show the 3D host's pictures, as the renderers do.
  sceneEditor.views.backgroundEditor = [&moments = models.moments, &backgrounds = models.backgrounds,
                                        &three = models.renderer.three, scope = models.audio.scope()](
                                           Switcher& sw, std::function<Background()> get,
                                           std::function<void(const Background&)> set) {
    // scope was taken once at wiring and is held by value, while backgrounds and three are
    // references, so an editor made later works on their state at that time.
    auto* editor = new BackgroundEditor({std::move(get), std::move(set)},
                                        std::make_shared<LibraryBackgroundItems>(backgrounds, three, scope), &sw);
    // Installed kit items change the tiles.
    QObject::connect(&moments, &MomentCenter::revisionChanged, editor, [editor] { editor->refresh(); });
    // The refresh function holds the bare editor pointer, so it may be called only while the
    // editor lives. The connection above needs no such care: the editor is its context, and its
    // end removes the connection.
    return EditorViews::BackgroundSection{editor, [editor] { editor->refresh(); }};
  };
  sceneEditor.canvas.chat = [&hub = models.chat, &demo = models.demo] {
    return demo.running() || !hub.messages().isEmpty();
  };

}

}  // namespace pellavo
