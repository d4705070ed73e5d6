#include "speech/whisper/WhisperWords.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace pellavo;
using Span = SilenceCut::Span;

namespace {

// Words 0.3 s apart, each 0.25 s long.
std::vector<Span> words(const QStringList& texts) {
  std::vector<Span> out;
  for (qsizetype i = 0; i < texts.size(); ++i)
    out.push_back({0.3 * static_cast<double>(i), 0.3 * static_cast<double>(i) + 0.25, texts.at(i), std::nullopt,
                   std::nullopt});
  return out;
}

QStringList texts(const std::vector<Span>& spans) {
  QStringList out;
  for (const Span& s : spans) out.append(s.text.value_or(QString()));
  return out;
}

QStringList withoutInvented(const QStringList& list, bool keepLoneCredit = false) {
  const auto w = words(list);
  return texts(dropHallucinations(w, w, keepLoneCredit));
}

}  // namespace

TEST(WhisperWords, NormalisedWordsAreTurkishLowerCaseLettersAndDigits) {
  EXPECT_EQ(normalizedWord("Altyazı:"), QString::fromUtf8("altyazı"));
  EXPECT_EQ(normalizedWord("ALTYAZI"), QString::fromUtf8("altyazı"));
  EXPECT_EQ(normalizedWord(QString::fromUtf8("İSTANBUL'da 34!")), QString::fromUtf8("istanbulda34"));
  EXPECT_EQ(normalizedWord("amara.org"), "amaraorg");
  EXPECT_EQ(normalizedWord(""), "");
}

TEST(WhisperWords, SubtitleCreditsGoWithTheirInitials) {
  struct Case {
    QStringList in;
    QStringList out;
    bool keepLoneCredit = false;
  };
  const Case cases[] = {
      {{"bugün", "Altyazı", "M.", "K.", "geldik"}, {"bugün", "geldik"}},
      {{"Altyazı", "M.K.", "tamam"}, {"tamam"}},
      {{"Altyazı:", "M.", "K.", "evet"}, {"evet"}},
      {{"Bu", "Altyazı", "bir", "M.", "K."}, {"Bu", "bir"}},
      {{"altyazı", "güzel", "oldu"}, {"altyazı", "güzel", "oldu"}},
      {{"altyazı", "Bu"}, {"altyazı", "Bu"}},
      {{"altyazı", "AI"}, {"altyazı", "AI"}},
      {{"Altyazı:"}, {}},
      {{"Altyazı:"}, {"Altyazı:"}, true},
      {{"Altyazı"}, {"Altyazı"}},
      {{"Subtitles", "by", "the", "Amara", "community", "sonra"}, {"sonra"}},
      {{"www.amara.org", "iyi"}, {"iyi"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.join(' ').toStdString());
    EXPECT_EQ(withoutInvented(c.in, c.keepLoneCredit), c.out);
  }
}

TEST(WhisperWords, ASignOffStaysOnlyWhereTheReferenceHeardIt) {
  const auto w = words({"evet", QString::fromUtf8("İzlediğiniz"), QString::fromUtf8("için"),
                        QString::fromUtf8("teşekkürler")});
  EXPECT_EQ(dropHallucinations(w, w, false).size(), 4u);
  EXPECT_EQ(texts(dropHallucinations(w, {w.front()}, false)), QStringList{"evet"});
  EXPECT_EQ(texts(dropHallucinations(w, {}, false)), QStringList{"evet"});
  // A reference word without text does not count.
  Span silent = w[2];
  silent.text = QString();
  EXPECT_EQ(dropHallucinations(w, {silent}, false).size(), 1u);
}

// A line with nothing to say its words were heard loses every stock
// sign-off, credit and call to subscribe, in both languages, and nothing else.
TEST(WhisperWords, ALineLosesTheStockPhrasesRecognisersInvent) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Thank you for watching!", ""},
      {"so that was it. Thanks for watching.", "so that was it."},
      {"Please subscribe and press the bell icon.", "and"},
      {"Like and subscribe, hit the bell icon", ""},
      {"Don't forget to subscribe to my channel", ""},
      {"İzlediğiniz için teşekkür ederim.", ""},
      {"Videoyu beğenmeyi ve abone olmayı unutmayın!", ""},
      {"Zil simgesine basmayı unutmayın", ""},
      {"bugün hava güzel Altyazı M.K.", "bugün hava güzel"},
      // Words of the same kind in a sentence of their own stay.
      {"the bell rang and we watched the icon", "the bell rang and we watched the icon"},
      {"abone sayımız arttı, teşekkürler", "abone sayımız arttı, teşekkürler"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(withoutInventedPhrases(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
  }
}
