// The rules that turn pass answers into shorts, and whole runs of the four
// passes against the stand-in agent.

#include "shorts/passes/ShortPasses.h"
#include "shorts/passes/tests/PassFixture.h"

#include "agent/testing/fake-agent/FakeAgentFixture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo::shorts {
namespace {

using Clip = ShortAI::DesignAnswer::Clip;
using Parts = ShortPasses::Parts;
using Review = ShortPasses::ReviewAnswer::Review;

// Sentences of one second each, touching: part (a, b) lasts b − a + 1 seconds.
std::vector<ShortFinder::Sentence> seconds(int count) {
  std::vector<ShortFinder::Sentence> out;
  // Because the sentences touch, the seconds two parts have in common equal the number of
  // sentences they share.
  for (int i = 0; i < count; ++i) out.push_back({double(i), double(i + 1), QStringLiteral("s%1").arg(i), 1, false});
  return out;
}

// Takes ranges as 1-based ids, as a designer answers, while the expected `Parts` are 0-based: {10,
// 20} becomes {9, 19}. `each` fills all four scores, so one number decides which of two designs
// scores better.
Clip clip(std::vector<std::pair<int64_t, int64_t>> ids, int64_t each = 4, const QString& title = QStringLiteral("t")) {
  Clip c;
  for (const auto& [a, b] : ids) c.parts.push_back({a, b});
  c.title = title;
  c.hook = c.standalone = c.payoff = c.value = each;
  return c;
}

// The position of an answer in the list given to `candidates` is the designer's number there, so
// an empty answer is used to hold a place.
ShortAI::DesignAnswer answer(std::vector<Clip> clips) { return ShortAI::DesignAnswer{std::move(clips)}; }

TEST(ShortPassDesign, TeaserJoinAndSort) {
  // Sixty sentences make ids up to 60 valid, so 61 below is the first one past the end.
  test::PassFixture f(60);
  // Sentences 50–52 (ids) last 4 s: they become the teaser.
  f.sentences[49].start = 196;
  // The range now runs from 196 to 200. The other part, sentences 10 to 20, runs from 36 to 79.5;
  // its 43.5 s fit the window of 20 to 60 by themselves.
  f.sentences[51].end = 200;
  auto cands = ShortPasses::candidates({answer({clip({{50, 52}, {10, 20}})})}, f.sentences, 20, 60, 240);
  ASSERT_EQ(cands.size(), 1u);
  EXPECT_EQ(cands[0].teaser, (std::pair{49, 51}));
  EXPECT_EQ(cands[0].parts, (Parts{{9, 19}}));
  f.sentences[51].end = 203;  // 7 s: an ordinary part, sorted
  cands = ShortPasses::candidates({answer({clip({{50, 52}, {10, 20}})})}, f.sentences, 20, 60, 240);
  ASSERT_EQ(cands.size(), 1u);
  EXPECT_FALSE(cands[0].teaser);
  EXPECT_EQ(cands[0].parts, (Parts{{9, 19}, {49, 51}}));

  // Sentences 10–12 and 13–15 adjoin and become one part, while sentence 33 keeps 30–32 and 34–35
  // apart. The minimum is 10 here because those two parts last just 11.5 + 7.5 = 19 s together.
  cands = ShortPasses::candidates({answer({clip({{10, 12}, {13, 15}}), clip({{30, 32}, {34, 35}}), clip({{0, 3}}),
                                           clip({{41, 61}}), clip({{5, 4}}), clip({{39, 40}, {45, 48}, {52, 55}, {57, 58}})})},
                                  f.sentences, 10, 60, 240);
  ASSERT_EQ(cands.size(), 3u);  // ids 0, past the end and reversed drop their clips
  EXPECT_EQ(cands[0].parts, (Parts{{9, 14}}));
  EXPECT_EQ(cands[1].parts, (Parts{{29, 31}, {33, 34}}));
  // The four parts last 7.5 + 15.5 + 15.5 + 7.5 = 46 s, so length is no reason to drop the clip.
  EXPECT_EQ(cands[2].parts.size(), 4u);  // more than three parts are accepted as answered
}

TEST(ShortPassDesign, LengthWindow) {
  // The limits are looser than the requested 30 to 60 s: 0.7 × 30 = 21 and 1.25 × 60 = 75, with
  // both bounds still accepted.
  const struct {
    double length;
    bool kept;
  } rows[] = {{20.9, false}, {21.0, true}, {75.0, true}, {75.1, false}};
  for (const auto& row : rows) {
    const std::vector<ShortFinder::Sentence> one{{0, row.length, QStringLiteral("x"), 1, false}};
    EXPECT_EQ(ShortPasses::candidates({answer({clip({{1, 1}})})}, one, 30, 60, 100).size(), row.kept ? 1u : 0u) << row.length;
  }
}

TEST(ShortPassDesign, SameMomentEyesOrderAndLimit) {
  const auto s = seconds(400);
  // 18 s and 30 s with 10 s in common merge (10 ≥ 9); with 8 s in common they stay two.
  EXPECT_EQ(ShortPasses::candidates({answer({clip({{1, 18}})}), answer({clip({{9, 38}})})}, s, 10, 40, 400).size(), 1u);
  // Sentences 11 to 18 are the 8 s in common, one less than half of the shorter design's 18 s.
  EXPECT_EQ(ShortPasses::candidates({answer({clip({{1, 18}})}), answer({clip({{11, 40}})})}, s, 10, 40, 400).size(), 2u);

  // The better-scored design replaces the parts; the eyes gather both designers.
  auto merged = ShortPasses::candidates({answer({clip({{1, 18}}, 3)}), answer({}), answer({clip({{3, 20}}, 5, QStringLiteral("b"))})},
                                        s, 10, 40, 400);
  ASSERT_EQ(merged.size(), 1u);
  // The empty answer in between still counts as designer 1, so the third answer is recorded as 2.
  // The two designs share sentences 3 to 18, which is 16 of their 18 s.
  EXPECT_EQ(merged[0].eyes, (std::set<int>{0, 2}));
  EXPECT_EQ(merged[0].parts, (Parts{{2, 19}}));
  EXPECT_EQ(merged[0].c.title, QStringLiteral("b"));

  // Two designers outrank any single designer, whatever the scores.
  auto ordered = ShortPasses::candidates({answer({clip({{100, 115}}, 5), clip({{1, 15}}, 1)}), answer({}),
                                          answer({clip({{1, 15}}, 1)})},
                                         s, 10, 40, 400);
  ASSERT_EQ(ordered.size(), 2u);
  EXPECT_EQ(ordered[0].parts, (Parts{{0, 14}}));

  std::vector<Clip> many;
  // Each clip lasts 15 s and is followed by 5 free seconds, so none merge and the count is cut by
  // the limit alone. The last one ends at sentence 395 of 400.
  for (int k = 0; k < 20; ++k) many.push_back(clip({{20 * k + 1, 20 * k + 15}}));
  const struct {
    double duration;
    size_t kept;
  } limits[] = {{3600, 12}, {4499, 12}, {4500, 13}, {7200, 16}, {10800, 20}, {20000, 20}};
  // The rows fit one more candidate for every full 900 s beyond 3600, up to 20: 4499 s still gives
  // 12, 4500 s gives 13 and 7200 s gives 12 + 4 = 16.
  for (const auto& l : limits) EXPECT_EQ(ShortPasses::candidates({answer(many)}, s, 10, 40, l.duration).size(), l.kept) << l.duration;
}

// A review that keeps its candidate. The candidate number and both sentence ids are 1-based, and a
// cold open of -1 means none.
Review keep(int64_t candidate, int64_t start, int64_t end) {
  Review r;
  r.candidate = candidate;
  r.verdict = QStringLiteral("keep");
  r.start = start;
  r.end = end;
  r.coldOpen = -1;
  r.hook = r.standalone = r.payoff = r.value = 4;
  r.title = QStringLiteral("Gözden geçirilmiş");
  return r;
}

// Puts all candidates into one batch in index order, so review number k speaks of `cands[k - 1]`.
// The maximum length is fixed at 60.
ShortPasses::Reviewed reviewed(const test::PassFixture& f, const std::vector<ShortPasses::Cand>& cands,
                               std::vector<Review> reviews, double minLength = 20) {
  std::vector<int> all;
  for (size_t i = 0; i < cands.size(); ++i) all.push_back(int(i));
  return ShortPasses::applyReviews({all}, {ShortPasses::ReviewAnswer{std::move(reviews)}}, cands, f.sentences, f.signalTexts,
                                   {}, minLength, 60);
}

TEST(ShortPassReview, MovesWindowAndNumbers) {
  const test::PassFixture f;
  // Indexes 10 to 15 are ids 11 to 16, the window that the reviews below move.
  const std::vector<ShortPasses::Cand> cands{{{{10, 15}}, std::nullopt, clip({{11, 16}}), {0}}};
  const struct {
    const char* name;
    int64_t start, end;
    Parts parts;
  } moves[] = {
      {"one earlier, three later", 10, 19, {{9, 18}}},
      {"five earlier, five later: nothing", 6, 21, {{10, 15}}},
      {"end before the last part's start: kept", 11, 10, {{10, 15}}},
      {"shorter on both sides", 12, 14, {{11, 13}}},
  };
  for (const auto& m : moves) {
    // The minimum of 10 lets the last row through: sentences 12 to 14 last 11.5 s, above 0.7 × 10
    // = 7 but below the 14 s that the default of 20 would ask for.
    const auto out = reviewed(f, cands, {keep(1, m.start, m.end)}, 10);
    ASSERT_EQ(out.picked.size(), 1u) << m.name;
    EXPECT_EQ(out.picked[0].segments, m.parts) << m.name;
  }
  // A moved start that leaves 7.5 s drops the short (0.7 × 30 = 21).
  EXPECT_TRUE(reviewed(f, cands, {keep(1, 15, 16)}, 30).picked.empty());
  Review drop = keep(1, 11, 16);
  drop.verdict = QStringLiteral("drop");
  // With a single candidate the numbers 0 and 2 name nothing, and the one valid review says drop.
  EXPECT_TRUE(reviewed(f, cands, {keep(0, 11, 16), keep(2, 11, 16), drop}).picked.empty());
  // Two reviews of one candidate give two shorts, 23.5 s and 15.5 s long, both above 14 s. They
  // share sentences, which `finalList` is there to sort out.
  EXPECT_EQ(reviewed(f, cands, {keep(1, 11, 16), keep(1, 11, 14)}).picked.size(), 2u);
}

TEST(ShortPassReview, ColdOpens) {
  test::PassFixture f;
  f.sentences[13].end = f.sentences[13].start + 6;  // a 6-second sentence inside the short
  // The teaser at indexes 30 and 31 lies outside the short, so the row that accepts it shows that
  // the design's own teaser is exempt from the rule about staying inside.
  const std::vector<ShortPasses::Cand> cands{{{{10, 15}}, std::pair{30, 31}, clip({{11, 16}}), {0}}};
  f.sentences[30].end = f.sentences[30].start + 6;  // the teaser may be long
  // `coldOpen` is a 1-based id, `expected` a 0-based index, so 13 turns into 12. The rows also fix
  // the lowest accepted clearness: 4 passes and 3 does not.
  const struct {
    const char* name;
    int64_t coldOpen, teaserClear;
    std::optional<int> expected;
  } rows[] = {
      {"inside, short", 13, 4, 12},
      {"first sentence of the short", 11, 5, std::nullopt},
      {"a 6-second sentence", 14, 5, std::nullopt},
      {"the design's teaser, 6 s", 31, 4, 30},
      {"not clear enough", 13, 3, std::nullopt},
      {"none", -1, 5, std::nullopt},
      {"outside the short", 20, 5, std::nullopt},
  };
  for (const auto& row : rows) {
    Review r = keep(1, 11, 16);
    r.coldOpen = row.coldOpen;
    r.teaserClear = row.teaserClear;
    const auto out = reviewed(f, cands, {r});
    ASSERT_EQ(out.picked.size(), 1u) << row.name;
    EXPECT_EQ(out.picked[0].coldOpen, row.expected) << row.name;
  }
  // A sentence that continues the one before it never opens a short.
  const std::vector<ShortPasses::Cand> late{{{{18, 25}}, std::nullopt, clip({{19, 26}}), {0}}};
  Review r = keep(1, 19, 26);
  r.coldOpen = 22;  // index 21
  // The sentence lasts 3.5 s, lies inside the short, is not its first and is rated clear, so the
  // continuation flag is the one thing left to refuse it.
  r.teaserClear = 5;
  EXPECT_FALSE(reviewed(f, late, {r}).picked.at(0).coldOpen);
}

TEST(ShortPassReview, ScoresTextsAndFallback) {
  const test::PassFixture f;
  // The designs differ in score (4 and 5) and in the number of designers (one and three), so the
  // checks can tell a review's numbers from a design's and see the designer bonus.
  std::vector<ShortPasses::Cand> cands{{{{20, 26}}, std::nullopt, clip({{21, 27}}), {0}},
                                       {{{0, 6}}, std::pair{8, 8}, clip({{1, 7}}, 5), {0, 1, 2}}};
  Review a = keep(1, 21, 27), b = keep(2, 1, 7);
  a.standalone = b.standalone = 5;
  a.dangling = QStringList{QStringLiteral("bunu")};
  a.hashtags = QStringList{QStringLiteral(" #css "), QStringLiteral("# #"), QStringLiteral("##web")};
  a.keywords = QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")};
  b.dangling.clear();
  const auto out = reviewed(f, cands, {a, b});
  ASSERT_EQ(out.picked.size(), 2u);
  // The dangling word brings the first review's standalone score from 5 down to 3; the other three
  // stay at 4.
  EXPECT_EQ(out.picked[0].subscores, (std::vector<int>{4, 3, 4, 4}));
  // Spaces and leading hash signs are stripped, and a tag with nothing left, such as "# #", is
  // dropped.
  EXPECT_EQ(out.picked[0].hashtags, (QStringList{QStringLiteral("css"), QStringLiteral("web")}));
  // Five keywords were answered and four are kept.
  EXPECT_EQ(out.picked[0].keywords.size(), 4);
  // Three designers add 4 points over one; the review's scores, not the design's, count.
  EXPECT_EQ(out.picked[1].score, ShortAI::score(4, 5, 4, 4, 2 + 4));  // sentence 6 carries a chat burst
  EXPECT_EQ(out.picked[1].title, QStringLiteral("Gözden geçirilmiş"));

  // No batch answered: the designs themselves, without texts of the review.
  const auto fallback = ShortPasses::applyReviews({{0}, {1}}, {std::nullopt, std::nullopt}, cands, f.sentences, f.signalTexts,
                                                  {{1, QStringLiteral("/tmp/aday-2.jpg")}}, 20, 60);
  ASSERT_EQ(fallback.picked.size(), 2u);
  // Without a review the design's own teaser, index 8, becomes the cold open.
  EXPECT_EQ(fallback.picked[1].coldOpen, 8);
  // The design's own scores of 5 count here, and the 2 is for the chat burst in the sixth
  // sentence.
  EXPECT_EQ(fallback.picked[1].score, ShortAI::score(5, 5, 5, 5, 2));  // no designer bonus
  EXPECT_TRUE(fallback.picked[0].description.isEmpty() && fallback.picked[0].hashtags.isEmpty());
  // The sheets passed in are keyed by 0-based candidate index, so key 1 goes with aday-2. The
  // returned list runs parallel to `picked`, with an empty entry where a short has no sheet.
  EXPECT_EQ(fallback.sheets, (std::vector<std::optional<QString>>{std::nullopt, QStringLiteral("/tmp/aday-2.jpg")}));
  // One batch answered with nothing kept: its candidates are gone, the others' too.
  EXPECT_TRUE(ShortPasses::applyReviews({{0}, {1}}, {ShortPasses::ReviewAnswer{}, std::nullopt}, cands, f.sentences,
                                        f.signalTexts, {}, 20, 60)
                  .picked.empty());
}

TEST(ShortPassReview, Batches) {
  // The number of batches is the count divided by ten and rounded up, and the sizes differ by at
  // most one: 11 gives two batches of 6 and 5, and 21 gives three of 7.
  const struct {
    int n;
    std::vector<size_t> sizes;
  } rows[] = {{1, {1}}, {7, {7}}, {10, {10}}, {11, {6, 5}}, {12, {6, 6}}, {20, {10, 10}}, {21, {7, 7, 7}}};
  for (const auto& row : rows) {
    std::vector<int> order(static_cast<size_t>(row.n));
    // Filled from the highest index down, so the check on the first entry shows that the batches
    // keep the given order and are not sorted by index.
    for (int i = 0; i < row.n; ++i) order[size_t(i)] = row.n - 1 - i;
    const auto batches = ShortPasses::reviewBatches(order);
    std::vector<size_t> sizes;
    for (const auto& b : batches) sizes.push_back(b.size());
    EXPECT_EQ(sizes, row.sizes) << row.n;
    EXPECT_EQ(batches.front().front(), row.n - 1);
  }
}

// Equal scores of 50 mean that any difference after ranking comes from the ranks, and the sentence
// ranges do not overlap.
std::vector<ShortAI::Picked> fivePicked() {
  std::vector<ShortAI::Picked> out;
  for (int i = 0; i < 5; ++i) {
    ShortAI::Picked p;
    p.title = QStringLiteral("k%1").arg(i);
    p.score = 50;
    p.segments = {{10 * i, 10 * i + 5}};
    out.push_back(p);
  }
  return out;
}

ShortPasses::RankAnswer rank(std::vector<int64_t> order, std::vector<ShortPasses::RankAnswer::Verdict> verdicts = {}) {
  return {std::move(order), std::move(verdicts)};
}

// Verdicts that publish all n shorts; `sameAs` 0 means that a short repeats no other.
std::vector<ShortPasses::RankAnswer::Verdict> allPublish(int n) {
  std::vector<ShortPasses::RankAnswer::Verdict> out;
  for (int i = 1; i <= n; ++i) out.push_back({i, true, 0});
  return out;
}

TEST(ShortPassRank, PointsScoresAndAnswersThatCount) {
  const auto picked = fivePicked();
  const std::vector<int> orderA{0, 1, 2, 3, 4};
  // Both answers agree: 0 best … 4 last (order B is A reversed, so its numbers are reversed too).
  auto out = ShortPasses::applyRanks(picked, orderA, {rank({1, 2, 3, 4, 5}, allPublish(5)), rank({5, 4, 3, 2, 1}, allPublish(5))});
  ASSERT_EQ(out.size(), 5u);
  std::vector<int> scores;
  for (const auto& p : out) scores.push_back(p.score);
  // Neighbouring places are 6 points apart here, and 0.4 × 50 = 20 of the old score is added: 57 +
  // 20 = 77 for the best, 33 + 20 = 53 for the last.
  EXPECT_EQ(scores, (std::vector<int>{77, 71, 65, 59, 53}));  // 57 … 33 from the rank, 20 from the old 50

  // The second answer misses short 5: only the first counts, and it puts short 3 first.
  out = ShortPasses::applyRanks(picked, orderA, {rank({3, 1, 2, 4, 5}, allPublish(5)), rank({1, 2, 3, 4, 4}, allPublish(5))});
  // The result keeps the order of `picked`: short 3 stays at index 2 and shows its first place by
  // its score. Sorting is left to `finalList`.
  EXPECT_EQ(out[2].score, 77);
  // A repeated number still counts; the repeat gets n − j points again (here 0).
  out = ShortPasses::applyRanks(picked, orderA, {rank({2, 1, 3, 4, 5, 2}, allPublish(5)), std::nullopt});
  EXPECT_EQ(out[1].score, 77);
  // No usable answer: the shorts stay as they were.
  EXPECT_EQ(ShortPasses::applyRanks(picked, orderA, {std::nullopt, rank({1, 2})}), picked);
  // Numbers outside 1 … n are cleaned away before the count.
  out = ShortPasses::applyRanks(picked, orderA, {rank({0, 5, 4, 3, 2, 1, 9}, allPublish(5)), std::nullopt});
  // Short 5 gets the full first-place score because the 0 in front of it is removed before places
  // are counted; otherwise it would stand second.
  EXPECT_EQ(out[4].score, 77);
}

TEST(ShortPassRank, SelectionByVotesAndRepeats) {
  const auto picked = fivePicked();
  const std::vector<int> orderA{0, 1, 2, 3, 4};
  using V = ShortPasses::RankAnswer::Verdict;
  // Only short 1 and 2 publish, short 2 repeats short 1: the first pass selects 1, the second fills to three.
  auto out = ShortPasses::applyRanks(picked, orderA,
                                     {rank({1, 2, 3, 4, 5}, {V{1, true, 0}, V{2, true, 1}, V{9, true, 0}}), std::nullopt});
  // Number 9 names none of the five shorts and adds nothing. Shorts 3 to 5 have no verdict, so
  // they can come in through the filling pass alone.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].title, QStringLiteral("k0"));
  EXPECT_EQ(out[1].title, QStringLiteral("k1"));  // back through the second pass
  EXPECT_EQ(out[2].title, QStringLiteral("k2"));
  // Four publish, the fourth repeats the first: three remain.
  out = ShortPasses::applyRanks(picked, orderA,
                                {rank({1, 2, 3, 4, 5}, {V{1, true, 0}, V{2, true, 0}, V{3, true, 0}, V{4, true, 1}}), std::nullopt});
  // Three shorts are already selected, so there is nothing to fill and the repeat k3 stays out,
  // unlike k1 above.
  std::vector<QString> titles;
  for (const auto& p : out) titles.push_back(p.title);
  EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("k0"), QStringLiteral("k1"), QStringLiteral("k2")}));
  // A short that names itself as its repeat is not a repeat.
  out = ShortPasses::applyRanks(picked, orderA, {rank({1, 2, 3, 4, 5}, {V{1, true, 1}, V{2, true, 0}, V{3, true, 0}, V{4, true, 0}}),
                                                 std::nullopt});
  // Had the self-reference counted as a repeat, three shorts would be left. Short 5 has no verdict
  // and is not published.
  EXPECT_EQ(out.size(), 4u);
}

