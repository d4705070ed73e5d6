#include "support/HexDigest.h"

#include <gtest/gtest.h>

namespace pellavo {

TEST(HexDigest, KnownDigestsInLowerCase) {
  struct Case {
    QByteArray data;
    QString hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sha256Hex(c.data), c.hex);
    EXPECT_EQ(sha256(c.data).size(), 32);
  }
  EXPECT_EQ(hexDigest(QByteArray("\x00\x0f\xf0\xff", 4)), "000ff0ff");
}

}  // namespace pellavo
