// The catalogue, the snapshot and the executor on a real switcher (its scene
// file in a temporary folder) with stand-in neighbours.

#include "control/remote/RemoteServer.h"
#include "control/remote/tests/FakeRemoteServices.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Defaults.h"

#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// The id text as it appears in action keys and targets.
QString key(const QUuid& id) { return uuidText(id); }

// Runs a RemoteServer against a started switcher with two scenes, with the other services replaced
// by fake. Tests set fields on fake, call the server, and then look at fake, at the switcher's
// scenes or at the push count.
class RemoteModelTest : public SwitcherTest {
 protected:
  RemoteModelTest() {
    camera = sourceLayer(QStringLiteral("cam-1"));
    screen = sourceLayer(QStringLiteral("screen:1"));
    title = textLayer(QStringLiteral("Başlık"));
    grouped = textLayer(QStringLiteral("Gruplu"));
    stale = textLayer(QStringLiteral("Eski grup"));
    // The group is hidden while its layer is not, so "grouped" shows whether the server looks at
    // the group as well as at the layer's own switch.
    hidden.id = QUuid::createUuid();
    hidden.visible = false;
    grouped.group = hidden.id;
    stale.group = QUuid::createUuid();  // names no group: counts as shown
    // Tests address layers by this order: screen 0, camera 1, title 2, grouped 3, stale 4.
    main = makeScene(QStringLiteral("Ana"), {screen, camera, title, grouped, stale});
    main.groups = {hidden};
    lone = makeScene(QStringLiteral("Tek"), {sourceLayer(QStringLiteral("cam-2"))});
    // The scenes reach the switcher through the file, so they must be written before start().
    writeScenes({main, lone});
    Switcher& sw = start();
    sw.program().setTransition(TransitionKind::cut);
    sw.program().goToScene(main.id);
    advance(5);
    // The server finds the switcher through fake; tests set this to null to play a studio without
    // one.
    fake.sw = &sw;
    // One enabled channel and one disabled, muted channel. The disabled one must not show up among
    // the knobs, the mute buttons or the dial values.
    fake.mix = {{QStringLiteral("mic"), QStringLiteral("Mikrofon"), true, false, 0},
                {QStringLiteral("off"), QStringLiteral("Kapalı"), false, true, 0}};
    // Counts pushes instead of sending anything. Tests compare with a count taken just before the
    // call, so pushes from the setup don't matter.
    server.pushHook = [this] { ++pushes; };
  }

  // Reads the layer afresh from the switcher. The member camera is the copy made before the start
  // and doesn't follow later changes.
  Layer cameraLayer() const { return switcher->sceneList().sceneWithID(main.id)->layers[1]; }

  Layer camera, screen, title, grouped, stale;
  LayerGroup hidden;
  StudioScene main, lone;
  FakeRemoteServices fake;
  // The order of these members matters: settings takes its path from settingsDir, and server uses
  // both fake and settings, so server is built last and destroyed first.
  QTemporaryDir settingsDir;
  Defaults settings{settingsDir.filePath(QStringLiteral("defaults.json")), {}};
  RemoteServer server{&fake, settings};
  int pushes = 0;
};

// Group ids in catalogue order, so that comparing the list checks the order too.
QStringList ids(const RemoteCatalog& c) {
  QStringList out;
  for (const auto& g : c.actions) out << g.id;
  return out;
}

}  // namespace

