// Prompts, schemas, the strict reading of answers, the stream reader and the
// task texts of the passes.

#include "shorts/passes/ShortPasses.h"
#include "shorts/passes/tests/PassFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace pellavo::shorts {
namespace {

using test::expectGolden;
using test::PassFixture;

// Counts overlapping matches too, as QString::count does, so a result of 1 means the piece stands
// in the text exactly once.
qsizetype occurrences(const QString& text, const QString& piece) { return text.count(piece); }

TEST(ShortPassPrompts, GuidesAppearOnceJoinedByOneLineBreakAndRankHasNone) {
  const QString data = QString::fromUtf8(ShortAI::dataGuide()), visual = QString::fromUtf8(ShortAI::visualGuide());
  // The three long prompts share both guides, so the same checks run over each. A count of 1
  // catches a guide that was left out as well as one pasted in twice, and the joined string pins
  // the order: data guide, one line break, visual guide.
  for (const QString* prompt : {&ShortPasses::mapPrompt(), &ShortPasses::designPrompt(), &ShortPasses::reviewPrompt()}) {
    EXPECT_EQ(occurrences(*prompt, data), 1);
    EXPECT_EQ(occurrences(*prompt, visual), 1);
    EXPECT_TRUE(prompt->contains(data + QLatin1Char('\n') + visual));
    // Each role ends with one blank line right before the data guide.
    EXPECT_TRUE(prompt->contains(QStringLiteral(".\n\nHow to read the data:\n")));
    // Three line breaks in a row would mean two blank lines. This catches a piece that ends with
    // its own break being joined to one that also starts with a break.
    EXPECT_FALSE(prompt->contains(QStringLiteral("\n\n\n")));
  }
  EXPECT_FALSE(ShortPasses::rankPrompt().contains(QStringLiteral("How to read the data")));
  EXPECT_FALSE(ShortPasses::rankPrompt().contains(QStringLiteral("Visual notes")));
  EXPECT_EQ(ShortPasses::rankPrompt().count(QLatin1Char('\n')), 1);  // two paragraphs
  // The scoring guide starts on a fresh paragraph after the rules.
  EXPECT_TRUE(ShortPasses::reviewPrompt().contains(QStringLiteral("\n\nWhat makes a clip work.")));
  EXPECT_TRUE(ShortPasses::mapPrompt().contains(QStringLiteral("\n\nThe map:\n")));
  EXPECT_FALSE(ShortPasses::mapPrompt().contains(QStringLiteral("What makes a clip work.")));
  // The note carries its own leading blank line, so it can be put straight after a prompt without
  // a separator. The next check makes sure the plain review prompt does not already claim that
  // pictures are attached.
  EXPECT_TRUE(ShortPasses::reviewFramesNote().startsWith(QStringLiteral("\n\nYou also SEE every candidate")));
  EXPECT_FALSE(ShortPasses::reviewPrompt().contains(QStringLiteral("You also SEE")));
  // The prompt has to explain the same two marks that the review task writes, ► before a
  // candidate's sentences and ‖ around a cut. If one of them changes, the other must follow; the
  // ReviewJobs test checks the task side.
  EXPECT_TRUE(ShortPasses::reviewPrompt().contains(QStringLiteral("sentences marked ►, cuts between parts marked ‖")));
}

TEST(ShortPassSchemas, TextsAreCompactAndOrdered) {
  // Compared as raw text, not as parsed JSON, so the order of the keys counts as well as their
  // content. The adjacent literals join into one string with nothing between them.
  EXPECT_EQ(ShortPasses::rankSchema(),
            QStringLiteral(R"({"type":"object","additionalProperties":false,"required":["order","verdicts"],"properties":)"
                           R"({"order":{"type":"array","items":{"type":"integer"}},"verdicts":{"type":"array","items":)"
                           R"({"type":"object","additionalProperties":false,"required":["short","publish","same_as"],)"
                           R"("properties":{"short":{"type":"integer"},"publish":{"type":"boolean"},"same_as":)"
                           R"({"type":"integer"}}}}}})"));
  // The single pass sends the same design schema.
  EXPECT_EQ(ShortPasses::designSchema(), ShortAI::designSchema());
  expectGolden(QStringLiteral("map-schema.json"), ShortPasses::mapSchema());
  expectGolden(QStringLiteral("review-schema.json"), ShortPasses::reviewSchema());
  for (const QString* schema : {&ShortPasses::mapSchema(), &ShortPasses::designSchema(), &ShortPasses::reviewSchema(),
                                &ShortPasses::rankSchema()}) {
    EXPECT_TRUE(QJsonDocument::fromJson(schema->toUtf8()).isObject());
    // No space is allowed anywhere, not just between tokens, so a property name or enum value with
    // a space in it would fail here too.
    EXPECT_FALSE(schema->contains(QLatin1Char(' ')));
  }
  EXPECT_TRUE(ShortPasses::mapSchema().contains(
      QStringLiteral(R"("content_type":{"type":"string","enum":["tutorial","talk","gaming","chatting","vlog","other"]})")));
  EXPECT_TRUE(ShortPasses::reviewSchema().contains(QStringLiteral(R"("verdict":{"type":"string","enum":["keep","drop"]})")));
}

// Builds an answer holding one complete review, then takes away the key named by `without`, and
// only after that lays the keys of `extra` over it. A key in both base and `extra` ends up with
// the value from `extra`. An empty `extra` parses to an empty object and changes nothing, which is
// why review({}) gives the complete review.
QByteArray review(const QString& extra, const QString& without = {}) {
  QJsonObject r = QJsonDocument::fromJson(R"({"candidate":1,"about":"a","dangling":[],"verdict":"keep","start":2,"end":9,
      "cold_open":-1,"first_line_hook":4,"teaser_clear":0,"hook":4,"standalone":5,"payoff":4,"value":3,"reason":"r",
      "tag":"tip","title":"t","hook_text":"h","description":"d","hashtags":["css"],"keywords":["rem"]})")
                      .object();
  // Removing comes before inserting, so a call can swap a key for its other spelling: drop
  // cold_open, add coldOpen, and the review has just the camel-case one.
  if (!without.isEmpty()) r.remove(without);
  const QJsonObject more = QJsonDocument::fromJson(extra.toUtf8()).object();
  for (auto it = more.begin(); it != more.end(); ++it) r.insert(it.key(), it.value());
  return QJsonDocument(QJsonObject{{QStringLiteral("reviews"), QJsonArray{r}}}).toJson(QJsonDocument::Compact);
}

