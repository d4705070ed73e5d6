#include "support/HexDigest.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

TEST(HexDigest, Sha256AsLowerCaseHex) {
  EXPECT_EQ(hexDigest(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hexDigest(QByteArray("\x00\x0f\xf0\xff", 4)), "000ff0ff");
}

}  // namespace
}  // namespace pellavo
