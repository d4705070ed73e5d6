/*
 * Checks which hesitation sounds are found and cut, from word times, vowel stretches and quiet
 * spans given as plain numbers, with no audio involved. The main table collects the classifier's
 * trace lines next to its cuts, so a case can check the reason for a decision as well as the
 * result. The trace hook is static state shared between calls and has to be cleared after a run.
 * Further tests cover the text rules for tokens and how found fillers merge with the pause cuts.
 */
#include "speech/silencecut/SilenceCut.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace pellavo {
namespace {

using Span = SilenceCut::Span;

Span fillerSpan(double a, double b) { return Span{a, b, {}, {}, {}}; }
Span w(double a, double b, const char* text) { return Span{a, b, QString::fromUtf8(text), {}, {}}; }

// Runs the classifier with the trace hook set, as the diagnostic modes do.
struct Traced {
  std::vector<Span> cuts;
  QStringList lines;
};
Traced run(const std::vector<Span>& words, const std::vector<Span>& vowels, const std::vector<Span>& quiet,
           double duration) {
  Traced t;
  // The lambda refers to the local t, so the hook must be reset before this function returns;
  // otherwise the next call to fillers would write into an object that is gone.
  SilenceCut::fillerTrace = [&t](const QString& line) { t.lines << line; };
  t.cuts = SilenceCut::fillers(words, vowels, quiet, duration);
  SilenceCut::fillerTrace = nullptr;
  return t;
}

// The letter at the word's edge decides how much of a neighbouring vowel stays. For a vowel from 1
// to 1.5 the cut stops at 1.38 before m, 0.12 s early, and at 1.46 before k, 0.04 s early. For one
// from 2.5 to 3 it starts at 2.65 after i, at 2.54 after k, and after n nothing is cut.
TEST(Fillers, Table) {
  struct Case {
    const char* name;
    std::vector<Span> words, vowels, quiet;
    double duration;
    std::vector<Span> want;
    const char* trace;  // a line that must be among the traced ones; "" for none at all
  };
  // The lone token shrinks from 1-1.3 to 1.03-1.27, while 1-1.17 would leave 0.11 s, under the
  // 0.12 s minimum. In the wordless case the vowel fills 0.4 s of the 0.5 s between the quiet
  // spans, hence 80 %. The shifted word has its first half, 1 to 1.15, inside quiet. In the last
  // case the quiet spans lie 5 ms apart and are not joined, so the quiet before the region counts
  // as 0.095 s and not 0.2 s.
  const std::vector<Case> cases{
      {"only filler tokens, no quiet: the whole file", {w(1, 1.5, "ıı"), w(3, 3.5, "hmm")}, {}, {}, 10, {fillerSpan(0, 10)}, ""},
      {"a lone filler token loses 0.03 s at each end", {w(1, 1.3, "Eee,"), w(1.5, 2, "evet")}, {}, {fillerSpan(0, 0.9)}, 3,
       {fillerSpan(1.03, 1.27)}, ""},
      {"a token too short for a 0.12 s cut stays", {w(1, 1.17, "ee"), w(1.5, 2, "evet")}, {}, {fillerSpan(0, 0.9)}, 3, {}, ""},
      {"wordless island, 80 % held", {}, {fillerSpan(0.3, 0.7)}, {fillerSpan(0, 0.3), fillerSpan(0.8, 2)}, 2, {fillerSpan(0.3, 0.8)},
       "0.30\u20130.80 kelimesiz ada, %80 tutulmuş"},
      {"island before a word with m: cut ends before both", {w(1.55, 2.2, "merhaba")}, {fillerSpan(1, 1.5)},
       {fillerSpan(0, 1), fillerSpan(3, 4)}, 4, {fillerSpan(1, 1.38)}, "1.00\u20131.38 baştaki dolgu"},
      {"island before a word with k: cut ends 0.04 s into it", {w(1.55, 2.2, "kalem")}, {fillerSpan(1, 1.5)},
       {fillerSpan(0, 1), fillerSpan(3, 4)}, 4, {fillerSpan(1, 1.46)}, "1.00\u20131.46 baştaki dolgu"},
      {"too little left before the word: nothing", {w(1.2, 2.2, "merhaba")}, {fillerSpan(1, 1.5)}, {fillerSpan(0, 1), fillerSpan(3, 4)}, 4, {},
       ""},
      {"island after a word ending in i", {w(1, 2.45, "geldi")}, {fillerSpan(2.5, 3)}, {fillerSpan(3, 4)}, 4, {fillerSpan(2.65, 3)},
       "2.65\u20133.00 sondaki dolgu"},
      {"island after a word ending in n: may be its own sound", {w(1, 2.45, "gelen")}, {fillerSpan(2.5, 3)}, {fillerSpan(3, 4)}, 4, {},
       "2.50\u20133.00 sonda, kelimenin son sesi olabilir (gelen)"},
      {"island after a word ending in k", {w(1, 2.45, "gelecek")}, {fillerSpan(2.5, 3)}, {fillerSpan(3, 4)}, 4, {fillerSpan(2.54, 3)},
       "2.54\u20133.00 sondaki dolgu"},
      {"an abbreviation holds its island", {w(1.3, 2.2, "NATO")}, {fillerSpan(1, 1.5)}, {fillerSpan(0, 1), fillerSpan(3, 4)}, 4, {},
       "1.00\u20131.50 başta, kelime içinde (NATO)"},
      {"a number holds its island", {w(1, 2.6, "2024")}, {fillerSpan(2.5, 3)}, {fillerSpan(3, 4)}, 4, {},
       "2.50\u20133.00 sonda, kelime içinde (2024)"},
      {"a shifted word counts for no region", {w(1, 1.3, "kitap")}, {fillerSpan(1.15, 1.35)}, {fillerSpan(0.5, 1.15)}, 3, {},
       "1.00\u20131.30 'kitap' kaymış kelime, sayılmadı"},
      {"quiet touching quiet: the next region's quiet before is the last span alone", {w(2, 2.8, "kalem")},
       {fillerSpan(1.2, 1.7)}, {fillerSpan(1, 1.1), fillerSpan(1.105, 1.2), fillerSpan(3, 4)}, 4, {},
       "1.20\u20131.70 ortada/tam (ada 1.20\u20133.00), kesilmedi"},
  };
  for (const Case& c : cases) {
    const Traced t = run(c.words, c.vowels, c.quiet, c.duration);
    ASSERT_EQ(t.cuts.size(), c.want.size()) << c.name << ": " << t.lines.join(" | ").toStdString();
    for (size_t i = 0; i < t.cuts.size(); ++i) {
      EXPECT_NEAR(t.cuts[i].start, c.want[i].start, 1e-9) << c.name;
      EXPECT_NEAR(t.cuts[i].end, c.want[i].end, 1e-9) << c.name;
    }
    const std::string lines = t.lines.join(" | ").toStdString();
    if (*c.trace) {
      // Whole lines are compared, so the wording, the two decimals and the en dash must match
      // exactly; other lines may be there too.
      EXPECT_TRUE(t.lines.contains(QString::fromUtf8(c.trace))) << c.name << ": " << lines;
    } else {
      EXPECT_TRUE(t.lines.isEmpty()) << c.name << ": " << lines;
    }
  }
  // Without a hook the decisions are the same.
  EXPECT_EQ(SilenceCut::fillers({w(1.55, 2.2, "merhaba")}, {fillerSpan(1, 1.5)}, {fillerSpan(0, 1), fillerSpan(3, 4)}, 4).size(), 1u);
  // A word with no hard consonant is never a shifted word.
  EXPECT_TRUE(run({w(1, 1.3, "ama")}, {fillerSpan(1.15, 1.35)}, {fillerSpan(0.5, 1.15)}, 3).lines.isEmpty());
  EXPECT_TRUE(run({w(1, 1.3, "kitap")}, {}, {fillerSpan(0.5, 1.15)}, 3).lines.isEmpty());
}

TEST(Fillers, Tokens) {
  struct Case {
    const char* text;
    bool filler;
  };
  for (const Case c : {Case{"e", true}, Case{"Eee,", true}, Case{"ıı", true}, Case{"HMM", true}, Case{"İİ", true},
                       Case{"a", false}, Case{"of", false}, Case{"emmmmmmmmm", false}, Case{"evet", false},
                       Case{"...", false}})
    EXPECT_EQ(SilenceCut::isFillerToken(QString::fromUtf8(c.text)), c.filler) << c.text;
  EXPECT_FALSE(SilenceCut::isFillerToken(std::nullopt));
  EXPECT_TRUE(SilenceCut::isNumberOrAcronym(QStringLiteral("3.")));
  EXPECT_TRUE(SilenceCut::isNumberOrAcronym(QStringLiteral("TBMM")));
  EXPECT_FALSE(SilenceCut::isNumberOrAcronym(QStringLiteral("TBMMX")));
  EXPECT_FALSE(SilenceCut::isNumberOrAcronym(QStringLiteral("Ali")));
  EXPECT_EQ(SilenceCut::normalizedLetters(QStringLiteral("IŞIK!")), QStringLiteral("ışık"));
  EXPECT_FALSE(SilenceCut::hasHardConsonant(QStringLiteral("anne")));
}

// The pauses around the token, 0.2 s and 0.1 s, are too short for a balanced cut. Without the
// token, 1 to 1.6 is one pause of 0.6 s, cut from 1 + 0.09 to 1.6 - 0.06. The second cut is the
// silence after 2.5. No vowels are set, so the filler is found by its text.
TEST(CutsWithFillers, Table) {
  SilenceCut::Analysis a;
  a.duration = 4;
  a.words = {w(0, 1, "evet"), w(1.2, 1.5, "ııı"), w(1.6, 2.5, "tamam")};
  a.speech = {fillerSpan(0, 1), fillerSpan(1.2, 1.5), fillerSpan(1.6, 2.5)};
  a.quiet = std::vector<Span>{fillerSpan(1, 1.2), fillerSpan(2.5, 4)};
  const auto balanced = SilenceCut::Preset::balanced;
  // Off: pause cuts as planned.
  EXPECT_EQ(SilenceCut::cuts(a, balanced, {}, false), SilenceCut::pauseCuts(a, balanced, {}));
  // On: the token goes, and the pause it leaves is cut too, joined into one cut.
  const auto on = SilenceCut::cuts(a, balanced, {}, true);
  ASSERT_EQ(on.size(), 2u);
  EXPECT_NEAR(on[0].start, 1.09, 1e-9);
  EXPECT_NEAR(on[0].end, 1.54, 1e-9);
  // A filler inside a kept span stays, while its pause around it is still cut around the guard.
  const auto kept = SilenceCut::cuts(a, balanced, {fillerSpan(1.2, 1.5)}, true);
  // Tests for real overlap: a cut that ends at 1.2 or begins at 1.5 merely touches the kept span
  // and is allowed.
  for (const Span& c : kept) EXPECT_FALSE(c.end > 1.2 && c.start < 1.5);
  // No filler found: the same as off.
  SilenceCut::Analysis plain = a;
  plain.words = {w(0, 1, "evet"), w(1.6, 2.5, "tamam")};
  EXPECT_EQ(SilenceCut::cuts(plain, balanced, {}, true), SilenceCut::pauseCuts(plain, balanced, {}));
}

}  // namespace
}  // namespace pellavo
