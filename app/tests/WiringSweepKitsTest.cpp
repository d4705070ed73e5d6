// The seams the wiring fills for the kit libraries, their previews and the
// moment centre, each driven as the part behind it drives it and seen by what
// it makes happen in the studio: a kit is listed, drawn or removed, a moment
// plays, a setting reaches the engine.

#include "app/engine/StudioModels.h"
#include "app/tests/StudioWiringOnce.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "app/wiring/KitWiring.h"
#include "app/wiring/KitLibraryWiring.h"
#include "app/wiring/ModelsWiring.h"
#include "onair/interactions/testing/InteractionTestSupport.h"
#include "engine/compositor/lab/LabBackgrounds.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/lens/LensLibrary.h"
#include "kits/library/ItemSettings.h"
#include "kits/moments/KitTracks.h"
#include "kits/page/PageLibrary.h"
#include "kits/transition/TransitionLibrary.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "app/shell/Neighbours.h"
#include "kits/interactions/InteractionLibrary.h"
#include "chat/overlay/LiveOverlay.h"
#include "onair/moments/center/MomentTriggers.h"
#include "onair/moments/center/MomentCenter.h"
#include "speech/captions/Captions.h"
#include "vision/tracking/FrameHistory.h"
#include "kits/background/KitBackShader.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/overlays/interactions/lab/FocusLab.h"
#include "kits/previews/KitSheets.h"
#include "app/settings/SettingsServices.h"
#include "app/content/StudioContent.h"
#include "audio/sfx/ClipSamples.h"
#include "audio/engine/AudioCenter.h"
#include "audio/sfx/SFX.h"
#include "editor/panels/EditorKitItems.h"
#include "kits/library/KitLibrary.h"
#include "kits/library/KitLibraryServices.h"
#include "kits/library/KitSetting.h"
#include "kits/looks/LookLibrary.h"
#include "kits/moments/Moment.h"
#include "kits/moments/MomentOverlay.h"
#include "kits/previews/KitPreview.h"
#include "onair/moments/engine/MomentEngine.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"
#include "vision/looks/Look.h"
#include "app/wiring/ShellHeld.h"
#include "engine/livedata/DataSources.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"
#include "app/wiring/KitKindRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonObject>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace pellavo {
namespace {

using test::wiredModels;

// Drives the callbacks that the studio wiring puts between the kit libraries, the settings, the
// previews, the moment centre and the engine, and judges each by the state of the part it should
// reach. The usual path is to install an item in a library, call the service as its user would,
// then read the receiving object. Nearly all tests work on the one set of models behind
// wiredModels(), so they use item ids of their own and put back volumes, bindings and callbacks
// they change. Effects that may land later are awaited with waitUntil, the others are checked at
// once.
class SweptKitSeamsTest : public test::SwitcherTest {
 protected:
  // Runs before the first test body, which matters because wiredModels() is asked for at the top
  // of nearly every test. The fixture object is rebuilt for each test, while the wiring is done at
  // suite level.
  static void SetUpTestSuite() { test::wireStudioOnce(); }
};

// with its tint, a transition with its own length.
TEST_F(SweptKitSeamsTest, TheEditorsLibraryListsTheInstalledKitItems) {
  StudioModels& models = wiredModels();
  const EditorKitItems& items = models.editorKitItems;

  // One entry serves all five installs and only its id changes, so each id must be set before the
  // item that copies it is filled in and installed.
  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:liste/an");
  Moment moment;
  moment.title = QStringLiteral("Liste anı");
  moment.symbol = QStringLiteral("star.fill");
  // The moment's own id is left unset. The expected row below names the entry's id, so the library
  // has to take the identity from the entry.
  models.momentLibrary.installLoaded(entry, moment, false);
  entry.id = QStringLiteral("kit:liste/gorunum");
  Look look;
  look.id = entry.id;
  look.title = QStringLiteral("Liste görünümü");
  ASSERT_TRUE(models.looks.installItem(entry, look, false));
  entry.id = QStringLiteral("kit:liste/mercek");
  KitLensItem lens;
  lens.lens.id = entry.id;
  lens.lens.title = QStringLiteral("Liste merceği");
  lens.lens.symbol = QStringLiteral("camera.aperture");
  // Differs from the grey 0x9AA0A6 expected for kinds without a tint, so a list that dropped the
  // lens's own colour would be caught.
  lens.lens.tint = 0x336699;
  ASSERT_TRUE(models.lenses.installItem(entry, lens, false));
  entry.id = QStringLiteral("kit:liste/gecis");
  KitTransitionItem transition;
  transition.id = entry.id;
  transition.title = QStringLiteral("Liste geçişi");
  transition.seconds = 1.5;
  ASSERT_TRUE(models.transitions.installItem(entry, transition, false));
  entry.id = QStringLiteral("kit:liste/sayfa");
  PageItem page;
  page.id = entry.id;
  page.title = QStringLiteral("Liste sayfası");
  page.symbol = QStringLiteral("doc.text");
  page.tint = 0xCC8800;
  ASSERT_TRUE(models.pageKits.installItem(entry, page, false));

  // Each row pairs a list the wiring filled with the full item expected from it. A moment, a look
  // and a transition carry no tint and expect the grey 0x9AA0A6, while only the transition expects
  // a length, its 1.5 seconds. The lists are held by reference, so what is read is the wired one.
  const struct {
    const char* name;
    const EditorKitItems::List& list;
    EditorKitItem expected;
  } cases[] = {
      {"a moment", items.moments, {QStringLiteral("kit:liste/an"), moment.title, moment.symbol, 0x9AA0A6, {}}},
      {"a look", items.looks, {look.id, look.title, {}, 0x9AA0A6, {}}},
      {"a lens", items.lenses, {lens.lens.id, lens.lens.title, lens.lens.symbol, 0x336699, {}}},
      {"a transition", items.transitions, {transition.id, transition.title, {}, 0x9AA0A6, 1.5}},
      {"a page", items.pages, {page.id, page.title, page.symbol, 0xCC8800, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The item is searched for by id instead of by position or count, since the shared libraries
    // may hold items from elsewhere too.
    const std::vector<EditorKitItem> listed = EditorKitItems::read(c.list);
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [&](const EditorKitItem& item) { return item.id == c.expected.id; });
    ASSERT_NE(found, listed.end()) << "not listed";
    // Compares the whole item, so a wrong title, symbol, tint or length fails here and not just a
    // wrong id.
    EXPECT_EQ(*found, c.expected);
  }
  (void)models.momentLibrary.remove(QStringLiteral("kit:liste/an"));
  for (const QString& id : {look.id}) (void)models.looks.remove(id);
  (void)models.lenses.remove(lens.lens.id);
  (void)models.transitions.remove(transition.id);
  (void)models.pageKits.remove(page.id);
}

// the studio's transitions; its sound plays when the switcher runs it.
TEST_F(SweptKitSeamsTest, TheSettingsListAndRemoveAnInstalledKitTransition) {
  StudioModels& models = wiredModels();
  // Taken from the contents the studio holds, so the services under test are the ones the settings
  // pane uses and not a set built for the test.
  const std::shared_ptr<TransitionKitServices> pane = models.held().contents.settings.transitionKits;
  ASSERT_TRUE(pane);
  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:ayarlar/gecis");
  entry.origin.package = QStringLiteral("com.ornek.gecisler");
  KitTransitionItem transition;
  transition.id = entry.id;
  transition.title = QStringLiteral("Ayarlardaki geçiş");
  // 4800 samples of a constant 0.25. The same buffer is handed over for both sample pointers of
  // the clip, each with its own length.
  const std::vector<float> tone(4800, 0.25f);
  transition.clip = Clip{};
  transition.clip->id = QStringLiteral("gecis-sesi");
  transition.clip->samples = std::make_shared<const ClipSamples>(tone.data(), int64_t(tone.size()), tone.data(),
                                                                 int64_t(tone.size()));
  // Two settings of different kinds, a plain one and a colour in slot 1, so that the row's count
  // must come to 2 whatever the kind.
  KitSetting speed;
  speed.id = QStringLiteral("hiz");
  KitSetting colour;
  colour.id = QStringLiteral("renk");
  colour.kind = KitSetting::Color{};
  colour.slot = 1;
  transition.settings = {speed, colour};
  ASSERT_TRUE(models.transitions.installItem(entry, transition, false));

  const std::vector<InstalledTransition> listed = pane->installed();
  const auto found = std::find_if(listed.begin(), listed.end(),
                                  [&](const InstalledTransition& row) { return row.id == entry.id; });
  ASSERT_NE(found, listed.end()) << "the installed transition is not listed";
  EXPECT_EQ(found->title, transition.title);
  // The row's origin is optional. An item that came from a package must show that package's name
  // there.
  EXPECT_EQ(found->origin, std::optional(entry.origin.package));
  EXPECT_TRUE(found->hasClip);
  EXPECT_EQ(found->settingsCount, 2);

  // Run by the switcher, the kit's sound plays among the program's effects.
  SFX& sfx = models.audio.mixState().effects();
  KitTransitionServices switcher(models.camera, models.transitions, models.itemSettings, sfx);
  // Silences earlier sounds before the count is taken. One of them ending between the two counts
  // would cancel the +1 of the transition's own sound.
  sfx.stop();
  const int playing = sfx.playingCount();
  TransitionKitRun run;
  run.id = entry.id;
  switcher.playTransitionClip(run, 0.5f);
  EXPECT_EQ(sfx.playingCount(), playing + 1) << "the transition's sound did not play";
  sfx.stop();

  // Removal goes through the pane but is checked in the transition library itself, so a pane that
  // merely hid the row would fail.
  pane->remove(entry.id);
  EXPECT_EQ(models.transitions.item(entry.id), nullptr) << "the removed transition is still installed";
}

// an overlay fades with) reaches the engine.
TEST_F(SweptKitSeamsTest, TheKitPreviewsDrawAMomentAsTheLiveEngineDoes) {
  StudioModels& models = wiredModels();
  const auto& drawMoment = models.kitPreviews.services.drawMoment;
  ASSERT_TRUE(drawMoment);
  constexpr int W = 320, H = 180;
  // Stripes, so that where the censor falls and how far the shake moves both show.
  Picture frame = Picture::color(PictureColor{0.1, 0.2, 0.8, 1}).cropped(RectF(0, 0, W, H));
  // Eight stripes 20 wide at x = 0, 40, ... 280, each laid over the picture so far, leaving gaps
  // of 20 where the blue shows.
  for (int x = 0; x < W; x += 40)
    frame = Picture::color(PictureColor{0.9, 0.3, 0.1, 1}).cropped(RectF(x, 0, 20, H)).compositedOver(frame);

  Moment moment;
  moment.id = QStringLiteral("kit:cizim/an");
  moment.stampStyle = StampStyle{};
  // Lets a setting drive the caption's colour. It sits in slot 0, so its components start at index
  // 0 of the values, and values[1] set below is its green.
  KitSetting colour;
  colour.id = QStringLiteral("yazi-rengi");
  colour.kind = KitSetting::Color{};
  colour.slot = 0;
  colour.drives = {KitDrive{QStringLiteral("text.color"), std::nullopt}};
  moment.settings = {colour};
  MomentOverlay::Sprite sprite;
  sprite.image = Picture::color(PictureColor{1, 1, 1, 1}).cropped(RectF(0, 0, 32, 32));
  sprite.size = 0.25;
  // Constant tracks keep the sprite at one place, scale, angle and opacity whatever the time is.
  sprite.x = constantTrack(0.8);
  sprite.y = constantTrack(0.7);
  sprite.scale = constantTrack(1);
  sprite.rotate = constantTrack(0);
  sprite.opacity = constantTrack(1);
  // The overlay is optional and must be given a value before its sprites are reached through it.
  moment.overlay = MomentOverlay{};
  moment.overlay->sprites = {sprite};

  KitPreviewServices::MomentDraw draw;
  // Only a pointer is kept, so the moment has to outlive each draw made from this struct and its
  // copies.
  draw.moment = &moment;
  draw.pose.gray = 0.4;
  draw.pose.censor = true;
  draw.pose.shake = 6;
  draw.pose.stampAlpha = 1;
  draw.time = 0.7;
  draw.level = 0.5;
  draw.focus = QPointF(0.2, 0.6);
  draw.size = QSizeF(0.2, 0.3);
  draw.text = QStringLiteral("Gol");
  draw.values = std::vector<float>(16, 0.f);
  draw.values[1] = 1;  // a green caption

  // Builds the engine's own input from the same draw, field by field: focus and size become one
  // face, text the stamp, time t and level the strength. This gives a reference picture that owes
  // nothing to the preview's callback, so a field the callback forgets shows as a difference.
  const auto asEngine = [&](const KitPreviewServices::MomentDraw& d) {
    MomentEngine::Engine::PoseInput input;
    input.pose = d.pose;
    input.face = MomentEngine::Face{d.focus, d.size};
    input.stamp = d.text;
    input.moment = d.moment;
    input.t = d.time;
    input.strength = d.level;
    input.values = d.values;
    return PictureRenderer().renderImage(models.momentEngine.renderPose(input, frame, W, H), RectF(0, 0, W, H));
  };
  // Both pictures are rendered over the same 320 by 180 rectangle, so the two images can be
  // compared pixel for pixel.
  const QImage expected = asEngine(draw);
  EXPECT_EQ(PictureRenderer().renderImage(drawMoment(draw, frame, W, H), RectF(0, 0, W, H)), expected);

  // Each part changes the picture, so that one left out would show above.
  const KitPreviewServices::MomentDraw plain;
  // Each row takes one input away. Most fall back to what an untouched MomentDraw holds, while the
  // face moves from (0.2, 0.6) to (0.5, 0.55) and grows in height from 0.3 to 0.36.
  const struct {
    const char* name;
    std::function<void(KitPreviewServices::MomentDraw&)> without;
  } parts[] = {
      {"the pose", [&](auto& d) { d.pose = plain.pose; }},
      {"the face", [&](auto& d) { d.focus = QPointF(0.5, 0.55), d.size = QSizeF(0.2, 0.36); }},
      {"the caption", [&](auto& d) { d.text.reset(); }},
      {"the moment", [&](auto& d) { d.moment = nullptr; }},
      {"the time", [&](auto& d) { d.time = plain.time; }},
      {"the level", [&](auto& d) { d.level = plain.level; }},
      {"the settings' values", [&](auto& d) { d.values.clear(); }},
  };
  for (const auto& part : parts) {
    SCOPED_TRACE(part.name);
    // Starts again from the full draw on each pass, so that exactly one input differs from the
    // expected picture.
    KitPreviewServices::MomentDraw without = draw;
    part.without(without);
    // Guards the equality above. If the engine drew the same picture without an input, a preview
    // that dropped that input would still pass.
    EXPECT_NE(asEngine(without), expected);
  }
}

// is no background, not a crash.
TEST_F(SweptKitSeamsTest, AKitScenesBackgroundThatDoesNotReadIsNone) {
  const auto& load = wiredModels().kitPreviews.scenes.loadBackground;
  ASSERT_TRUE(load);
  // A fresh, empty folder, so the path asked for below surely has no file behind it.
  QTemporaryDir folder;
  EXPECT_EQ(load(folder.filePath(QStringLiteral("paket/ogeler/yok.json"))), std::nullopt);
}

// one pixel shader, with their colours, and no 3D one.
TEST_F(SweptKitSeamsTest, TheEngineLabChecksTheInstalledPixelBackgrounds) {
  StudioModels& models = wiredModels();
  // The result holds either the shader or a message as text, so the shader is looked up with
  // get_if, which gives null when compiling failed.
  const auto compiled = KitBackShader::compile(QStringLiteral(
      "float4 background(float2 size, float2 uv, float time, float4 p, KitBack k) {\n"
      "  return float4(uv.x, uv.y, 0.5, 1.0);\n}\n"));
  const auto* shader = std::get_if<std::shared_ptr<const KitBackShader>>(&compiled);
  // The message is fetched only when the check fails. That matters because std::get throws if the
  // result holds the other alternative.
  ASSERT_NE(shader, nullptr) << std::get<QString>(compiled).toStdString();
  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:lab/piksel");
  KitBackgroundItem pixels;
  pixels.id = entry.id;
  pixels.shader = *shader;
  pixels.base = RGBA{0.1, 0.2, 0.3, 1};
  pixels.accent = RGBA{0.9, 0.5, 0.1, 1};
  ASSERT_TRUE(models.backgrounds.installItem(entry, pixels, false));
  KitLibraryEntry threeEntry;
  threeEntry.id = QStringLiteral("kit:lab/uc-boyut");
  // A copy of the pixel background, shader and colours included. Only the id and the 3D part
  // differ, so its absence from the lab's list can be put down to the 3D part alone.
  KitBackgroundItem three = pixels;
  three.id = threeEntry.id;
  three.three = KitBackgroundThree{};
  ASSERT_TRUE(models.backgrounds.installItem(threeEntry, three, false));

  const LabBackgroundServices lab = labBackgroundServices(models.backgrounds);
  ASSERT_TRUE(lab.plainShaderKits);
  // The list is read after both installs, since it is a copy that later changes to the library
  // would not touch.
  const std::vector<LabBackgroundServices::Kit> kits = lab.plainShaderKits();
  // Gives an iterator into that copy, or its end when the id is not there, which is the wanted
  // answer for the 3D background.
  const auto listed = [&](const QString& id) {
    return std::find_if(kits.begin(), kits.end(), [&](const auto& kit) { return kit.id == id; });
  };
  const auto found = listed(entry.id);
  ASSERT_NE(found, kits.end()) << "the pixel background is not checked";
  EXPECT_EQ(found->base, pixels.base);
  EXPECT_EQ(found->accent, pixels.accent);
  EXPECT_EQ(listed(threeEntry.id), kits.end()) << "a 3D background is drawn by no pixel shader";
  (void)models.backgrounds.remove(entry.id);
  (void)models.backgrounds.remove(threeEntry.id);
}

// frame with its caption.
TEST_F(SweptKitSeamsTest, TheFocusLabShowsAnInteractionsPreviewSheet) {
  const KitPreviews& previews = wiredModels().kitPreviews;
  const interaction::FocusLabSheets sheets = focusLabSheets(previews);
  ASSERT_TRUE(sheets.sheet);
  const interaction::InteractionItem item = interaction::testing::testItem(QStringLiteral("kit:odak/sayac"));
  const QString source = interaction::testing::countingScript();
  // Draws the sheet directly with the same previews, item and script, as the reference for what
  // the lab should hand out.
  const std::vector<CaptionedPicture> drawn = KitSheets::interactionSheet(previews, item, source).pictures;
  // Without this, two empty lists would agree in size and the loop below would compare nothing.
  ASSERT_FALSE(drawn.empty()) << "the sheet draws nothing for the lab to show";
  const std::vector<std::pair<QString, Picture>> shown = sheets.sheet(item, source);
  ASSERT_EQ(shown.size(), drawn.size());
  // Captions are compared one by one, so the order of the frames counts as well. The pictures
  // themselves are not compared.
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].first, drawn[i].caption);
}

