/*
 * Drives the renderer's piece cache by hand: tests set pieceClock themselves, pass the same key to
 * bakePiece or makePiece again, then look into pieces and pieceCandidates. A first sighting makes
 * a key a candidate, and a second one soon enough turns it into a baked piece. The later tests
 * check what a baked piece gains, a texture tied to that very picture, and when pieces are dropped
 * again. The resident mode is static state shared by all renderers, so the test that changes it
 * also restores it.
 */
#include "engine/renderer/tests/RendererTestSupport.h"

#include <QImage>

namespace pellavo {
namespace {

using namespace rendertest;

Picture square(double x, double y, double side, PictureColor color = {0.2, 0.4, 0.6, 1}) {
  return Picture::color(color).cropped(RectF(x, y, side, side));
}

// Clears the static mode override in its destructor, so it is undone even when a test leaves
// early; otherwise later tests would run in the last mode set.
struct ResidentReset {
  ~ResidentReset() { SceneRenderer::setResidentModeForTesting(std::nullopt); }
};

TEST(Pieces, BakedOnlyWhenSeenAgainWithinTwoSeconds) {
  struct Case {
    double gap;
    bool baked;
  };
  // The two gaps lie on either side of the limit: a second sighting at 101.9 bakes, one at 102.1
  // comes too late and counts as a first sighting again.
  for (const Case c : {Case{1.9, true}, Case{2.1, false}}) {
    SceneRenderer renderer{RendererServices{}};
    renderer.pieceClock = 100;
    const Picture picture = square(10, 20, 30);
    EXPECT_EQ(renderer.bakePiece("k", picture).id(), picture.id()) << "first sighting is returned unbaked";
    renderer.pieceClock = 100 + c.gap;
    const Picture second = renderer.bakePiece("k", picture);
    EXPECT_EQ(renderer.pieces.contains("k"), c.baked) << c.gap;
    EXPECT_EQ(second.id() != picture.id(), c.baked) << c.gap;
    if (c.baked) {
      EXPECT_EQ(second.extent(), RectF(10, 20, 30, 30));
      // Pixel (20, 30) lies inside the square, which covers x 10 to 40 and y 20 to 50, so the
      // baked picture must have kept its place as well as its colour.
      EXPECT_TRUE(near(Pixels(second, 64, 64).at(20, 30), {0.2f, 0.4f, 0.6f, 1}));
    } else {
      EXPECT_TRUE(renderer.pieceCandidates.contains("k")) << "re-registered";
      // An exact comparison works here because 100 + 2.1 rounds to the same double as the literal
      // 102.1.
      EXPECT_EQ(renderer.pieceCandidates.value("k"), 102.1);
    }
  }
}

TEST(Pieces, SizeLimits) {
  struct Case {
    const char* name;
    Picture picture;
    bool baked;
  };
  // The finite sizes bracket the limit: 4096 x 4096 is 16,777,216 pixels and is baked, 5000 x 4000
  // is 20,000,000 and is not.
  const Case cases[] = {
      {"infinite", Picture::color({1, 0, 0, 1}), false},
      {"5000 x 4000", Picture::color({1, 0, 0, 1}).cropped(RectF(0, 0, 5000, 4000)), false},
      {"4096 x 4096", Picture::color({1, 0, 0, 1}).cropped(RectF(0, 0, 4096, 4096)), true},
      {"fractional extent made integral", Picture::color({1, 0, 0, 1}).cropped(RectF(0.5, 0.25, 10, 10)), true},
  };
  for (const Case& c : cases) {
    SceneRenderer renderer{RendererServices{}};
    renderer.bakePiece("k", c.picture);
    renderer.pieceClock += 0.5;
    renderer.bakePiece("k", c.picture);
    EXPECT_EQ(renderer.pieces.contains("k"), c.baked) << c.name;
  }
  SceneRenderer renderer{RendererServices{}};
  const Picture fractional = Picture::color({1, 0, 0, 1}).cropped(RectF(0.5, 0.25, 10, 10));
  renderer.bakePiece("k", fractional);
  const Picture baked = renderer.bakePiece("k", fractional);
  // The extent grows outwards to whole pixels: x from 0.5 to 10.5 becomes 0 to 11, and y from 0.25
  // to 10.25 becomes 0 to 11.
  EXPECT_EQ(baked.extent(), RectF(0, 0, 11, 11));
}

TEST(Pieces, SixtyFifthBakeKeepsOnlyRecentlyUsedPieces) {
  SceneRenderer renderer{RendererServices{}};
  renderer.pieceClock = 10;
  // Registers the key, then bakes it, at one clock reading. Each call builds its own picture, so
  // the key alone links the two sightings.
  auto bake = [&](const QString& key) {
    renderer.bakePiece(key, square(0, 0, 4));
    renderer.bakePiece(key, square(0, 0, 4));
  };
  for (int i = 0; i < 64; ++i) bake(QString::number(i));
  ASSERT_EQ(renderer.pieces.size(), 64);
  renderer.pieceClock = 11.5;
  renderer.makePiece("7", [] { return std::optional<Picture>(); });  // a hit: piece 7 is used now
  bake("new");
  // The other 63 pieces were last used at 10, 1.5 s before this bake, and all go at once; one
  // eviction per bake would have left 64.
  EXPECT_EQ(renderer.pieces.size(), 2);
  EXPECT_TRUE(renderer.pieces.contains("7"));
  EXPECT_TRUE(renderer.pieces.contains("new"));
}

TEST(Pieces, MakePieceCallsTheMakerOnlyOnAMissAndRegistersNothingForNone) {
  SceneRenderer renderer{RendererServices{}};
  int calls = 0;
  auto maker = [&]() -> std::optional<Picture> {
    ++calls;
    return square(0, 0, 8);
  };
  renderer.makePiece("m", maker);
  renderer.makePiece("m", maker);
  renderer.makePiece("m", maker);
  // The first miss registers a candidate, the second bakes it, and the third call is the one hit,
  // answered without the maker.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(renderer.pieceHits, 1);
  EXPECT_FALSE(renderer.makePiece("none", [] { return std::optional<Picture>(); }));
  EXPECT_FALSE(renderer.pieceCandidates.contains("none"));
}

TEST(Pieces, ResidentModesFromTheEnvironment) {
  struct Case {
    std::optional<std::string_view> value;
    SceneRenderer::ResidentMode mode;
  };
  // In each mode the first flag is for pieces and the second for bitmaps. An unknown word gives
  // the same mode as an absent variable.
  const Case cases[] = {{std::nullopt, {true, true}},
                        {"off", {false, false}},
                        {"bitmaps", {false, true}},
                        {"pieces", {true, false}},
                        {"anything", {true, true}}};
  for (const Case& c : cases) EXPECT_EQ(SceneRenderer::residentModeFor(c.value), c.mode) << c.value.value_or("absent");
}

TEST(Pieces, ResidentModesDecideWhichPicturesGetTextures) {
  ResidentReset reset;
  QImage bitmap(8, 8, QImage::Format_ARGB32_Premultiplied);
  bitmap.fill(Qt::red);
  struct Case {
    SceneRenderer::ResidentMode mode;
    bool pieceTexture;
    bool bitmapTexture;
  };
  for (const Case c : {Case{{false, true}, false, true}, Case{{true, false}, true, false},
                       Case{{false, false}, false, false}, Case{{true, true}, true, true}}) {
    // Set before the piece is baked and the bitmap wrapped, so that both happen under the mode of
    // this case.
    SceneRenderer::setResidentModeForTesting(c.mode);
    SceneRenderer renderer{RendererServices{}};
    renderer.bakePiece("k", square(0, 0, 8));
    const Picture piece = renderer.bakePiece("k", square(0, 0, 8));
    EXPECT_EQ(renderer.pieceTexture(piece).has_value(), c.pieceTexture);
    const Picture still = SceneRenderer::ciImageFromImage(bitmap);
    EXPECT_EQ(SceneRenderer::textureOfBitmapPicture(still) != nullptr, c.bitmapTexture);
    EXPECT_TRUE(near(Pixels(still, 8, 8).at(3, 3), {1, 0, 0, 1})) << "drawn either way";
  }
}

TEST(Pieces, PieceTextureGoesByPictureIdentityNotEquality) {
  SceneRenderer renderer{RendererServices{}};
  renderer.bakePiece("k", square(0, 0, 8));
  const Picture piece = renderer.bakePiece("k", square(0, 0, 8));
  ASSERT_TRUE(renderer.pieceTexture(piece));
  EXPECT_EQ(renderer.pieceTexture(piece)->origin, (PointF{0, 0}));
  // Wraps the very same pixels in a new picture; the lookup must still miss, since equal contents
  // do not make it the baked piece.
  const Picture sameDrawing = Picture::fromBuffer(piece.buffer());
  EXPECT_FALSE(renderer.pieceTexture(sameDrawing));
}

TEST(Pieces, HousekeepingDropsPiecesUnusedForTenSeconds) {
  FakeMediaClock clock(500);
  SceneRenderer renderer{RendererServices{}};
  renderer.pieceClock = 500;
  renderer.bakePiece("old", square(0, 0, 4));
  renderer.bakePiece("old", square(0, 0, 4));
  renderer.pieceClock = 505;
  renderer.bakePiece("recent", square(0, 0, 4));
  renderer.bakePiece("recent", square(0, 0, 4));
  renderer.bakePiece("candidate", square(0, 0, 4));
  // At 510.5 "old" has been idle for 10.5 s and "recent" for 5.5 s. pieceClock still reads 505,
  // when "old" was only 5 s idle, so the drop depends on the time of the fake clock.
  clock.set(510.5);
  renderer.housekeep(0);
  EXPECT_FALSE(renderer.pieces.contains("old"));
  EXPECT_TRUE(renderer.pieces.contains("recent"));
  // Candidates go sooner than pieces: this one is as old as "recent", 5.5 s, but past the two
  // seconds in which a second sighting would bake it.
  EXPECT_FALSE(renderer.pieceCandidates.contains("candidate"));
}

}  // namespace
}  // namespace pellavo