TEST(ShortPassDecoding, StrictTypesCamelKeysAndIgnoredExtras) {
  // Mixes a camel-case hookText with an unknown nested "extra" object. Decoding must accept the
  // first and pass over the second.
  const QByteArray clip =
      R"({"clips":[{"parts":[{"start":3,"end":9}],"story":"s","title":"t","hookText":"h","reason":"r","tag":"tip",
          "hook":4,"standalone":4,"payoff":4,"value":4,"extra":{"x":1}}]})";
  const std::optional<ShortPasses::DesignAnswer> d = ShortPasses::decodeDesign(clip);
  ASSERT_TRUE(d);
  // The single pass reads design answers on its own; both readers must agree.
  for (const QByteArray& bytes :
       {clip, QByteArray(R"({"clips":[]})"), QByteArray(R"({"clips":[{"parts":[]}]})"),
        QByteArray(R"({"clips":[{"parts":[{"start":1,"end":2}],"story":"s","title":"t","hook_text":"h","reason":"r",)"
                   R"("tag":"tip","hook":4,"standalone":4,"payoff":4,"value":"4"}]})"),
        QByteArray(R"({"clips":[{"parts":[{"start":1.5,"end":2}],"story":"s","title":"t","hook_text":"h","reason":"r",)"
                   R"("tag":"tip","hook":4,"standalone":4,"payoff":4,"value":4}]})")})
    EXPECT_EQ(ShortPasses::decodeDesign(bytes), ShortAI::decodeDesign(bytes)) << bytes.toStdString();
  EXPECT_EQ(d->clips.at(0).hookText, QStringLiteral("h"));
  // Start and end differ, so a reader that swapped them would be caught.
  EXPECT_EQ(d->clips.at(0).parts.at(0), (ShortPasses::DesignAnswer::Part{3, 9}));

  struct Case {
    const char* name;
    QByteArray bytes;
    bool decodes;
  };
  // Each row changes one thing, so a failure points at one rule. Types are strict: null, a number
  // in quotes, or 2.5 for an integer is refused, and so is a missing key. The set of allowed words
  // is not checked while decoding, so the verdict "maybe" passes and whoever uses the answer has
  // to deal with it. Empty lists and an empty topic are fine.
  const Case cases[] = {
      {"complete review", review({}), true},
      {"camel-case keys", review(R"({"coldOpen":3})", QStringLiteral("cold_open")), true},
      {"verdict outside keep/drop still decodes", review(R"({"verdict":"maybe"})"), true},
      {"missing keywords", review({}, QStringLiteral("keywords")), false},
      {"null field", review(R"({"title":null})"), false},
      {"number as text", review(R"({"hook":"4"})"), false},
      {"fraction for an integer", review(R"({"start":2.5})"), false},
      {"text inside a text list", review(R"({"hashtags":[1]})"), false},
      {"map without threads and fixes",
       R"({"content_type":"talk","topic":"","chapters":[],"moments":[],"threads":[],"fixes":[]})", true},
      {"map thread without payoff",
       R"({"content_type":"talk","topic":"","chapters":[],"moments":[],"threads":[{"setup":{"start":1,"end":2},"what":""}],"fixes":[]})",
       false},
      {"rank", R"({"order":[2,1],"verdicts":[{"short":1,"publish":true,"same_as":0}]})", true},
      {"rank publish as text", R"({"order":[2,1],"verdicts":[{"short":1,"publish":"true","same_as":0}]})", false},
      {"not an object", R"([1,2])", false},
      {"not JSON", "{", false},
  };
  for (const Case& c : cases) {
    // The bytes are parsed once here only to choose the decoder from a top-level key: "reviews",
    // "order" or "topic". The rows [1,2] and { both give an empty object, so they reach the last
    // branch, where all three decoders are tried and all must refuse. A new row needs one of those
    // keys to be sent to a single decoder.
    const QJsonObject o = QJsonDocument::fromJson(c.bytes).object();
    const bool decoded = o.contains(QStringLiteral("reviews"))   ? ShortPasses::decodeReview(c.bytes).has_value()
                         : o.contains(QStringLiteral("order"))   ? ShortPasses::decodeRank(c.bytes).has_value()
                         : o.contains(QStringLiteral("topic"))   ? ShortPasses::decodeMap(c.bytes).has_value()
                                                                 : ShortPasses::decodeReview(c.bytes).has_value() ||
                                                                       ShortPasses::decodeRank(c.bytes).has_value() ||
                                                                       ShortPasses::decodeMap(c.bytes).has_value();
    EXPECT_EQ(decoded, c.decodes) << c.name;
  }
  const auto r = ShortPasses::decodeReview(review(R"({"coldOpen":3})", QStringLiteral("cold_open")));
  ASSERT_TRUE(r);
  // The base review has -1 under cold_open, so 3 can only have come from the camel-case key.
  EXPECT_EQ(r->reviews.at(0).coldOpen, 3);
  const auto rank = ShortPasses::decodeRank(R"({"order":[2,1],"verdicts":[{"short":1,"publish":true,"same_as":2}]})");
  ASSERT_TRUE(rank);
  EXPECT_EQ(rank->verdicts.at(0), (ShortPasses::RankAnswer::Verdict{1, true, 2}));
  const auto map = ShortPasses::decodeMap(
      R"({"content_type":"talk","topic":"k","chapters":[{"start":1,"end":4,"title":"a","role":"intro","summary":"s"}],
          "moments":[],"threads":[{"setup":{"start":1,"end":2},"payoff":{"start":3,"end":4},"what":"w"}],
          "fixes":[{"wrong":"reakt","right":"React"}]})");
  ASSERT_TRUE(map);
  // Setup is 1 to 2 and payoff 3 to 4, so reading one range into the other's place would show.
  EXPECT_EQ(map->threads.at(0).payoff, (ShortPasses::MapAnswer::Range2{3, 4}));
  EXPECT_EQ(map->fixes.at(0).right, QStringLiteral("React"));
}

