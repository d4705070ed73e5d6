#include "engine/frames/FrameStore.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <memory>
#include <vector>

namespace pellavo {
namespace {

// Words are kept only in a look-check run, decided once for the process.
const bool kLookCheckOn = [] { return qputenv("PELLAVO_LOOK_CHECK", "1"); }();

PictureTextsRef words(const char* text) {
  PictureText run;
  run.text = QString::fromUtf8(text);
  run.box = QRectF(0.1, 0.1, 0.5, 0.2);
  return std::make_shared<const std::vector<PictureText>>(std::vector<PictureText>{run});
}

// The words drawn into a picture are told by the store its maker published
// it through: the same buffer shown through another store (a second studio,
// a test's own) has none there, and a busy store does not push another's out.
TEST(FrameStoreTexts, TheWordsOfAPictureAreItsStoresOwn) {
  ASSERT_TRUE(kLookCheckOn && pictureTextsKept());
  FrameStore studio, other;
  studio.pictureTexts().keep(7, words("Canlı"));
  ASSERT_TRUE(studio.pictureTexts().of(7));
  EXPECT_EQ(studio.pictureTexts().of(7)->front().text, QStringLiteral("Canlı"));
  EXPECT_FALSE(other.pictureTexts().of(7));
  for (uint64_t serial = 100; serial < 1100; ++serial) other.pictureTexts().keep(serial, words("Sahne"));
  EXPECT_TRUE(studio.pictureTexts().of(7));
  // The store's own older pictures do go: it keeps the last few hundred.
  EXPECT_FALSE(other.pictureTexts().of(100));
  EXPECT_TRUE(other.pictureTexts().of(1099));
}

}  // namespace
}  // namespace pellavo
