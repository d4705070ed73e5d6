// Laying Whisper's words on the recogniser's timings.

#include "speech/whisper/WhisperWords.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace pellavo {
namespace {

using Span = SilenceCut::Span;

Span word(double a, double b, const char* text) { return {a, b, QString::fromUtf8(text), {}, {}}; }

QStringList textsOf(const std::vector<Span>& spans) {
  QStringList out;
  for (const Span& s : spans) out << s.text.value_or(QStringLiteral("∅"));
  return out;
}

TEST(WhisperAlign, PiecesJoinApostrophesAndPunctuation) {
  const std::vector<Span> joined = joinPieces({word(0.0, 0.4, " Ankara"), word(0.4, 0.6, " 'da"), word(0.7, 1.0, " geldi"),
                                               word(1.0, 1.3, " ."), word(1.5, 1.51, " kısa"), word(2, 2.2, "  \n"),
                                               {3, 3.1, std::nullopt, {}, {}}});
  ASSERT_EQ(textsOf(joined), (QStringList{"Ankara'da", "geldi.", "kısa"}));
  EXPECT_EQ(joined[0].end, 0.6);
  EXPECT_EQ(joined[1].end, 1.0);  // punctuation leaves the end where it was
  EXPECT_DOUBLE_EQ(joined[2].end, 1.55);
  // A leading apostrophe or punctuation piece is a word of its own.
  EXPECT_EQ(textsOf(joinPieces({word(0, 0.1, "'de"), word(0.2, 0.3, "!")})), (QStringList{"'de!"}));
}

TEST(WhisperAlign, EditScriptsAreShortest) {
  struct Case {
    std::vector<QString> a, b;
    std::vector<bool> removed, inserted;
  };
  const std::vector<Case> cases = {
      {{"a", "b", "c"}, {"a", "x", "c"}, {false, true, false}, {false, true, false}},
      {{}, {"x", "y"}, {}, {true, true}},
      {{"x", "y"}, {}, {true, true}, {}},
      {{"bir", "iki", "üç"}, {"bir", "iki", "üç"}, {false, false, false}, {false, false, false}},
      {{"a", "b"}, {"b", "a", "b"}, {false, false}, {true, false, false}},
  };
  for (const Case& c : cases) {
    const WordDifference d = wordDifference(c.a, c.b);
    EXPECT_EQ(d.removed, c.removed);
    EXPECT_EQ(d.inserted, c.inserted);
  }
}

TEST(WhisperAlign, AlignsOnTheReferenceTimesAndFillsGapsByTheRule) {
  const std::vector<Span> speech = {{0, 100, {}, {}, {}}};
  struct Case {
    const char* name;
    std::vector<Span> reference, whisper, speech;
    std::vector<Span> expected;
  };
  const std::vector<Case> cases = {
      {"no Whisper words: the reference", {word(1, 2, "bir")}, {}, speech, {word(1, 2, "bir")}},
      {"no reference and no speech: nothing", {}, {word(1, 2, "bir")}, {}, {}},
      {"no reference: the Whisper words over speech",
       {},
       {word(1, 2, "bir"), word(200, 201, "dışarıda")},
       speech,
       {word(1, 2, "bir")}},
      {"same words: reference times, Whisper text",
       {word(1.0, 1.4, "merhaba"), word(1.5, 2.0, "dunya")},
       {word(1.3, 1.6, " Merhaba,"), word(1.7, 2.4, " dunya!")},
       speech,
       {word(1.0, 1.4, "Merhaba,"), word(1.5, 2.0, "dunya!")}},
      {"four reference words Whisper missed stay",
       {word(0, 0.5, "bir"), word(1, 1.2, "x"), word(1.3, 1.5, "y"), word(1.6, 1.8, "z"), word(1.9, 2.0, "w"),
        word(3, 3.5, "son")},
       {word(0, 0.5, "bir"), word(3, 3.5, "son")},
       speech,
       {word(0, 0.5, "bir"), word(1, 1.2, "x"), word(1.3, 1.5, "y"), word(1.6, 1.8, "z"), word(1.9, 2.0, "w"),
        word(3, 3.5, "son")}},
      {"two reference words within a second Whisper missed go",
       {word(0, 0.5, "bir"), word(1, 1.2, "x"), word(1.3, 1.5, "y"), word(3, 3.5, "son")},
       {word(0, 0.5, "bir"), word(3, 3.5, "son")},
       speech,
       {word(0, 0.5, "bir"), word(3, 3.5, "son")}},
      {"a Whisper word the reference lacks is placed in proportion",
       {word(0, 1, "bir"), word(3, 4, "üç")},
       {word(0, 1, "bir"), word(1.5, 2.0, "iki"), word(3, 4, "üç")},
       speech,
       {word(0, 1, "bir"), word(1.5, 2.0, "iki"), word(3, 4, "üç")}},
      {"a placed word needs speech under it",
       {word(0, 1, "bir"), word(3, 4, "üç")},
       {word(0, 1, "bir"), word(1.5, 2.0, "iki"), word(3, 4, "üç")},
       {{0, 1, {}, {}, {}}, {3, 4, {}, {}, {}}},
       {word(0, 1, "bir"), word(3, 4, "üç")}},
      {"different words in a gap take the reference's times",
       {word(0, 1, "bir"), word(1.2, 1.6, "iki"), word(1.7, 2.0, "uc"), word(3, 4, "dort")},
       {word(0, 1, "bir"), word(1.1, 1.5, "ikki"), word(1.6, 2.1, "üçç"), word(3, 4, "dort")},
       speech,
       {word(0, 1, "bir"), word(1.2, 1.6, "ikki"), word(1.7, 2.0, "üçç"), word(3, 4, "dort")}},
      {"invented sign-off without the reference's support is dropped",
       {word(0, 1, "evet")},
       {word(0, 1, "evet"), word(5, 5.2, "izlediğiniz"), word(5.3, 5.5, "için"), word(5.6, 5.8, "teşekkürler")},
       speech,
       {word(0, 1, "evet")}},
  };
  for (const Case& c : cases) {
    const std::vector<Span> got = whisperAlignWords(c.reference, c.whisper, c.speech);
    ASSERT_EQ(textsOf(got), textsOf(c.expected)) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].start, c.expected[i].start, 1e-9) << c.name << " " << i;
      EXPECT_NEAR(got[i].end, c.expected[i].end, 1e-9) << c.name << " " << i;
    }
  }
}

