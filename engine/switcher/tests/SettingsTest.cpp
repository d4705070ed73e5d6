// Output and transition settings: start values, stored forms and the style steps.

#include "engine/switcher/tests/SwitcherFixture.h"

using namespace pellavo;
using namespace pellavo::test;

namespace {

// The id also serves as the name. The four values of p differ from one another, so a test sees
// whether they reach the compositor's shaderP in the right order.
TransitionStyle kitStyle(const QString& id, double seconds, std::shared_ptr<KitTransitionVideo> video = nullptr) {
  TransitionKitRun item;
  item.id = id;
  item.p = {1, 2, 3, 4};
  item.video = std::move(video);
  item.hasClip = true;
  item.needsPast = true;
  return TransitionStyle{id, id, QString(), seconds, item};
}

}  // namespace

TEST_F(SwitcherTest, SettingsStartFromTheirStoredValues) {
  // Each setting falls back on its own. A resolution that is not known, such as 720p, or a value
  // of the wrong type gives the default. Without a stored style the text under "transition"
  // becomes the style exactly as written, so "Fade" keeps its capital while its kind falls back to
  // fade. Style and kind are read separately, which is why kit.x can start as a cut.
  const struct {
    QJsonObject stored;
    OutputResolution resolution;
    TransitionKind transition;
    QString style;
    double duration;
  } cases[] = {
      {{}, OutputResolution::hd, TransitionKind::fade, "fade", 0.5},
      {{{"outputResolution", "1440p"}, {"transition", "Fade"}}, OutputResolution::qhd, TransitionKind::fade, "Fade", 0.5},
      {{{"outputResolution", "720p"}, {"transition", "cut"}}, OutputResolution::hd, TransitionKind::cut, "cut", 0.5},
      {{{"outputResolution", "2160p"}, {"transition.style", "kit.x"}, {"transition", "cut"}, {"transitionDuration", 1.5}},
       OutputResolution::uhd, TransitionKind::cut, "kit.x", 1.5},
      {{{"transitionDuration", "long"}, {"outputResolution", 1440}}, OutputResolution::hd, TransitionKind::fade, "fade", 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QJsonDocument(c.stored).toJson(QJsonDocument::Compact).toStdString());
    switcher.reset();
    // The settings store outlives the switcher, so values left from one case would otherwise be
    // read by the next.
    for (const char* key : {"outputResolution", "transition", "transition.style", "transitionDuration"})
      defaults->remove(key);
    for (auto it = c.stored.begin(); it != c.stored.end(); ++it) (void)defaults->set(it.key(), it.value());
    Switcher& s = start();
    EXPECT_EQ(s.program().outputResolution(), c.resolution);
    EXPECT_EQ(s.program().transition(), c.transition);
    EXPECT_EQ(s.program().transitionStyle(), c.style);
    EXPECT_EQ(s.program().duration(), c.duration);
  }
}

TEST_F(SwitcherTest, ChoosingAStyleSetsItsLengthAndKind) {
  services.kits = {kitStyle("kit.swipe", 1.2)};
  Switcher& s = start();
  // 0.8 is neither the fade's own 0.5 nor the kit's 1.2, so after picking cut it can only be the
  // length set here.
  s.program().setDuration(0.8);
  const struct {
    QString style;
    TransitionKind transition;
    double duration;
  } steps[] = {
      {"cut", TransitionKind::cut, 0.8},         // cut has no length of its own
      {"fade", TransitionKind::fade, 0.5},
      {"kit.swipe", TransitionKind::fade, 1.2},  // every kit runs as a fade take
      {"gone.kit", TransitionKind::fade, 0.5},   // unknown: the built-in fade
  };
  // The steps run on one switcher, each starting from what the step before it left.
  for (const auto& step : steps) {
    const size_t before = compositor.states.size();
    s.program().setTransitionStyle(step.style);
    // One pick is one new state for the compositor, whatever it changed.
    EXPECT_EQ(compositor.states.size(), before + 1) << step.style.toStdString();
    EXPECT_EQ(s.program().transition(), step.transition) << step.style.toStdString();
    EXPECT_EQ(s.program().duration(), step.duration) << step.style.toStdString();
    // The id is stored as picked, even gone.kit, while the kind stored beside it is the one it
    // runs as.
    EXPECT_EQ(defaults->string("transition.style"), step.style);
    EXPECT_EQ(defaults->string("transition"), toString(step.transition));
  }
  // The same style again changes nothing, not even a length set meanwhile.
  s.program().setTransitionStyle("kit.swipe");
  s.program().setDuration(0.3);
  const size_t pushes = compositor.states.size();
  // A pick that went through would bring back the kit's own 1.2 and push a state.
  s.program().setTransitionStyle("kit.swipe");
  EXPECT_EQ(s.program().duration(), 0.3);
  EXPECT_EQ(compositor.states.size(), pushes);
}

