// The film's timeline at the moments that matter: before and after the film,
// a tile's beat, the dissolve, calm, no letters and the portrait layout.

#include "app/launchfilm/LaunchFilm.h"

#include <gtest/gtest.h>

#include <functional>

namespace pellavo {
namespace {

using LaunchFilm::Frame;

// One row of the KeyMoments table: a film time in seconds, whether calm mode is on, and the
// expectations for the frame at that time. The name reaches the failure message through
// SCOPED_TRACE, so it should say which moment broke.
struct Case {
  const char* name;
  double t;
  bool calm;
  std::function<void(const Frame&)> check;
};

// Shared by the two rows before the film, normal and calm, because the rings, letters, blur, scale
// and veil start out the same in both. Fields that differ between the modes, such as upper, lift
// and markScale, stay in the rows themselves.
void expectRestingStart(const Frame& f) {
  for (const auto& wave : f.wave) EXPECT_EQ(wave, LaunchFilm::Wave{});
  for (double letter : f.letters) EXPECT_EQ(letter, 0);
  EXPECT_EQ(f.blur, (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(f.scale, 1);
  EXPECT_EQ(f.veil, 1);
}

TEST(LaunchFilmTimeline, KeyMoments) {
  const Case cases[] = {
      {"before the film", -0.5, false,
       [](const Frame& f) {
         EXPECT_EQ(f.upper, 0);
         EXPECT_EQ(f.lower, 0);
         EXPECT_DOUBLE_EQ(f.markScale, 0.8227024747918819);
         EXPECT_EQ(f.lift, 0);
         for (const auto& tile : f.tiles) {
           // The scale is computed, so rounding gets a tolerance; the opacity has to be exactly
           // zero or a tile could tint the opening frame.
           EXPECT_NEAR(tile.scale, 0, 1e-12);
           EXPECT_EQ(tile.opacity, 0);
         }
         EXPECT_EQ(f.sharp, 1);
         expectRestingStart(f);
       }},
      {"after the film", 5.2, false,
       [](const Frame& f) {
         EXPECT_EQ(f.upper, 1);
         EXPECT_EQ(f.lower, 1);
         EXPECT_NEAR(f.markScale, 1, 1e-6);
         EXPECT_EQ(f.lift, 1);
         for (const auto& tile : f.tiles) EXPECT_EQ(tile.opacity, 0);
         for (const auto& wave : f.wave) EXPECT_EQ(wave, LaunchFilm::Wave{});
         for (double letter : f.letters) EXPECT_EQ(letter, 1);
         EXPECT_EQ(f.sharp, 0);
         EXPECT_EQ(f.blur, (std::array<double, 3>{0, 0, 0}));
         EXPECT_DOUBLE_EQ(f.scale, 1.07);
         EXPECT_EQ(f.veil, 0);
       }},
      {"long after the film", 60, false,
       [](const Frame& f) {
         // A minute in, the values must still be the end values: time past the end holds the last
         // state and does not run on or wrap round.
         EXPECT_NEAR(f.markScale, 1, 1e-6);
         EXPECT_EQ(f.sharp, 0);
         for (const auto& tile : f.tiles) EXPECT_EQ(tile.opacity, 0);
       }},
      {"tile 0 reaches the mark", 2.4, false,
       [](const Frame& f) {
         EXPECT_NEAR(f.tiles[0].x, 0, 1e-12);
         EXPECT_NEAR(f.tiles[0].y, 0, 1e-12);
         EXPECT_NEAR(f.tiles[0].scale, 0.3, 1e-12);
         EXPECT_NEAR(f.tiles[0].opacity, 0, 1e-12);
         // The first pop starts from its resting scale, and so does ring 0.
         EXPECT_DOUBLE_EQ(f.markScale, 0.8227024747918819);
         EXPECT_EQ(f.wave[0].level, 0);
         EXPECT_EQ(f.wave[1].level, 0);
         // Tile 1 is still visible while tile 0 has already faded out, so the tiles arrive one
         // after another and not together.
         EXPECT_GT(f.tiles[1].opacity, 0);
       }},
      {"just after the first beat", 2.45, false,
       [](const Frame& f) {
         // 2.45 is 0.05 s past tile 0's beat at 2.4. The mark has left its resting scale and ring
         // 0 has opened, while ring 1 waits until 2.4 + 0.14 = 2.54.
         EXPECT_GT(f.markScale, 0.8227024747918819);
         EXPECT_GT(f.wave[0].level, 0);
         EXPECT_GT(f.wave[0].reach, 0);
         EXPECT_EQ(f.wave[1].level, 0) << "the pair's second ring follows 0.14 s later";
       }},
      {"a quarter into the dissolve", 4.65 + 0.55 * 0.25, false,
       [](const Frame& f) {
         // The dissolve starts at 4.65 and is 0.55 s long, so this row samples 4.7875. By then the
         // sharp picture has handed over completely to the first blur level, and the other two
         // levels have not begun.
         EXPECT_NEAR(f.sharp, 0, 1e-12);
         EXPECT_NEAR(f.blur[0], 1, 1e-12);
         EXPECT_NEAR(f.blur[1], 0, 1e-12);
         EXPECT_NEAR(f.blur[2], 0, 1e-12);
       }},
      {"calm before the film", -0.5, true,
       [](const Frame& f) {
         EXPECT_EQ(f.upper, 1);
         EXPECT_EQ(f.lower, 1);
         EXPECT_EQ(f.mark, 0);
         EXPECT_EQ(f.lift, 1);
         for (size_t i = 0; i < f.tiles.size(); ++i) {
           const auto& tile = LaunchFilm::tiles[i];
           // Calm mode puts the tiles at their wide-layout place, size and turn from the start and
           // only keeps them invisible, so nothing has to travel.
           EXPECT_EQ(f.tiles[i], (LaunchFilm::TileFrame{tile.wide.x(), tile.wide.y(), tile.size, tile.turn, 0}));
         }
         expectRestingStart(f);
       }},
      {"calm while the wide film would ring", 2.6, true,
       [](const Frame& f) {
         // 2.6 is after the first beat at 2.4 and after its second ring at 2.54, so rings left on
         // in calm mode would show up here.
         for (const auto& wave : f.wave) EXPECT_EQ(wave, LaunchFilm::Wave{});
         EXPECT_EQ(f.markScale, 1);
         EXPECT_EQ(f.tiles[0].x, LaunchFilm::tiles[0].wide.x());
       }},
      {"calm dissolve has no blur", 4.9, true,
       [](const Frame& f) {
         EXPECT_EQ(f.blur, (std::array<double, 3>{0, 0, 0}));
         // The sharp picture is partway through fading, which proves the dissolve is running;
         // without that, the zero blur and unchanged scale would say little.
         EXPECT_GT(f.sharp, 0);
         EXPECT_LT(f.sharp, 1);
         EXPECT_EQ(f.scale, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Frame f = LaunchFilm::frame(c.t, 7, c.calm, false);
    // The rows loop over the letters, and a loop over an empty list passes without checking
    // anything, so the count is settled first.
    ASSERT_EQ(f.letters.size(), 7u);
    c.check(f);
  }
}

// Letter k is complete at 3.94 + 0.032 * k, so the last of seven, k = 6, lands at 4.132. The 1e-9
// added to the second sample keeps rounding from placing it just before that moment.
TEST(LaunchFilmTimeline, LettersArriveInTurn) {
  for (int k = 0; k < 7; ++k) {
    EXPECT_LT(LaunchFilm::frame(3.94 + 0.032 * k - 0.01, 7, false, false).letters[k], 1);
    EXPECT_EQ(LaunchFilm::frame(3.94 + 0.032 * k + 1e-9, 7, false, false).letters[k], 1);
  }
}

// The letter count and the layout touch only what they should, at many times.
TEST(LaunchFilmTimeline, LetterCountAndLayoutChangeOnlyTheirOwnFields) {
  // The range begins before the film and runs past its end, in steps of 0.05 s and in both modes.
  for (double t = -0.2; t < 5.4; t += 0.05) {
    for (bool calm : {false, true}) {
      const Frame seven = LaunchFilm::frame(t, 7, calm, false);
      Frame none = LaunchFilm::frame(t, 0, calm, false);
      EXPECT_TRUE(none.letters.empty());
      // Copying the letters across removes the one permitted difference, so the comparison covers
      // the rest of the frame. The tile positions below are handled the same way for the tall
      // layout.
      none.letters = seven.letters;
      EXPECT_EQ(none, seven) << "t " << t;

      Frame tall = LaunchFilm::frame(t, 7, calm, true);
      for (size_t i = 0; i < tall.tiles.size(); ++i) {
        tall.tiles[i].x = seven.tiles[i].x;
        tall.tiles[i].y = seven.tiles[i].y;
      }
      EXPECT_EQ(tall, seven) << "t " << t;
    }
  }
  // The loop above would also pass if the layout flag did nothing, so this checks that it really
  // moves a tile.
  const Frame wide = LaunchFilm::frame(1.5, 7, false, false);
  const Frame tall = LaunchFilm::frame(1.5, 7, false, true);
  EXPECT_NE(wide.tiles[0].x, tall.tiles[0].x);
}

// Rings come in pairs per tile: index 6 is the first ring of tile 3 and index 7 its second. A
// second ring is weakened by 0.62, so ring 7 shows at level * 0.07 * 0.62 while ring 6 shows at
// level * 0.07.
TEST(LaunchFilmTimeline, WaveOpacityWeighsByTileAndRing) {
  const Frame f = LaunchFilm::frame(3.45, 0, false, false);
  // A level of zero would make both sides of the comparisons zero and hide a wrong weight.
  ASSERT_GT(f.wave[1].level, 0);
  ASSERT_GT(f.wave[6].level, 0);
  ASSERT_GT(f.wave[7].level, 0);
  EXPECT_DOUBLE_EQ(LaunchFilm::waveOpacity(1, f), f.wave[1].level * 0.2 * 0.62);
  EXPECT_DOUBLE_EQ(LaunchFilm::waveOpacity(6, f), f.wave[6].level * 0.07);
  EXPECT_DOUBLE_EQ(LaunchFilm::waveOpacity(7, f), f.wave[7].level * 0.07 * 0.62);
  EXPECT_DOUBLE_EQ(LaunchFilm::waveOpacity(3, f), f.wave[3].level * 0.21 * 0.62);
  EXPECT_EQ(LaunchFilm::waveWeight("kick"), 0.14);
  // A name without a weight of its own falls back to 0.2.
  EXPECT_EQ(LaunchFilm::waveWeight("someone else"), 0.2);
}

TEST(LaunchFilmGlow, DeterministicPremultipliedRing) {
  const QImage a = LaunchFilm::glowImage(0xFF0033);
  const QImage b = LaunchFilm::glowImage(0xFF0033);
  ASSERT_EQ(a.size(), QSize(512, 512));
  EXPECT_EQ(a.bytesPerLine(), 2048);
  EXPECT_EQ(a.format(), QImage::Format_RGBA8888_Premultiplied);
  EXPECT_EQ(a, b);

  // Along the middle row: the brightest pixel lies near r 0.58, nothing beyond r 1.
  const uchar* row = a.constScanLine(256);
  int peak = 0;
  for (int d = 0; d < 512; ++d) {
    const uchar* px = row + 4 * d;
    // The strict comparison keeps the first of equally bright pixels, which puts the peak on the
    // left side of the ring when both sides match.
    if (px[3] > row[4 * peak + 3]) peak = d;
    // In a premultiplied image a colour channel cannot exceed its alpha.
    EXPECT_LE(px[0], px[3]);
    EXPECT_LE(px[1], px[3]);
    EXPECT_LE(px[2], px[3]);
    EXPECT_EQ(px[1], 0) << "red with a touch of blue has no green";
  }
  // Turns a pixel's centre into a distance from the middle. Pixel 107 gives 2 * 107.5 / 512 - 1,
  // about -0.58, and the absolute value makes both sides of the ring count alike.
  const double r = std::abs(2 * (peak + 0.5) / 512 - 1);
  EXPECT_NEAR(r, 0.58, 0.03);
  EXPECT_GE(row[4 * peak + 3], 250);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      const double u = 2 * (y + 0.5) / 512 - 1, v = 2 * (x + 0.5) / 512 - 1;
      // Pixels outside the unit circle must be fully transparent, or the square edge of the image
      // would show around the glow. The assertion stops at the first bad pixel instead of
      // reporting thousands.
      if (u * u + v * v > 1.0) { ASSERT_EQ(a.pixelColor(x, y).alpha(), 0) << x << "," << y; }
    }
  const uchar* centre = a.constScanLine(0);
  EXPECT_EQ(centre[3], 0);
  EXPECT_NE(LaunchFilm::glowImage(0xFFFFFF), a);
}

}  // namespace
}  // namespace pellavo
