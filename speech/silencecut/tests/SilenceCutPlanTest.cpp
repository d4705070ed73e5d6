/*
 * Checks how speech, loud sounds and kept spans become pause cuts, how holes are taken out of
 * spans, and how word edges move to nearby quiet gaps. The input is small lists of spans in
 * seconds, and tables of named cases let a failure name the rule it broke. Times are compared
 * within 1e-9 because sums such as 1 + 0.09 are not exact in binary.
 */
#include "speech/silencecut/SilenceCut.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using Span = SilenceCut::Span;
using P = SilenceCut::Preset;

Span sp(double a, double b) { return Span{a, b, {}, {}, {}}; }

SilenceCut::Analysis of(double duration, std::vector<Span> speech, std::vector<Span> sounds = {}) {
  SilenceCut::Analysis a;
  a.duration = duration;
  a.speech = std::move(speech);
  a.sounds = std::move(sounds);
  return a;
}

// ASSERT_EQ leaves just this helper, so after a size mismatch the caller goes on with its next
// case.
void expectSpans(const std::vector<Span>& got, const std::vector<Span>& want, const char* name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].start, want[i].start, 1e-9) << name << " #" << i;
    EXPECT_NEAR(got[i].end, want[i].end, 1e-9) << name << " #" << i;
    EXPECT_FALSE(got[i].text.has_value()) << name;
  }
}

// A balanced cut leaves 0.09 s after speech and 0.06 s before it, so a pause from 1 to 1.6 gives
// 1.09 to 1.54. Loud sounds get the same margins: one at 2 to 2.5 is spared from 1.94 to 2.59.
// With a sound at 1.24 the piece before it would be 1.09 to 1.18, too short to cut. Kept spans get
// no margin, so cuts run right up to 1 and on from 1.5.
TEST(PauseCuts, Table) {
  struct Case {
    const char* name;
    SilenceCut::Analysis analysis;
    P preset;
    std::vector<Span> kept;
    std::vector<Span> want;
  };
  const std::vector<Case> cases{
      {"a 0.49 s pause stays", of(2.49, {sp(0, 1), sp(1.49, 2.49)}), P::balanced, {}, {}},
      {"a 0.6 s pause keeps tail and lead", of(2.6, {sp(0, 1), sp(1.6, 2.6)}), P::balanced, {}, {sp(1.09, 1.54)}},
      {"leading silence from 0, trailing to the end", of(6, {sp(2, 3)}), P::balanced, {}, {sp(0, 1.94), sp(3.09, 6)}},
      {"no speech: cut whole", of(1, {}), P::natural, {}, {sp(0, 1)}},
      {"no speech shorter than the shortest pause", of(0.3, {}), P::fast, {}, {}},
      {"a loud sound splits the cut", of(5, {sp(0, 1), sp(4, 5)}, {sp(2, 2.5)}), P::balanced, {},
       {sp(1.09, 1.94), sp(2.59, 3.94)}},
      {"a sliver under 0.1 s before a guard is not cut", of(5, {sp(0, 1), sp(4, 5)}, {sp(1.24, 2)}), P::balanced, {},
       {sp(2.09, 3.94)}},
      {"a sliver under 0.05 s at the end of a gap is not cut", of(5, {sp(0, 1), sp(4, 5)}, {sp(2, 3.9)}), P::balanced,
       {}, {sp(1.09, 1.94)}},
      {"kept spans are never cut into", of(3, {sp(0, 0.5), sp(2.5, 3)}), P::fast, {sp(1, 1.5)},
       {sp(0.548, 1), sp(1.5, 2.468)}},
  };
  for (const Case& c : cases) expectSpans(SilenceCut::pauseCuts(c.analysis, c.preset, c.kept), c.want, c.name);
}

