// The scanner's string tests, entropy and normal form.

#include "sources/screen/scanner/SecretScanner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

struct StringCase {
  const char* text;
  bool expected;
};

TEST(SecretStringTests, SecretToken) {
  const struct {
    const char* text;
    int minimum;
    bool expected;
  } cases[] = {
      {"\"ab12cd34ef\",", 10, true},  // quotes and comma trimmed
      {"ab12 cd34ef", 6, false},      // inner space
      {"ab12=cd34ef", 6, false},
      {"abc123", 6, true},
      {"abc12", 6, false},            // too short
      {"AbcdefGhijkl", 6, true},      // twelve letters, mixed case
      {"AbcdefGhijk", 6, false},      // eleven
      {"abcdefghijkl", 6, false},     // one case only
      {"abc123?def", 6, false},       // character outside the allowed set
      {"abc123、def", 6, false},      // punctuation of another script
      {"ab_c-1+2/3.!@#$%^&*~:", 6, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(looksLikeSecretToken(QString::fromUtf8(c.text), c.minimum), c.expected) << c.text;
}

TEST(SecretStringTests, Fragment) {
  const StringCase cases[] = {{"abcdef", false}, {"abcde1", true}, {"abcDef", true}, {"abC1e", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(looksLikeFragment(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(SecretStringTests, SecretValue) {
  const StringCase cases[] = {
      {"abcde1", true},
      {"abcd1", false},  // five characters
      {"Qx7changeme", false},
      {"a<b1c2d3", false},
      {"config.value", false},  // dotted lower-case name
      {"config.val-ue", true},
      {"abcdefghijklmnopqrstuvwxy", false},  // 25 lower-case letters
      {"abcdefghijklmnopqrstuvwxY", true},
      {"self.secret1", false},
      {"$SECRET_1", false},
      {"'hunter22',", true},  // trimmed
      {"process.env.X1", false},
      {"Abcdef", false},  // letters only and short
      {"AbcdefGhijklmnopqrstu", true},
  };
  for (const auto& c : cases) EXPECT_EQ(looksLikeSecretValue(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(SecretStringTests, Random) {
  const StringCase cases[] = {
      {"3f2a9c1e8b7d6a5f4e3d2c1b0a9f8e7d6c5b4a3f", false},  // hexadecimal hash
      {"aB1aB1aB1aB1aB1aB1aB1", false},                     // entropy about 1.58
      {"Xy7Qp2Lm9Rt4Vb8Nc3D", false},                       // 19 characters
      {"Xy7Qp2Lm9Rt4Vb8Nc3Dw", true},
      {"xy7qp2lm9rt4vb8nc3dwk", false},  // no capital
      // The hash as the recogniser reads it: its 1 as l, its last f as T or Ff.
      {"3f2a9cle8b7d6a5f4e3d2c1b0a9f8e7d6c5b4a3T", false},
      {"3f2a9cle8b7d6a5f4e3d2c1b0a9f8e7d6c5b4a3Ff", false},
      // Two letters off hex in twenty is no misread hash.
      {"3f2a9c1e8b7d6a5f4eQZ", true},
  };
  for (const auto& c : cases) EXPECT_EQ(looksRandom(QString::fromUtf8(c.text)), c.expected) << c.text;
  EXPECT_NEAR(SecretScanner::entropy(QStringLiteral("aB1aB1aB1aB1aB1aB1aB1")), std::log2(3.0), 1e-9);
}

TEST(SecretStringTests, Entropy) {
  EXPECT_DOUBLE_EQ(SecretScanner::entropy(QString()), 0.0);
  EXPECT_DOUBLE_EQ(SecretScanner::entropy(QStringLiteral("aabb")), 1.0);
  EXPECT_DOUBLE_EQ(SecretScanner::entropy(QStringLiteral("0123456789abcdef")), 4.0);
  // A character of two code points counts once.
  EXPECT_DOUBLE_EQ(SecretScanner::entropy(QStringLiteral("e\u0301a")), 1.0);
}

TEST(SecretStringTests, NormalForm) {
  const QString text = QStringLiteral("Ol-l i|:.O");
  EXPECT_EQ(SecretScanner::normalize(text), QStringLiteral("011110"));
  const auto [normal, positions] = normalizeWithMap(text);
  EXPECT_EQ(normal, QStringLiteral("011110"));
  EXPECT_EQ(positions, (std::vector<int>{0, 1, 3, 5, 6, 9}));
  EXPECT_EQ(SecretScanner::normalize(QStringLiteral("AB_cd\tE")), QStringLiteral("abcde"));
}

}  // namespace
}  // namespace pellavo