TEST(ShortPassRank, FinalListByScoreWithoutSharedSentences) {
  std::vector<ShortAI::Picked> list = fivePicked();
  list[0].score = 60;
  list[1].score = 90;
  list[1].segments = {{40, 42}, {3, 4}};  // shares sentences 3–4 with short 0 and 40–42 with short 4
  list[2].score = 70;
  list[4].score = 80;
  const auto out = ShortPasses::finalList(list, 3);
  std::vector<int> scores;
  for (const auto& p : out) scores.push_back(p.score);
  // By score: 90 is taken, 80 shares sentences 40–42 with it and is skipped, 70 is taken, 60
  // shares 3–4 and is skipped, and 50 fills the third place.
  EXPECT_EQ(scores, (std::vector<int>{90, 70, 50}));
  EXPECT_EQ(ShortPasses::finalList(list, 1).size(), 1u);
}

// Whole runs ---------------------------------------------------------------

// claude's closing line with the structured answer, as a step of the stand-in's script.
QJsonObject result(const QJsonObject& structured) {
  return {{QStringLiteral("out"), QJsonObject{{QStringLiteral("type"), QStringLiteral("result")},
                                              {QStringLiteral("is_error"), false},
                                              {QStringLiteral("structured_output"), structured}}}};
}

// Text that does not parse gives an empty object, not an error, so a typing mistake in a script
// shows up later as an answer without fields.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Runs the passes against scripted answers. `SetUp` fills the four answer objects, a test may then
// change them, and `script()` writes them to disk as they are at that moment, so changes have to
// come before it. `run()` builds the settings and collects the progress steps in `steps`, which
// `lock` guards.
class ShortPassRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Environment variables and the shuffle seed belong to the whole process, which is why
    // `TearDown` clears them again.
    qputenv("FAKE_AGENT_SCRIPTS", QFile::encodeName(dir.filePath(QStringLiteral("rules.jsonl"))));
    qputenv("FAKE_AGENT_SCRIPT", QFile::encodeName(dir.filePath(QStringLiteral("none.jsonl"))));
    qputenv("FAKE_AGENT_RECORD", QFile::encodeName(record()));
    // With a fixed seed the shuffled review and rank orders are the same in each run.
    ShortPasses::setShuffleSeedForTesting(7);
    map = json(R"({"content_type":"tutorial","topic":"Hız","chapters":[{"start":1,"end":40,"title":"Hepsi","role":"demo",
        "summary":"Her şey."}],"moments":[],"threads":[],"fixes":[{"wrong":"cümle 3","right":"Cümle üç"}]})");
    // Each clip covers six sentences, 23.5 s, inside the 20 to 60 s window, and no two overlap.
    // All designer calls get this same answer, so equal clips merge and three candidates remain.
    design = json(R"({"clips":[
        {"parts":[{"start":2,"end":7}],"story":"s","title":"Bir","hook_text":"h","reason":"r","tag":"tip","hook":4,"standalone":4,"payoff":4,"value":4},
        {"parts":[{"start":12,"end":17}],"story":"s","title":"İki","hook_text":"h","reason":"r","tag":"tip","hook":4,"standalone":4,"payoff":4,"value":3},
        {"parts":[{"start":25,"end":30}],"story":"s","title":"Üç","hook_text":"h","reason":"r","tag":"tip","hook":3,"standalone":3,"payoff":3,"value":3}]})");
    QJsonArray reviews;
    // Ids begin at 1, so a start and end of 0 name no sentence.
    for (int k = 1; k <= 3; ++k)
      reviews.append(json(R"({"candidate":0,"about":"a","dangling":[],"verdict":"keep","start":0,"end":0,"cold_open":-1,
          "first_line_hook":4,"teaser_clear":0,"hook":4,"standalone":4,"payoff":4,"value":4,"reason":"r","tag":"tip",
          "title":"Gözden","hook_text":"h","description":"d","hashtags":["#css"],"keywords":["rem"]})"));
    // A nested object cannot be changed in place, so it is copied out, numbered and put back.
    // Apart from the number the three reviews are identical, so the shuffled order does not affect
    // which review a candidate gets.
    for (int k = 0; k < 3; ++k) {
      QJsonObject r = reviews[k].toObject();
      r[QStringLiteral("candidate")] = k + 1;
      reviews[k] = r;
    }
    review = QJsonObject{{QStringLiteral("reviews"), reviews}};
    rankAnswer = json(R"({"order":[1,2,3],"verdicts":[{"short":1,"publish":true,"same_as":0},{"short":2,"publish":true,"same_as":0},{"short":3,"publish":true,"same_as":0}]})");
  }
  void TearDown() override {
    qunsetenv("FAKE_AGENT_SCRIPTS");
    qunsetenv("FAKE_AGENT_SCRIPT");
    qunsetenv("FAKE_AGENT_RECORD");
    ShortPasses::setShuffleSeedForTesting(std::nullopt);
  }
  QString record() const { return dir.filePath(QStringLiteral("record.jsonl")); }

  // One script per pass; the map's answer also streams its chapter.
  void script() {
    // Returns the path of the written script, which the rules below refer to; that is why the
    // rules file comes last.
    const auto write = [&](const QString& name, const QList<QJsonObject>& steps) {
      return pellavo::test::writeAgentScript(dir.filePath(name), steps);
    };
    const QString mapScript = write(QStringLiteral("map.jsonl"),
                                    {QJsonObject{{QStringLiteral("thinking"), true}},
                                     QJsonObject{{QStringLiteral("stream"), map}, {QStringLiteral("pieces"), 4}}, result(map)});
    const QString designScript = write(QStringLiteral("design.jsonl"),
                                       {QJsonObject{{QStringLiteral("stream"), design}}, result(design)});
    const QString reviewScript = write(QStringLiteral("review.jsonl"), {result(review)});
    const QString rankScript = write(QStringLiteral("rank.jsonl"), {result(rankAnswer)});
    pellavo::test::writeAgentScript(
        dir.filePath(QStringLiteral("rules.jsonl")),
        {QJsonObject{{QStringLiteral("task"), QStringLiteral("Task: write the map")}, {QStringLiteral("script"), mapScript}},
         QJsonObject{{QStringLiteral("task"), QStringLiteral("Task: design")}, {QStringLiteral("script"), designScript}},
         QJsonObject{{QStringLiteral("task"), QStringLiteral("Task: review")}, {QStringLiteral("script"), reviewScript}},
         QJsonObject{{QStringLiteral("task"), QStringLiteral("Task: put these shorts")}, {QStringLiteral("script"), rankScript}}});
  }

  ShortPasses::Run run(ShortEngine engine = ShortEngine::claude) {
    ShortPasses::Run r;
    r.sentences = fixture.sentences;
    r.lines = fixture.lines;
    r.signalTexts = fixture.signalTexts;
    r.input.duration = 165;
    r.video = fixture.video();
    r.count = 3;
    r.agent.engine = engine;
    r.agent.agentPath = pellavo::test::linkFakeAgent(dir.filePath(QStringLiteral("bin")), toString(engine));
    r.agent.searchPath = dir.filePath(QStringLiteral("bin"));
    r.agent.workFolder = dir.filePath(QStringLiteral("work"));
    r.cacheFolder = dir.filePath(QStringLiteral("cache/.editor"));
    r.taste = std::vector<ShortAI::Taste>{};
    r.progress = [this](const ShortAI::Step& s) {
      // Review calls run at the same time, so steps are added under the lock.
      std::lock_guard<std::mutex> hold(lock);
      steps.push_back(s);
    };
    return r;
  }

  // The first lines of the task texts the stand-in was given, in start order.
  QStringList tasksSeen() const {
    QStringList out;
    for (const QJsonObject& line : pellavo::test::readRecord(record()))
      if (line.contains(QStringLiteral("stdin"))) out << line.value(QStringLiteral("stdin")).toString().section(QLatin1Char('\n'), 0, 0);
    return out;
  }
  QStringList cacheFiles() const {
    // A folder that does not exist gives an empty list, so tests can also use this to check that
    // nothing was stored.
    return QDir(dir.filePath(QStringLiteral("cache/.editor"))).entryList(QDir::Files);
  }
  // Counts the recorded steps whose variant currently holds `T`.
  template <class T>
  int count() {
    std::lock_guard<std::mutex> hold(lock);
    return int(std::count_if(steps.begin(), steps.end(), [](const ShortAI::Step& s) { return std::holds_alternative<T>(s.value); }));
  }

  QTemporaryDir dir;
  test::PassFixture fixture;
  QJsonObject map, design, review, rankAnswer;
  std::mutex lock;
  std::vector<ShortAI::Step> steps;
};