// Groups without content are left out: "say" and "interaction" are missing here and appear in
// later tests once presets and interactions are filled in. Tests index c.actions by position, so a
// new group moves the numbers they use.
TEST_F(RemoteModelTest, TheCatalogueOfAFreshStudio) {
  const RemoteCatalog c = server.buildCatalog();
  EXPECT_FALSE(c.mac.isEmpty());
  EXPECT_EQ(ids(c), (QStringList{"scene", "moment", "page", "screen", "guest", "camera", "lens", "look", "layer",
                                 "mute", "live"}));
  QStringList knobs;
  for (const auto& k : c.dials) knobs << k.dial.key();
  // Volume knobs come first, master before the channels, and the disabled channel "off" has none.
  EXPECT_EQ(knobs, (QStringList{"volume:master", "volume:mic", "moments", "lens", "look"}));

  const auto& scenes = c.actions[0].items;
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0].action.key(), QStringLiteral("scene:") + key(main.id));
  // The lone camera scene's only layer is the scene itself; the others are offered.
  const auto& layers = c.actions[8].items;
  QStringList symbols;
  for (const auto& e : layers) symbols << e.symbol;
  // Five symbols for the five layers of the main scene, in layer order. The layer in the hidden
  // group is offered as well, since the catalogue lists what can be switched and not what is
  // showing.
  EXPECT_EQ(symbols, (QStringList{"display", "video.fill", "textformat", "textformat", "textformat"}));
  EXPECT_EQ(layers[0].note, QStringLiteral("Ana"));
  // A layer is addressed as scene id, slash, layer id, the form that the layer action takes apart
  // again.
  EXPECT_EQ(layers[1].action.target, key(main.id) + QLatin1Char('/') + key(camera.id));
  // Only enabled channels get a mute button.
  EXPECT_EQ(c.actions[9].items.size(), 2u);
  EXPECT_EQ(c.actions[10].items[1].action.key(), QStringLiteral("chat:hide"));
  for (const auto& g : c.actions)
    for (const auto& e : g.items) EXPECT_TRUE(e.tint.has_value()) << e.action.key().toStdString();

  // Without a switcher the whole catalogue is empty, the computer's name included.
  fake.sw = nullptr;
  EXPECT_EQ(server.buildCatalog(), RemoteCatalog{});
}

// The cut counts characters as a reader sees them. A flag takes four UTF-16 units, so cutting at
// 28 units would leave 7 flags instead of 28.
TEST_F(RemoteModelTest, PresetsAreCutAtTwentyEightCharacters) {
  const QString flags = QString::fromUtf8("🇹🇷").repeated(30);  // two code points each, one character
  fake.presetTexts = {QStringLiteral("kısa"), flags};
  const RemoteCatalog c = server.buildCatalog();
  ASSERT_EQ(c.actions[3].id, QStringLiteral("say"));
  EXPECT_EQ(c.actions[3].items[0].title, QStringLiteral("kısa"));
  EXPECT_EQ(c.actions[3].items[1].title, QString::fromUtf8("🇹🇷").repeated(28));
  // Only the title is shortened; the target keeps all 30 flags, so the full text is what gets
  // said.
  EXPECT_EQ(c.actions[3].items[1].action.target, flags);
}

// Checks the state sent to phones: which keys are active and in what order, the dial values from 0
// to 1, and the fields that depend on phase or studio mode.
TEST_F(RemoteModelTest, TheSnapshot) {
  fake.liveState.phase = QStringLiteral("starting");
  fake.liveState.phaseNote = QStringLiteral("Hazırlanıyor");
  fake.liveState.canStart = true;  // never while not idle
  // The bottom of the gain range, which must read as dial value 0; the microphone's 12 below is
  // the top and reads as 1.
  fake.master = -60;
  fake.masterMute = true;
  fake.mix[0].gainDb = 12;
  fake.mix[0].muted = true;
  // Works on a copy, which updateScene puts back; changing the copy alone would leave the
  // switcher's scene as it was.
  StudioScene withLens = *switcher->sceneList().sceneWithID(main.id);
  withLens.layers[1].lens = LensSettings{QStringLiteral("fisheye"), 0.25};
  withLens.layers[1].backdrop = Layer::Backdrop::blur;
  switcher->sceneList().updateScene(withLens);

  const RemoteState s = server.snapshotState();
  EXPECT_EQ(s.phase, QStringLiteral("starting"));
  EXPECT_EQ(s.phaseNote, QStringLiteral("Hazırlanıyor"));
  EXPECT_FALSE(s.canStart);
  const QString scene = key(main.id) + QLatin1Char('/');
  // Compared as a whole, so the order counts. The grouped layer is missing because its group is
  // hidden, while the stale one is listed because its group id matches no group. "live" is already
  // active in the starting phase.
  EXPECT_EQ(s.active, (QStringList{"scene:" + key(main.id), "live", "mute:master", "mute:mic",
                                   "layer:" + scene + key(screen.id), "layer:" + scene + key(camera.id),
                                   "layer:" + scene + key(title.id), "layer:" + scene + key(stale.id),
                                   "lens:fisheye", "backdrop:blur"}));
  EXPECT_EQ(s.dials.at("volume:master").value, 0.0);
  // A muted channel keeps its dial value and is marked off separately.
  EXPECT_TRUE(s.dials.at("volume:master").off);
  EXPECT_EQ(s.dials.at("volume:mic").value, 1.0);
  EXPECT_EQ(s.dials.at("lens").value, 0.25);
  EXPECT_FALSE(s.dials.contains("volume:off"));
  EXPECT_FALSE(s.preview);

  // Preview is filled only in studio mode; the snapshot above, taken outside it, has none.
  switcher->program().setStudioMode(true);
  switcher->program().setPreviewSceneID(lone.id);
  const RemoteState studio = server.snapshotState();
  // "studio" comes right after the program scene, ahead of "live". The scene on preview isn't
  // listed as active; it is given in preview as a bare id without the "scene:" prefix.
  EXPECT_EQ(studio.active.mid(0, 2), (QStringList{"scene:" + key(main.id), "studio"}));
  EXPECT_EQ(studio.preview, key(lone.id));

  fake.sw = nullptr;
  EXPECT_EQ(server.snapshotState(), RemoteState{});
}