// Wraps a piece of answer text in the two layers of a streamed line: an outer stream_event holding
// a content_block_delta, whose input_json_delta carries the piece. The piece travels as a JSON
// string, so its quotes are escaped and it need not be complete JSON by itself.
QByteArray delta(const QString& partial) {
  const QJsonObject e{{QStringLiteral("type"), QStringLiteral("content_block_delta")},
                      {QStringLiteral("delta"), QJsonObject{{QStringLiteral("type"), QStringLiteral("input_json_delta")},
                                                           {QStringLiteral("partial_json"), partial}}}};
  return QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("stream_event")}, {QStringLiteral("event"), e}})
      .toJson(QJsonDocument::Compact);
}

TEST(ShortPassStream, ReadersPerStageCombineAndRotateTitles) {
  std::vector<ShortAI::Step> steps;
  std::mutex lock;
  // The handler captures `steps` and `lock` by reference, so both must outlive every reader made
  // from it. The lock keeps the list whole should a reader report from another thread; in this
  // test all lines are fed from one thread.
  const ShortAI::StepHandler progress = [&](const ShortAI::Step& s) {
    std::lock_guard<std::mutex> hold(lock);
    steps.push_back(s);
  };
  auto readers = std::make_shared<ShortAI::Readers>();
  // There is no reader for the codex engine, nor when nobody listens for progress. In both cases
  // an empty handler comes back and nothing is registered, which the check on the list confirms.
  EXPECT_FALSE(ShortPasses::makeStreamReader(1, ShortEngine::codex, progress, readers));
  EXPECT_FALSE(ShortPasses::makeStreamReader(1, ShortEngine::claude, {}, readers));
  EXPECT_TRUE(readers->list.empty());

  const auto map = ShortPasses::makeStreamReader(0, ShortEngine::claude, progress, readers);
  // The outer object is left open on purpose: titles have to be picked up while the answer is
  // still arriving.
  map(delta(R"({"chapters":[{"title":"Giriş"},{"title":"Sorun"}])"));
  std::vector<ShortPasses::LineHandler> design;
  for (int k = 0; k < 3; ++k) design.push_back(ShortPasses::makeStreamReader(1, ShortEngine::claude, progress, readers));
  const auto reviewReader = ShortPasses::makeStreamReader(2, ShortEngine::claude, progress, readers);
  // Readers register in the order they are made: the map at 0, the three designers at 1 to 3, the
  // review at 4. The index checks below rely on that order, and only the review stage counts as
  // final.
  ASSERT_EQ(readers->list.size(), 5u);
  EXPECT_TRUE(readers->list[4].second->info.final);
  EXPECT_FALSE(readers->list[1].second->info.final);

  // Drops what the map reader reported, so the counts below start from zero. The two lines that
  // follow must then add no step at all.
  steps.clear();
  design[0](QByteArray());                                   // not an event
  design[0](R"({"type":"result","result":"x"})");            // not a streamed event
  EXPECT_TRUE(steps.empty());
  for (int k = 0; k < 3; ++k)
    design[size_t(k)](delta(QStringLiteral(R"({"clips":[{"title":"A%1"},{"title":"B%1"}])").arg(k)));
  // One step for each line fed in. Each designer has sent two titles, A and B with its own number,
  // so the sum over the stage is 3 × 2 = 6.
  ASSERT_EQ(steps.size(), 3u);
  // This reference points into `steps`, so it is good only until the next step is pushed, which
  // may move the vector's storage. That is why the later checks fetch steps.back() again.
  const auto& last = std::get<ShortAI::Step::Streaming>(steps.back().value).stream;
  EXPECT_EQ(last.items, 6);  // the map's two chapters stay out of stage 1
  EXPECT_EQ(last.stage, 1);
  EXPECT_FALSE(last.final);
  // The newest reader's title differs from the last shown, so it is shown.
  EXPECT_EQ(last.title, QStringLiteral("B2"));
  // A line on the first designer: the newest title (B2) equals the last shown, so the next one back is taken.
  design[0](delta(QString()));
  EXPECT_EQ(std::get<ShortAI::Step::Streaming>(steps.back().value).stream.title, QStringLiteral("B1"));

  reviewReader(delta(R"({"reviews":[{"title":"R"})"));
  const auto& r = std::get<ShortAI::Step::Streaming>(steps.back().value).stream;
  EXPECT_TRUE(r.final);
  // The six clips of the designers are not added in: items are summed within one stage.
  EXPECT_EQ(r.items, 1);
}