TEST_F(ShortPassRunTest, FourPassesThenTheCachedMap) {
  script();
  const std::optional<ShortPasses::Result> first = ShortPasses::runPasses(run());
  ASSERT_TRUE(first);
  ASSERT_EQ(first->shorts.size(), 3u);
  EXPECT_EQ(first->contentText, QStringLiteral("tutorial"));
  EXPECT_EQ(first->fixes, (std::vector<ShortAI::Fix>{{QStringLiteral("cümle 3"), QStringLiteral("Cümle üç")}}));
  // The title comes from the review; the designs were called "Bir", "İki" and "Üç".
  EXPECT_EQ(first->shorts[0].title, QStringLiteral("Gözden"));
  EXPECT_EQ(first->shorts[0].hashtags, QStringList{QStringLiteral("css")});
  // Both rank calls answer 1, 2, 3 although the second lists the shorts in reverse, so their
  // points even out: 3 + 1, 2 + 2 and 1 + 3. The test therefore checks falling scores and not
  // particular shorts.
  for (size_t i = 1; i < first->shorts.size(); ++i) EXPECT_GE(first->shorts[i - 1].score, first->shorts[i].score);
  QStringList tasks = tasksSeen();
  // One map call, one call per designer, one review call because three candidates fit a batch of
  // ten, and two rank calls, one for each order.
  EXPECT_EQ(tasks.count(QStringLiteral("Task: write the map of this whole video (details at the end).")), 1);
  EXPECT_EQ(tasks.count(QStringLiteral("Task: design the shorts for this video (details at the end).")), 3);
  EXPECT_EQ(tasks.count(QStringLiteral("Task: review these candidate shorts (details at the end).")), 1);
  EXPECT_EQ(tasks.count(QStringLiteral("Task: put these shorts in publishing order (details at the end).")), 2);
  EXPECT_EQ(count<ShortAI::Step::Mapping>(), 1);
  EXPECT_EQ(count<ShortAI::Step::Designing>(), 1);
  EXPECT_EQ(count<ShortAI::Step::Reading>(), 0);
  EXPECT_GT(count<ShortAI::Step::Streaming>(), 0);
  {
    std::lock_guard<std::mutex> hold(lock);
    const auto reviewing = std::find_if(steps.begin(), steps.end(), [](const auto& s) { return std::holds_alternative<ShortAI::Step::Reviewing>(s.value); });
    ASSERT_NE(reviewing, steps.end());
    EXPECT_EQ(std::get<ShortAI::Step::Reviewing>(reviewing->value).candidates, 3);
    // The designers' streamed titles reach the handler.
    const bool sawTitle = std::any_of(steps.begin(), steps.end(), [](const auto& s) {
      const auto* st = std::get_if<ShortAI::Step::Streaming>(&s.value);
      // Stage 1 is `kDesign`.
      return st && st->stream.stage == 1 && st->stream.title && !st->stream.title->isEmpty();
    });
    EXPECT_TRUE(sawTitle);
  }
  // Later passes read the fixed lines.
  const QList<QJsonObject> record = pellavo::test::readRecord(this->record());
  const auto designInput = std::find_if(record.begin(), record.end(), [](const QJsonObject& l) {
    return l.value(QStringLiteral("stdin")).toString().startsWith(QStringLiteral("Task: design"));
  });
  ASSERT_NE(designInput, record.end());
  // The map's correction reaches the designers even though it is written "cümle 3" and the
  // sentence begins with a capital "Cümle 3".
  EXPECT_TRUE(designInput->value(QStringLiteral("stdin")).toString().contains(QStringLiteral("] Cümle üç burada anlatılıyor.")));
  ASSERT_EQ(cacheFiles().size(), 1);

  // Same lines, engine, model and genre with another effort, query and length: the map comes from the cache.
  QFile::remove(this->record());
  // The record and the steps are emptied so that the counts below cover the second run alone.
  steps.clear();
  ShortPasses::Run again = run();
  again.effort = QStringLiteral("high");
  again.video.query = QStringLiteral("önbellek");
  again.video.minLength = 15;
  ASSERT_TRUE(ShortPasses::runPasses(again));
  EXPECT_EQ(count<ShortAI::Step::MapReused>(), 1);
  EXPECT_EQ(count<ShortAI::Step::Mapping>(), 0);
  EXPECT_EQ(tasksSeen().count(QStringLiteral("Task: write the map of this whole video (details at the end).")), 0);
  EXPECT_EQ(cacheFiles().size(), 1);

  // Another model or genre maps again into a file of its own.
  ShortPasses::Run other = run();
  other.agent.model = QStringLiteral("sonnet");
  ASSERT_TRUE(ShortPasses::runPasses(other));
  // The model stays at sonnet, so this run differs from the one before in genre alone and the
  // third file is due to that.
  other.video.genre = ShortGenre::talk;
  ASSERT_TRUE(ShortPasses::runPasses(other));
  EXPECT_EQ(cacheFiles().size(), 3);
}