// These texts depend on the locale, so only the parts that must hold everywhere are checked.
TEST(RemoteTextTest, PercentAndDecibelTexts) {
  // Some locales, Turkish among them, put the percent sign in front of the number, so either end
  // is accepted.
  EXPECT_EQ(RemoteServer::percentText(0.004).right(1) == QLatin1String("%") ||
                RemoteServer::percentText(0.004).left(1) == QLatin1String("%"),
            true);
  EXPECT_TRUE(RemoteServer::percentText(0.004).contains(QLatin1Char('0')));
  // 75.5 percent is rounded to 76, not cut to 75.
  EXPECT_TRUE(RemoteServer::percentText(0.755).contains(QStringLiteral("76")));
  // Gains above zero carry a plus sign. Only the start is compared, which leaves the unit and its
  // spacing open.
  EXPECT_TRUE(RemoteServer::decibelText(3).startsWith(QStringLiteral("+3")));
  EXPECT_TRUE(RemoteServer::decibelText(-60).startsWith(QStringLiteral("-60")));
  EXPECT_TRUE(RemoteServer::decibelText(12).startsWith(QStringLiteral("+12")));
}

// Runs actions the way a phone would send them and looks at the result in the switcher and in
// fake, including targets that can't be read.
TEST_F(RemoteModelTest, ActionsOnTheStudio) {
  const QString mainID = key(main.id), loneID = key(lone.id);
  const auto act = [](const char* kind, std::optional<QString> target = {}, std::optional<QString> value = {}) {
    return RemoteAction{QString::fromLatin1(kind), std::move(target), std::move(value)};
  };
  // Leaves the main scene first, so that the action below has a change to make.
  switcher->program().goToScene(lone.id);
  advance(5);
  EXPECT_EQ(switcher->program().programSceneID(), lone.id);
  server.perform(act("scene", mainID));
  advance(5);
  EXPECT_EQ(switcher->program().programSceneID(), main.id);
  // In studio mode the same action loads the preview and leaves the program alone, so a tap on a
  // phone doesn't change what is on air.
  switcher->program().setStudioMode(true);
  server.perform(act("scene", loneID));
  advance(5);
  EXPECT_EQ(switcher->program().programSceneID(), main.id);
  EXPECT_EQ(switcher->program().previewSceneID(), lone.id);
  switcher->program().setStudioMode(false);
  const int before = pushes;
  server.perform(act("scene", QStringLiteral("not-a-uuid")));
  // An unreadable scene id changes nothing but still pushes the state once.
  EXPECT_EQ(pushes, before + 1);

  // Layers: any slashes around two valid ids toggle; a bad id does nothing.
  server.perform(act("layer", mainID + "/nope"));
  EXPECT_TRUE(switcher->sceneList().sceneWithID(main.id)->layers[2].visible);
  // Empty parts between slashes are skipped, so this odd form still comes down to two ids, the
  // scene and the title layer.
  server.perform(act("layer", "//" + mainID + "//" + key(title.id) + "/"));
  EXPECT_FALSE(switcher->sceneList().sceneWithID(main.id)->layers[2].visible);

  server.perform(act("cameras"));
  EXPECT_TRUE(switcher->cameraList().camerasOff());
  server.perform(act("mute", QStringLiteral("master")));
  server.perform(act("mute", QStringLiteral("mic")));
  // Without a target nothing is toggled. Were it taken as master or as all channels, a flag set by
  // the two lines above would flip back and fail the checks below.
  server.perform(act("mute"));
  EXPECT_TRUE(fake.masterMute);
  EXPECT_TRUE(fake.mix[0].muted);
}

