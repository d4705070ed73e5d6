// Scores, the lines the model reads, the glossary, candidates of picks, the
// strict reading of a design answer and the creator's taste.

#include "shorts/finder/ShortAI.h"

#include "support/Defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo::shorts {
namespace {

// The word count comes from splitting at single spaces, so a double space in a test text would
// count as an extra word.
ShortFinder::Sentence sentence(double start, double end, const char* text, bool cont = false) {
  const QString t = QString::fromUtf8(text);
  return {start, end, t, static_cast<int>(t.split(QLatin1Char(' ')).size()), cont};
}

// A score s from 1 to 5 earns (s − 1) / 4 of its weight, and the weights 1.4, 1, 0.8 and 0.8 add
// up to 4. All threes therefore earn half of 92, which is 46. The bonus is added after that, and
// the result is held between 1 and 99.
TEST(ShortAIScores, ScoreAndClampFollowTheWeights) {
  struct Case {
    int hook, standalone, payoff, value;
    double bonus;
    int expected;
  };
  const std::vector<Case> cases{
      {1, 1, 1, 1, 0, 1},     // nothing earns the floor, never 0
      {5, 5, 5, 5, 0, 92},    // 92 × (1.4 + 1 + 0.8 + 0.8) / 4
      {5, 5, 5, 5, 7, 99},    // capped
      {9, 0, -3, 12, 0, 51},  // 5, 1, 1, 5: 92 × 2.2 / 4 = 50.6
      {3, 3, 3, 3, 0.5, 47},  // 46 + 0.5 rounds away from zero
      {2, 1, 1, 1, 0, 8},     // 8.05
      {1, 1, 1, 1, -10, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShortAI::score(c.hook, c.standalone, c.payoff, c.value, c.bonus), c.expected)
        << c.hook << c.standalone << c.payoff << c.value << " + " << c.bonus;
  EXPECT_EQ(ShortAI::clampScores({0, 1, 3, 5, 6, -2}), (std::vector<int>{1, 1, 3, 5, 5, 1}));
  EXPECT_EQ(ShortAI::nonEmpty({QString(), QStringLiteral("a"), QString(), QStringLiteral("b")}),
            (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  // Sorting before the comparison makes the check independent of the order shuffled leaves; what
  // counts is that no element is lost or doubled.
  std::vector<int> list{1, 2, 3, 4, 5, 6, 7, 8};
  ShortAI::shuffled(list);
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Ranges are inclusive pairs of zero-based sentence indexes, and the bonus stops at 7. A creator's
// clip request is worth 3 here and a reaction sound 2. An effect gives 3 in the picks test below,
// which leaves 4 of the 12 points for the support and the chat burst together.
TEST(ShortAIScores, EvidenceBonusCountsSignalsInsideAndAClipRequestJustAfter) {
  const QStringList all{QStringLiteral("⟨efekt: konfeti · bağış: a ₺5 · sohbet ×3.0 · 5 kişi · yayıncı: klip dedi · ses: kahkaha⟩")};
  EXPECT_EQ(ShortAI::evidenceBonus(all, {{0, 0}}), 7);  // 12 points, capped
  const QStringList spread{QString(), QString(), QStringLiteral("⟨yayıncı: klip dedi⟩"), QString(), QString(),
                           QStringLiteral("⟨ses: alkış⟩")};
  EXPECT_EQ(ShortAI::evidenceBonus(spread, {{0, 1}}), 3);  // the sentence right after counts
  EXPECT_EQ(ShortAI::evidenceBonus(spread, {{0, 0}}), 3);  // and two after
  // The request at 2 follows the first range, and the applause at 5 lies inside the second: 3 + 2
  // = 5.
  EXPECT_EQ(ShortAI::evidenceBonus(spread, {{0, 0}, {5, 5}}), 5);
  const QStringList late{QString(), QString(), QString(), QStringLiteral("⟨yayıncı: klip dedi⟩")};
  EXPECT_EQ(ShortAI::evidenceBonus(late, {{0, 0}}), 0);  // three after does not
  // A request by viewers counts as well, here together with a subscription.
  EXPECT_EQ(ShortAI::evidenceBonus({QStringLiteral("⟨\"klip\" denildi · abonelik: b⟩")}, {{0, 0}}), 5);
}

// The wrong text may span several words, so fixes run over the line rather than word by word.
// Whitespace is tidied along the way: the double space after "bugün" becomes one, and a line that
// no fix matches is still trimmed and collapsed.
TEST(ShortAIText, FixesApplyToAWholeLine) {
  const std::vector<ShortAI::Fix> fixes{{QStringLiteral("pella vo"), QStringLiteral("Pellavo")},
                                        {QStringLiteral("ob s"), QStringLiteral("OBS Studio")}};
  EXPECT_EQ(ShortAI::applyFixesToText(fixes, QStringLiteral("bugün  pella vo ile ob s açtık")),
            QStringLiteral("bugün Pellavo ile OBS Studio açtık"));
  EXPECT_EQ(ShortAI::applyFixesToText(fixes, QStringLiteral("  hiç   eşleşme yok ")), QStringLiteral("hiç eşleşme yok"));
  EXPECT_EQ(ShortAI::applyFixesToText({}, QString()), QString());
}

// Three sentences cover the forms of a line: a visual note, a signal and a continued sentence. Ids
// start at 1, although the sentences are indexed from 0. The effect at 61 s lands on the sentence
// that starts at 60.
TEST(ShortAIText, TranscriptLinesCarryIdsTimesSignalsAndNotes) {
  ShortFinder::Input in;
  in.duration = 130;
  in.momentLog = {{61, QStringLiteral("konfeti")}};
  VisualTrack track;
  // One frame per second with the same picture throughout. The first line gets a note, while the
  // exact comparisons below show that the other two get none.
  for (int t = 0; t < 130; ++t) {
    VisualTrack::Frame f;
    f.t = t;
    f.screen = 0.9;
    track.frames.push_back(f);
  }
  in.visual = track;
  // The end of 64.96 tests rounding to tenths: it must carry into the minute's seconds as 01:05.0,
  // not 01:04.10.
  const std::vector<ShortFinder::Sentence> s{sentence(0, 4.2, "Merhaba."), sentence(60, 64.96, "Bakın burada"),
                                             sentence(65.5, 70, "devam ediyor", true)};
  const ShortAI::Transcript t = ShortAI::transcript(s, in);
  ASSERT_EQ(t.lines.size(), 3);
  // The prefix stops at the opening bracket, so the wording of the note can change without
  // breaking this test.
  EXPECT_TRUE(t.lines[0].startsWith(QStringLiteral("1 [00:00.0–00:04.2] Merhaba. ⟦"))) << t.lines[0].toStdString();
  EXPECT_EQ(t.lines[1], QStringLiteral("2 [01:00.0–01:05.0] Bakın burada ⟨efekt: konfeti⟩"));
  EXPECT_EQ(t.lines[2], QStringLiteral("3 [01:05.5–01:10.0] …devam ediyor"));
  // Sentences without signals keep an empty text, so the list can be indexed by sentence.
  EXPECT_EQ(t.signalTexts, (QStringList{QString(), QStringLiteral("⟨efekt: konfeti⟩"), QString()}));
}

// 3725 s is 62 minutes and 5 seconds: the length has no hours field. With the automatic genre the
// content type line is left out altogether, which the exact comparison proves.
TEST(ShortAIText, VideoBlockNamesTheGenreOnlyWhenSet) {
  EXPECT_EQ(ShortAI::videoBlock(QStringLiteral("Yayın"), QStringLiteral("tr"), ShortGenre::auto_, 3725),
            QStringLiteral("<video>\ntitle: Yayın\nlanguage: tr\nlength: 62:05.0\n</video>\n"));
  EXPECT_TRUE(ShortAI::videoBlock({}, {}, ShortGenre::gaming, 1)
                  .contains(QStringLiteral("\ncontent type (set by the creator): gaming stream\n")));
}

// OBS leads with one capitalized hit in the title and two on screen, then iPhone with one in each.
// The rest occur once and keep the order in which they appear, title first. A capital inside the
// word is enough for iPhone, and H264 passes with its digits, while "15", "Ab" and the lower-case
// words stay out.
TEST(ShortAIText, GlossaryKeepsNameLikeWordsCommonestFirst) {
  ShortFinder::Input in;
  VisualTrack track;
  track.texts = {{1, {QStringLiteral("OBS ayarları"), QStringLiteral("iPhone 15 Pro")}},
                 {5, {QStringLiteral("obs ile"), QStringLiteral("H264 kodlayıcı")}},
                 {9, {QStringLiteral("OBS Studio"), QStringLiteral("Ab ve ok")}}};
  in.visual = track;
  const QStringList terms = ShortAI::glossary(QStringLiteral("Pellavo ile OBS karşılaştırması: iPhone"), in);
  EXPECT_EQ(terms, (QStringList{QStringLiteral("OBS"), QStringLiteral("iPhone"), QStringLiteral("Pellavo"),
                                QStringLiteral("Pro"), QStringLiteral("H264"), QStringLiteral("Studio")}));
  ShortFinder::Input many;
  VisualTrack names;
  // Thirty different names that occur once each, so nothing but the cap of 15 can shorten the
  // list.
  for (int i = 0; i < 30; ++i) names.texts.push_back({double(i), {QStringLiteral("Ad%1x").arg(i)}});
  many.visual = names;
  EXPECT_EQ(ShortAI::glossary({}, many).size(), 15);
  EXPECT_TRUE(ShortAI::glossary(QStringLiteral("küçük harfli başlık"), {}).isEmpty());
}

// Picked holds zero-based sentence indexes and makeCandidate turns them into seconds. A quarter
// second of room follows the last word of each segment, limited by the next sentence and by the
// duration. The cold open gets no such room: it stays at 30 to 39.95.
TEST(ShortAIText, APickBecomesACandidateInSeconds) {
  ShortFinder::Input in;
  in.duration = 40.1;
  // At 21 s this falls into the second segment, 20 to 40.1, and so gives the candidate its support
  // flag.
  in.supportLog = {{21, QStringLiteral("can"), QStringLiteral("tip"), {}}};
  const std::vector<ShortFinder::Sentence> s{sentence(0, 9, "pella vo açılışı"), sentence(10, 19, "iki"),
                                             sentence(20, 29, "üç"), sentence(30, 39.95, "dört")};
  ShortAI::Picked p;
  p.start = 1;
  p.end = 3;
  p.coldOpen = 3;
  p.title = QStringLiteral("Başlık");
  p.hook = QStringLiteral("Kanca");
  p.tag = QStringLiteral("story");
  p.description = QStringLiteral("Açıklama");
  p.score = 64;
  p.subscores = {4, 3, 3, 4};
  p.segments = {{0, 0}, {2, 3}};
  const ShortFinder::Candidate c =
      ShortAI::makeCandidate(p, s, in, {{QStringLiteral("pella vo"), QStringLiteral("Pellavo")}});
  EXPECT_FALSE(c.id.isNull());
  EXPECT_DOUBLE_EQ(c.start, 10);
  EXPECT_DOUBLE_EQ(c.end, 40.1);  // 39.95 + 0.25, held to the duration
  // The first segment ends at 9 + 0.25, as the next sentence starts only at 10. The second runs
  // into the end of the recording.
  EXPECT_EQ(c.segments, (std::vector<std::vector<double>>{{0, 9.25}, {20, 40.1}}));
  EXPECT_EQ(c.coldStart, 30);
  EXPECT_EQ(c.coldEnd, 39.95);
  EXPECT_EQ(c.score, 64);
  // The signal is the score divided by 100.
  EXPECT_DOUBLE_EQ(c.signal, 0.64);
  EXPECT_EQ(c.kind, QStringLiteral("story"));
  EXPECT_EQ(c.postText, QStringLiteral("Açıklama"));
  // The text follows the segments, so "iki" from the skipped sentence is absent, and the fix has
  // been applied.
  EXPECT_EQ(c.text, QStringLiteral("Pellavo açılışı üç dört"));
  EXPECT_EQ(c.flags, QStringList{QStringLiteral("support")});
  // The support flag gives the first text. The subscores of 4 for hook and value give the other
  // two, while the 3s for standalone and payoff add nothing.
  EXPECT_EQ(c.signalSummary(), (QStringList{QStringLiteral("Destek geldi"), QStringLiteral("Güçlü açılış"),
                                            QStringLiteral("Değerli içerik")}));
  // Sentences a tenth of a second apart: the room after the last word stops where the next one starts.
  const std::vector<ShortFinder::Sentence> close{sentence(0, 4.9, "bir"), sentence(5, 9.9, "iki"),
                                                 sentence(10, 14.9, "üç")};
  ShortAI::Picked q;
  q.start = 0;
  q.end = 1;
  // 9.9 + 0.25 would be 10.15, but the next sentence starts at 10. The duration of 40.1 plays no
  // part here.
  EXPECT_DOUBLE_EQ(ShortAI::makeCandidate(q, close, in, {}).end, 10);
}

// The sample holds an unknown key, "extra", which must be ignored: strictness concerns the keys
// that are needed and their types, not additions.
TEST(ShortAIDesign, AnswersDecodeStrictlyWithEitherKeyStyle) {
  const QByteArray good = R"({"clips":[{"parts":[{"start":2,"end":4}],"story":"a → b","title":"T","hook_text":"H",
      "reason":"R","tag":"tip","hook":4,"standalone":3,"payoff":5,"value":2,"extra":true}]})";
  const auto answer = ShortAI::decodeDesign(good);
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->clips.size(), 1u);
  EXPECT_EQ(answer->clips[0].hookText, QStringLiteral("H"));
  EXPECT_EQ(answer->clips[0].parts, (std::vector<ShortAI::DesignAnswer::Part>{{2, 4}}));
  QByteArray camel = good;
  camel.replace("hook_text", "hookText");
  // Both spellings of the key must give equal answers, not merely decode.
  EXPECT_EQ(ShortAI::decodeDesign(camel), answer);
  // Each pair spoils one thing in the good answer. If a search text no longer matched the sample,
  // the answer would stay valid and the expectation would fail, so an outdated pair shows itself.
  for (const auto& [from, to] : std::vector<std::pair<QByteArray, QByteArray>>{
           {"\"hook_text\":\"H\",", ""},                 // a missing key
           {"\"hook\":4", "\"hook\":\"4\""},             // a number as text
           {"\"value\":2", "\"value\":2.5"},             // not a whole number
           {"\"title\":\"T\"", "\"title\":null"},        // null
           {"[{\"start\":2,\"end\":4}]", "{}"},          // an object for a list
       }) {
    QByteArray bad = good;
    bad.replace(from, to);
    EXPECT_FALSE(ShortAI::decodeDesign(bad)) << bad.toStdString();
  }
  EXPECT_FALSE(ShortAI::decodeDesign("not json"));
  EXPECT_FALSE(ShortAI::decodeDesign("[]"));
  // An answer without clips is valid and differs from a failed decode.
  EXPECT_EQ(ShortAI::decodeDesign(R"({"clips":[]})"), ShortAI::DesignAnswer{});
  EXPECT_TRUE(ShortAI::designSchema().startsWith(QStringLiteral("{\"type\":\"object\",\"additionalProperties\":false")));
  EXPECT_FALSE(ShortAI::designSchema().contains(QLatin1Char(' ')));
  // Guards how the prompt is put together: the reading guide appears once, and its notes on
  // misheard words and on visual notes meet at a single line break.
  EXPECT_EQ(ShortAI::designPrompt().count(QStringLiteral("How to read the data:")), 1);
  EXPECT_TRUE(ShortAI::designPrompt().contains(QStringLiteral("misheard.\n- Visual notes ⟦…⟧")));
}

