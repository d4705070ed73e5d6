/*
 * These tests pin the report's summary text and the small helpers the readers rely on: number
 * formatting, hex colors, letter detection and removal of data tokens. The expected strings are
 * compared in full, so any change of wording must be made here too.
 */
#include "kits/validation/KitReport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {

TEST(KitReport, SummaryForEachVerdict) {
  KitReport empty;
  EXPECT_EQ(empty.summary(), "VALID. No errors, no warnings.");
  EXPECT_TRUE(empty.isValid());

  KitReport warned;
  // An empty path stands for the whole document and is printed as (document). Warnings alone leave
  // the report valid.
  KitObject::warning(warned, "", "looks busy");
  EXPECT_TRUE(warned.isValid());
  EXPECT_EQ(warned.summary(),
            "VALID, with 1 warning(s). Warnings are design problems worth fixing.\n"
            "- [warning] (document): looks busy");

  KitReport bad;
  KitObject::error(bad, "layers[0].frame.x", "must be between -1 and 2 (is 3)");
  KitObject::warning(bad, "name", "short");
  EXPECT_FALSE(bad.isValid());
  EXPECT_EQ(bad.errors().size(), 1u);
  EXPECT_EQ(bad.warnings().size(), 1u);
  EXPECT_EQ(bad.summary(),
            "INVALID: 1 error(s), 1 warning(s). Fix the errors and try again.\n"
            "- [error] layers[0].frame.x: must be between -1 and 2 (is 3)\n"
            "- [warning] name: short");
}

TEST(KitReport, NumberText) {
  // Small fractions keep their digits, as 0.002 does, while 3.14159 is cut to 3.14 and 2.0001 to
  // 2. Negative zero loses its sign. 999999999 is still written out, but 1e9 switches to exponent
  // form.
  const std::pair<double, const char*> cases[] = {
      {3, "3"},           {-2, "-2"},        {-0.0, "0"},    {0.25, "0.25"}, {0.002, "0.002"},
      {1.5, "1.5"},       {1e9, "1e+09"},    {999999999, "999999999"},      {1e12, "1e+12"},
      {3.14159, "3.14"},  {-1e9, "-1e+09"},  {2.0001, "2"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(kitNumberText(value), text) << value;
}

TEST(KitReport, HexColors) {
  struct Case {
    QString text;
    std::optional<RGBA> color;
  };
  // Eight digits carry alpha last, so 80 gives 128 / 255. Spaces, a missing # and other lengths
  // are refused. "#+1A2B3" has the right length, but a sign is not a hex digit.
  const Case cases[] = {
      {"#abc", RGBA{170 / 255.0, 187 / 255.0, 204 / 255.0, 1}},
      {"#AABBCC", RGBA{170 / 255.0, 187 / 255.0, 204 / 255.0, 1}},
      {"#1A2B3C80", RGBA{0x1A / 255.0, 0x2B / 255.0, 0x3C / 255.0, 128 / 255.0}},
      {"#000000", RGBA{0, 0, 0, 1}},
      {"#1A2B3", std::nullopt},
      {"1A2B3C", std::nullopt},
      {" #1A2B3C", std::nullopt},
      {"#1A2B3C ", std::nullopt},
      {"#1A2B3G", std::nullopt},
      {"#+1A2B3", std::nullopt},
      {"#", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseHexColor(c.text), c.color) << c.text.toStdString();
}

TEST(KitReport, LettersAndDataTokens) {
  EXPECT_TRUE(containsLetter("a1"));
  EXPECT_TRUE(containsLetter(QString::fromUtf8("ı")));
  EXPECT_TRUE(containsLetter(QString::fromUtf8("\u0301")));  // a combining mark alone
  EXPECT_FALSE(containsLetter("2025 - !"));
  EXPECT_FALSE(containsLetter(QString::fromUtf8("🎉")));
  EXPECT_EQ(withoutDataTokens("{{viewers|kisa}} 2025"), " 2025");
  // A single closing brace inside the token keeps it from matching, so the text stays whole.
  EXPECT_EQ(withoutDataTokens("{{a}b}} x"), "{{a}b}} x");
  EXPECT_EQ(kitDataFormats().size(), 10);
  EXPECT_EQ(kitDataFormats().first(), "");
}

}  // namespace pellavo