// Lens, look and backdrop go to the camera layer of the program scene, here layer 1 of the main
// scene.
TEST_F(RemoteModelTest, TheCameraLayerWearsLensLookAndBackdrop) {
  const auto act = [](const char* kind, const char* target) {
    return RemoteAction{QString::fromLatin1(kind), QString::fromLatin1(target), std::nullopt};
  };
  server.perform(act("lens", "fisheye"));
  EXPECT_EQ(cameraLayer().lens, (LensSettings{QStringLiteral("fisheye"), 1.0}));
  // One step of the dial is 0.02, so ten steps down take the amount from 1.0 to 0.8.
  server.turnDial(QStringLiteral("lens"), std::nullopt, -10);
  EXPECT_DOUBLE_EQ(cameraLayer().lens->amount, 0.8);
  // A NaN turn has to be dropped before the sum: added in, it would make the stored amount NaN.
  server.turnDial(QStringLiteral("lens"), std::nullopt, std::numeric_limits<double>::quiet_NaN());
  EXPECT_DOUBLE_EQ(cameraLayer().lens->amount, 0.8);
  // The lens already worn is taken off by the same action, so one button serves for both.
  server.perform(act("lens", "fisheye"));
  EXPECT_FALSE(cameraLayer().lens);
  server.perform(act("look", "warm"));
  EXPECT_EQ(cameraLayer().look, (LookSettings{QStringLiteral("warm"), 1.0}));
  server.perform(act("backdrop", "remove"));
  EXPECT_EQ(cameraLayer().backdrop, Layer::Backdrop::remove);
  // An unknown backdrop name isn't ignored: it falls back to keep and so undoes the remove set
  // just before.
  server.perform(act("backdrop", "sideways"));
  EXPECT_EQ(cameraLayer().backdrop, Layer::Backdrop::keep);

  // With no camera layer on program nothing is stored and nothing pushed.
  switcher->program().setProgramSceneID(lone.id);  // its only layer is a camera: hide it
  StudioScene dark = *switcher->sceneList().sceneWithID(lone.id);
  dark.layers[0].visible = false;
  switcher->sceneList().updateScene(dark);
  // The push count and the scenes are taken after the layer is hidden, so the comparison covers
  // just the two calls below.
  const int before = pushes;
  const auto scenes = switcher->sceneList().scenes();
  server.perform(act("lens", "fisheye"));
  server.turnDial(QStringLiteral("look"), std::nullopt, 3);
  EXPECT_EQ(pushes, before);
  EXPECT_EQ(switcher->sceneList().scenes(), scenes);
}