TEST(ShortPassTexts, MapAndDesignGolden) {
  const PassFixture f;
  ShortPasses::Video v = f.video();
  expectGolden(QStringLiteral("map-task.txt"),
               ShortPasses::mapTask(v, {QStringLiteral("React"), QStringLiteral("Vite")}, f.lines));
  // An empty glossary leaves out the whole tag instead of writing an empty one. A genre chosen by
  // the creator is written as a readable phrase with a note of where it came from.
  const QString noGlossary = ShortPasses::mapTask(f.video(ShortGenre::gaming), {}, f.lines);
  EXPECT_FALSE(noGlossary.contains(QStringLiteral("<glossary>")));
  EXPECT_TRUE(noGlossary.contains(QStringLiteral("content type (set by the creator): gaming stream\n")));
  EXPECT_TRUE(ShortPasses::mapTask(v, {QStringLiteral("React")}, f.lines).contains(QStringLiteral("<glossary>React</glossary>\n")));

  std::vector<ShortAI::Taste> taste;
  // Eleven liked entries go in. The first has no reason, and every second one has no explicit
  // verdict, to show that such entries are still listed. One rejected entry follows after the
  // loop.
  for (int i = 0; i < 11; ++i)
    taste.push_back({QStringLiteral("Beğenilen %1").arg(i), QStringLiteral("tip"), i == 0 ? QString() : QStringLiteral("neden"),
                     i % 2 == 0 ? std::optional<bool>() : std::optional<bool>(true)});
  taste.push_back({QStringLiteral("Reddedilen"), QStringLiteral("story"), QStringLiteral("sıkıcı"), false});
  // A query of two spaces is not trimmed and not treated as empty. In the text checked below, the
  // space after the colon plus these two make three spaces before the full stop.
  v.query = QStringLiteral("  ");
  const std::vector<QString> tasks = ShortPasses::designTasks(v, 3, PassFixture::map(), f.sentences, f.lines, taste);
  ASSERT_EQ(tasks.size(), 3u);
  for (int k = 0; k < 3; ++k) expectGolden(QStringLiteral("design-task-%1.txt").arg(k), tasks[size_t(k)]);
  // Entry 7 is the eighth liked one and still fits; entry 8 is the ninth and is left out.
  EXPECT_TRUE(tasks[0].contains(QStringLiteral("Beğenilen 7")));
  EXPECT_FALSE(tasks[0].contains(QStringLiteral("Beğenilen 8")));
  // Without a reason the line stops right after the title, with no separator left hanging.
  EXPECT_TRUE(tasks[0].contains(QStringLiteral("- [tip] Beğenilen 0\n")));
  EXPECT_TRUE(tasks[0].contains(QStringLiteral("The creator is looking for:   . ")));

  // Genre auto with a gaming map: the second designer watches the plays.
  ShortPasses::MapAnswer gaming = PassFixture::map();
  gaming.contentType = QStringLiteral("gaming");
  v.query.clear();
  // The second argument is 1 here, yet a second task is expected, so that number does not set how
  // many tasks come back. The query and the taste list are both empty, which lets the checks below
  // see the text without those parts.
  const std::vector<QString> plays = ShortPasses::designTasks(v, 1, gaming, f.sentences, f.lines, {});
  EXPECT_TRUE(plays[1].contains(QStringLiteral("Your focus: the plays:")));
  EXPECT_TRUE(plays[0].contains(QStringLiteral("Your focus: stories with a setup")));
  EXPECT_FALSE(plays[0].contains(QStringLiteral("creator_")));
  // With an empty query the focus follows "best first." directly, with no sentence about what the
  // creator wants. The space before the last line break is part of the expected text.
  EXPECT_TRUE(plays[0].endsWith(QStringLiteral("best first. Your focus: stories with a setup and a payoff: a problem and "
                                               "its solution, before and after, a question and its answer, a bet or a "
                                               "challenge and how it ended. Use the map's threads; join distant parts "
                                               "when that tells the story better. \n</task>\n")));
}