TEST_F(ShortPassRunTest, NoUsableMapOrDesignGivesNothing) {
  // A map without chapters is not usable: the run ends there and the answer is not cached.
  map[QStringLiteral("chapters")] = QJsonArray{};
  script();
  EXPECT_FALSE(ShortPasses::runPasses(run()));
  EXPECT_TRUE(cacheFiles().isEmpty());
  EXPECT_EQ(tasksSeen().size(), 1);  // no designer was asked

  // A cached map without chapters is ignored, and the fresh map replaces it.
  QDir().mkpath(dir.filePath(QStringLiteral("cache/.editor")));
  // The key has to be built from the same lines, engine, model and genre as `run()` uses, or the
  // planted file would not be found.
  const QString key = ShortPasses::mapCacheKey(ShortPasses::transcriptBlock(fixture.lines), ShortEngine::claude, std::nullopt,
                                               ShortGenre::auto_);
  const QString cached = dir.filePath(QStringLiteral("cache/.editor/harita-") + key + QStringLiteral(".json"));
  QFile stale(cached);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  // `map` still has no chapters at this point; `SetUp` below restores it, so the planted file must
  // be written first.
  stale.write(QJsonDocument(map).toJson());
  stale.close();
  // Called again to restore the answers this test has emptied; the folder and the planted cache
  // file remain.
  SetUp();
  design[QStringLiteral("clips")] = QJsonArray{};
  script();
  EXPECT_FALSE(ShortPasses::runPasses(run()));  // no designed short
  QFile reread(cached);
  ASSERT_TRUE(reread.open(QIODevice::ReadOnly));
  // The fresh map was stored although the run itself gave nothing, so the cache does not depend on
  // the design pass succeeding.
  EXPECT_FALSE(ShortPasses::decodeMap(reread.readAll())->chapters.empty());

  // The device engine is refused at once: nothing, and no file.
  QDir(dir.filePath(QStringLiteral("cache"))).removeRecursively();
  EXPECT_FALSE(ShortPasses::runPasses(run(ShortEngine::device)));
  EXPECT_TRUE(cacheFiles().isEmpty());
}

