#include "audio/guestline/GuestLine.h"
#include "audio/guestline/GuestTalk.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

TEST(GuestTalk, TheHostBecomesTheSpeakerOnlyAfterSpeaking) {
  GuestTalk talk;
  const GuestTalk::Level host[] = {{0, 0.05f}};
  for (int i = 0; i < 29; ++i) talk.update(host, 1, 480);
  EXPECT_EQ(talk.current.load(), -1);
  talk.update(host, 1, 480);
  EXPECT_EQ(talk.current.load(), 0);
}

TEST(GuestTalk, PicksTheLoudestAfterHoldingFor300ms) {
  GuestTalk talk;
  using L = GuestTalk::Level;
  // The guest in slot 2 is loudest: it needs 14400 frames as candidate.
  const L guestLoud[] = {{0, 0.05f}, {2, 0.2f}, {3, 0.2f}};  // equal maxima: the first wins
  EXPECT_EQ(talk.current.load(), -1);  // nobody has spoken yet, not the host
  for (int i = 0; i < 29; ++i) talk.update(guestLoud, 3, 480);
  EXPECT_EQ(talk.current.load(), -1);
  EXPECT_EQ(talk.candidate, 2);
  EXPECT_EQ(talk.held, 29 * 480);
  talk.update(guestLoud, 3, 480);
  EXPECT_EQ(talk.current.load(), 2);
  EXPECT_EQ(talk.candidate, -1);

  // Silence only resets the hold; a changing candidate starts again.
  const L hostLoud[] = {{0, 0.5f}, {2, 0.0f}};
  const L quiet[] = {{0, 0.01f}, {2, 0.005f}};  // not strictly above 0.01
  talk.update(hostLoud, 2, 480);
  EXPECT_EQ(talk.candidate, 0);
  talk.update(quiet, 2, 480);
  EXPECT_EQ(talk.candidate, 0);
  EXPECT_EQ(talk.held, 0);
  const L other[] = {{5, 0.3f}};
  talk.update(other, 1, 480);
  EXPECT_EQ(talk.candidate, 5);
  EXPECT_EQ(talk.held, 480);
  // The current speaker being loudest clears the candidate.
  const L same[] = {{2, 0.3f}};
  talk.update(same, 1, 480);
  EXPECT_EQ(talk.candidate, -1);
  EXPECT_EQ(talk.held, 0);
  EXPECT_EQ(talk.current.load(), 2);
}

}  // namespace
}  // namespace pellavo

TEST(WakeSignal, WritesBeforeTheReaderWakesFoldIntoOneSignal) {
  pellavo::WakeSignal wake;
  for (int i = 0; i < 3'000'000; ++i) wake.signal();  // hours of blocks with nobody waiting
  EXPECT_TRUE(wake.waitFor(std::chrono::milliseconds(100)));
  EXPECT_FALSE(wake.waitFor(std::chrono::milliseconds(1)));
  wake.signal();
  wake.wait();
  EXPECT_FALSE(wake.waitFor(std::chrono::milliseconds(1)));
}