// Two tables of actions with the service calls each must cause; an empty list means that the
// action does nothing.
TEST_F(RemoteModelTest, GoingLiveAndChatByPhaseAndValue) {
  // Without a value the button toggles by phase: idle goes live if canStart allows it, live stops,
  // and starting and ending do nothing. An explicit "start" or "stop" acts in one direction only,
  // so a late or repeated "start" can't end a running stream.
  const struct {
    const char* phase;
    bool canStart;
    std::optional<QString> value;
    QStringList calls;
  } live[] = {
      {"idle", true, {}, {"goLive"}},        {"idle", false, {}, {}},
      {"live", false, {}, {"stopLive"}},     {"starting", false, {}, {}},
      {"ending", false, {}, {}},             {"idle", true, QStringLiteral("start"), {"goLive"}},
      {"live", false, QStringLiteral("start"), {}}, {"idle", true, QStringLiteral("stop"), {}},
      {"live", false, QStringLiteral("stop"), {"stopLive"}},
  };
  for (const auto& row : live) {
    SCOPED_TRACE(std::string(row.phase) + " " + row.value.value_or("-").toStdString());
    // Cleared for every row, since fake keeps adding to the list.
    fake.calls.clear();
    fake.liveState.phase = QString::fromLatin1(row.phase);
    fake.liveState.canStart = row.canStart;
    server.perform({QStringLiteral("live"), std::nullopt, row.value});
    EXPECT_EQ(fake.calls, row.calls);
  }

  // The one message that exists; "gone" in the rows below stands for one that has already left the
  // list.
  fake.messages = {QStringLiteral("m1")};
  // "show" toggles: a message already on air is taken off. "hide" also removes the message from
  // the hub, even one no longer known, and clears the air only if that message was on it. A
  // timeout must be a whole number above zero and is capped at 10080, so 20000 becomes 10080,
  // while 4294967306, which is 2^32 + 10, is refused and not wrapped to 10.
  const struct {
    std::optional<QString> target;
    std::optional<QString> value;
    std::optional<QString> onAirBefore;
    QStringList calls;
  } chat[] = {
      {{}, {}, QStringLiteral("m1"), {"onAir -"}},
      {QStringLiteral("m1"), QStringLiteral("show"), {}, {"onAir m1"}},
      {QStringLiteral("m1"), QStringLiteral("show"), QStringLiteral("m1"), {"onAir -"}},
      {QStringLiteral("gone"), QStringLiteral("show"), {}, {}},
      {QStringLiteral("m1"), QStringLiteral("hide"), QStringLiteral("m1"), {"onAir -", "hubRemove m1"}},
      {QStringLiteral("gone"), QStringLiteral("hide"), {}, {"hubRemove gone"}},
      {QStringLiteral("m1"), QStringLiteral("delete"), {}, {"delete m1"}},
      {QStringLiteral("m1"), QStringLiteral("ban"), {}, {"sanction m1 0 1"}},
      {QStringLiteral("m1"), QStringLiteral("mod"), {}, {"mod m1 1"}},
      {QStringLiteral("m1"), QStringLiteral("unpin"), {}, {"pin m1 0"}},
      {QStringLiteral("m1"), QStringLiteral("timeout:10"), {}, {"sanction m1 10 0"}},
      {QStringLiteral("m1"), QStringLiteral("timeout:20000"), {}, {"sanction m1 10080 0"}},
      {QStringLiteral("m1"), QStringLiteral("timeout:0"), {}, {}},
      {QStringLiteral("m1"), QStringLiteral("timeout:"), {}, {}},
      {QStringLiteral("m1"), QStringLiteral("timeout:-5"), {}, {}},
      {QStringLiteral("m1"), QStringLiteral("timeout:4294967306"), {}, {}},  // would wrap to 10
      {QStringLiteral("m1"), QStringLiteral("timeout:1x"), {}, {}},
      {QStringLiteral("not-uuid"), QStringLiteral("undo"), {}, {}},
      {QStringLiteral("m1"), QStringLiteral("shout"), {}, {}},
  };
  for (const auto& row : chat) {
    SCOPED_TRACE(row.target.value_or("-").toStdString() + " " + row.value.value_or("-").toStdString());
    fake.calls.clear();
    // Set per row, because the result of "show" and "hide" depends on which message is on air
    // before the action.
    fake.onAir = row.onAirBefore;
    server.perform({QStringLiteral("chat"), row.target, row.value});
    EXPECT_EQ(fake.calls, row.calls);
  }
}

TEST_F(RemoteModelTest, DialsClampAndIgnoreNonFiniteTurns) {
  fake.mix[0].gainDb = 10;
  // A volume step is half a decibel: 10 + 100 * 0.5 would be 60, and the range ends at 12.
  server.turnDial(QStringLiteral("volume"), QStringLiteral("mic"), 100);
  EXPECT_EQ(fake.mix[0].gainDb, 12.0f);
  server.turnDial(QStringLiteral("volume"), QStringLiteral("master"), -200);
  EXPECT_EQ(fake.master, -60.0f);
  // Three steps up from the lower end: -60 + 3 * 0.5 = -58.5.
  server.turnDial(QStringLiteral("volume"), QStringLiteral("master"), 3);
  EXPECT_EQ(fake.master, -58.5f);
  const int before = pushes;
  // A turn of zero or of no finite size is dropped entirely, without a push. An infinite one isn't
  // clamped to the end of the range.
  for (double bad : {0.0, std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()})
    server.turnDial(QStringLiteral("volume"), QStringLiteral("master"), bad);
  EXPECT_EQ(fake.master, -58.5f);
  EXPECT_EQ(pushes, before);
  // A proper turn on a channel that doesn't exist still pushes, unlike the bad amounts above.
  server.turnDial(QStringLiteral("volume"), QStringLiteral("nobody"), 1);
  EXPECT_EQ(pushes, before + 1);
}