TEST_F(ShortPassRunTest, FailedReviewsFallBackToDesignsAndTwoShortsSkipTheRank) {
  // A text where the list of reviews belongs fails the strict reading, which counts as a batch
  // without an answer.
  review = json(R"({"reviews":"broken"})");
  QJsonArray two = design.value(QStringLiteral("clips")).toArray();
  // Leaves the first two clips, and so two candidates.
  two.removeLast();
  design[QStringLiteral("clips")] = two;
  script();
  const std::optional<ShortPasses::Result> out = ShortPasses::runPasses(run());
  ASSERT_TRUE(out);
  ASSERT_EQ(out->shorts.size(), 2u);
  // An empty description shows that the short comes from the design, since the scripted reviews
  // carry one.
  EXPECT_TRUE(out->shorts[0].description.isEmpty());
  EXPECT_EQ(count<ShortAI::Step::Ranking>(), 0);
  EXPECT_EQ(tasksSeen().count(QStringLiteral("Task: put these shorts in publishing order (details at the end).")), 0);
}

TEST_F(ShortPassRunTest, ReviewCallsRunTogetherAndKeepTheirPlaces) {
  const QString answer = pellavo::test::writeAgentScript(dir.filePath(QStringLiteral("review.jsonl")), {result(review)});
  const QString failing = pellavo::test::writeAgentScript(dir.filePath(QStringLiteral("fail.jsonl")),
                                                          {QJsonObject{{QStringLiteral("exit"), 1}}});
  // The job containing "ikinci" fits both rules, and the failing one stands first. The other two
  // jobs fit the second rule alone.
  pellavo::test::writeAgentScript(
      dir.filePath(QStringLiteral("rules.jsonl")),
      {QJsonObject{{QStringLiteral("task"), QStringLiteral("Task: review")}, {QStringLiteral("contains"), QStringLiteral("ikinci")},
                   {QStringLiteral("script"), failing}},
       QJsonObject{{QStringLiteral("task"), QStringLiteral("Task: review")}, {QStringLiteral("script"), answer}}});
  std::vector<ShortPasses::ReviewJob> jobs(3);
  const char* names[] = {"birinci", "ikinci", "üçüncü"};
  for (int i = 0; i < 3; ++i) jobs[size_t(i)].text = QStringLiteral("Task: review\n") + QString::fromUtf8(names[i]);
  const ShortPasses::Run r = run();
  const auto out = ShortPasses::reviewAll(jobs, r.agent, ShortPasses::reviewPrompt(), QStringLiteral("low"));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(out[0] && out[2]);
  // The failed call leaves an empty entry in its own place and does not move or cancel its
  // neighbours.
  EXPECT_FALSE(out[1]);
  EXPECT_EQ(out[0]->reviews.size(), 3u);
  EXPECT_EQ(ShortPasses::reviewAll({jobs[0]}, r.agent, ShortPasses::reviewPrompt(), QStringLiteral("low")).size(), 1u);
  // The device engine is refused at once: every entry empty.
  const auto device = ShortPasses::reviewAll(jobs, run(ShortEngine::device).agent, ShortPasses::reviewPrompt(), QStringLiteral("low"));
  // Still one entry per job, so a caller can go on matching answers to jobs by index.
  EXPECT_EQ(device, (std::vector<std::optional<ShortPasses::ReviewAnswer>>(3)));
}