// A leftover must be longer than 0.08 s: the hole from 0.08 to 0.95 leaves pieces of 0.08 s and
// 0.05 s, and both go.
TEST(Subtract, Table) {
  struct Case {
    const char* name;
    std::vector<Span> spans;
    std::vector<Span> holes;
    std::vector<Span> want;
  };
  const std::vector<Case> cases{
      {"a hole in the middle leaves two pieces", {sp(0, 2)}, {sp(0.5, 1)}, {sp(0, 0.5), sp(1, 2)}},
      {"pieces of 0.08 s or less go", {sp(0, 1)}, {sp(0.08, 0.95)}, {}},
      {"untouched spans stay", {sp(0, 1), sp(2, 3)}, {sp(1.2, 1.8)}, {sp(0, 1), sp(2, 3)}},
      {"two holes in one span", {sp(0, 3)}, {sp(0.5, 1), sp(2, 2.5)}, {sp(0, 0.5), sp(1, 2), sp(2.5, 3)}},
  };
  for (const Case& c : cases) expectSpans(SilenceCut::subtract(c.spans, c.holes), c.want, c.name);
  // An untouched piece keeps its text and marks.
  const Span word{0, 1, QStringLiteral("a"), true, {}};
  // Whole spans are compared here, so a lost text or mark fails the test.
  EXPECT_EQ(SilenceCut::subtract({word}, {sp(2, 3)}), std::vector<Span>{word});
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

Span word(double a, double b, const char* text) { return Span{a, b, QString::fromUtf8(text), {}, {}}; }

// A start moves to the end of a nearby gap, an end to the start of one. For the word 1 to 1.3, the
// gap end at 1.26 is nearer than the one at 0.7 but would leave 0.04 s of word, so the start
// stays.
TEST(AlignWords, Table) {
  struct Case {
    const char* name;
    std::vector<Span> words;
    std::vector<Span> quiet;
    std::vector<Span> vowels;
    std::vector<Span> want;
  };
  // The gap at 5 to 6 touches no word, but without a gap of 0.15 s the list comes back unchanged,
  // so the overlap cases need it. There a word ends at the next start, 1.4; with the next start at
  // 1.01 it still gets 0.03 s and ends at 1.03.
  const std::vector<Case> cases{
      {"no gap of 0.15 s: unchanged and unsorted", {word(2, 3, "b"), word(1, 1.5, "a")}, {sp(0, 0.14)}, {},
       {word(2, 3, "b"), word(1, 1.5, "a")}},
      {"start and end snap to the gaps", {word(1, 1.5, "a")}, {sp(0.2, 0.9), sp(1.6, 2.5)}, {}, {word(0.9, 1.6, "a")}},
      {"a vowel keeps the start", {word(1, 1.5, "a")}, {sp(0.2, 0.9), sp(1.6, 2.5)}, {sp(0.95, 1.2)},
       {word(1, 1.6, "a")}},
      {"a gap ending 0.6 s before is no candidate", {word(1, 1.5, "a")}, {sp(0.1, 0.4)}, {}, {word(1, 1.5, "a")}},
      {"the nearest candidate too late: no other is tried", {word(1, 1.3, "a")}, {sp(0.3, 0.7), sp(1.1, 1.26)}, {},
       {word(1, 1.1, "a")}},
      {"overlaps end at the next start", {word(1, 1.5, "a"), word(1.4, 2, "b")}, {sp(5, 6)}, {},
       {word(1, 1.4, "a"), word(1.4, 2, "b")}},
      {"or 0.03 s after their own start", {word(1, 1.5, "a"), word(1.01, 2, "b")}, {sp(5, 6)}, {},
       {word(1, 1.03, "a"), word(1.01, 2, "b")}},
  };
  for (const Case& c : cases) {
    const auto got = SilenceCut::alignWords(c.words, c.quiet, c.vowels);
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].start, c.want[i].start, 1e-9) << c.name;
      EXPECT_NEAR(got[i].end, c.want[i].end, 1e-9) << c.name;
      EXPECT_EQ(got[i].text, c.want[i].text) << c.name;
    }
  }
}

}  // namespace
}  // namespace pellavo
