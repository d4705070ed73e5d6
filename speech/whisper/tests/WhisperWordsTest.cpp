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
      // What the models wrote over music on real broadcasts.
      {"Bir sonraki videoda görüşmek üzere. Görüşürüz. Altyazı M.K.", ""},
      {"Abone olmayı unutmayın. Zil simgesine basın.", ""},
      {"Bu dizinin betimlemesi ES YAPIYOR.", ""},
      {"Evet. Bu dizinin sesli betimlemesi Kanal tarafından yapılmıştır. www.seslibetimleme.com", "Evet."},
      {"Thank you.", ""},
      {"Thank you. Thank you.", ""},
      {"You", ""},
      {"adresimiz ornek.com.tr bekleriz", "adresimiz bekleriz"},
      {"Captions by the Amara team ve sonra", "ve sonra"},
      // Short sign-offs said within a sentence are speech.
      {"Tamam, görüşürüz.", "Tamam, görüşürüz."},
      {"Thank you so much, it was lovely.", "Thank you so much, it was lovely."},
      {"Bu betimleme çok uzun bir cümlenin içinde geçiyor ve kimse onu bir künye diye okumuyor bence.",
       "Bu betimleme çok uzun bir cümlenin içinde geçiyor ve kimse onu bir künye diye okumuyor bence."},
      {"3.5 puan aldı", "3.5 puan aldı"},
      // Notes of the sound are no words; the word said is.
      {"...müzik... [Müzik] (Music) ♪ ♪♪", ""},
      {"bu müzik çok güzel", "bu müzik çok güzel"},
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

// A sign-off a reference heard stays; alone and unheard it goes.
TEST(WhisperWords, AShortSignOffStaysWhereItWasHeardOrSaidAmongWords) {
  const auto alone = words({QString::fromUtf8("Görüşürüz.")});
  EXPECT_TRUE(dropHallucinations(alone, {}, false).empty());
  EXPECT_EQ(dropHallucinations(alone, alone, false).size(), 1u);
  // Another word more than two seconds away leaves it alone.
  std::vector<Span> apart = alone;
  apart.push_back({3.0, 3.3, QStringLiteral("sonra"), {}, {}});
  EXPECT_EQ(texts(dropHallucinations(apart, {}, false)), QStringList{"sonra"});
}

// The raw pieces of a decoder (a blank before each new word) lose the pieces
// of every invented word, however the decoder split them, and nothing else.
TEST(WhisperWords, RawPiecesLoseTheInventedWordsWhole) {
  struct Case {
    QStringList in;
    QStringList out;
  };
  const Case cases[] = {
      {{" Bugün", " geldik", ".", " Altyazı", " M", ".K", "."}, {" Bugün", " geldik", "."}},
      {{" Ankara", "'da", " kaldık", " www", ".ornek", ".com"}, {" Ankara", "'da", " kaldık"}},
      {{" İzlediğiniz", " için", " teşekkürler", "."}, {}},
      {{" Merhaba,", "dünya "}, {" Merhaba,", "dünya "}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.join('|').toStdString());
    EXPECT_EQ(texts(withoutInventedPieces(words(c.in))), c.out);
  }
}