// The scores are 3 unless the hook is given, so clips in a test differ by their parts and, where
// needed, by the hook alone.
ShortAI::DesignAnswer::Clip clip(std::vector<ShortAI::DesignAnswer::Part> parts, int64_t hook = 3) {
  ShortAI::DesignAnswer::Clip c;
  c.parts = std::move(parts);
  c.title = QStringLiteral("T");
  c.hookText = QStringLiteral("H");
  c.reason = QStringLiteral("R");
  c.tag = QStringLiteral("tip");
  c.hook = hook;
  c.standalone = 3;
  c.payoff = 3;
  c.value = 3;
  return c;
}

// Answers number sentences from 1 and picks from 0, so each expected index is one lower than in
// the clip. Sentences start 5 s apart and last 4.5 s, which makes lengths easy to work out: 12 to
// 15 run from 55 to 74.5 s. That is 19.5 s, under the minimum of 20 but kept, because the limit
// applied is 0.7 × 20 = 14.
TEST(ShortAIDesign, ClipsBecomePicksWithTeasersJoinedPartsAndTheLengthWindow) {
  std::vector<ShortFinder::Sentence> s;
  for (int i = 0; i < 20; ++i) s.push_back(sentence(i * 5.0, i * 5.0 + 4.5, "söz"));
  QStringList texts(20, QString());
  // Index 3 lies inside the first pick, 1 to 5, which is where its bonus of 3 comes from.
  texts[3] = QStringLiteral("⟨efekt: an⟩");
  ShortAI::DesignAnswer answer;
  answer.clips = {
      clip({{9, 9}, {2, 4}, {5, 6}}),  // a short late line first: the teaser; 2–4 and 5–6 touch and join
      clip({{1, 1}}),                  // 4.5 s: under 0.7 × 20
      clip({{30, 31}, {-1, 2}}),       // nothing valid
      clip({{12, 15}}, 5),
      clip({{13, 16}}, 2),  // the same moment, scored lower: dropped
  };
  // The first pick scores 46 + 3 = 49 and the second 62, yet the first stays in front: the result
  // is not sorted by score.
  const auto picks = ShortAI::picksFromDesign(answer, s, texts, 20, 60);
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks[0].start, 1);
  EXPECT_EQ(picks[0].end, 5);
  EXPECT_EQ(picks[0].coldOpen, 8);
  EXPECT_EQ(picks[0].segments, (std::vector<std::pair<int, int>>{{1, 5}}));
  EXPECT_EQ(picks[0].score, ShortAI::score(3, 3, 3, 3, 3));
  EXPECT_EQ(picks[0].hook, QStringLiteral("H"));
  EXPECT_EQ(picks[0].why, QStringLiteral("R"));
  // A design answer carries no description, so the pick leaves it empty.
  EXPECT_TRUE(picks[0].description.isEmpty());
  EXPECT_EQ(picks[1].start, 11);
  EXPECT_EQ(picks[1].subscores, (std::vector<int>{5, 3, 3, 3}));
}

class ShortTasteTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Must stay below dir: members are initialized in order of declaration and this one needs the
  // directory's path. Destruction runs in reverse, so the directory is removed last. Each test
  // gets a new fixture and so starts with nothing stored.
  Defaults defaults{dir.filePath(QStringLiteral("defaults.json")), {}};

  static ShortFinder::Candidate candidate(const QString& title) {
    ShortFinder::Candidate c;
    c.title = title;
    c.kind = QStringLiteral("tip");
    c.why = QStringLiteral("neden");
    return c;
  }
};

// After 30 records the list holds 29 down to 6. Recording 29 again replaces its entry instead of
// adding one, so 6 is still the last of 24.
TEST_F(ShortTasteTest, NewestFirstOnePerTitleAtMostTwentyFour) {
  EXPECT_TRUE(ShortTaste::load(defaults).empty());
  for (int i = 0; i < 30; ++i) ShortTaste::record(candidate(QStringLiteral("kısa %1").arg(i)), i % 2 == 0, defaults, {});
  ShortTaste::record(candidate(QStringLiteral("kısa 29")), std::nullopt, defaults, {});
  const auto taste = ShortTaste::load(defaults);
  ASSERT_EQ(taste.size(), 24u);
  EXPECT_EQ(taste[0], (ShortAI::Taste{QStringLiteral("kısa 29"), QStringLiteral("tip"), QStringLiteral("neden"), std::nullopt}));
  EXPECT_EQ(taste[1].title, QStringLiteral("kısa 28"));
  // Even numbers were recorded as liked, and the verdict survives the round trip through the
  // store.
  EXPECT_EQ(taste[1].liked, true);
  EXPECT_EQ(taste[23].title, QStringLiteral("kısa 6"));
  ShortTaste::forget(candidate(QStringLiteral("kısa 28")), defaults);
  EXPECT_EQ(ShortTaste::load(defaults).size(), 23u);
  EXPECT_EQ(ShortTaste::load(defaults)[1].title, QStringLiteral("kısa 27"));
}

