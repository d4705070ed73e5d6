// The opening title of a short: a line that only says again what the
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

TEST(ShortTitle, ALineThatRepeatsTheSpokenWordsGivesWayToATitle) {
  const QString heard = QStringLiteral("bugün ekmeğin kabuğu neden böyle çıtır oluyor onu anlatacağım fırın sıcak olmalı");
  // The same talk with a misheard word put right, as the captions show it.
  const QString corrected = QStringLiteral("bugün ekmeğin kabuğu neden böyle çıtır oluyor onu anlatacağım fırın sıcak olmalı");
  const QString misheard = QStringLiteral("bugün ekmeğin kapağı neden böyle çıtır oluyor onu anlatacağım fırın sıcak olmalı");
  struct Case {
    const char* name;
    QString hook, title, post;
    QStringList keywords;
    QString heardText;
    QString expected;
  };
  const std::vector<Case> cases = {
      {"a hook that is a title stays", "Çıtır kabuğun sırrı", "Bugün ekmeğin kabuğu neden", "", {}, heard,
       "Çıtır kabuğun sırrı"},
      {"the speech's first words give way to the title", "Bugün ekmeğin kabuğu neden böyle", "Fırında çıtır kabuk",
       "", {}, heard, "Fırında çıtır kabuk"},
      {"case and punctuation do not hide a copy", "BUGÜN, ekmeğin... kabuğu!", "Bugün ekmeğin kabuğu", "", {"ekmeğin", "kabuğu", "fırın"},
       heard, "ekmeğin · kabuğu · fırın"},
      {"a misheard copy is a copy too", "Bugün ekmeğin kapağı", "Kabuk nasıl çıtır olur", "", {}, misheard,
       "Kabuk nasıl çıtır olur"},
      {"the post text's first sentence is a summary", "Bugün ekmeğin kabuğu", "Bugün ekmeğin kabuğu neden",
       "Ev fırınında çıtır kabuk. Üç adımda anlatıyorum.", {}, heard, "Ev fırınında çıtır kabuk"},
      {"a lone keyword is no title", "Bugün ekmeğin kabuğu", "Bugün ekmeğin kabuğu neden", "", {"ekmeğin"}, heard,
       ""},
      {"two shared words alone are not a copy", "Çıtır oluyor mu?", "", "", {}, heard, "Çıtır oluyor mu?"},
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