TEST_F(ShortPassRunTest, CodexRunsThePassesWithoutLiveProgress) {
  // Here the answer is sent as compact JSON text in a last message, not as claude's result line
  // with a structured object.
  const auto write = [&](const QString& name, const QJsonObject& answer) {
    return pellavo::test::writeAgentScript(
        dir.filePath(name),
        {QJsonObject{{QStringLiteral("lastMessage"), QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))}}});
  };
  pellavo::test::writeAgentScript(
      dir.filePath(QStringLiteral("rules.jsonl")),
      {QJsonObject{{QStringLiteral("task"), QStringLiteral("Task: write the map")}, {QStringLiteral("script"), write(QStringLiteral("m"), map)}},
       QJsonObject{{QStringLiteral("task"), QStringLiteral("Task: design")}, {QStringLiteral("script"), write(QStringLiteral("d"), design)}},
       QJsonObject{{QStringLiteral("task"), QStringLiteral("Task: review")}, {QStringLiteral("script"), write(QStringLiteral("r"), review)}},
       QJsonObject{{QStringLiteral("task"), QStringLiteral("Task: put these shorts")},
                   {QStringLiteral("script"), write(QStringLiteral("k"), rankAnswer)}}});
  const auto out = ShortPasses::runPasses(run(ShortEngine::codex));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->shorts.size(), 3u);
  // `makeStreamReader` gives no handler for engines other than claude, so live steps are missing
  // while the pass steps, such as Ranking, still arrive.
  EXPECT_EQ(count<ShortAI::Step::Streaming>(), 0);
  EXPECT_EQ(count<ShortAI::Step::Ranking>(), 1);
}

