// What the finder reads around the words (signals, visual notes) and the
// heuristic finder's choice of windows.

#include "shorts/finder/ShortFinder.h"
#include "shorts/finder/ShortSignals.h"

#include <gtest/gtest.h>

namespace pellavo::shorts {
namespace {

// A five-minute talk: sixty sentences of five words, one every five seconds.
// Sentence 30 opens on a connector; around it an effect is fired (30), a
// tip comes in (31) and the room laughs (32) while chat speeds up.
ShortFinder::Input talk() {
  // The tests below rely on the positions set here, so moving one event means checking their
  // sentence numbers too.
  ShortFinder::Input in;
  in.duration = 300;
  const QStringList plain{QStringLiteral("bugün"), QStringLiteral("burada"), QStringLiteral("biraz"),
                          QStringLiteral("sakin"), QStringLiteral("konuştuk.")};
  // Sentence k begins at 5k. Its words start 0.8 s apart and last 0.6 s, so it ends at 5k + 3.8,
  // and its full stop closes it. Sentence 12 also opens on a connector, and sentence 45 holds the
  // word that the signals and the query look for.
  for (int k = 0; k < 60; ++k) {
    QStringList words = plain;
    if (k == 30) words[0] = QStringLiteral("ama");
    if (k == 12) words[0] = QStringLiteral("Ve");
    if (k == 45) words[2] = QStringLiteral("klip");
    for (int w = 0; w < 5; ++w)
      in.words.push_back({5.0 * k + w * 0.8, 5.0 * k + w * 0.8 + 0.6, words[w], std::nullopt, std::nullopt});
  }
  // The effect at 151 lies in sentence 30 (150 to 153.8), the tip at 156 in sentence 31 (155 to
  // 158.8) and the laugh from 161 in sentence 32 (160 to 163.8).
  in.moments = {151};
  in.momentLog = {{151, QStringLiteral("konfeti")}};
  in.supports = {156};
  in.supportLog = {{156, QStringLiteral("can"), QStringLiteral("tip"), QStringLiteral("₺50 harika")}};
  in.audioEvents = {{161, 162.5, QStringLiteral("kahkaha")}};
  // One message every twenty seconds from a single author is the quiet level that the later rush
  // stands out from.
  for (int t = 0; t < 300; t += 20) {
    in.chats.push_back({double(t), QStringLiteral("sessiz")});
    in.chatLog.push_back({double(t), QStringLiteral("sessiz"), QStringLiteral("selam")});
  }
  const QStringList authors{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
  const QStringList texts{QStringLiteral("hahahaha"), QStringLiteral("bu ne"), QStringLiteral("HAHAHA"),
                          QStringLiteral("efsane"), QStringLiteral("kkkkkk"), QStringLiteral("çok iyi")};
  // Six messages within three seconds, from 163 to 166. The authors go round as a, b, c, d, a, b,
  // which makes four people.
  for (int i = 0; i < 6; ++i) {
    const double t = 163 + i * 0.6;  // reacts to sentence 31 (155–160) eight seconds late
    in.chats.push_back({t, authors[i % 4]});
    in.chatLog.push_back({t, authors[i % 4], texts[i]});
  }
  for (int i = 0; i < 120; ++i) in.levels.push_back({i * 2.5, i == 64 ? 0.95 : 0.3});  // loud at 160 s
  return in;
}

// Checks the sentences where something happened as well as quiet ones, so a signal that spreads to
// its neighbours shows up too.
TEST(ShortSignals, EachSentenceGetsTheVocabularyOfWhatHappenedThere) {
  const ShortFinder::Input in = talk();
  const auto sentences = ShortFinder::sentences(in.words);
  ASSERT_EQ(sentences.size(), 60u);
  const auto evidence = ShortSignals::collect(sentences, in);
  EXPECT_EQ(ShortSignals::signalText(evidence[30]), QStringLiteral("⟨efekt: konfeti⟩"));
  EXPECT_TRUE(evidence[30].moment);
  EXPECT_EQ(evidence[31].items.first(), QStringLiteral("bağış: can ₺50 harika"));
  EXPECT_TRUE(evidence[31].chatBurst);
  // Three of the six texts are laughter, in different spellings and cases: hahahaha, HAHAHA and
  // kkkkkk.
  EXPECT_TRUE(evidence[31].items.contains(QStringLiteral("gülme %50")));
  EXPECT_TRUE(evidence[31].items.contains(QStringLiteral("\"hahahaha\"")));
  EXPECT_TRUE(evidence[31].items.contains(QStringLiteral("\"bu ne\"")));
  // Quoted messages are the items with quotation marks. Two are quoted, although six messages came
  // in.
  EXPECT_EQ(evidence[31].items.filter(QStringLiteral("\"")).size(), 2);
  // Only the number of people is fixed here; the factor before it depends on how the quiet level
  // is worked out.
  EXPECT_TRUE(evidence[31].items.filter(QStringLiteral("sohbet ×")).first().endsWith(QStringLiteral(" · 4 kişi")));
  // The loud point at 160 belongs to this sentence. The chat rush does not appear, although its
  // first messages came while the sentence was spoken.
  EXPECT_EQ(evidence[32].items, (QStringList{QStringLiteral("ses: kahkaha"), QStringLiteral("yüksek ses")}));
  EXPECT_TRUE(evidence[32].reaction);
  EXPECT_EQ(evidence[45].items, QStringList{QStringLiteral("yayıncı: klip dedi")});
  EXPECT_TRUE(ShortSignals::signalText(evidence[10]).isEmpty());
  // Sentence 33 begins at 165, while the rush is still going on, and must not be credited with it
  // either.
  for (size_t i : {0u, 10u, 33u, 59u}) EXPECT_FALSE(evidence[i].chatBurst) << i;

  ShortFinder::Input asked = in;
  // Sent at 79, nine seconds after sentence 14 began and after it ended at 73.8, yet counted for
  // it. The capital letters, the dotted İ among them, must not hide the word.
  asked.chatLog.push_back({14 * 5 + 9, QStringLiteral("e"), QStringLiteral("bunu KLİP yapın")});
  EXPECT_TRUE(ShortSignals::collect(sentences, asked)[14].items.contains(QStringLiteral("\"klip\" denildi")));
}

TEST(ShortSignals, VisualNotesComeFromTheTrackPerSentence) {
  ShortFinder::Input in = talk();
  const auto sentences = ShortFinder::sentences(in.words);
  // Without a track there is still one entry per sentence, each empty, so the notes can be indexed
  // like the sentences.
  EXPECT_EQ(ShortSignals::visualNotes(sentences, in), QStringList(60, QString()));
  VisualTrack track;
  // One frame a second. Up to 149 the screen fills the picture and nobody is seen; from 150, where
  // sentence 30 begins, a person with a face takes over.
  for (int i = 0; i < 300; ++i) {
    VisualTrack::Frame f;
    f.t = i;
    f.screen = i < 150 ? 0.9 : 0.1;
    f.people = i < 150 ? 0.0 : 0.9;
    if (i >= 150) f.faces = {{0.4, 0.3, 0.2, 0.3}};
    track.frames.push_back(f);
  }
  // The cut at 152 lies inside sentence 30, whose note has to mention it.
  track.cuts = {152};
  in.visual = track;
  const QStringList notes = ShortSignals::visualNotes(sentences, in);
  ASSERT_EQ(notes.size(), 60);
  EXPECT_TRUE(notes[0].startsWith(QStringLiteral("⟦"))) << notes[0].toStdString();
  EXPECT_TRUE(notes[1].isEmpty());  // unchanged since the sentence before
  EXPECT_TRUE(notes[30].contains(QStringLiteral("sahne değişti"))) << notes[30].toStdString();
  EXPECT_TRUE(notes[30].endsWith(QStringLiteral("⟧")));
}

// Looks at the best window in detail, then checks the rules that hold for both windows.
TEST(ShortHeuristic, TheWindowWithLaughSupportAndEffectComesFirstAndNeverOpensOnAConnector) {
  const ShortFinder::Input in = talk();
  const auto sentences = ShortFinder::sentences(in.words);
  QStringList progress;
  const auto [found, judged] = ShortFinder::findOnDevice(in, ShortFinder::Length::auto_, QString(), QStringLiteral("tr"),
                                                         [&](const QString& text) { progress << text; });
  EXPECT_FALSE(judged);
  EXPECT_FALSE(progress.isEmpty());
  ASSERT_EQ(found.size(), 2u);  // one per started 150 s
  const ShortFinder::Candidate& best = found.front();
  // Sentence 30 begins at 150 but opens on a connector, so the window has to begin with an earlier
  // sentence and still reach the end of the laugh.
  EXPECT_LE(best.start, 150);
  EXPECT_GE(best.end, 162.5) << "from before the effect to after the laugh";
  // Of the two windows the better gets 99 and the other 20. The signal is the same score as a
  // fraction, 99 / 100.
  EXPECT_EQ(best.score, 99);
  EXPECT_EQ(found.back().score, 20);
  EXPECT_DOUBLE_EQ(best.signal, 0.99);
  EXPECT_EQ(best.flags, (QStringList{QStringLiteral("moment"), QStringLiteral("support"), QStringLiteral("chat"),
                                     QStringLiteral("loud")}));
  EXPECT_EQ(best.why, QStringLiteral("Efekt tetiklendi · Destek geldi · Sohbet hızlandı · Ses yükseldi"));
  // Sixty seconds is the upper bound for the words themselves; the 0.35 s is for the room left
  // around them.
  EXPECT_LE(best.end - best.start, 60 + 0.35);
  EXPECT_EQ(best.title.split(QLatin1Char(' ')).size(), 10);
  EXPECT_LE(best.hookLine.size(), 36);
  EXPECT_LE(best.hookLine.split(QLatin1Char(' ')).size(), 6);
  // "bugün" lost one to the connector of sentence 30; punctuation is not part of a word.
  EXPECT_EQ(best.keywords, (QStringList{QStringLiteral("burada"), QStringLiteral("biraz"), QStringLiteral("sakin"),
                                        QStringLiteral("konuştuk")}));
  for (const ShortFinder::Candidate& c : found) {
    // Finds the sentence a window opens on. A window begins 0.1 s before its first word, except at
    // the very start, where that would be below zero. The small tolerance absorbs rounding of the
    // times.
    const auto first = std::find_if(sentences.begin(), sentences.end(),
                                    [&](const ShortFinder::Sentence& s) { return std::abs(s.start - 0.1 - c.start) < 1e-9 || (c.start == 0 && s.start == 0); });
    // The iterator is used right below, so a window that begins at no sentence has to stop the
    // test here.
    ASSERT_NE(first, sentences.end()) << c.start;
    EXPECT_FALSE(first->text.startsWith(QStringLiteral("ama"))) << c.start;
    EXPECT_FALSE(first->text.startsWith(QStringLiteral("Ve"))) << c.start;
  }
  // The windows are ordered by score, not by time, so either may come first in the talk.
  EXPECT_TRUE(found[0].end <= found[1].start || found[1].end <= found[0].start);
}

TEST(ShortHeuristic, ALengthAndAQueryShapeTheChoiceAndNoSpeechGivesNothing) {
  ShortFinder::Input in = talk();
  // The query is a word that only sentence 45 holds, far from the effect, tip and laugh around
  // 150.
  const auto [shortOnes, judged] = ShortFinder::findOnDevice(in, ShortFinder::Length::short_, QStringLiteral("klip"), {});
  ASSERT_FALSE(shortOnes.empty());
  for (const ShortFinder::Candidate& c : shortOnes) EXPECT_LE(c.end - c.start, 30 + 0.35);
  const bool queried = std::any_of(shortOnes.begin(), shortOnes.end(), [](const ShortFinder::Candidate& c) {
    // The flags are optional, so they are tested for presence before being searched.
    return c.flags && c.flags->contains(QStringLiteral("query"));
  });
  EXPECT_TRUE(queried);
  in.words.clear();
  EXPECT_TRUE(ShortFinder::findOnDevice(in, ShortFinder::Length::auto_, {}, {}).first.empty());
  ShortFinder::Input tooShort = talk();
  // Ten words are the first two sentences, which end at 8.8 s.
  tooShort.words.resize(10);  // ten seconds of speech cannot fill twenty
  EXPECT_TRUE(ShortFinder::findOnDevice(tooShort, ShortFinder::Length::auto_, {}, {}).first.empty());
}

TEST(ShortHeuristic, AMomentOfAMinuteLongTakeIsAPartOfItNotTheWhole) {
  // The first 66 s of the talk with its laugh, tip and effect moved into them:
  // every sentence scores for its speech, and only these stand out.
  ShortFinder::Input in = talk();
  in.duration = 66;
  // Drops words that end past 66. Thirteen sentences stay whole, and of the one that begins at 65
  // only its first word is left, ending at 65.6.
  std::erase_if(in.words, [](const SilenceCut::Span& w) { return w.end > 66; });
  // Effect, tip and laugh each move 110 s forward, which keeps their distances: 151, 156 and 161
  // become 41, 46 and 51.
  in.moments = {41};
  in.momentLog = {{41, QStringLiteral("konfeti")}};
  in.supports = {46};
  in.supportLog = {{46, QStringLiteral("can"), QStringLiteral("tip"), QStringLiteral("₺50 harika")}};
  in.audioEvents = {{51, 52.5, QStringLiteral("kahkaha")}};
  // Chat and loudness are emptied so that no signal besides the three moved ones can favour a
  // window.
  in.chats.clear();
  in.chatLog.clear();
  in.levels.clear();
  const auto found = ShortFinder::findOnDevice(in, ShortFinder::Length::auto_, {}, QStringLiteral("tr")).first;
  // The take is shorter than 150 s, so one candidate is wanted.
  ASSERT_EQ(found.size(), 1u);
  const ShortFinder::Candidate& c = found.front();
  EXPECT_GE(c.end - c.start, 20);
  // At most 33 s. A finder that simply gathers as many speaking sentences as fit would take nearly
  // the full minute and fail here.
  EXPECT_LE(c.end - c.start, 0.5 * in.duration) << c.start << "–" << c.end;
  EXPECT_LE(c.start, 41) << "holds the effect";
  EXPECT_GE(c.end, 52.5) << "and the laugh";
}

// Five minutes of a recogniser that writes no punctuation: lower-case words,
// 0.1 s apart, a little more every ninth word and, when `pauseEvery` is set,
// a pause of a second after every so many words.
ShortFinder::Input unpunctuated(int pauseEvery) {
  ShortFinder::Input in;
  in.duration = 300;
  const QStringList vocabulary{QStringLiteral("today"), QStringLiteral("we"),    QStringLiteral("build"),
                               QStringLiteral("a"),     QStringLiteral("small"), QStringLiteral("robot"),
                               QStringLiteral("and"),   QStringLiteral("it"),    QStringLiteral("walks")};
  double t = 0.2;
  // The last word begins before 299 and so ends within the duration of 300.
  for (int k = 0; t < 299; ++k) {
    // Steps of five through nine words reach each word once before any repeats: today, robot, we,
    // and, build, it, a, walks, small.
    in.words.push_back({t, t + 0.25, vocabulary[(k * 5) % vocabulary.size()], std::nullopt, std::nullopt});
    t += 0.35;
    // The gap behind every ninth word grows from 0.1 to 0.4 s. Without set pauses these are the
    // widest gaps, and thus the places to cut.
    if (k % 9 == 8) t += 0.3;
    // Lifts the gap to a full second, or 1.3 s where it meets a ninth word. A value of 0 turns the
    // pauses off and is tested first, as the remainder by zero is undefined.
    if (pauseEvery > 0 && k % pauseEvery == pauseEvery - 1) t += 0.9;
  }
  return in;
}

TEST(ShortHeuristic, AShortTakesNoWordOfTheSentenceBeforeOrAfterIt) {
  // Read sentences one after the other with a tenth of a second between
  // them, less than the room a short leaves around its words.
  ShortFinder::Input in;
  // A sentence takes five steps of 0.6 s and 0.1 s more, which is 3.1 s; the twelve fill 37.2 s.
  double t = 0;
  for (int k = 0; k < 12; ++k) {
    for (const char* w : {"Bugün", "burada", "biraz", "sakin", "konuştuk."}) {
      in.words.push_back({t, t + 0.5, QString::fromUtf8(w), std::nullopt, std::nullopt});
      t += 0.6;
    }
    t += 0.1;
  }
  in.duration = t;
  const auto found = ShortFinder::findOnDevice(in, ShortFinder::Length::short_, {}, {}).first;
  ASSERT_FALSE(found.empty());
  for (const ShortFinder::Candidate& c : found) {
    // Collects each word that overlaps the window at all, so even a sliver of a neighbouring word
    // would become the first or last entry.
    std::vector<const SilenceCut::Span*> inside;
    for (const SilenceCut::Span& w : in.words)
      if (w.end > c.start && w.start < c.end) inside.push_back(&w);
    ASSERT_FALSE(inside.empty());
    // The sentences are all alike, so beginning with their first word and ending with their last
    // shows that only whole ones were taken.
    EXPECT_EQ(*inside.front()->text, QStringLiteral("Bugün")) << c.start;
    EXPECT_EQ(*inside.back()->text, QStringLiteral("konuştuk.")) << c.end;
  }
}

TEST(ShortHeuristic, RecogniserWordsWithoutPunctuationStillGiveShortsOfTheLength) {
  // The bounds are those of the length asked for, in seconds.
  struct Case {
    const char* name;
    int pauseEvery;
    ShortFinder::Length length;
    double shortest, longest;
  };
  // Twenty words between pauses take about seven to eight seconds, so sentences form by
  // themselves. With 0 no gap exceeds 0.4 s, and the run has to be cut by its length.
  const std::vector<Case> cases{
      {"pauses between thoughts", 20, ShortFinder::Length::auto_, 20, 60},
      {"pauses between thoughts, short", 20, ShortFinder::Length::short_, 12, 30},
      {"no pause a second long", 0, ShortFinder::Length::auto_, 20, 60},
      {"no pause a second long, long", 0, ShortFinder::Length::long_, 60, 90},
  };
  for (const Case& c : cases) {
    const ShortFinder::Input in = unpunctuated(c.pauseEvery);
    const auto list = ShortFinder::sentences(in.words);
    // Without this bound the talk without pauses could be one sentence of almost five minutes,
    // from which no window of the wanted length can be built.
    for (const ShortFinder::Sentence& s : list) EXPECT_LE(s.end - s.start, 15) << c.name;
    const auto found = ShortFinder::findOnDevice(in, c.length, {}, QStringLiteral("en_US")).first;
    ASSERT_EQ(found.size(), 2u) << c.name;  // one per started 150 s
    for (const ShortFinder::Candidate& a : found) {
      EXPECT_GE(a.end - a.start, c.shortest) << c.name;
      EXPECT_LE(a.end - a.start, c.longest + 0.35) << c.name;
      // The space keeps the check to the whole word. A connector is avoided as an opening here as
      // well, though no capital letter marks where a sentence begins.
      EXPECT_FALSE(a.text.startsWith(QStringLiteral("and "))) << c.name;
    }
    EXPECT_TRUE(found[0].end <= found[1].start || found[1].end <= found[0].start) << c.name;
  }
}

}  // namespace
}  // namespace pellavo::shorts