TEST_F(RemoteModelTest, PlatformsAndStreamSettingsByPhase) {
  // While idle the switch also connects or stops the chat. While live a platform can join only if
  // it is ready, and the last one streaming can't be removed: that row makes no calls but still
  // pushes the state. During starting and ending nothing is accepted, and a platform name that
  // isn't known is ignored.
  const struct {
    const char* phase;
    const char* platform;
    bool on;
    QStringList ready, streaming;
    QStringList calls;
    bool pushed;
  } rows[] = {
      {"idle", "kick", false, {}, {}, {"enable kick 0", "stopChat kick"}, true},
      {"idle", "youtube", true, {}, {}, {"enable youtube 1", "connectChats"}, true},
      {"starting", "kick", true, {"kick"}, {}, {}, false},
      {"ending", "kick", false, {}, {}, {}, false},
      {"live", "kick", true, {}, {}, {}, false},
      {"live", "kick", true, {"kick"}, {}, {"enable kick 1", "add kick"}, true},
      {"live", "kick", false, {}, {"kick"}, {}, true},
      {"live", "kick", false, {}, {"kick", "youtube"}, {"enable kick 0", "remove kick"}, true},
      {"live", "twitch", false, {}, {"kick"}, {"enable twitch 0", "remove twitch"}, true},
      {"idle", "nowhere", true, {}, {}, {}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.phase) + " " + row.platform);
    fake.calls.clear();
    fake.liveState.phase = QString::fromLatin1(row.phase);
    fake.ready = row.ready;
    fake.streaming = row.streaming;
    // The count runs on across the rows, so each row is measured from its own start.
    const int before = pushes;
    server.setPlatform(QString::fromLatin1(row.platform), row.on);
    EXPECT_EQ(fake.calls, row.calls);
    EXPECT_EQ(pushes, before + (row.pushed ? 1 : 0));
  }

  // Each setting reads either the text or the flag. Texts outside the known choices are ignored,
  // as is a switch without a flag, and nothing is changed outside the idle phase. Details are cut
  // to 5000 characters, and a dual layout for YouTube takes effect only with an account, as the
  // two "dual" rows show.
  const struct {
    const char* phase;
    const char* id;
    std::optional<QString> text;
    std::optional<bool> flag;
    bool youtubeAccount;
    QStringList calls;
  } settings[] = {
      {"idle", "details", QString(6000, QLatin1Char('a')), {}, false, {"details 5000"}},
      {"idle", "privacy", QStringLiteral("unlisted"), {}, false, {"privacy unlisted"}},
      {"idle", "privacy", QStringLiteral("secret"), {}, false, {}},
      {"idle", "format", QStringLiteral("both"), {}, false, {"format both"}},
      {"idle", "format", QStringLiteral("square"), {}, false, {}},
      {"idle", "record", {}, true, false, {"record 1"}},
      {"idle", "record", {}, {}, false, {}},
      {"idle", "announce", {}, false, false, {"announce 0"}},
      {"idle", "layout:twitch", QStringLiteral("tall"), {}, false, {}},
      {"idle", "layout:youtube", QStringLiteral("dual"), {}, false, {"layout youtube 0 0"}},
      {"idle", "layout:youtube", QStringLiteral("dual"), {}, true, {"layout youtube 1 0"}},
      {"idle", "layout:kick", QStringLiteral("tall"), {}, false, {"layout kick 0 1"}},
      {"live", "format", QStringLiteral("wide"), {}, false, {}},
      {"starting", "record", {}, true, false, {}},
  };
  for (const auto& row : settings) {
    SCOPED_TRACE(std::string(row.phase) + " " + row.id);
    fake.calls.clear();
    fake.liveState.phase = QString::fromLatin1(row.phase);
    fake.youtubeAccount = row.youtubeAccount;
    const int before = pushes;
    server.applyLiveSetting(QString::fromLatin1(row.id), row.text, row.flag);
    EXPECT_EQ(fake.calls, row.calls);
    // Unlike setPlatform, this leaves pushing to others: in no row does the count move, not even
    // when a setting is applied.
    EXPECT_EQ(pushes, before);
  }
}