TEST(ShortPassTexts, MapTextEdges) {
  const PassFixture f;
  ShortPasses::MapAnswer m = PassFixture::map();
  m.moments.clear();
  m.threads.clear();
  // Sentence numbers in a map start at 1, so 0 lies just below the range and 99 far above the 40
  // sentences of the fixture.
  m.chapters[0].start = 0;
  m.chapters[1].start = 99;
  const QString text = ShortPasses::mapText(m, f.sentences);
  EXPECT_TRUE(text.contains(QStringLiteral("1. [0–20, 00:00.0] problem: Sorun — Sayfa yavaş açılıyor.\n")));
  // The number is printed as the map gave it, but the time is looked up with the number held
  // inside the range. Sentences start 4 s apart, so 99 falls back to sentence 40, which starts at
  // 39 × 4 = 156 s, or 02:36.0. In the same way 0 uses the first sentence, at 00:00.0.
  EXPECT_TRUE(text.contains(QStringLiteral("2. [99–40, 02:36.0] demo: Çözüm")));
  // An empty list takes its heading with it: the closing tag comes right after the last chapter,
  // so neither moments nor threads leave a trace.
  EXPECT_TRUE(text.endsWith(QStringLiteral("Önbellek ekleniyor.\n</video_map>\n")));
  EXPECT_FALSE(text.contains(QStringLiteral("moments:")));
  const QString full = ShortPasses::mapText(PassFixture::map(), f.sentences);
  EXPECT_TRUE(full.contains(QStringLiteral("moments:\n- [6–7, 00:20.0] reaction: Sohbet gülüyor.\n")));
  EXPECT_TRUE(full.contains(QStringLiteral("threads (setup → payoff):\n- [3–5] → [30–32]: Yavaşlık ve çözümü.\n")));
}