TEST_F(ShortTasteTest, AShortRunWritesNothingAndAnUnreadableValueIsKept) {
  // The argument begins with "--short", which is enough for record to return before it reads or
  // writes anything.
  ShortTaste::record(candidate(QStringLiteral("a")), true, defaults, {QStringLiteral("--shorts-lab")});
  EXPECT_FALSE(defaults.contains(QStringLiteral("shorts.taste")));
  // A number as the title makes the list undecodable while it is still valid JSON. load then shows
  // nothing, and both record and forget must leave the value exactly as it was.
  const QJsonArray odd{QJsonObject{{QStringLiteral("title"), 5}}};
  ASSERT_TRUE(defaults.set(QStringLiteral("shorts.taste"), odd).ok());
  EXPECT_TRUE(ShortTaste::load(defaults).empty());
  ShortTaste::record(candidate(QStringLiteral("b")), false, defaults, {});
  ShortTaste::forget(candidate(QStringLiteral("b")), defaults);
  EXPECT_EQ(defaults.value(QStringLiteral("shorts.taste")), QJsonValue(odd));
}

}  // namespace
}  // namespace pellavo::shorts

namespace pellavo::shorts {
namespace {

// Wraps a fragment of the answer as one stream line. The fragment travels as a JSON string, so it
// may break off anywhere, and the serializer escapes its quotes.
QByteArray delta(const QString& json) {
  const QJsonObject line{{QStringLiteral("type"), QStringLiteral("stream_event")},
                         {QStringLiteral("event"),
                          QJsonObject{{QStringLiteral("type"), QStringLiteral("content_block_delta")},
                                      {QStringLiteral("delta"), QJsonObject{{QStringLiteral("type"), QStringLiteral("input_json_delta")},
                                                                            {QStringLiteral("partial_json"), json}}}}}};
  return QJsonDocument(line).toJson(QJsonDocument::Compact);
}

// The reader gathers the fragments across calls, and each result counts over the text so far, not
// just the latest piece. The stage set on the reader comes back in the results.
TEST(ShortAIStream, PartialAnswersCountTitledItemsAndFixes) {
  ShortAI::StreamReader reader;
  reader.info.stage = 1;
  const QByteArray thinking =
      R"({"type":"stream_event","event":{"type":"content_block_start","content_block":{"type":"thinking"}}})";
  EXPECT_TRUE(ShortAI::readStreamLine(thinking, reader)->thinking);
  // Lines that yield nothing: an empty one, another type, an event without its body, and one that
  // mentions stream_event but is not JSON.
  for (const QByteArray& skipped : {QByteArray(), QByteArray(R"({"type":"result","result":"x"})"),
                                    QByteArray(R"({"type":"stream_event"})"), QByteArray("\"stream_event\" {")})
    EXPECT_FALSE(ShortAI::readStreamLine(skipped, reader)) << skipped.toStdString();
  // Escaped quotes inside the title must not end it early. An item counts once its title is whole,
  // even though the clip is still open.
  auto s = ShortAI::readStreamLine(delta(QStringLiteral(R"({"clips":[{"title":"Bir \"alıntı\"","parts")")), reader);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->thinking);
  EXPECT_EQ(s->items, 1);
  EXPECT_EQ(s->title, QStringLiteral("Bir \"alıntı\""));
  s = ShortAI::readStreamLine(delta(QStringLiteral(R"(:[]},{"title": "İki)")), reader);
  EXPECT_EQ(s->items, 1);  // the second title is not whole yet
  // The opening quote closes the second title, so the count rises to 2. The second fix counts
  // although it has no "right" yet, and the space before its colon must not matter.
  s = ShortAI::readStreamLine(delta(QStringLiteral(R"("}],"fixes":[{"wrong":"a","right":"b"},{"wrong" :"c")")), reader);
  EXPECT_EQ(s->items, 2);
  EXPECT_EQ(s->title, QStringLiteral("İki"));
  EXPECT_EQ(s->fixes, 2);
  EXPECT_EQ(s->stage, 1);
}

// combineStreams also changes the readers: it remembers the title it showed last, so repeated
// calls with the same input give different titles. The order of the calls below therefore matters.
TEST(ShortAIStream, AStageCombinesItsReadersAndMovesTheTitleOn) {
  ShortAI::Readers readers;
  EXPECT_EQ(ShortAI::combineStreams(readers, 1), ShortAI::Stream{});
  const auto add = [&](int stage, int items, std::optional<QString> title, bool thinking = false) {
    auto r = std::make_shared<ShortAI::StreamReader>();
    // The fields are final, thinking, items, fixes, title and stage. Each reader brings one fix,
    // so the sum of fixes tells how many readers were combined.
    r->info = {stage == 2, thinking, items, 1, std::move(title), stage};
    readers.list.push_back({stage, r});
  };
  // Belongs to stage 0: its 9 items and its title must not show up in stage 1.
  add(0, 9, QStringLiteral("harita"));
  add(1, 0, std::nullopt, true);
  add(1, 0, std::nullopt);
  ShortAI::Stream s = ShortAI::combineStreams(readers, 1);
  EXPECT_TRUE(s.thinking);
  EXPECT_EQ(s.items, 0);
  EXPECT_EQ(s.fixes, 2);
  EXPECT_FALSE(s.title);
  add(1, 2, QStringLiteral("A"));
  add(1, 2, QStringLiteral("B"));
  s = ShortAI::combineStreams(readers, 1);
  EXPECT_EQ(s.items, 4);
  EXPECT_FALSE(s.thinking);  // items are in, however many still think
  EXPECT_EQ(s.title, QStringLiteral("B"));
  // Two titles alternate: A follows B, then B returns.
  EXPECT_EQ(ShortAI::combineStreams(readers, 1).title, QStringLiteral("A"));  // B was shown: the next newest
  EXPECT_EQ(ShortAI::combineStreams(readers, 1).title, QStringLiteral("B"));
  add(2, 1, QStringLiteral("R"));
  EXPECT_TRUE(ShortAI::combineStreams(readers, 2).final);
  EXPECT_FALSE(ShortAI::combineStreams(readers, 1).final);
}

// The order of the engines is fixed and does not follow the installs: codex is given first, yet
// claude leads. An unknown sign-in state still counts as available and only an explicit false
// removes an agent. The device is always there and comes last.
TEST(ShortAIEngines, InstalledAgentsNotSignedOutThenTheDevice) {
  const auto install = [](AgentKind kind, std::optional<bool> signedIn) {
    AgentInstall i;
    i.kind = kind;
    i.path = QStringLiteral("/usr/bin/") + toString(kind);
    i.signedIn = signedIn;
    return i;
  };
  EXPECT_EQ(availableShortEngines({}), std::vector<ShortEngine>{ShortEngine::device});
  EXPECT_EQ(availableShortEngines({install(AgentKind::codex, std::nullopt), install(AgentKind::claude, true)}),
            (std::vector<ShortEngine>{ShortEngine::claude, ShortEngine::codex, ShortEngine::device}));
  EXPECT_EQ(availableShortEngines({install(AgentKind::claude, false), install(AgentKind::codex, true)}),
            (std::vector<ShortEngine>{ShortEngine::codex, ShortEngine::device}));
}

}  // namespace
}  // namespace pellavo::shorts