TEST_F(RemoteModelTest, KitItemsAndTheScreenSwitchesReachTheirServices) {
  // The last field tells whether a moment can be held. For the first one it is false, and the
  // catalogue then leaves sustain unset instead of writing false.
  fake.momentList = {{QStringLiteral("m.kalp"), QStringLiteral("Kalp"), QStringLiteral("heart"), QString(), false},
                     {QStringLiteral("m.tut"), QStringLiteral("Tut"), QStringLiteral("hand"), QStringLiteral("not"), true}};
  // One interaction with one action of its own gives two catalogue entries: the interaction
  // itself, and "Oylama · Bitir" with the action's id as its value.
  fake.interactionList = {{QStringLiteral("i.oy"), QStringLiteral("Oylama"), QStringLiteral("chart.bar"),
                           {{QStringLiteral("bitir"), QStringLiteral("Bitir"), QStringLiteral("stop")}}}};
  fake.lensList = {{QStringLiteral("l.balik"), QStringLiteral("Balık Gözü"), QStringLiteral("eye"), 0x0A0B0C}};
  fake.lookList = {{QStringLiteral("k.sicak"), QStringLiteral("Sıcak"), QStringLiteral("Güneşli")}};
  const RemoteCatalog c = server.buildCatalog();
  // The interaction group now stands third, so every group from "page" on sits one place later
  // than in a fresh studio.
  ASSERT_EQ(ids(c), (QStringList{"scene", "moment", "interaction", "page", "screen", "guest", "camera", "lens", "look",
                                 "layer", "mute", "live"}));
  const auto& moments = c.actions[1].items;
  ASSERT_EQ(moments.size(), 2u);
  EXPECT_EQ(moments[0].action.key(), QStringLiteral("moment:m.kalp"));
  EXPECT_EQ(moments[0].sustain, std::nullopt);
  EXPECT_EQ(moments[1].sustain, std::optional(true));
  EXPECT_EQ(moments[1].note, QStringLiteral("not"));
  const auto& runs = c.actions[2].items;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].action.key(), QStringLiteral("interaction:i.oy:bitir"));
  EXPECT_EQ(runs[1].title, QStringLiteral("Oylama · Bitir"));
  ASSERT_EQ(c.actions[7].items.size(), 1u);
  // The colour is written with all six digits; without padding the leading zero of 0x0A0B0C would
  // be lost.
  EXPECT_EQ(c.actions[7].items[0].tint, QStringLiteral("#0A0B0C"));
  ASSERT_EQ(c.actions[8].items.size(), 1u);
  EXPECT_EQ(c.actions[8].items[0].note, QStringLiteral("Güneşli"));

  const auto act = [](const char* kind, std::optional<QString> target = {}, std::optional<QString> value = {}) {
    return RemoteAction{QString::fromLatin1(kind), std::move(target), std::move(value)};
  };
  server.perform(act("moment", QStringLiteral("m.kalp")));
  server.perform(act("interaction", QStringLiteral("i.oy")));
  server.perform(act("interaction", QStringLiteral("i.oy"), QStringLiteral("bitir")));
  // Looks at the last three calls only, so whatever fake recorded earlier doesn't matter. The dash
  // marks an interaction run without a value.
  EXPECT_EQ(fake.calls.mid(fake.calls.size() - 3),
            (QStringList{"fire m.kalp", "interaction i.oy -", "interaction i.oy bitir"}));
  // These actions are toggles, so one call turns each on; captions is sent again further down and
  // goes off.
  for (const char* kind : {"blur", "guard", "captions"}) server.perform(act(kind));
  EXPECT_TRUE(fake.blur && fake.guard && fake.captions);

  fake.running = {QStringLiteral("i.oy")};
  fake.playing = QStringLiteral("m.kalp");
  fake.heldList = {QStringLiteral("m.tut")};
  fake.masks = 3;
  const RemoteState s = server.snapshotState();
  // The loop below keeps the order of s.active and drops all other keys, so the comparison checks
  // the order of these six without depending on scenes and layers.
  const QStringList expected{"interaction:i.oy", "blur", "guard", "captions", "moment:m.kalp", "moment:m.tut"};
  QStringList listed;
  for (const QString& k : s.active)
    if (expected.contains(k)) listed << k;
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(s.masks, 3);
  server.perform(act("captions"));
  EXPECT_FALSE(fake.captions);

  // One step down would give 0.01 - 0.02, below zero, so the dial stops at 0. Ten steps up from
  // there give 0.2.
  fake.moments = 0.01;
  server.turnDial(QStringLiteral("moments"), std::nullopt, -1);
  EXPECT_EQ(fake.moments, 0.0);
  server.turnDial(QStringLiteral("moments"), std::nullopt, 10);
  EXPECT_DOUBLE_EQ(fake.moments, 0.2);
}