TEST(ShortPassTexts, ReviewJobs) {
  PassFixture f;
  // A gap of 12.5 s between parts 0 and 1 of candidate 0, 12.49 s for candidate 1.
  f.sentences[9].end = 39.5 - 4.0 + 3.5;  // sentence 10 ends at 39.0
  f.sentences[13].start = 51.5;           // 12.5 s after it
  // Parts are index pairs counted from 0 with both ends included: {2, 9} covers the third to the
  // tenth sentence. The cut is therefore measured from the end of sentence index 9 to the start of
  // index 13.
  ShortPasses::Cand a{{{2, 9}, {13, 16}}, std::nullopt, {}, {0}};
  ShortPasses::Cand b{{{20, 22}, {26, 36}}, std::pair{30, 30}, {}, {0}};
  // Placed 0.01 s under the half second. Skipped time is rounded to whole seconds, so 12.5 shows
  // as 13 and 12.49 as 12.
  f.sentences[26].start = f.sentences[22].end + 12.49;
  ShortPasses::Cand c{{{37, 39}}, std::nullopt, {}, {0}};
  const std::vector<ShortPasses::Cand> cands{a, b, c};
  ShortPasses::Video v = f.video();
  v.minLength = 30;
  // The fraction is cut off, not rounded: 60.9 must appear as 60, so the limit told to the model
  // never exceeds the real one.
  v.maxLength = 60.9;
  // Keyed by index into `cands`. Candidate 1 has no sheet, which checks that a gap neither shifts
  // the labels of the others nor leaves an empty image entry.
  const std::map<int, QString> sheets{{0, QStringLiteral("/tmp/aday-1.jpg")}, {2, QStringLiteral("/tmp/aday-3.jpg")}};
  // Each inner list is one job and holds indices into `cands`; a candidate may be in more than one
  // job, as index 1 is here.
  const auto jobs = ShortPasses::reviewJobs({{0, 1, 2}, {1}}, v, PassFixture::map(), cands, f.sentences, f.lines, sheets,
                                            ShortEngine::codex, {}, nullptr);
  ASSERT_EQ(jobs.size(), 2u);
  expectGolden(QStringLiteral("review-task.txt"), jobs[0].text);
  EXPECT_TRUE(jobs[0].text.contains(QStringLiteral("‖ cut: 13 s of the video skipped here ‖\n")));
  EXPECT_TRUE(jobs[0].text.contains(QStringLiteral("‖ cut: 12 s of the video skipped here ‖\n")));
  EXPECT_TRUE(jobs[0].text.contains(QStringLiteral("Each must stay 30–60 seconds")));
  EXPECT_EQ(jobs[0].images, (QStringList{QStringLiteral("/tmp/aday-1.jpg"), QStringLiteral("/tmp/aday-3.jpg")}));
  EXPECT_EQ(jobs[0].labels, (QStringList{QStringLiteral("Frames of candidate 1:"), QStringLiteral("Frames of candidate 3:")}));
  EXPECT_TRUE(jobs[0].text.contains(QStringLiteral("After this text come the frame sheets")));
  EXPECT_FALSE(jobs[1].text.contains(QStringLiteral("After this text come the frame sheets")));
  // Numbers restart at 1 in each job. Index 1 was the second candidate of the first job but is
  // number 1 here, so a number in an answer has meaning only together with the list its job was
  // made from.
  EXPECT_TRUE(jobs[1].text.contains(QStringLiteral("<candidate number=\"1\" duration=\"")));
  EXPECT_TRUE(jobs[1].text.contains(QStringLiteral("⏵ teaser ") + f.lines[30] + QLatin1Char('\n')));
  // The engine is codex and no progress handler is given; either one is enough to leave the job
  // without a stream reader.
  EXPECT_FALSE(jobs[0].handler);
  // Candidate 0 starts on sentence index 2: two lines of lead-in; candidate 2 ends on the last sentence: no lead-out.
  EXPECT_TRUE(jobs[0].text.contains(QStringLiteral("parts=\"2\">\n  ") + f.lines[0] + QStringLiteral("\n  ") + f.lines[1] +
                                    QStringLiteral("\n► ") + f.lines[2]));
  EXPECT_TRUE(jobs[0].text.contains(QStringLiteral("► ") + f.lines[39] + QStringLiteral("\n</candidate>\n</candidates>")));
  ShortPasses::MapAnswer empty = PassFixture::map();
  empty.topic.clear();
  const auto plain = ShortPasses::reviewJobs({{2}}, f.video(), empty, cands, f.sentences, f.lines, {}, ShortEngine::claude,
                                             {}, nullptr);
  // Unlike the glossary, an empty topic keeps its tag.
  EXPECT_TRUE(plain[0].text.contains(QStringLiteral("<topic></topic>\n<candidates>\n")));
  EXPECT_TRUE(ShortPasses::reviewJobs({}, v, empty, cands, f.sentences, f.lines, {}, ShortEngine::claude, {}, nullptr).empty());
}

