/*
 * Checks how the compositor's state gets into a take's log and back out. One test sends a state
 * through capture, JSON and rebuilding; the other captures whole program frames with one object
 * that lives across them. Both begin with the same sample state, and the direct capture that the
 * first test checks is the yardstick for the second.
 */
#include "engine/recording/TakeCapture.h"

#include "engine/switcher/tests/SwitcherFixture.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// The preview scene is set on purpose: the round trip expects it to be gone afterwards, which an
// unset one could not show.
CompositorState sampleState() {
  CompositorState s;
  s.program = test::makeScene("Bir", {test::sourceLayer("cam")});
  s.previous = test::makeScene("İki");
  s.preview = test::makeScene("Üç");
  s.transition = TransitionKind::cut;
  s.transitionID = "kit.wipe";
  s.shaderP = {0.5f, 1, 2, 3};
  s.shaderSet = {0.25f};
  s.shaderText = KitTextValue{"Merhaba", "Inter", 40, true, false};
  s.duration = 1.5;
  s.takeStarted = 12.25;
  s.output = OutputResolution::qhd;
  return s;
}

// What a take logs reads back into the state that draws the same program;
// what it does not log comes back at its defaults.
TEST(TakeCapture, StateRoundTrip) {
  const CompositorState s = sampleState();
  const TakeFormat::State logged = captureTakeState(s);
  // The kind of transition is logged as a flag: cut gives false here and must read back as cut
  // below.
  EXPECT_FALSE(logged.fade);
  EXPECT_EQ(logged.output, "1440p");
  EXPECT_EQ(logged.shaderP, (std::vector<float>{0.5f, 1, 2, 3}));
  const auto json = TakeFormat::State::fromJson(logged.toJson());
  ASSERT_TRUE(json);
  const CompositorState back = compositorStateOf(*json);
  EXPECT_EQ(back.program, s.program);
  EXPECT_EQ(back.previous, s.previous);
  EXPECT_FALSE(back.preview);
  EXPECT_EQ(back.transition, TransitionKind::cut);
  EXPECT_EQ(back.transitionID, s.transitionID);
  EXPECT_EQ(back.shaderP, s.shaderP);
  EXPECT_EQ(back.shaderSet, s.shaderSet);
  EXPECT_EQ(back.shaderText, s.shaderText);
  EXPECT_EQ(back.duration, 1.5);
  EXPECT_EQ(back.takeStarted, 12.25);
  EXPECT_FALSE(back.renderPreview);
  EXPECT_EQ(back.output, OutputResolution::qhd);

  // Reading tolerates values that do not fit: a single shader parameter 7 is filled up with zeros
  // to {7, 0, 0, 0}, and "720p" comes back as hd.
  TakeFormat::State odd = *json;
  odd.shaderP = {7};
  odd.output = "720p";
  odd.shaderText = QJsonObject{{"text", "x"}};  // incomplete: none
  const CompositorState fixed = compositorStateOf(odd);
  EXPECT_EQ(fixed.shaderP, (std::array<float, 4>{7, 0, 0, 0}));
  EXPECT_EQ(fixed.output, OutputResolution::hd);
  EXPECT_FALSE(fixed.shaderText);
}

TEST(TakeCapture, FramesCarrySourceSerialsAndReuseTheSceneCoding) {
  ProgramFrame frame;
  frame.time = 3.5;
  frame.state = sampleState();
  frame.lowPower = true;
  frame.audio.level = 0.5f;
  PixelBufferRef cam = PixelBuffer::make(16, 16, PixelFormat::bgra);
  frame.sources.insert("cam", cam);
  // A source without a picture has no serial to log, so only "cam" may appear in the captured map.
  frame.sources.insert("gone", nullptr);
  TakeFrameCapture capture;
  const TakeProgramFrame f = capture.capture(frame);
  EXPECT_EQ(f.time, 3.5);
  EXPECT_TRUE(f.lowPower);
  EXPECT_EQ(f.bands.level, 0.5f);
  EXPECT_EQ(f.sources, (std::map<QString, uint64_t>{{"cam", cam->serial()}}));
  EXPECT_EQ(f.state, captureTakeState(frame.state));

  // Only the name changes, the scene's id stays: a coding kept from the first frame must not be
  // used again on the strength of the id alone.
  frame.state.program->name = "Değişti";
  EXPECT_EQ(capture.capture(frame).state, captureTakeState(frame.state));
  // With no program scene, the coding kept from the frame before must not stand in for it.
  frame.state.program.reset();
  EXPECT_FALSE(capture.capture(frame).state.program);
}

}  // namespace
}  // namespace pellavo
