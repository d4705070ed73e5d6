#include "net/api/WebHelpers.h"

#include <gtest/gtest.h>

#include <QSet>

#include <array>

using namespace pellavo;

TEST(FormEncode, PercentEncodesValuesOnly) {
  EXPECT_EQ(formEncode({{"q", "x y/z"}}), QStringLiteral("q=x%20y%2Fz"));
  EXPECT_EQ(formEncode({{"redirect_uri", "http://127.0.0.1:8080/cb?a=1&b=2"}}),
            QStringLiteral("redirect_uri=http%3A%2F%2F127.0.0.1%3A8080%2Fcb%3Fa%3D1%26b%3D2"));
  EXPECT_EQ(formEncode({{"ad", "şğ"}}), QStringLiteral("ad=%C5%9F%C4%9F"));
  EXPECT_EQ(formEncode({{"k", "AZaz09-._~+*"}}), QStringLiteral("k=AZaz09-._~%2B%2A"));
  EXPECT_EQ(formEncode({{"a", ""}, {"b", "1"}}), QStringLiteral("a=&b=1"));
  EXPECT_EQ(formEncode({}), QString());
}

TEST(Utf8String, InvalidSequencesBecomeReplacementCharacters) {
  EXPECT_EQ(utf8String("ğüş"), QStringLiteral("ğüş"));
  EXPECT_EQ(utf8String(QByteArray("a\xC5", 2)), QStringLiteral("a\uFFFD"));  // cut in the middle of "ş"
  EXPECT_EQ(utf8String(QByteArray("\xFF" "b", 2)), QStringLiteral("\uFFFDb"));
  EXPECT_EQ(utf8String(QByteArray()), QString());
}

TEST(DataBytes, CopiesEveryByte) {
  EXPECT_TRUE(dataBytes(QByteArray()).empty());
  EXPECT_EQ(dataBytes(QByteArray("a\0\xFF", 3)), (std::vector<uint8_t>{'a', 0, 0xFF}));
}

TEST(MakeCodeVerifier, LengthAlphabetAndUniformity) {
  const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
  EXPECT_EQ(makeCodeVerifier(0), QString());
  EXPECT_EQ(makeCodeVerifier(-3), QString());
  const QString a = makeCodeVerifier(64);
  ASSERT_EQ(a.size(), 64);
  for (QChar c : a) EXPECT_TRUE(alphabet.contains(c)) << int(c.unicode());
  EXPECT_NE(a, makeCodeVerifier(64));
  EXPECT_EQ(makeCodeVerifier(24).size(), 24);

  // A modulo over random bytes would make the first 58 characters a third more
  // likely than the last 8; with 132,000 draws that shows far beyond the noise.
  constexpr int kPerChar = 2000;
  const QString many = makeCodeVerifier(66 * kPerChar);
  std::array<int, 66> counts{};
  for (QChar c : many) counts[alphabet.indexOf(c)]++;
  double first = 0, last = 0;
  for (int i = 0; i < 58; ++i) first += counts[i];
  for (int i = 58; i < 66; ++i) last += counts[i];
  const double ratio = (last / 8) / (first / 58);
  EXPECT_GT(ratio, 0.92);
  EXPECT_LT(ratio, 1.08);
}
