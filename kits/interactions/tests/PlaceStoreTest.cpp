/*
 * Checks how a place, given as an anchor name and fractions of the frame, becomes a pixel
 * rectangle, and how it is saved and loaded through Defaults. The storing test also switches the
 * global defaultsFrozen, which must be off again before other tests save.
 */
#include "kits/interactions/PlaceStore.h"
#include "support/Defaults.h"
#include "support/DefaultsFrozen.h"
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo::interaction {
namespace {

TEST(InteractionPlace, Rectangles) {
  // The first case has a margin of 0.03 × 1080 = 32.4. Its left edge, 1920 - 576 - 32.4 = 1311.6,
  // rounds down and its right edge, 1887.6, rounds up, giving x 1311 and width 577. In the tall
  // frame the rectangle runs from margin to margin, and heights of 0 and 1 are limited to 423 and
  // 807. Anchor names ignore case.
  struct Case {
    double W, H;
    InteractionPlace place;
    QRect rect;
  } cases[] = {
      {1920, 1080, {"top-right", 0.3, 0.4, 0.03}, QRect(1311, 32, 577, 433)},
      {1080, 1920, {"top-right", 0.3, 0.4, 0.03}, QRect(32, 97, 1016, 461)},
      {1080, 1920, {"bottom", 0.3, 0.4, 0.03}, QRect(32, 1297, 1016, 461)},
      {1080, 1920, {"bottom", 0.3, 1.0, 0.03}, QRect(32, 951, 1016, 807)},
      {1080, 1920, {"bottom", 0.3, 0.0, 0.03}, QRect(32, 1335, 1016, 423)},
      {1920, 1080, {"left-bottom", 0.25, 0.5, 0.02}, QRect(21, 270, 481, 540)},
      {1920, 1080, {"center", 0.5, 0.5, 0.03}, QRect(480, 270, 960, 540)},
      {1920, 1080, {"bottom-left", 1, 1, 0.05}, QRect(54, 54, 1812, 972)},
      {1000, 1000, {"TOPLEFT", 0.5, 0.5, 0.1}, QRect(100, 100, 500, 500)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.place.rect(c.W, c.H), c.rect) << c.place.at.toStdString() << " " << c.W << "x" << c.H;
}

TEST(InteractionPlace, TallAnchor) {
  EXPECT_EQ(tallAnchor(InteractionPlace{"topLeft", 1, 1, 0}), QStringLiteral("top"));
  EXPECT_EQ(tallAnchor(InteractionPlace{"TOP", 1, 1, 0}), QStringLiteral("top"));
  // An anchor that names neither top nor bottom goes to the bottom.
  EXPECT_EQ(tallAnchor(InteractionPlace{"right", 1, 1, 0}), QStringLiteral("bottom"));
}

TEST(InteractionPlace, StoredPlacesNeedAllFourKeysAndFrozenDefaultsWriteNothing) {
  const InteractionPlace own{"right", 0.32, 0.5, 0.035};
  const InteractionPlace moved{"topLeft", 0.4, 0.3, 0.01};
  const QString id = QStringLiteral("kit:test.place/anket");
  QTemporaryDir dir;
  Defaults d(dir.filePath(QStringLiteral("defaults.json")), {});
  EXPECT_EQ(loadPlace(d, id, own), own);
  savePlace(d, moved, id);
  EXPECT_EQ(loadPlace(d, id, own), moved);
  // A stored place with one key missing is ignored as a whole, not completed from the default.
  QJsonObject partial = placeJson(moved);
  partial.remove("margin");
  (void)d.set(QStringLiteral("interaction.place.") + id, partial);
  EXPECT_EQ(loadPlace(d, id, own), own);
  savePlace(d, moved, id);
  // The save is skipped without an error, so the place stored just before is still loaded.
  defaultsFrozen = true;
  savePlace(d, own, id);
  defaultsFrozen = false;
  EXPECT_EQ(loadPlace(d, id, own), moved);
}

}  // namespace
}  // namespace pellavo::interaction