TEST(ShortPassTexts, RankTextAndFrames) {
  const PassFixture f;
  ShortAI::Picked one;
  one.title = QStringLiteral("Bir");
  one.hook = QStringLiteral("Açılış");
  // Segments are also pairs of indices from 0 with both ends included, so {4, 6} prints as
  // sentences 5 to 7 in the text below.
  one.segments = {{4, 6}};
  ShortAI::Picked two = one;
  two.title = QStringLiteral("İki");
  two.coldOpen = 12;
  two.segments = {{10, 11}, {14, 15}};
  const std::vector<ShortAI::Picked> picked{one, two};
  expectGolden(QStringLiteral("rank-task.txt"),
               ShortPasses::rankText({1, 0}, f.video(ShortGenre::tutorial), picked, f.sentences, f.lines,
                                     {QStringLiteral("/tmp/a.jpg"), std::nullopt}));
  const QString bare = ShortPasses::rankText({0, 1}, f.video(), picked, f.sentences, f.lines, {std::nullopt, std::nullopt});
  // With no frame sheets the task follows the list straight away, with nothing about pictures
  // between them.
  EXPECT_TRUE(bare.contains(QStringLiteral("</short>\n</shorts>\n\n<task>\nOrder all 2 shorts")));
  EXPECT_TRUE(bare.contains(QStringLiteral("<short number=\"1\" duration=\"12s\">\ntitle: Bir\non-screen opening text: Açılış\n"
                                           "Cümle 5 burada anlatılıyor. Cümle 6 burada anlatılıyor. Cümle 7 burada anlatılıyor.\n"
                                           "</short>")));
  EXPECT_TRUE(bare.contains(QStringLiteral("[teaser, plays first] Cümle 13 burada anlatılıyor.\n")));
  EXPECT_TRUE(bare.contains(QStringLiteral("Cümle 12 burada anlatılıyor.\n‖ cut ‖\nCümle 15")));

  // Shorts without a sheet are skipped but still count: c.jpg is the second image and keeps the
  // label of short 3. Images and labels must stay the same length, as they are matched by
  // position.
  const auto [images, labels] = ShortPasses::rankFrames({0, 1, 2}, {QStringLiteral("a.jpg"), std::nullopt, QStringLiteral("c.jpg")});
  EXPECT_EQ(images, (QStringList{QStringLiteral("a.jpg"), QStringLiteral("c.jpg")}));
  EXPECT_EQ(labels, (QStringList{QStringLiteral("Frames of short 1:"), QStringLiteral("Frames of short 3:")}));
}