TEST_F(SwitcherTest, SettingsNotifyOnlyOnChangeButAlwaysStoreAndPush) {
  Switcher& s = start();
  QSignalSpy resolution(&s.program(), &ProgramPreview::outputResolutionChanged);
  QSignalSpy duration(&s.program(), &ProgramPreview::durationChanged);
  QSignalSpy studio(&s.program(), &ProgramPreview::studioModeChanged);
  // The resolution is already hd. With the key removed, finding "1080p" afterwards proves that
  // setting an unchanged value still writes it.
  defaults->remove("outputResolution");
  size_t pushes = compositor.states.size();
  s.program().setOutputResolution(OutputResolution::hd);
  EXPECT_EQ(resolution.count(), 0);
  EXPECT_EQ(defaults->string("outputResolution"), "1080p");
  EXPECT_EQ(compositor.states.size(), ++pushes);
  s.program().setOutputResolution(OutputResolution::qhd);
  EXPECT_EQ(resolution.count(), 1);
  EXPECT_EQ(compositor.states.back().output, OutputResolution::qhd);

  // 0.5 is the length at start, so this is no change and gives no signal; 0.7 is the first real
  // one.
  s.program().setDuration(0.5);
  EXPECT_EQ(duration.count(), 0);
  s.program().setDuration(0.7);
  EXPECT_EQ(duration.count(), 1);
  EXPECT_EQ(defaults->number("transitionDuration"), 0.7);
  EXPECT_EQ(compositor.states.back().duration, 0.7);

  s.program().setStudioMode(false);
  EXPECT_EQ(studio.count(), 0);
  s.program().setStudioMode(true);
  EXPECT_EQ(studio.count(), 1);
  EXPECT_TRUE(compositor.states.back().renderPreview);
  // Studio mode is the exception: it signals and reaches the compositor, but no key of that name
  // is stored.
  EXPECT_FALSE(defaults->contains("studioMode"));
}

// ---- The compositor state built from the studio

TEST_F(SwitcherTest, AKitStyleFillsTheShaderFieldsAndOnlyAFadeCarriesItsVideo) {
  auto video = fakeVideo();
  auto other = fakeVideo();
  services.kits = {kitStyle("kit.a", 1.0, video), kitStyle("kit.b", 1.0, other)};
  Switcher& s = start();
  s.program().setTransitionStyle("kit.a");
  // This reference stays with the state of this moment. Later calls push further states, so the
  // checks below ask for back() again.
  const CompositorState& state = compositor.states.back();
  EXPECT_EQ(state.transitionID, "kit.a");
  EXPECT_EQ(state.shaderP, (std::array<float, 4>{1, 2, 3, 4}));
  EXPECT_EQ(state.shaderSet, std::vector<float>{0.25f});
  EXPECT_EQ(state.shaderVideo, video);
  EXPECT_TRUE(services.armedForTransition);
  // The video is primed by the pick itself, before any take needs it.
  EXPECT_GT(services.primes.value(video.get()), 0);

  // This changes the kind but not the style, so the shader's id and values stay in the state. Only
  // the video leaves it, and the services are no longer armed.
  s.program().setTransition(TransitionKind::cut);
  EXPECT_EQ(compositor.states.back().transitionID, "kit.a");
  EXPECT_EQ(compositor.states.back().shaderSet, std::vector<float>{0.25f});
  EXPECT_EQ(compositor.states.back().shaderVideo, nullptr);
  EXPECT_FALSE(services.armedForTransition);

  s.program().setTransition(TransitionKind::fade);
  // Counted only after the return to fade, so resets caused by the cut do not blur the two checks
  // that follow.
  const int resets = services.resets.value(video.get());
  s.updateCompositor();
  EXPECT_EQ(services.resets.value(video.get()), resets);  // the same style keeps its video
  // Leaving a style resets its video exactly once, and the new style's video takes its place in
  // the state.
  s.program().setTransitionStyle("kit.b");
  EXPECT_EQ(services.resets.value(video.get()), resets + 1);
  EXPECT_EQ(compositor.states.back().shaderVideo, other);
}

TEST_F(SwitcherTest, ScreenSourcesOfListedScenesAreCapturedHiddenOrNot) {
  Layer hidden = sourceLayer("screen:1");
  hidden.visible = false;
  writeScenes({makeScene("A", {hidden})});
  Switcher& s = start();
  s.sceneList().putGuestScene(makeScene("Konuk", {sourceLayer("screen:2")}));
  // The whole set is compared, so the guest scene's screen:2 turning up would fail just as a
  // missing screen:1 would.
  EXPECT_EQ(services.screens, QSet<QString>{"screen:1"});
}