TEST(WhisperAlign, SpreadsWordsByTheirLength) {
  const std::vector<Span> spread =
      spreadWords({word(0, 1, "a"), word(1, 2, "uzun")}, {word(10, 11, "x"), word(11, 12, "y"), word(12, 15, "z")});
  ASSERT_EQ(spread.size(), 2u);
  // Weights 1 (one letter counts as 1) and 4 over 5 seconds.
  EXPECT_DOUBLE_EQ(spread[0].start, 10);
  EXPECT_DOUBLE_EQ(spread[0].end, 11);
  EXPECT_DOUBLE_EQ(spread[1].start, 11);
  EXPECT_DOUBLE_EQ(spread[1].end, 15);
  EXPECT_EQ(spread[1].text, QStringLiteral("uzun"));
}

TEST(WhisperAlign, ReadsTranscriptWordsAndSkipsWhatIsUnusable) {
  struct Case {
    QByteArray json;
    QStringList texts;
  };
  const std::vector<Case> cases = {
      {R"({"segments":[{"words":[{"word":" bir","start":0,"end":1},{"word":"iki","start":1}]},)"
       R"({"words":[{"word":"üç","start":2,"end":3}]},{"text":"no words"}]})",
       {" bir", "üç"}},
      {"{}", {}},
      {R"({"segments":{}})", {}},
      {"not json", {}},
      {"[1,2]", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(textsOf(wordsFromJSON(c.json)), c.texts) << c.json.toStdString();
}

}  // namespace
}  // namespace pellavo
