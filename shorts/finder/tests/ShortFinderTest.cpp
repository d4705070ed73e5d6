// The finder's values: sentences of a transcript, times in prompts, the
// pieces of a candidate, the chat lists of a take and what may leave the
// machine.

#include "shorts/finder/ShortFinder.h"

#include "output/takes/TakeFormat.h"
#include "test/support/TurkishTexts.h"

#include <gtest/gtest.h>

namespace pellavo::shorts {
namespace {

// Texts are compared in their Turkish source form.
[[maybe_unused]] auto* const turkish = ::testing::AddGlobalTestEnvironment(new testing::TurkishTexts);

// One span with text and without its two other optional fields, for cases that need exact times.
SilenceCut::Span word(double start, double end, const char* text) {
  return SilenceCut::Span{start, end, QString::fromUtf8(text), std::nullopt, std::nullopt};
}

// Words of `text` 0.3 s apart from `start` on, each 0.25 s long.
std::vector<SilenceCut::Span> spoken(double start, const char* text) {
  // Within one call the words are 0.05 s apart, far too close to count as a pause. Words n = 1, 2,
  // 3 begin at start + 0.3 × (n − 1), so six words from 0 end at 1.75. Empty pieces are skipped,
  // so the double space in the first case adds no word.
  std::vector<SilenceCut::Span> out;
  double t = start;
  for (const QString& w : QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    out.push_back({t, t + 0.25, w, std::nullopt, std::nullopt});
    t += 0.3;
  }
  return out;
}

// Puts the parts one behind the other without sorting or shifting them. The caller has to pass
// them in order of time, and the distance between their times makes the pauses.
std::vector<SilenceCut::Span> joined(std::initializer_list<std::vector<SilenceCut::Span>> parts) {
  std::vector<SilenceCut::Span> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Each case is a list of words and the sentences it must give. The pauses are made by the start
// times handed to spoken().
TEST(ShortFinderSentences, SplitAtMarksAndAtLongPauses) {
  // The flag is true when a sentence carries on one that was broken off before any mark. In
  // transcripts without marks it stays false, even where a pause or a gap made the cut.
  struct Case {
    const char* name;
    std::vector<SilenceCut::Span> words;
    std::vector<std::pair<QString, bool>> expected;  // text, cont
  };
  // Six words from 0 end at 1.75: the next word at 3 leaves 1.25 s and splits, at 2.5 it leaves
  // 0.75 s and does not. In the case of few words the third ends at 12.25, past twelve seconds, so
  // the pause up to 14 splits. In the unmarked run the gaps are 0.55, 0.35, 0.65 and 0.25 s, and
  // the cut falls at 0.65, before the last "one". In the marked run the widest is 0.55, before
  // "altı", and the rest carries on.
  const std::vector<Case> cases{
      {"marks end sentences", spoken(0, "Merhaba. Nasılsın? Harika! Peki…  sonra"),
       {{"Merhaba.", false}, {"Nasılsın?", false}, {"Harika!", false}, {"Peki…", false}, {"sonra", false}}},
      {"a pause splits once six words were said",
       joined({spoken(0, "bir iki üç dört beş altı"), spoken(3, "yedi sekiz.")}),
       {{"bir iki üç dört beş altı", false}, {"yedi sekiz.", true}}},
      {"a pause under six words and twelve seconds does not split",
       joined({spoken(0, "bir iki üç"), spoken(3, "dört beş")}), {{"bir iki üç dört beş", false}}},
      {"a short pause never splits", joined({spoken(0, "bir iki üç dört beş altı"), spoken(2.5, "yedi")}),
       {{"bir iki üç dört beş altı yedi", false}}},
      {"twelve seconds of few words split at the next pause",
       joined({spoken(0, "uzun"), spoken(6, "uzun"), spoken(12, "söz"), spoken(14, "bitti.")}),
       {{"uzun uzun söz", false}, {"bitti.", true}}},
      // A recogniser without punctuation (lower case, no marks): its pauses end sentences.
      {"without any mark a pause starts a new sentence",
       joined({spoken(0, "so today we build a robot"), spoken(3, "it walks")}),
       {{"so today we build a robot", false}, {"it walks", false}}},
      {"without any mark a run past fifteen seconds ends at its widest gap",
       joined({spoken(0, "one two three four five six seven eight nine ten"), spoken(3.5, "eleven twelve"),
               spoken(4.4, "a b c d e f g h i j k l m n o p q r s t u v w x y z"), spoken(12.8, "one two three"),
               spoken(13.9, "four five six seven")}),
       {{"one two three four five six seven eight nine ten eleven twelve a b c d e f g h i j k l m n o p q r s t u "
         "v w x y z",
         false},
        {"one two three four five six seven", false}}},
      {"with marks a run past fifteen seconds ends at its widest gap and goes on",
       joined({spoken(0, "bir iki üç dört beş"), spoken(2, "altı yedi sekiz dokuz on bir iki üç dört beş altı yedi"),
               spoken(5.9, "a b c d e f g h i j k l m n o p q r s t u v w x y z a b c"), spoken(14.8, "son."),
               spoken(15.5, "yeni")}),
       {{"bir iki üç dört beş", false},
        {"altı yedi sekiz dokuz on bir iki üç dört beş altı yedi a b c d e f g h i j k l m n o p q r s t u v w x y z a b "
         "c son.",
         true},
        {"yeni", false}}},
      {"a sentence after a mark does not continue", joined({spoken(0, "bir iki üç dört beş altı."), spoken(5, "yeni")}),
       {{"bir iki üç dört beş altı.", false}, {"yeni", false}}},
      {"a title or an initial before a name ends no sentence",
       spoken(0, "He met Mr. John Smith and Dr. Ayşe Kaya. J. R. Tolkien wrote it. Then A."),
       {{"He met Mr. John Smith and Dr. Ayşe Kaya.", false}, {"J. R. Tolkien wrote it.", false}, {"Then A.", false}}},
      {"spans without text are not words", {word(0, 1, "a"), {1, 2, std::nullopt, {}, {}}, word(2, 3, "b.")},
       {{"a b.", false}}},
  };
  for (const Case& c : cases) {
    const auto got = ShortFinder::sentences(c.words);
    // Stops here on a different count, because the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.expected[i].first) << c.name;
      EXPECT_EQ(got[i].cont, c.expected[i].second) << c.name;
      // The word count must agree with the text, which also shows that words are joined by single
      // spaces.
      EXPECT_EQ(got[i].words, got[i].text.split(QLatin1Char(' ')).size()) << c.name;
    }
  }
  // The words begin at 10, 10.3 and 10.6. The first sentence ends with its second word at 10.3 +
  // 0.25 = 10.55, not where the next one begins.
  const auto timed = ShortFinder::sentences(spoken(10, "bir iki. üç"));
  ASSERT_EQ(timed.size(), 2u);
  EXPECT_DOUBLE_EQ(timed[0].start, 10);
  EXPECT_DOUBLE_EQ(timed[0].end, 10.55);
  EXPECT_DOUBLE_EQ(timed[1].start, 10.6);
}

TEST(ShortFinderValues, TimesInPromptsHaveMinutesAndTenths) {
  EXPECT_EQ(formatShortTime(0), QStringLiteral("00:00.0"));
  // The tenth is rounded before the minutes are taken, so no second 60 shows.
  EXPECT_EQ(formatShortTime(59.96), QStringLiteral("01:00.0"));
  // Just below the rounding step: 59.94 goes down to 59.9 and stays in the first minute, where
  // 59.96 goes up to 60.0 and moves into the next.
  EXPECT_EQ(formatShortTime(59.94), QStringLiteral("00:59.9"));
  // Minutes run on past the hour: 3725 s is 62 × 60 + 5.
  EXPECT_EQ(formatShortTime(3725), QStringLiteral("62:05.0"));
}

// Segments come as plain lists of numbers, so a list can have any length or direction. Only usable
// pairs may become pieces.
TEST(ShortFinderValues, PiecesAreTheUsableSegmentsOrTheWholeRange) {
  ShortFinder::Candidate c;
  c.start = 10;
  c.end = 40;
  // No segments at all means one piece from start to end.
  EXPECT_EQ(c.pieceRanges(), (std::vector<std::pair<double, double>>{{10, 40}}));
  // Kept are 12 to 20 and 30 to 39, in the order given. The others fall out for having one number,
  // no length, three numbers, or an end before the start.
  c.segments = std::vector<std::vector<double>>{{12, 20}, {30}, {25, 25}, {35, 38, 40}, {50, 44}, {30, 39}};
  EXPECT_EQ(c.pieceRanges(), (std::vector<std::pair<double, double>>{{12, 20}, {30, 39}}));
  // When no segment is usable the candidate falls back to its whole range, so the list of pieces
  // does not come out empty.
  c.segments = std::vector<std::vector<double>>{{5, 1}};
  EXPECT_EQ(c.pieceRanges(), (std::vector<std::pair<double, double>>{{10, 40}}));
}

TEST(ShortFinderValues, CandidateJsonLeavesOutWhatIsNotThereAndReadsBack) {
  ShortFinder::Candidate c;
  c.id = QUuid::createUuid();
  c.start = 1.5;
  c.end = 30;
  c.title = QStringLiteral("Başlık");
  c.score = 77;
  // Optional fields that were never set must have no key at all. Reading back then leaves them
  // unset, which the comparison below needs.
  QJsonObject o = c.toJson();
  for (const char* absent : {"segments", "coldStart", "coldEnd", "flags", "subscores"})
    EXPECT_FALSE(o.contains(QLatin1String(absent))) << absent;
  EXPECT_EQ(o.value(QStringLiteral("hookLine")).toString(), QString());
  EXPECT_EQ(ShortFinder::Candidate::fromJson(o), c);
  c.segments = std::vector<std::vector<double>>{{1.5, 9}, {20, 30}};
  c.coldStart = 25;
  c.coldEnd = 27;
  c.flags = QStringList{QStringLiteral("chat")};
  c.subscores = std::vector<int>{4, 3, 2, 5};
  EXPECT_EQ(ShortFinder::Candidate::fromJson(c.toJson()), c);
  // The start is required: without it nothing is read, instead of a candidate that begins at 0.
  o.remove(QStringLiteral("start"));
  EXPECT_FALSE(ShortFinder::Candidate::fromJson(o));
}

TEST(ShortFinderValues, SignalSummaryFollowsFlagsThenScoresInItsOrder) {
  ShortFinder::Candidate c;
  EXPECT_TRUE(c.signalSummary().isEmpty());
  // The flags are listed out of order on purpose. The summary has its own order: effect, support,
  // chat, loudness, then the scores, and the searched topic last.
  c.flags = QStringList{QStringLiteral("query"), QStringLiteral("loud"), QStringLiteral("moment"),
                        QStringLiteral("chat"), QStringLiteral("support")};
  // A 4 in the first and the last place gives one label each; the two scores between them are low
  // here.
  c.subscores = std::vector<int>{4, 1, 1, 4};
  EXPECT_EQ(c.signalSummary(),
            (QStringList{QStringLiteral("Efekt tetiklendi"), QStringLiteral("Destek geldi"), QStringLiteral("Sohbet hızlandı"),
                         QStringLiteral("Ses yükseldi"), QStringLiteral("Güçlü açılış"), QStringLiteral("Değerli içerik"),
                         QStringLiteral("Aranan konu")}));
  c.flags.reset();
  // A 3 is not enough for a label, so the bound lies between 3 and 4. The two middle scores add
  // nothing even at 5.
  c.subscores = std::vector<int>{3, 5, 5, 3};
  EXPECT_TRUE(c.signalSummary().isEmpty());
}

TEST(ShortFinderValues, GenresAndEnginesReadOnlyTheirOwnWords) {
  // Each genre has to survive the way to its word and back, so a new one must be known to both
  // functions.
  for (ShortGenre g : allShortGenres()) EXPECT_EQ(shortGenreFromString(toString(g)), g);
  EXPECT_EQ(toString(ShortGenre::auto_), QStringLiteral("auto"));
  // Upper and lower case matter, and an unknown word gives no value instead of a default.
  EXPECT_FALSE(shortGenreFromString(QStringLiteral("Gaming")));
  // The automatic genre has nothing to tell the agent, so it has no prompt text.
  EXPECT_FALSE(promptText(ShortGenre::auto_));
  EXPECT_EQ(promptText(ShortGenre::chatting), QStringLiteral("just chatting / IRL stream"));
  for (ShortEngine e : {ShortEngine::claude, ShortEngine::codex, ShortEngine::device})
    EXPECT_EQ(shortEngineFromString(toString(e)), e);
  EXPECT_FALSE(shortEngineFromString(QStringLiteral("gpt")));
}

// The length is divided by 150 s and rounded up: 151 gives 2 and 2400 gives 16. The result stays
// between 1, as for 0, and 25, where 7200 would give 48.
TEST(ShortFinderValues, WantedCountIsOnePerStartedTwoAndAHalfMinutes) {
  EXPECT_EQ(ShortFinder::wantedCount(0), 1);
  EXPECT_EQ(ShortFinder::wantedCount(60), 1);
  EXPECT_EQ(ShortFinder::wantedCount(151), 2);
  EXPECT_EQ(ShortFinder::wantedCount(2400), 16);
  EXPECT_EQ(ShortFinder::wantedCount(7200), 25);
}

// The time is on the clock of the take's items, not relative to the take. The text is built from
// the author, so a list entry can be traced to its item, and the demo field stays unset unless
// asked for.
TakeFormat::Chat item(const char* platform, const char* kind, double at, const char* author, bool demo = false) {
  TakeFormat::Chat c;
  c.platform = QString::fromLatin1(platform);
  c.kind = QString::fromLatin1(kind);
  c.at = at;
  c.author = QString::fromUtf8(author);
  c.text = QStringLiteral("metin ") + c.author;
  c.detail = QStringLiteral("₺20");
  if (demo) c.demo = true;
  return c;
}

TEST(ShortFinderChats, TakeItemsFillTheListsAndTheOffDevicePartLeavesYouTubeOut) {
  // The take begins at 1000 on the items' clock, so 1010 becomes 10 in the lists. The extra
  // support time 50 is already counted from the start of the take and goes in unchanged.
  const double clock = 1000;
  const std::vector<TakeFormat::Chat> items{
      item("twitch", "chat", 1010, "ayşe"),     item("youtube", "chat", 1012, "mehmet"),
      item("twitch", "follow", 1015, "ali"),    item("youtube", "superchat", 1020, "zeynep"),
      item("kick", "chat", 1030, "demo", true), item("twitch", "tip", 1040, "can"),
  };
  ShortFinder::Input in;
  ShortFinder::fillChats(in, items, {50}, clock);
  // All six items count as chat activity, whatever their kind, and the demo item is among them.
  ASSERT_EQ(in.chats.size(), 6u);
  EXPECT_EQ(in.chats[0], (ShortFinder::Chat{10, QStringLiteral("ayşe")}));
  // The superchat gives 20, the tip 40 and the extra time 50. A follow is not a support.
  EXPECT_EQ(in.supports, (std::vector<double>{20, 40, 50}));
  ASSERT_EQ(in.chatLog.size(), 2u);  // the demo item is not a real message
  EXPECT_EQ(in.chatLog[1], (ShortFinder::ChatLine{12, QStringLiteral("mehmet"), QStringLiteral("metin mehmet")}));
  // One entry fewer than the support times, because the extra time comes without author, kind or
  // detail.
  ASSERT_EQ(in.supportLog.size(), 2u);
  EXPECT_EQ(in.supportLog[0],
            (ShortFinder::SupportLine{20, QStringLiteral("zeynep"), QStringLiteral("superchat"), QStringLiteral("₺20")}));
  ASSERT_TRUE(in.offDevice);
  // Six items without the two from YouTube.
  EXPECT_EQ(in.offDevice->chats.size(), 4u);
  // With YouTube items present the extra times could be YouTube's.
  EXPECT_EQ(in.offDevice->supports, (std::vector<double>{40}));
  ASSERT_EQ(in.offDevice->chatLog.size(), 1u);
  EXPECT_EQ(in.offDevice->chatLog[0].author, QStringLiteral("ayşe"));
  EXPECT_EQ(in.offDevice->supportLog.size(), 1u);

  // The same extra time is kept here: no item is from YouTube, so there is no doubt about where it
  // came from.
  ShortFinder::Input noYouTube;
  ShortFinder::fillChats(noYouTube, {items[0], items[5]}, {50}, clock);
  ASSERT_TRUE(noYouTube.offDevice);
  EXPECT_EQ(noYouTube.offDevice->supports, (std::vector<double>{40, 50}));
}

TEST(ShortFinderChats, MergingTheOffDevicePartReplacesTheFourListsOnly) {
  ShortFinder::Input in;
  in.duration = 90;
  in.chats = {{1, QStringLiteral("a")}, {2, QStringLiteral("b")}};
  in.supports = {3};
  in.chatLog = {{1, QStringLiteral("a"), QStringLiteral("x")}};
  in.moments = {5};
  // Without an off-device part the input comes back unchanged.
  EXPECT_EQ(ShortFinder::Input::mergingOffDevice(in), in);
  // The braces hold chats, supports, chat log and support log in that order. Three are left empty
  // to show that an empty list also replaces a filled one, where keeping the old entries would let
  // them leave the machine.
  in.offDevice = ShortFinder::Input::OffDevice{{{2, QStringLiteral("b")}}, {}, {}, {}};
  const ShortFinder::Input merged = ShortFinder::Input::mergingOffDevice(in);
  // The merged input no longer carries the part it was made from, so merging it again would change
  // nothing.
  EXPECT_FALSE(merged.offDevice);
  EXPECT_EQ(merged.chats, (std::vector<ShortFinder::Chat>{{2, QStringLiteral("b")}}));
  EXPECT_TRUE(merged.supports.empty());
  EXPECT_TRUE(merged.chatLog.empty());
  // Moments and duration are not among the four lists and are taken over as they were.
  EXPECT_EQ(merged.moments, in.moments);
  EXPECT_EQ(merged.duration, 90);
}

}  // namespace
}  // namespace pellavo::shorts
