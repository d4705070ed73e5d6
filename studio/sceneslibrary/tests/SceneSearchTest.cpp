// Search over scene and layer names, the card note and the subtitle lines.

#include "studio/sceneslibrary/SceneSearch.h"
#include "studio/sceneslibrary/tests/LibraryFixture.h"

#include "support/Localized.h"

using namespace pellavo;
using namespace pellavo::test;

// Each case runs under Turkish, where dotted and dotless i are separate letters: "İstanbul" must
// be found by "istanbul" and "Işık" by "ışık".
TEST(SceneSearch, IgnoresCaseAndDiacriticsInTheAppLocale) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  struct Case {
    const char* text;
    const char* query;
    bool found;
  };
  // The query is one run of text, not a set of words: "a 2" is found across the space in "Kamera
  // 2". An empty query matches any text, while an empty text matches no real query.
  const Case cases[] = {
      {"Çerçeve", "cerceve", true},  {"Kamera", "KAMERA", true},   {"Kamera", "mer", true},
      {"Konuk", "konuk", true},      {"Kamera", "Konuk", false},   {"İstanbul", "istanbul", true},
      {"Işık", "ışık", true},        {"", "a", false},             {"Logo", "", true},
      {"Kamera 2", "a 2", true},     {"Çerçeve", "çerçevek", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(searchContains(QString::fromUtf8(c.text), QString::fromUtf8(c.query)), c.found) << c.text << " / " << c.query;
}

TEST(SceneSearch, FiltersByLayerNamesAndNotesTheLayerThatMatched) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  const std::vector<StudioScene> scenes{scene("Kamera", {"Kamera"}), scene("Çerçeve", {"Kamera"}),
                                        scene("Konuk", {"Kamera", "Logo", "Logo alt"})};
  const auto names = [](const std::vector<StudioScene>& list) {
    QStringList out;
    for (const StudioScene& s : list) out << s.name;
    return out;
  };
  EXPECT_EQ(names(filteredScenes(scenes, "")), (QStringList{"Kamera", "Çerçeve", "Konuk"}));
  // Spaces and line breaks around the query are cut first. The first scene then matches by its own
  // name and the other two by their layer "Kamera".
  EXPECT_EQ(names(filteredScenes(scenes, "  kamera \n")), (QStringList{"Kamera", "Çerçeve", "Konuk"}));
  EXPECT_EQ(names(filteredScenes(scenes, "cerceve")), QStringList{"Çerçeve"});
  EXPECT_EQ(names(filteredScenes(scenes, "logo")), QStringList{"Konuk"});
  // Both "Logo" and "Logo alt" match, but the note names just the first.
  EXPECT_EQ(matchNote(scenes[2], " logo "), std::optional<QString>("İçinde: Logo"));
  EXPECT_EQ(matchNote(scenes[2], "konuk"), std::nullopt);  // its own name matched
  EXPECT_EQ(matchNote(scenes[2], ""), std::nullopt);
}

TEST(SceneSearch, SubtitlesAndCardLines) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  std::vector<StudioScene> five{scene("A"), scene("B"), scene("C"), scene("D"), scene("Konuk", {"Logo"})};
  // The hidden set holds stage keys, not scene ids. Two of the five are in it, so the subtitle
  // counts 5 - 2 = 3.
  const QSet<QString> hidden{stageKey(five[1].id), stageKey(five[3].id)};
  EXPECT_EQ(librarySubtitle({}, {}, ""), "Henüz sahne yok");
  EXPECT_EQ(librarySubtitle(five, hidden, ""), "5 sahne · 3 tanesi Önizleme'de");
  // Only "Konuk" has a matching layer, and during a search the result count replaces the strip
  // count.
  EXPECT_EQ(librarySubtitle(five, hidden, " logo "), "1 sonuç");
  EXPECT_EQ(librarySubtitle(five, hidden, "zzz"), "Sonuç yok");

  EXPECT_EQ(cardSubtitle(scene("Boş"), std::nullopt), "Boş");
  EXPECT_EQ(cardSubtitle(scene("Bir", {"X"}), std::nullopt), "1 öğe");
  // A match note takes the place of the item count.
  EXPECT_EQ(cardSubtitle(scene("Bir", {"X"}), QString("İçinde: X")), "İçinde: X");
}