TEST(ShortPassCalls, FramePlanAsksForTheTeaserSentence) {
  const test::PassFixture f;
  const std::vector<ShortPasses::Cand> cands{{{{2, 4}}, std::nullopt, {}, {0}}, {{{2, 4}}, std::pair{10, 12}, {}, {0}}};
  const auto plain = ShortPasses::framePlan(0, cands, f.sentences);
  // Sentences 2 to 4 run from 4 × 2 = 8 to 4 × 4 + 3.5 = 19.5 s.
  EXPECT_EQ(plain, ShortSheets::plan({{8, 19.5}}, std::nullopt));
  const auto teased = ShortPasses::framePlan(1, cands, f.sentences);
  EXPECT_EQ(teased, ShortSheets::plan({{8, 19.5}}, std::pair{40.0, 43.5}));  // the teaser's first sentence only
  // The middle of 40 and 43.5 is 41.75, cut to 41. Taking all three teaser sentences, 40 to 51.5,
  // would give 00:45 instead.
  EXPECT_EQ(teased.front().label, QStringLiteral("00:41 · teaser"));
}

TEST_F(ShortPassRunTest, FrameSheetsTravelWithReviewAndRankAndGoAway) {
  const QString video = dir.filePath(QStringLiteral("program.mp4"));
  // Needs ffmpeg on the search path. The clip of 170 s is longer than the 165 s of the input, so
  // tile times have a picture to land on.
  QProcess tool;
  tool.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                                        QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=green:s=160x90:r=5:d=170"),
                                        QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                        QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), video});
  ASSERT_TRUE(tool.waitForFinished(60000) && tool.exitCode() == 0);
  const QString temp = dir.filePath(QStringLiteral("tmp"));
  QDir().mkpath(temp);
  const QByteArray oldTemp = qgetenv("TMPDIR");
  // Temporary files go to a folder of this test's own, so whatever a run leaves behind can be
  // found at the end.
  qputenv("TMPDIR", QFile::encodeName(temp));
  script();
  ShortPasses::Run r = run();
  // A source with a piece is what turns sheets on; `ShortSheets::write` returns at once when there
  // are none.
  r.input.frames = FrameSource{{{0, 170, 0, 1, video}}};
  const auto out = ShortPasses::runPasses(r);
  // Put back before the next ASSERT, which would leave the test early with the changed folder
  // still set.
  qputenv("TMPDIR", oldTemp);
  ASSERT_TRUE(out);
  bool reviewWithFrames = false, rankWithFrames = false;
  for (const QJsonObject& line : pellavo::test::readRecord(record())) {
    QStringList args;
    for (const QJsonValue& v : line.value(QStringLiteral("args")).toArray()) args << v.toString();
    const QString input = line.value(QStringLiteral("stdin")).toString();
    const qsizetype at = args.indexOf(QStringLiteral("--append-system-prompt"));
    // Records without this argument carry no system prompt to check. Where it is present, its
    // value is the argument after it.
    if (at < 0) continue;
    if (input.contains(QStringLiteral("Task: review these candidate shorts"))) {
      EXPECT_EQ(args[at + 1], ShortPasses::reviewPrompt() + ShortPasses::reviewFramesNote());
      EXPECT_TRUE(input.contains(QStringLiteral("Frames of candidate 1:")));
      EXPECT_TRUE(input.contains(QStringLiteral("After this text come the frame sheets")));
      EXPECT_TRUE(args.contains(QStringLiteral("--input-format")));
      reviewWithFrames = true;
    }
    if (input.contains(QStringLiteral("Task: put these shorts"))) {
      EXPECT_TRUE(input.contains(QStringLiteral("Frames of short 1:")));
      rankWithFrames = true;
    }
  }
  // Without these two flags the test would also pass if no review or rank call had been recorded
  // at all.
  EXPECT_TRUE(reviewWithFrames);
  EXPECT_TRUE(rankWithFrames);
  // The folder that held the sheets is gone once the run has returned.
  EXPECT_TRUE(QDir(temp).entryList({QStringLiteral("pellavo-kare-*")}, QDir::Dirs).isEmpty());
}

TEST_F(ShortPassRunTest, WithoutSheetsTheReviewPromptStandsAlone) {
  script();
  // `run()` sets no frame source, so no sheets are made.
  ASSERT_TRUE(ShortPasses::runPasses(run()));
  for (const QJsonObject& line : pellavo::test::readRecord(record())) {
    QStringList args;
    for (const QJsonValue& v : line.value(QStringLiteral("args")).toArray()) args << v.toString();
    const qsizetype at = args.indexOf(QStringLiteral("--append-system-prompt"));
    if (at >= 0 && line.value(QStringLiteral("stdin")).toString().startsWith(QStringLiteral("Task: review"))) {
      // Without sheets the prompt must not carry the note about frames, which would speak of
      // pictures the call does not bring.
      EXPECT_EQ(args[at + 1], ShortPasses::reviewPrompt());
    }
  }
}

}  // namespace
}  // namespace pellavo::shorts
