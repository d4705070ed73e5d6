/*
 * Tests how spoken text is matched to moment phrases, and how the engine recognises a shout.
 * Phrases and speech are brought to one Turkish lower-case form, the speech is cut to its last few
 * words, and a phrase counts only if it is in the new window and not in the one before. The
 * built-in self-check is run with the proper normaliser and with a wrong one.
 */
#include "onair/moments/center/MomentPhrases.h"
#include "onair/moments/engine/MomentEngine.h"
#include "test/support/LogCapture.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

TEST(MomentPhrases, NormalisingAndAlternatives) {
  EXPECT_EQ(normalizePhrase(QStringLiteral("  Yok ARTIK!,")), QStringLiteral("yok artık"));
  EXPECT_EQ(normalizePhrase(QStringLiteral("İNANILMAZ")), QStringLiteral("inanılmaz"));
  // A letter and its combining mark become the one precomposed letter.
  EXPECT_EQ(normalizePhrase(QString::fromUtf8("gu\xCC\x88zel")), QString::fromUtf8("güzel"));
  EXPECT_EQ(normalizePhrase(QStringLiteral("...")), QString());
  EXPECT_EQ(phraseAlternatives(QStringLiteral("Helal olsun, BRAVO;  ")), (QStringList{"helal olsun", "bravo"}));
  EXPECT_EQ(phraseAlternatives(QStringLiteral("bir\niki")), (QStringList{"bir", "iki"}));
  EXPECT_TRUE(phraseAlternatives(QStringLiteral(" , ; !")).isEmpty());
  // The window keeps the last words, each with a space before it, so a phrase can be tied to the
  // start of a word. A one-word phrase keeps five words here, a six-word phrase eight.
  EXPECT_EQ(voiceWindow(QStringLiteral("a b c d e f g"), 1), QStringLiteral(" c d e f g"));
  EXPECT_EQ(voiceWindow(QStringLiteral("a b c d e f g h i"), 6).count(QLatin1Char(' ')), 8);
  EXPECT_EQ(voiceWindow(QStringLiteral("!!"), 1), QStringLiteral(" "));
}

TEST(MomentPhrases, MatchesAtWordStartsAndOnlyWhenNew) {
  const struct {
    const char* name;
    QStringList alternatives;
    const char* heard;
    const char* before;
    bool match;
  } cases[] = {
      {"inside words", {"bum"}, "yeni albüm çıktı tabumuz", "", false},
      {"a suffix after it", {"rezalet"}, "bu tam bir rezaletti", "", true},
      {"newly spoken", {"bravo"}, "vay be bravo", "vay be", true},
      {"the same sentence growing", {"bravo"}, "vay be bravo harika", "vay be bravo", false},
      {"one of the alternatives", {"helal olsun", "bravo"}, "helal olsun kardeşim", "", true},
      {"a long phrase", {"bir iki üç dört beş altı"}, "şimdi sayıyorum bir iki üç dört beş altı", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int longest = 1;
    // Words are counted as spaces plus one, so the last case gives 6; a window sized for shorter
    // phrases could cut that phrase's beginning off.
    for (const QString& a : c.alternatives) longest = std::max(longest, static_cast<int>(a.count(' ') + 1));
    const QString window = voiceWindow(QString::fromUtf8(c.heard), longest);
    const QString before = voiceWindow(QString::fromUtf8(c.before), longest);
    EXPECT_EQ(phraseHeard(c.alternatives, window, before), c.match) << window.toStdString();
  }
}

TEST(MomentPhrases, ShoutNeedsThreeLoudFramesInARow) {
  MomentEngine::Engine engine(true, [](const QString&) { return std::nullopt; });
  const struct {
    const char* name;
    std::vector<float> levels;
    // The fourth loud frame is false because a burst reports only when its count is exactly three.
    // In the second case 0.1 clears the count, so the sixth frame is the third loud one.
    std::vector<bool> shouts;
  } cases[] = {
      {"third loud frame", {0.9f, 0.9f, 0.9f, 0.9f}, {false, false, true, false}},
      {"a quiet frame restarts", {0.9f, 0.9f, 0.1f, 0.9f, 0.9f, 0.9f}, {false, false, false, false, false, true}},
      {"0.8 is not loud", {0.8f, 0.8f, 0.8f, 0.8f}, {false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The loud count and running average carry over between calls, so each case needs an engine of
    // its own.
    MomentEngine::Engine fresh(true, [](const QString&) { return std::nullopt; });
    for (size_t i = 0; i < c.levels.size(); ++i) EXPECT_EQ(fresh.detectShout(c.levels[i]), c.shouts[i]) << i;
  }
}

TEST(MomentPhrases, SelfCheck) {
  {
    // Scoped, so that this capture ends before the second one starts.
    test::LogCapture log;
    momentPhraseSelfCheck();
    EXPECT_EQ(log.count(QStringLiteral("[anlab] tamam · ")), 10);
    EXPECT_TRUE(log.contains(QStringLiteral("[anlab] hepsi tamam")));
  }
  test::LogCapture log;
  // Swapping in a normaliser without the Turkish rules proves that the self-check can fail, and
  // that one failure withholds the closing line.
  momentPhraseSelfCheck([](const QString& text) {
    // Lower case without the Turkish rules.
    return text.toLower().split(QRegularExpression(QStringLiteral("[^\\w]+")), Qt::SkipEmptyParts).join(' ');
  });
  EXPECT_TRUE(log.contains(QString::fromUtf8("[anlab] HATA · Türkçe büyük İ ve I")));
  EXPECT_FALSE(log.contains(QStringLiteral("[anlab] hepsi tamam")));
}

}  // namespace
}  // namespace pellavo
