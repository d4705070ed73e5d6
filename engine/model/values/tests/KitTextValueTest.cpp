/*
 * Checks how a kit text resolves under different languages and scene texts, and that its stored
 * form is strict. The kit language is shared state that resolvedText() reads, so each case sets it
 * first.
 */
#include "engine/model/values/KitTextValue.h"
#include "support/KitLanguage.h"

#include <gtest/gtest.h>

namespace pellavo {

TEST(KitTextValue, ResolvedText) {
  struct Case {
    KitTextValue value;
    std::optional<QString> scene;
    QString language;
    QString expected;
  };
  // The first two cases differ only in language. The scene text " Sahne 1\n" loses its break,
  // while the item's own " a\n" keeps it, because the two are trimmed by different rules.
  const Case cases[] = {
      {{"izmir", "Inter", 0.06, true, false}, std::nullopt, "tr", "İZMİR"},
      {{"izmir", "Inter", 0.06, true, false}, std::nullopt, "en", "IZMIR"},
      {{"  ", "Inter", 0.06, false, true}, QString(" Sahne 1\n"), "tr", "Sahne 1"},
      {{"  ", "Inter", 0.06, false, false}, QString("Sahne 1"), "tr", ""},
      {{"", "Inter", 0.06, false, true}, std::nullopt, "tr", ""},
      {{" a\n", "Inter", 0.06, false, false}, std::nullopt, "tr", "a\n"},  // line breaks stay
      {{QString(40, 'x'), "Inter", 0.06, false, false}, std::nullopt, "tr", QString(32, 'x')},
  };
  for (const auto& c : cases) {
    setKitLanguage(c.language);
    EXPECT_EQ(c.value.resolvedText(c.scene), c.expected) << c.value.text.toStdString();
  }
  // The language outlives this test, so it is left at a fixed value whatever the last case used.
  setKitLanguage("tr");
}

TEST(KitTextValue, StoredFormNeedsAllFiveKeys) {
  const KitTextValue value{"Merhaba", "Inter", 0.1, true, false};
  EXPECT_EQ(kitTextValueFromJson(toJson(value)), value);
  QJsonObject missing = toJson(value);
  missing.remove("sceneWhenEmpty");
  EXPECT_EQ(kitTextValueFromJson(missing), std::nullopt);
  QJsonObject wrong = toJson(value);
  // A number written as a string is not converted.
  wrong["size"] = "0.1";
  EXPECT_EQ(kitTextValueFromJson(wrong), std::nullopt);
}

}  // namespace pellavo
