// The stage as the host drives it, over a real switcher: onto the stage with
// the countdown and off it, private talk, return feeds, the guests' picture
// sources and placeholder cards, the stage scene on program through its two
// ids, the base scene, the clean-up, and the active speaker.

#include "guests/tests/GuestStageFixture.h"
#include "support/Localized.h"

#include <QSignalSpy>

namespace pellavo::test {
namespace {

using Kind = GuestStage::Kind;

class GuestStageTest : public GuestStageFixture {};

TEST_F(GuestStageTest, OffAirAGuestGoesLiveAtOnceAndTheProgramCutsToTheStage) {
  LogCapture log;
  Guest& g = admit("a", "Ayla");
  center->staging().bringOnStage(g, false);
  EXPECT_EQ(g.stage().kind, Kind::live);
  EXPECT_EQ(stageMessages("a"), QStringList{"live 0"});
  EXPECT_EQ(log.count("[konuk] yayına alındı (yer 1)"), 1);
  EXPECT_TRUE(g.line->onAir.load());
  EXPECT_EQ(program(), stageSceneIDs()[0]);
  EXPECT_EQ(center->staging().base(), studio.id);
  ASSERT_EQ(sw->sceneList().guestScenes().size(), 1u);
  EXPECT_EQ(sw->sceneList().guestScenes()[0].name, localized("Konuklar"));
}

TEST_F(GuestStageTest, OnAirTheCountdownRunsThreeTwoOneThenLive) {
  LogCapture log;
  center->staging().setDemoOnAir(true);
  Guest& g = admit("a", "Ayla");
  center->staging().bringOnStage(g, false);
  EXPECT_EQ(g.stage(), (GuestStage{Kind::countdown, 3}));
  center->staging().bringOnStage(g, false);  // a second press does not start it over
  pass(1);
  EXPECT_EQ(g.stage(), (GuestStage{Kind::countdown, 2}));
  pass(1);
  EXPECT_EQ(g.stage(), (GuestStage{Kind::countdown, 1}));
  EXPECT_EQ(program(), studio.id) << "nothing goes on air before the end";
  pass(1);
  EXPECT_EQ(g.stage().kind, Kind::live);
  EXPECT_EQ(stageMessages("a"), (QStringList{"countdown 3", "countdown 2", "countdown 1", "live 0"}));
  EXPECT_EQ(log.count("[konuk] yayına alındı (yer 1)"), 1);
  EXPECT_EQ(program(), stageSceneIDs()[0]);
}

TEST_F(GuestStageTest, ACountdownEndsWithoutLiveWhenTheGuestIsSentBackOrRemoved) {
  for (bool removal : {false, true}) {
    SCOPED_TRACE(removal ? "removed" : "sent backstage");
    LogCapture log;
    center->staging().setDemoOnAir(true);
    Guest& g = admit(removal ? "r" : "b", "Berk");
    const QString id = g.id;
    center->staging().bringOnStage(g, false);
    pass(1.2);
    if (removal) center->removeGuest(&g, false);
    else center->staging().sendBackstage(g);
    pass(3);
    if (!removal) {
      EXPECT_EQ(g.stage().kind, Kind::backstage);
      EXPECT_EQ(stageMessages(id), (QStringList{"countdown 3", "countdown 2", "backstage 0"}));
    }
    EXPECT_EQ(log.count("[konuk] yayına alındı"), 0);
    EXPECT_EQ(program(), studio.id);
  }
}

TEST_F(GuestStageTest, PrivateTalkOnlyWhileOnAirAndOnlyBackstage) {
  Guest& a = admit("a", "Ayla");
  Guest& b = admit("b", "Berk");
  const auto talkSent = [this](const QString& id) {
    for (auto it = peers.value(id)->sent.crbegin(); it != peers.value(id)->sent.crend(); ++it)
      if (it->value("t").toString() == QLatin1String("talk")) return it->value("on").toBool();
    return false;
  };
  // Before the broadcast every backstage guest talks with the host freely; the page is told no private talk.
  a.setTalk(true);
  center->syncTalk(a);
  center->syncTalk(b);
  center->staging().updatePrivateTalk();
  EXPECT_TRUE(a.line->talk.load());
  EXPECT_TRUE(b.line->talk.load());
  EXPECT_FALSE(talkSent("a"));
  EXPECT_FALSE(center->staging().privateTalk());
  // On air only the guest in private talk stays in talk.
  center->staging().setDemoOnAir(true);
  EXPECT_TRUE(a.line->talk.load());
  EXPECT_FALSE(b.line->talk.load());
  EXPECT_TRUE(talkSent("a"));
  EXPECT_TRUE(center->staging().privateTalk());
  EXPECT_TRUE(talkDetector.privateTalk.load());
  // Going live ends it.
  center->staging().bringOnStage(a, true);
  EXPECT_FALSE(a.talk());
  EXPECT_FALSE(a.line->talk.load());
  EXPECT_FALSE(center->staging().privateTalk());
  EXPECT_FALSE(talkDetector.privateTalk.load());
}

TEST_F(GuestStageTest, ReturnFeedsShowTheHostAndTheOtherLiveGuests) {
  Guest& a = liveGuest("a", "Ayla");
  Guest& b = liveGuest("b", "Berk");
  admit("c", "Cem");
  center->refreshReturns();  // as when its connection is made
  QHash<QString, QStringList> tiles;
  for (const GuestReturn::Job& job : returnFeed.jobs()) {
    QString owner;
    for (auto it = peers.cbegin(); it != peers.cend(); ++it)
      if (it.value() == job.peer) owner = it.key();
    for (const GuestReturn::Tile& t : job.tiles) tiles[owner].append(t.source + "/" + t.name + (t.live ? "" : "-"));
  }
  const QString host = "av:cam/" + center->hostName();
  EXPECT_EQ(tiles.value("a"), (QStringList{host, QStringLiteral("guestpv:%1/Berk").arg(b.slot)}));
  EXPECT_EQ(tiles.value("b"), (QStringList{host, QStringLiteral("guestpv:%1/Ayla").arg(a.slot)}));
  EXPECT_EQ(tiles.value("c"), (QStringList{host, QStringLiteral("guestpv:%1/Ayla").arg(a.slot),
                                           QStringLiteral("guestpv:%1/Berk").arg(b.slot)}));

  // No camera of the host's anywhere: an empty tile with the host's name.
  center->staging().sendAllBackstage();
  sw->sceneList().setScenes({makeScene("Boş")});
  sw->program().setProgramSceneID(sw->sceneList().scenes()[0].id);
  center->refreshReturns();
  const GuestReturn::Tile first = returnFeed.jobs().front().tiles.front();
  EXPECT_EQ(first, (GuestReturn::Tile{QString(), center->hostName(), QString(), false}));
}

TEST_F(GuestStageTest, TheSpeakingSeatAndTheReturnFeedsAreWhatTheCaptionsAndTheEngineAreTold) {
  EXPECT_EQ(center->speakingSlot(), 0);  // nobody has spoken: the host's seat
  EXPECT_FALSE(center->returnBusy());
  Guest& a = liveGuest("a", "Ayla");
  center->refreshReturns();
  EXPECT_TRUE(center->returnBusy());
  // The guest is the loudest for longer than the hold: theirs is the seat heard.
  const GuestTalk::Level levels[] = {{0, 0.02f}, {a.slot, 0.3f}};
  talkDetector.update(levels, 2, GuestTalk::kHoldFrames);
  EXPECT_EQ(center->speakingSlot(), a.slot);
  EXPECT_EQ(center->speakerName(center->speakingSlot()), QStringLiteral("Ayla"));
  center->removeGuest(&a, false);
  center->refreshReturns();
  EXPECT_FALSE(center->returnBusy());
}

TEST_F(GuestStageTest, EachStageFeedsItsOwnPictureSources) {
  admit("a", "Ayla");
  Guest& g = admit("b", "Berk");
  ASSERT_EQ(g.slot, 2);
  g.screenOn = true;
  center->staging().setScreenLive(g, true);  // off air: the guest follows its screen onto the stage at once
  EXPECT_EQ(g.stage().kind, Kind::live);
  EXPECT_EQ(g.camera->targets(), (QStringList{"guestpv:2", "guest:2"}));
  EXPECT_EQ(g.screen->targets(), (QStringList{"guestscreenpv:2", "screen:guest2"}));
  EXPECT_EQ(center->staging().screenGuest(), &g);
  EXPECT_EQ(center->staging().stageLayout(), GuestLayout::screen);

  // Shared but not on air: no on-air screen.
  center->staging().setScreenLive(g, false);
  EXPECT_EQ(g.screen->targets(), QStringList{"guestscreenpv:2"});

  // Backstage: the on-air camera stays while the transition away runs.
  center->staging().sendBackstage(g);
  EXPECT_EQ(g.camera->targets(), (QStringList{"guestpv:2", "guest:2"}));
  pass(sw->program().duration() + 0.15);
  EXPECT_EQ(g.camera->targets(), QStringList{"guestpv:2"});

  // Back on stage before the delay is up: it keeps the picture.
  center->staging().bringOnStage(g, true);
  center->staging().sendBackstage(g);
  center->staging().bringOnStage(g, true);
  pass(sw->program().duration() + 0.15);
  EXPECT_EQ(g.camera->targets(), (QStringList{"guestpv:2", "guest:2"}));
}

TEST_F(GuestStageTest, OnlyOneScreenIsOnAirAndAScreenThatIsNotSharedIsIgnored) {
  Guest& a = liveGuest("a", "Ayla");
  Guest& b = liveGuest("b", "Berk");
  QSignalSpy scenes(&sw->sceneList(), &SceneList::guestScenesChanged);
  center->staging().setScreenLive(a, true);
  EXPECT_FALSE(a.screenLive) << "a screen that is not shared";
  EXPECT_EQ(scenes.count(), 0) << "not even a layout application";
  a.screenOn = b.screenOn = true;
  center->staging().setScreenLive(a, true);
  center->staging().setScreenLive(b, true);
  EXPECT_FALSE(a.screenLive);
  EXPECT_TRUE(b.screenLive);
  EXPECT_EQ(a.screen->targets(), QStringList{"guestscreenpv:1"});
}

TEST_F(GuestStageTest, TheStageFollowsEveryChangeInPlaceOrThroughTheOtherScene) {
  const auto& ids = stageSceneIDs();
  Guest& a = liveGuest("a", "Ayla");
  ASSERT_EQ(program(), ids[0]);
  pass(sw->program().duration() + 0.1);

  // A setting toggle: rebuilt in place, no transition.
  center->setShowNames(false);
  EXPECT_EQ(program(), ids[0]);
  EXPECT_EQ(programScene()->layers.size(), 3u) << "host card, host and guest without cards";
  EXPECT_FALSE(sw->program().isTransitioning());

  // A rebuild equal to what is on program stores nothing.
  QSignalSpy stored(&sw->sceneList(), &SceneList::guestScenesChanged);
  center->setHighlightSpeaker(false);
  center->setHighlightSpeaker(true);
  EXPECT_EQ(stored.count(), 0);

  // A forcing change goes through the other id, and the next back again.
  center->setLayout(GuestLayout::grid);
  EXPECT_EQ(program(), ids[1]);
  pass(sw->program().duration() + 0.1);
  center->setLayout(GuestLayout::hostBig);
  EXPECT_EQ(program(), ids[0]);
  pass(sw->program().duration() + 0.1);

  // Stepped away: unforced changes leave the program alone; the base follows the host.
  sw->program().goToScene(other.id);
  pass(sw->program().duration() + 0.1);
  center->setShowNames(true);
  EXPECT_EQ(program(), other.id);
  EXPECT_EQ(center->staging().base(), studio.id);
  center->staging().followBaseScene();
  EXPECT_EQ(center->staging().base(), other.id);
  center->setLayout(GuestLayout::side);
  EXPECT_EQ(program(), ids[0]) << "a forcing change brings the stage back";
  ASSERT_TRUE(programScene());
  EXPECT_TRUE(sceneShowsSource(*programScene(), "av:other")) << "built over the new base";
  pass(sw->program().duration() + 0.1);

  // "Getir" from a scene of the host's own.
  sw->program().goToScene(studio.id);
  pass(sw->program().duration() + 0.1);
  center->staging().showGuestsOnProgram();
  EXPECT_EQ(center->staging().base(), studio.id);
  EXPECT_TRUE(program() == ids[0] || program() == ids[1]);
  pass(sw->program().duration() + 0.1);

  // The last guest leaves: back to the base, and the stage scenes go after the transition.
  center->staging().sendBackstage(a);
  EXPECT_EQ(program(), studio.id);
  EXPECT_FALSE(center->staging().base());
  pass(sw->program().duration() + 0.2);
  EXPECT_FALSE(sw->sceneList().guestScenes().empty());
  pass(0.15);
  EXPECT_TRUE(sw->sceneList().guestScenes().empty());
}

TEST_F(GuestStageTest, AGuestGoingLiveBeforeTheCleanUpKeepsTheStageScenes) {
  Guest& a = liveGuest("a", "Ayla");
  pass(sw->program().duration() + 0.1);
  center->staging().sendBackstage(a);
  pass(0.2);
  center->staging().bringOnStage(a, true);
  pass(sw->program().duration() + 0.5);
  EXPECT_FALSE(sw->sceneList().guestScenes().empty());
  EXPECT_EQ(program(), stageSceneIDs()[0]);
}

TEST_F(GuestStageTest, AHostSceneShowingAGuestIsNeverReplaced) {
  StudioScene own = makeScene("Kendi", {sourceLayer("av:cam"), sourceLayer("guest:1", {0.5, 0.5, 0.5, 0.5})});
  own.layers[1].visible = false;
  sw->sceneList().setScenes({studio, other, own});
  sw->program().setProgramSceneID(own.id);
  liveGuest("a", "Ayla");
  EXPECT_EQ(program(), own.id);
  center->staging().showGuestsOnProgram();
  EXPECT_EQ(program(), own.id);
  EXPECT_FALSE(center->staging().programShowsGuest()) << "a hidden guest layer is not shown";
}

TEST_F(GuestStageTest, EveryoneBackstageAtOnceCutsBackToTheBase) {
  liveGuest("a", "Ayla");
  liveGuest("b", "Berk");
  pass(sw->program().duration() + 0.1);
  center->staging().sendAllBackstage();
  EXPECT_EQ(program(), studio.id);
  EXPECT_EQ(sw->compositorState().transition, TransitionKind::cut);
  for (Guest* g : center->guests()) EXPECT_EQ(g->camera->targets(), QStringList{QStringLiteral("guestpv:%1").arg(g->slot)});
}

TEST_F(GuestStageTest, HostSourceTheLiveOrderAndTheEffectiveLayout) {
  // The host's camera: the largest visible camera of the program scene, else the first live camera.
  Layer pip = sourceLayer("av:pip", {0.7, 0.7, 0.3, 0.3});
  Layer hidden = sourceLayer("av:hidden");
  hidden.visible = false;
  const StudioScene pipScene = makeScene("pip", {pip, hidden, sourceLayer("guest:1"), sourceLayer("screen:x")});
  const StudioScene none = makeScene("yok", {sourceLayer("guest:1"), sourceLayer("screen:x")});
  sw->sceneList().setScenes({studio, pipScene, none});
  sw->program().setProgramSceneID(pipScene.id);
  EXPECT_EQ(center->staging().hostSource(), "av:pip");
  sw->program().setProgramSceneID(none.id);
  EXPECT_FALSE(center->staging().hostSource());
  cameras.connected = {CameraDevice{"av:usb", "usb", "USB", CameraDevice::Kind::external}};
  cameras.statuses["av:usb"] = CameraSourceStatus{true, true, 1280, 720};
  sw->cameraList().refreshCameras();
  EXPECT_EQ(center->staging().hostSource(), "av:usb");
  sw->program().setProgramSceneID(studio.id);

  // Live order: by slot, the featured guest first; a featured guest backstage changes nothing.
  Guest& a = liveGuest("a", "Ayla");
  Guest& b = liveGuest("b", "Berk");
  Guest& c = liveGuest("c", "Cem");
  Guest& d = admit("d", "Derya");
  const auto liveSlots = [this] {
    QList<int> list;
    for (const Guest* g : center->staging().liveGuests()) list << g->slot;
    return list;
  };
  EXPECT_EQ(liveSlots(), (QList<int>{1, 2, 3}));
  center->setFeatured(b.id);
  EXPECT_EQ(liveSlots(), (QList<int>{2, 1, 3}));
  center->setFeatured(d.id);
  EXPECT_EQ(liveSlots(), (QList<int>{1, 2, 3}));
  center->setFeatured(std::nullopt);

  struct Case {
    const char* what;
    std::optional<GuestLayout> chosen;
    int live;
    bool guestShares;
    bool hostScreen;
    GuestLayout effective;
  };
  const Case cases[] = {
      {"automatic, two guests", std::nullopt, 2, false, false, GuestLayout::side},
      {"automatic, three guests", std::nullopt, 3, false, false, GuestLayout::grid},
      {"automatic, a guest shares", std::nullopt, 2, true, false, GuestLayout::screen},
      {"automatic, only the host's screen", std::nullopt, 2, false, true, GuestLayout::side},
      {"screen with the host's screen", GuestLayout::screen, 2, false, true, GuestLayout::screen},
      {"screen with nothing shared, three guests", GuestLayout::screen, 3, false, false, GuestLayout::grid},
      {"solo while a guest shares", GuestLayout::solo, 2, true, false, GuestLayout::solo},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    if (k.live == 2) center->staging().sendBackstage(c);
    else center->staging().bringOnStage(c, true);
    a.screenOn = k.guestShares;
    a.screenLive = k.guestShares;
    StudioScene base = studio;
    if (k.hostScreen) base.layers.push_back(sourceLayer("screen:ekran", {0, 0, 0.5, 0.5}));
    sw->sceneList().updateScene(base);
    center->setLayout(k.chosen);
    EXPECT_EQ(center->staging().stageLayout(), k.effective);
  }
}

TEST_F(GuestStageTest, PlaceholderCardsStandInForASilentCamera) {
  Guest& g = admit("a", "Ayla");
  const auto holds = [this](const QString& id, const PixelBufferRef& buffer) {
    const auto frame = frames.latest(id);
    return frame && buffer && frame->buffer == buffer;
  };
  // Never a picture: the card even with the camera on; backstage only the small one.
  center->staging().updateCard(g);
  ASSERT_TRUE(g.smallCard);
  EXPECT_TRUE(holds("guestpv:1", g.smallCard));
  EXPECT_FALSE(frames.latest("guest:1"));

  // A picture just under 1.6 s old still counts; one just over does not.
  center->staging().bringOnStage(g, true);
  PixelBufferRef picture = PixelBuffer::make(64, 36, PixelFormat::bgra);
  g.camera->deliver(picture);
  media.advance(1.59);
  center->staging().updateCard(g);
  EXPECT_TRUE(holds("guest:1", picture));
  media.advance(0.02);
  center->staging().updateCard(g);
  EXPECT_TRUE(holds("guest:1", g.card->second));
  EXPECT_TRUE(holds("guestpv:1", g.smallCard));
  EXPECT_EQ(g.card->first, "Ayla|");

  // An unstable link says so; a recovered one is drawn again without the notice.
  const PixelBufferRef steady = g.card->second;
  g.setLink(Guest::Link::unstable);
  center->staging().updateCard(g);
  EXPECT_EQ(g.card->first, "Ayla|" + localized("Yeniden bağlanıyor…"));
  EXPECT_NE(g.card->second, steady);
  g.setLink(Guest::Link::connected);
  center->staging().updateCard(g);
  EXPECT_EQ(g.card->first, "Ayla|");

  // The camera switched off: the card even with fresh pictures.
  g.camera->deliver(PixelBuffer::make(64, 36, PixelFormat::bgra));
  g.camOn = false;
  center->staging().updateCard(g);
  EXPECT_TRUE(holds("guest:1", g.card->second));

  // Statistics of a guest that has left are dropped.
  center->removeGuest(&g, false);
  center->storeStats("a", GuestLinkStats{});
}

TEST_F(GuestStageTest, TheSpeakerIsHeldAndSpacedByLayout) {
  struct Case {
    const char* what;
    GuestLayout layout;
    bool highlight;
    int talker;     // who the detector hears
    bool hostCamera;
    double becomesAfter;  // < 0: never
    const char* logLine;
  };
  const Case cases[] = {
      {"speaker layout: 0.9 s", GuestLayout::speaker, true, 2, true, 0.9, "[konuk] konuşan: konuk 2 (görüntü geçti)"},
      {"grid with highlight: 0.4 s", GuestLayout::grid, true, 2, true, 0.4, "[konuk] konuşan: konuk 2"},
      {"grid without highlight: nobody", GuestLayout::grid, false, 2, true, -1, nullptr},
      {"the host with a camera", GuestLayout::grid, true, 0, true, 0.4, "[konuk] konuşan: yayıncı"},
      {"the host without a camera", GuestLayout::grid, true, 0, false, -1, nullptr},
      {"a guest backstage", GuestLayout::grid, true, 3, true, -1, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    LogCapture log;
    center.reset();
    GuestServices links;
    links.isLive = [this] { return live; };
    makeCenter(std::move(links));
    center->useSwitcher(sw.get());
    sw->sceneList().setScenes({studio, other, makeScene("kamerasız")});
    sw->program().setProgramSceneID(k.hostCamera ? studio.id : sw->sceneList().scenes()[2].id);
    pass(sw->program().duration() + 0.1);
    center->setHighlightSpeaker(k.highlight);
    center->setLayout(k.layout);
    liveGuest("a", "Ayla");
    liveGuest("b", "Berk");
    admit("c", "Cem");
    pass(sw->program().duration() + 0.1);
    const std::optional<QUuid> before = program();
    talkDetector.current = k.talker;
    double first = -1;
    const double start = media.now();
    for (int step = 0; step < 10; ++step) {
      center->staging().speakerTick();
      if (first < 0 && center->staging().stageSpeaker() == k.talker) first = media.now() - start;
      media.advance(0.2);
    }
    if (k.becomesAfter < 0) {
      EXPECT_EQ(center->staging().stageSpeaker(), -1);
      EXPECT_EQ(center->staging().speakerCandidate(), -1);
      continue;
    }
    // The first step at or after the hold, on a 0.2 s beat.
    EXPECT_GE(first, k.becomesAfter - 1e-6);
    EXPECT_LE(first, k.becomesAfter + 0.2 + 1e-6);
    EXPECT_EQ(log.count(k.logLine), 1);
    if (k.layout == GuestLayout::speaker) {
      EXPECT_NE(program(), before) << "the stage cut to the speaker through the other scene";
      EXPECT_EQ(sw->compositorState().transition, TransitionKind::cut);
    }
    // Silence keeps the last speaker.
    talkDetector.current = -1;
    center->staging().speakerTick();
    EXPECT_EQ(center->staging().stageSpeaker(), k.talker);
    talkDetector.current = -1;
  }
}

TEST_F(GuestStageTest, CrossTalkInTheSpeakerLayoutChangesNothing) {
  center->setLayout(GuestLayout::speaker);
  liveGuest("a", "Ayla");
  liveGuest("b", "Berk");
  for (int step = 0; step < 25; ++step) {
    talkDetector.current = (step / 3) % 2 ? 1 : 2;  // a new talker every 0.6 s
    center->staging().speakerTick();
    media.advance(0.2);
  }
  EXPECT_EQ(center->staging().stageSpeaker(), -1);
  // The last live guest leaves: the speaker is nobody again.
  talkDetector.current = 2;
  for (int step = 0; step < 6; ++step, media.advance(0.2)) center->staging().speakerTick();
  EXPECT_EQ(center->staging().stageSpeaker(), 2);
  center->staging().sendAllBackstage();
  center->staging().speakerTick();
  EXPECT_EQ(center->staging().stageSpeaker(), -1);
}

}  // namespace
}  // namespace pellavo::test