// where chosen, the frame history keeps past frames.
TEST_F(SweptKitSeamsTest, TheMomentCentresSettingsReachTheCaptionsEffectsAndFrames) {
  StudioModels& models = wiredModels();
  const MomentCenter::Services& links = models.moments.services();
  Captions& captions = models.captions;
  SFX& sfx = models.audio.mixState().effects();
  FrameHistory& history = models.frameHistory;
  // Kept apart because the loop cannot bring it back: it knows the volume only as 0.25 or not.
  // From a volume of 0.6, was is false, so the loop sets 0.25 and then ends on 0.75.
  const float volume = sfx.volume.load();
  // Each road joins the setter the centre calls to a reading taken from the object at the far end.
  // The volume is turned into a switch, on being 0.25 and off 0.75. Comparing with == is sound
  // because 0.25 is exact in a float.
  const struct {
    const char* name;
    std::function<void(bool)> set;
    std::function<bool()> seen;
  } roads[] = {
      {"the captions' phrase listening", links.triggerListening, [&] { return captions.triggerListening(); }},
      {"the effects' local listening", links.playLocally, [&] { return sfx.playLocally.load(); }},
      {"the frame history", links.armFrameHistory, [&] { return history.armed.load(); }},
      {"the effects' volume", links.effectVolume ? std::function<void(bool)>([&](bool on) { links.effectVolume(on ? 0.25f : 0.75f); })
                                                 : std::function<void(bool)>(),
       [&] { return sfx.volume.load() == 0.25f; }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    // An unfilled link must fail here. The volume's row therefore passes on an empty function when
    // its link is empty, since a lambda wrapped round it would count as set and throw when called.
    ASSERT_TRUE(road.set);
    const bool was = road.seen();
    // The opposite value goes first, so that the setter must really change something. The second
    // pass then returns the switch to where it stood.
    for (const bool on : {!was, was}) {
      road.set(on);
      EXPECT_EQ(road.seen(), on);
    }
  }
  sfx.volume.store(volume);
}

// centre, once the shell starts it, plays the moment bound to its event).
TEST_F(SweptKitSeamsTest, TheOverlayTellsTheMomentCentreOfEachAlertShown) {
  StudioModels& models = wiredModels();
  const auto& alertShown = models.moments.services().alertShown;
  ASSERT_TRUE(alertShown);
  std::vector<QString> told;
  // Registers a listener in the place where the moment centre would put its own. It holds a
  // reference to a local vector, so it must be taken off again before the test ends.
  alertShown([&told](const ChatMessage& message) { told.push_back(message.id); });

  ChatMessage follow;
  follow.id = QStringLiteral("tw-uyari-takip");
  follow.platform = Platform::twitch;
  follow.author = QStringLiteral("Yeni Takipçi");
  follow.kind = ChatMessage::Follow{};
  follow.time = QDateTime::currentDateTime();
  LiveOverlay& overlay = models.overlay;
  overlay.pushAlert(follow);
  // The overlay's own clock, far past every alert queued before: each frame
  // ends the alert playing and shows the next, the follow last.
  const Picture frame = Picture::color(PictureColor{0, 0, 0, 1}).cropped(RectF(0, 0, 64, 36));
  // Ends on the queue's length and not on a number of frames, as alerts left by other tests may
  // stand before this one. The step of 600 is what carries the clock past each alert's end.
  for (double now = 1e7; overlay.queuedAlerts() > 0; now += 600) (void)overlay.composite(frame, 64, 36, now);
  // Drops the listener before the vector it writes to goes out of scope. The overlay lives on, and
  // its next alert would otherwise write through a dangling reference.
  overlay.setOnAlertShown({});
  ASSERT_FALSE(told.empty()) << "the centre heard of no alert";
  // Looks at the last one told, because alerts queued earlier may have been reported ahead of the
  // follow.
  EXPECT_EQ(told.back(), follow.id);
}

// shell's buttons follow.
TEST_F(SweptKitSeamsTest, AnItemsSettingChangedReachesTheMomentEngine) {
  StudioModels& models = wiredModels();
  KitLibraryEntry entry;
  entry.id = QStringLiteral("lab.ayarli-an");
  Moment moment;
  moment.title = QStringLiteral("Ayarlı an");
  KitSetting speed;
  speed.id = QStringLiteral("hiz");
  // The slider runs from 0 to 1 and starts at 0.2, so the 0.9 chosen later is within range and
  // clearly another value.
  speed.kind = KitSetting::Slider{0, 1};
  speed.number = 0.2;
  moment.settings = {speed};
  // Goes on with the moment the library gives back, not the one filled in above, because the
  // engine is asked about the installed moment.
  moment = models.momentLibrary.installLoaded(entry, moment, false);
  // Works out the values straight from the settings and a chosen number, without the engine or the
  // stored settings, to have something independent to compare with.
  const auto wanted = [&](double value) {
    const KitSet set = KitSetting::shaderValues(moment.settings, QJsonObject{{speed.id, value}});
    return std::vector<float>(set.begin(), set.end());
  };
  // The engine must not hold the new values yet, or the wait below would succeed without any
  // change having travelled.
  ASSERT_NE(models.momentEngine.settingValues(moment), wanted(0.9)) << "the value would change nothing";
  // The install's own revision raise, queued, lands first.
  QCoreApplication::sendPostedEvents(&models.moments, QEvent::MetaCall);
  // Read after the queued calls are delivered. Taken earlier, it could be passed by the raise from
  // the install, and the later check would prove nothing about the setting.
  const int revision = models.moments.revision();
  models.itemSettings.change(entry.id, speed.id, QJsonValue(0.9));
  EXPECT_TRUE(test::waitUntil([&] { return models.momentEngine.settingValues(moment) == wanted(0.9); }))
      << "the engine draws the moment with its former setting";
  // Raised in the same call that handed the engine its values.
  EXPECT_GT(models.moments.revision(), revision) << "the shell did not hear of the change";
  // Removes the chosen value from the shared settings, so that it does not stay behind for this
  // id.
  models.itemSettings.clear(entry.id);
}

// A moment an interaction fires plays as a click on it does.
TEST_F(SweptKitSeamsTest, AMomentAnInteractionFiresPlays) {
  StudioModels& models = wiredModels();
  const auto& fire = models.interactions.services().fireMoment;
  ASSERT_TRUE(fire);
  KitLibraryEntry entry;
  entry.id = QStringLiteral("lab.etkilesim-ani");
  Moment moment;
  moment.title = QStringLiteral("Etkileşim anı");
  models.momentLibrary.installLoaded(entry, moment, false);
  fire(entry.id);
  // Waits instead of checking straight away, since the moment need not be playing by the time fire
  // returns.
  EXPECT_TRUE(test::waitUntil([&] { return models.momentEngine.playingID() == entry.id; }))
      << "the interaction's moment did not play";
  // The engine is shared, so the moment is stopped here and not left playing into the next test.
  models.momentEngine.stop(entry.id);
}

// after it, report their changes to it no more.
TEST_F(SweptKitSeamsTest, TheLooksAndInteractionsStopReportingToAMomentCentreThatWent) {
  // This test builds libraries of its own in a temporary folder. Unhooking the studio's shared
  // ones would cut their reports for the tests that follow.
  QTemporaryDir root;
  LookLibrary looks(root.filePath(QStringLiteral("gorunumler")));
  interaction::InteractionLibrary interactions(root.filePath(QStringLiteral("etkilesimler")));
  int told = 0;
  // Counters take the place of the moment centre's hooks, one on each library, and both add to the
  // same number.
  looks.setOnChange([&told] { ++told; });
  interactions.onChange = [&told] { ++told; };
  const StudioModels::Makers makers = studioModelMakers();
  ASSERT_TRUE(makers.unhookMoments);
  // Has to come before the installs. Each install is a change that a hook left in place would
  // count, so told staying at 0 covers both libraries.
  makers.unhookMoments(looks, interactions);

  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:sonra/gorunum");
  Look look;
  look.id = entry.id;
  look.title = QStringLiteral("Sonraki görünüm");
  ASSERT_TRUE(looks.installItem(entry, look, false));
  entry.id = QStringLiteral("kit:sonra/etkilesim");
  ASSERT_TRUE(interactions.installItem(
      entry, interaction::InstalledInteraction{interaction::testing::testItem(entry.id), QString()}, false));
  EXPECT_EQ(told, 0) << "a change reached the centre that went";
}

// does not read as a refusal, not a crash.
TEST_F(SweptKitSeamsTest, TheDraftToolsCheckCubesAndBackgroundShaders) {
  const KitLibraryServices& s = wiredModels().kits.services;
  ASSERT_TRUE(s.parseCube);
  ASSERT_TRUE(s.compileBackground);
  QString cube = QStringLiteral("LUT_3D_SIZE 2\n");
  // A cube of size 2 needs 2 x 2 x 2 = 8 rows, with red changing fastest. The bits of i give them:
  // 0 is "0 0 0", 1 is "1 0 0", 2 is "0 1 0" and 7 is "1 1 1", which maps each colour to itself.
  for (int i = 0; i < 8; ++i) cube += QStringLiteral("%1 %2 %3\n").arg(i & 1).arg((i >> 1) & 1).arg((i >> 2) & 1);
  const Result<int> read = s.parseCube(cube);
  ASSERT_TRUE(read.ok());
  // On success the result carries the size of the cube, 2 as in its header, and not the number of
  // rows.
  EXPECT_EQ(*read, 2);
  EXPECT_FALSE(s.parseCube(QStringLiteral("bu bir küp değil")).ok());

  const QString pixels = QStringLiteral(
      "float4 background(float2 size, float2 uv, float time, float4 p, KitBack k) {\n"
      "  return float4(uv.x, uv.y, 0.5, 1.0);\n}\n");
  // A strands source supplies three functions, point, light and finish, where a pixel source
  // supplies only background. In point, v from 0 to 3 gives the corners (-1, -1), (1, -1), (-1, 1)
  // and (1, 1), made small by 1.5 / k.size.
  const QString strands = QStringLiteral(
      "KitPoint point(int v, int i, KitMesh k) {\n"
      "  float2 corner = float2(float(v % 2), float(v / 2)) * 2.0 - 1.0;\n"
      "  KitPoint q;\n  q.pos = corner * (1.5 / k.size);\n  q.a = float4(1.0);\n  q.b = float4(0.0);\n  return q;\n}\n"
      "float4 light(float4 a, float4 b, KitMesh k) { return a * 400.0; }\n"
      "float3 finish(float3 light, float3 glow1, float3 glow2, float3 glow3, float2 uv, float2 px, KitMesh k) {\n"
      "  return float3(glow1.r, glow2.r, glow3.r);\n}\n");
  // The strands flag is passed on with the source and tells which kind of shader it is to be
  // compiled as. Both kinds appear once whole and once broken off, so a compiler that accepted or
  // refused everything would fail.
  const struct {
    const char* name;
    QString source;
    bool strands;
    bool compiles;
  } cases[] = {
      {"a pixel shader", pixels, false, true},
      {"a strands shader", strands, true, true},
      {"a broken pixel shader", QStringLiteral("float4 background( {"), false, false},
      {"a broken strands shader", QStringLiteral("KitPoint point( {"), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<bool> compiled = s.compileBackground(c.source, c.strands);
    // The message is asked for only when there was a failure, as a successful result has none to
    // give.
    EXPECT_EQ(compiled.ok(), c.compiles) << (compiled.ok() ? QString() : compiled.failure().message).toStdString();
  }
}

// kinds the moment centre lists, raises its revision at once.
TEST_F(SweptKitSeamsTest, AnItemRemovedThroughItsKitLibraryIsLoggedAndRevised) {
  StudioModels& models = wiredModels();
  KitLibraryServices& s = models.kits.services;
  KitLibraryEntry entry;
  // One row for each kind, with its own way to install and to look the item up. An empty logged
  // text means that the log is not checked, and revised set to false means that the revision is
  // not checked, not that it must stay the same.
  const struct {
    const char* kind;
    QString id;
    std::function<bool(const KitLibraryEntry&)> install;
    std::function<bool(const QString&)> installed;
    QString logged;
    bool revised;
  } cases[] = {
      {"background", QStringLiteral("kit:kaldir/arka"),
       [&](const KitLibraryEntry& e) {
         KitBackgroundItem item;
         item.id = e.id;
         return models.backgrounds.installItem(e, item, false) != nullptr;
       },
       [&](const QString& id) { return models.backgrounds.item(id) != nullptr; }, QStringLiteral("[arka plan] kaldırıldı: "),
       true},
      {"look", QStringLiteral("kit:kaldir/gorunum"),
       [&](const KitLibraryEntry& e) {
         Look look;
         look.id = e.id;
         return models.looks.installItem(e, look, false) != nullptr;
       },
       [&](const QString& id) { return models.looks.item(id).has_value(); }, QStringLiteral("[görünüm] kaldırıldı: "), false},
      {"moment", QStringLiteral("lab.kaldirilan-an"),
       [&](const KitLibraryEntry& e) {
         Moment moment;
         moment.title = QStringLiteral("Kaldırılan an");
         // The return value here says nothing about the install. Whether the moment is really
         // there is settled by the installed check in the loop.
         models.momentLibrary.installLoaded(e, moment, false);
         return true;
       },
       [&](const QString& id) { return models.momentLibrary.moment(id).has_value(); }, QString(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    entry.id = c.id;
    ASSERT_TRUE(c.install(entry));
    ASSERT_TRUE(c.installed(c.id));
    // Taken after the install and read again right after the removal with no wait, so the raise
    // has to happen within the remove call.
    const int revision = models.moments.revision();
    // Starts listening only now, so the lines it holds come from the removal and not from the
    // install before it.
    test::LogCapture log;
    EXPECT_TRUE(s.ports[QString::fromLatin1(c.kind)].remove(c.id));
    EXPECT_FALSE(c.installed(c.id)) << "still installed";
    if (c.revised) EXPECT_GT(models.moments.revision(), revision) << "the moment centre's lists are stale";
    if (!c.logged.isEmpty()) EXPECT_TRUE(log.contains(c.logged + c.id));
  }

  // A moment entry whose document does not read installs nothing.
  QTemporaryDir folder;
  // The folder exists but is empty, so the item named by the origin has no document to read and
  // the install must answer with no value.
  entry.id = QStringLiteral("kit:okunmayan/an");
  entry.folder = folder.path();
  entry.origin.item = QStringLiteral("ogeler/yok.json");
  EXPECT_EQ(s.ports[QStringLiteral("moment")].install(entry, false), std::nullopt);

  ASSERT_TRUE(s.raiseRevision);
  const int revision = models.moments.revision();
  // Called directly, and the revision must have grown by the time it returns.
  s.raiseRevision();
  EXPECT_GT(models.moments.revision(), revision);
}

// scene that does not read is refused.
TEST_F(SweptKitSeamsTest, APackagesMomentEventsDataSourcesAndScenesReachTheStudio) {
  StudioModels& models = wiredModels();
  KitLibraryServices& s = models.kits.services;
  ASSERT_TRUE(s.assignFreeEvents);
  MomentTriggers& triggers = models.momentTriggers;
  // Turns transient on and keeps the former value, to be put back at the end.
  const bool transient = std::exchange(triggers.transient, true);
  // A copy, not a reference, so that emptying the triggers on the next line leaves the former
  // bindings intact for restoring.
  const std::map<StreamEvent, QString> map = triggers.map();
  // With no bindings left each event is free, so the outcome does not depend on what was bound
  // before.
  triggers.setMap({});
  const QString id = QStringLiteral("kit:paket/takip-ani");
  // Two names go in, one of them no known event. The answer lists only the one that was bound, so
  // an unknown name is passed over without spoiling the other.
  EXPECT_EQ(s.assignFreeEvents(id, {QStringLiteral("follow"), QStringLiteral("olmayan-olay")}),
            QStringList{QStringLiteral("follow")});
  EXPECT_EQ(triggers.map(), (std::map<StreamEvent, QString>{{StreamEvent::follow, id}}));
  // The bindings go back while transient is still on, and the flag is restored last, so both
  // setMap calls run under the same setting.
  triggers.setMap(map);
  triggers.transient = transient;

  ASSERT_TRUE(s.addDataSource);
  // A new id on each run means that the search below can match only the source added here, not one
  // with the same name from before.
  const DataSource source{QUuid::createUuid(), QStringLiteral("paketverisi"), QStringLiteral("http://127.0.0.1:9/veri"), 600};
  s.addDataSource(source);
  const QList<DataSource>& sources = models.data.sources();
  EXPECT_TRUE(std::find(sources.begin(), sources.end(), source) != sources.end()) << "the package's source is not added";
  // Takes the source out by its id, as the data sources belong to the shared studio.
  models.data.remove(source.id);

  ASSERT_TRUE(s.readScene);
  QTemporaryDir folder;
  // The folder is empty, so the scene file is missing, and the answer must be a failed result.
  EXPECT_FALSE(s.readScene(folder.path(), QStringLiteral("sahneler/yok.json"), {}, std::nullopt).ok());
}

// Once the studio's switcher runs, the kit library lists the drafts on disk.
TEST_F(SweptKitSeamsTest, TheKitLibraryListsTheDraftsOnceTheSwitcherRuns) {
  KitLibrary& kits = wiredModels().kits;
  // The library outlives this test, so the callback it held before attaching is saved here and put
  // back at the end.
  const auto origins = kits.services.sceneOrigins;
  // Writes a draft to disk. The second part of the result is its folder, by which the listing is
  // searched below.
  auto made = KitLibrary::createDraft({QStringLiteral("Açılış Taslağı"), QString(), QStringLiteral("Açılış"), {},
                                       QStringLiteral("tr"), std::nullopt, std::nullopt}, registeredKitKinds());
  ASSERT_TRUE(made.ok());
  const auto listed = [&] {
    for (const KitLibrary::Package& p : kits.packages())
      if (p.dir == made->second) return true;
    return false;
  };
  // The draft must not be listed before attaching, or the wait below would pass without
  // attachKitLibrary having done anything.
  ASSERT_FALSE(listed());
  attachKitLibrary(kits, start());
  EXPECT_TRUE(test::waitUntil(listed)) << "the draft on disk is not listed";
  kits.services.sceneOrigins = origins;
}

}  // namespace
}  // namespace pellavo