TEST(ShortPassTexts, PlainLineAndEvidenceBonus) {
  const struct {
    const char* line;
    const char* plain;
  } lines[] = {
      {"3 [00:08.0–00:11.5] Merhaba dünya.", "Merhaba dünya."},
      {"4 [00:12.0–00:15.5] …devam ediyor ⟨sohbet ×2.0 · 4 kişi⟩ ⟦ekran⟧", "…devam ediyor"},
      {"Merhaba 5 [00:12.0–00:15.5] burada", "Merhaba 5 [00:12.0–00:15.5] burada"},
      {"12 [01:00.0–01:02.0]  \tsekmeli\t ", "sekmeli"},
  };
  // The number and time are cut only at the very start of a line, so the same pattern inside a
  // sentence stays. Notes in ⟨⟩ and ⟦⟧ at the end go, and so do spaces and tabs around what is
  // left.
  for (const auto& c : lines)
    EXPECT_EQ(ShortPasses::plainLine(QString::fromUtf8(c.line)), QString::fromUtf8(c.plain)) << c.line;

  QStringList texts(10);
  texts[2] = QStringLiteral("⟨efekt: konfeti · yayıncı: klip dedi · ses: kahkaha · bağış: Ali 50 TL · sohbet ×3.0 · 9 kişi⟩");
  // The note sits on index 2, inside the part from 1 to 3.
  EXPECT_EQ(ShortAI::evidenceBonus(texts, {{1, 3}}), 7);  // 12 points, capped
  QStringList after(10);
  after[4] = QStringLiteral("⟨yayıncı: klip dedi⟩");
  EXPECT_EQ(ShortAI::evidenceBonus(after, {{1, 3}}), 3);  // the sentence right after the part counts
  // The part ends on index 1, so the note on index 4 is too far away to count. In the check
  // before, the part ended on 3 and the note was on the very next sentence.
  EXPECT_EQ(ShortAI::evidenceBonus(after, {{0, 1}}), 0);  // three sentences after it does not
}

TEST(ShortPassTexts, MapCacheKey) {
  const QString block = ShortPasses::transcriptBlock({QStringLiteral("1 [00:00.0–00:01.0] a")});
  const QString key = ShortPasses::mapCacheKey(block, ShortEngine::claude, std::nullopt, ShortGenre::auto_);
  // Equal input must give an equal key, or a saved map would never be found again. The three
  // checks after it change one input each, so that a map made with another model, genre or engine
  // is not reused.
  EXPECT_EQ(key, ShortPasses::mapCacheKey(block, ShortEngine::claude, std::nullopt, ShortGenre::auto_));
  EXPECT_NE(key, ShortPasses::mapCacheKey(block, ShortEngine::claude, QStringLiteral("opus"), ShortGenre::auto_));
  EXPECT_NE(key, ShortPasses::mapCacheKey(block, ShortEngine::claude, std::nullopt, ShortGenre::talk));
  EXPECT_NE(key, ShortPasses::mapCacheKey(block, ShortEngine::codex, std::nullopt, ShortGenre::auto_));
  // Worked out by hand over the bytes of "a", "claude" and "auto".
  EXPECT_EQ(ShortPasses::mapCacheKey(QStringLiteral("a"), ShortEngine::claude, std::nullopt, ShortGenre::auto_),
            QStringLiteral("69664443536ab103"));
  EXPECT_FALSE(key.startsWith(QLatin1Char('0')));
  EXPECT_EQ(key, key.toLower());
}

}  // namespace
}  // namespace pellavo::shorts
