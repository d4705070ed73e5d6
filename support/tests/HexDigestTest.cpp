#include "support/HexDigest.h"

#include <gtest/gtest.h>

using namespace pellavo;

TEST(HexDigest, KnownDigestsAndLeadingZeros) {
  EXPECT_EQ(sha256Hex(QString()), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
  EXPECT_EQ(sha256Hex(QStringLiteral("abc")),
            QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  const QByteArray low = QByteArray::fromHex("000102030f10ff");
  EXPECT_EQ(hexDigest(low), QStringLiteral("000102030f10ff"));
  EXPECT_EQ(hexDigest(sha256("x")).size(), 64);
}
