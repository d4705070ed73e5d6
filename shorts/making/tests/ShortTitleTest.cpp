// The opening title of a short: a line that says again any word the
// captions show (as heard, or as corrected) gives way to the next kind of
// title the candidate has.

#include "shorts/making/ShortTitle.h"

#include <gtest/gtest.h>

namespace pellavo::shorts {
namespace {

std::vector<SilenceCut::Span> spoken(const QString& text) {
  std::vector<SilenceCut::Span> out;
  double t = 0;
  for (const QString& w : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    SilenceCut::Span s;
    s.start = t;
    s.end = t + 0.3;
    s.text = w;
    out.push_back(s);
    t += 0.4;
  }
  return out;
}

TEST(ShortTitle, ALineThatSharesAWordWithTheSpeechGivesWayToATitle) {
  // Words as a recogniser writes a talk down, with its inflections: a title
  // that takes one of them over is a copy, one of its stems is not.
  const QString heard =
      QStringLiteral("bugün ekmeğin kabuğu neden böyle çıtır oluyor onu anlatacağım fırın sıcak olmalı İstanbul'da");
  // The same talk with a misheard word put right, as the captions show it.
  const QString corrected = heard;
  const QString misheard = QString(heard).replace(QStringLiteral("kabuğu"), QStringLiteral("kapağı"));
  struct Case {
    const char* name;
    QString hook, title, post;
    QStringList keywords;
    QString heardText;
    QString expected;
  };
  const std::vector<Case> cases = {
      {"a hook none of whose words is said stays", "Sırrı sıcaklıkta", "Bugün ekmeğin kabuğu neden", "", {}, heard,
       "Sırrı sıcaklıkta"},
      {"the speech's first words give way to the title", "Bugün ekmeğin kabuğu neden böyle", "Ev fırınının sırrı", "",
       {}, heard, "Ev fırınının sırrı"},
      {"one spoken word among others is a copy", "Çıtır kabuğun sırrı", "Ev fırınının sırrı", "", {}, heard,
       "Ev fırınının sırrı"},
      {"three spoken keywords are a copy", "Bugün ekmeğin", "Neden böyle", "", {"ekmeğin", "kabuğu", "fırın"}, heard,
       ""},
      {"case, punctuation and the Turkish capitals hide no copy", "İSTANBUL'DA, EKMEĞİN... SIRRI!",
       "Ev fırınının sırrı", "", {}, heard, "Ev fırınının sırrı"},
      {"a misheard word is a copy too", "Kapağı nasıl olur", "Ev fırınının sırrı", "", {}, misheard,
       "Ev fırınının sırrı"},
      {"the post text's first sentence is a summary", "Bugün ekmeğin kabuğu", "Bugün ekmeğin kabuğu neden",
       "Ev fırınında kabuk. Üç adımda anlatıyorum.", {}, heard, "Ev fırınında kabuk"},
      {"keywords none of which is said make a title", "Bugün", "Neden", "", {"Ekmek", "Kabuk", "Maya"}, heard,
       "Ekmek · Kabuk · Maya"},
      {"a lone keyword is no title", "Bugün ekmeğin kabuğu", "Bugün ekmeğin kabuğu neden", "", {"Maya"}, heard, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShortFinder::Candidate candidate;
    candidate.hookLine = c.hook;
    candidate.title = c.title;
    candidate.postText = c.post;
    candidate.keywords = c.keywords;
    candidate.text = corrected;
    EXPECT_EQ(shortOpeningTitle(candidate, {spoken(c.heardText), spoken(corrected)}).toStdString(), c.expected.toStdString());
  }
}

}  // namespace
}  // namespace pellavo::shorts
