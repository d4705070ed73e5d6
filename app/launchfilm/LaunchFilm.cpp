/*
 * Turns a film time into positions, sizes and opacities: a typical motion subtracts its start
 * time, divides by its duration, clamps to 0…1 and shapes the result with an easing curve. frame()
 * does this for the strokes, tiles, rings, letters and the closing dissolve, and waveOpacity()
 * then weighs one ring of such a frame. Both read the tiles table, whose index staggers the
 * arrivals and the pulls to the centre. glowImage() stands apart and makes a picture from a colour
 * alone.
 */
#include "app/launchfilm/LaunchFilm.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>

namespace pellavo::LaunchFilm {

// No resting position may be the centre itself, because frame() divides by its distance from
// there. An id also has to appear in waveWeight(), or its rings get the fallback weight.
const std::array<Tile, 4> tiles = {{
    {"youtube", 0xFF0033, 0xFFFFFF, 0, {-2.3, -0.95}, {-1.45, -2.25}, 1.0, -9, 0},
    {"twitch", 0x9146FF, 0xFFFFFF, 0, {2.15, -1.3}, {1.5, -1.8}, 0.86, 8, 0.31},
    {"kick", 0x53FC18, 0x0B0E0F, 0, {2.5, 0.92}, {1.4, 2.05}, 0.94, -6, 0.62},
    {"x", 0x000000, 0xFFFFFF, 0.22, {-2.05, 1.25}, {-1.5, 1.75}, 0.82, 7, 0.88},
}};

double waveWeight(const char* id) {
  static constexpr std::pair<const char*, double> weights[] = {
      {"youtube", 0.2}, {"twitch", 0.21}, {"kick", 0.14}, {"x", 0.07}};
  for (const auto& [name, weight] : weights)
    if (std::strcmp(name, id) == 0) return weight;
  return 0.2;
}

namespace {

double clamp01(double x) { return std::min(std::max(x, 0.0), 1.0); }
double easeInOutQuad(double x) { return x < 0.5 ? 2 * x * x : 1 - 2 * (1 - x) * (1 - x); }
double easeOutCubic(double x) { return 1 - std::pow(1 - x, 3); }
// Starts at 0, rises above 1 and comes back to end at 1, so an arriving tile overshoots its size
// briefly.
double easeOutBack(double x) { return 1 + 2.70158 * std::pow(x - 1, 3) + 1.70158 * std::pow(x - 1, 2); }
// A damped spring from 0 that settles at 1.
double pop(double d) { return 1 - std::exp(-8 * d) * std::cos(20 * d) + 0.8 * std::exp(-10 * d) * std::sin(20 * d); }

constexpr double kTwoPi = 2 * std::numbers::pi;

}  // namespace

Frame frame(double t, int letterCount, bool calm, bool tall) {
  Frame f;
  f.letters.resize(static_cast<size_t>(std::max(letterCount, 0)));
  // Letter k starts at 3.52 + 0.032k and takes 0.42 s: letter 0 is done at 3.94, letter 5 runs
  // from 3.68 to 4.10.
  for (size_t k = 0; k < f.letters.size(); ++k)
    f.letters[k] = easeOutCubic(clamp01((t - (3.52 + 0.032 * static_cast<double>(k))) / 0.42));
  // Exactly 1 from the film's end on, whatever the rounding of t − 4.65.
  const double u = t >= kLength ? 1.0 : clamp01((t - kRevealAt) / 0.55);
  f.veil = 1 - easeInOutQuad(u);

  // Reduced motion: strokes, scale and lift take their end values at once and the tiles keep their
  // places. Only opacities change with time, and the rings stay at their default level of 0.
  if (calm) {
    f.upper = f.lower = 1;
    f.markScale = 1;
    f.lift = 1;
    f.mark = easeOutCubic(clamp01((t - 0.25) / 0.6));
    for (size_t i = 0; i < tiles.size(); ++i) {
      const Tile& tile = tiles[i];
      const QPointF at = tall ? tile.tall : tile.wide;
      const double a = clamp01(2 * (t - (1.15 + 0.09 * i)));
      const double p = (t - (2.0 + 0.3 * i)) / 0.4;
      f.tiles[i] = {at.x(), at.y(), tile.size, tile.turn, easeOutCubic(a) * (1 - easeInOutQuad(clamp01(p)))};
    }
    f.sharp = 1 - easeInOutQuad(u);
    f.blur = {0, 0, 0};
    f.scale = 1;
    return f;
  }

  const double e = easeInOutQuad(clamp01(t - 0.25));
  // The strokes are drawn one after the other with a short gap: at e = 0.5 the upper one is
  // complete and the lower one has not begun.
  f.upper = std::min(e / 0.48, 1.0);
  f.lower = clamp01((e - 0.52) / 0.48);
  f.mark = 1;
  // Each arriving tile grows the mark by 5 %; after the fourth it is exactly 1.
  double markScale = std::pow(1.05, -4);
  for (int k = 0; k < 4; ++k) {
    const double beat = 2.4 + 0.3 * k;
    // Beat k is the moment tile k's pull ends, 2.0 + 0.3k + 0.4. pop(0) is 0, so the factor starts
    // at 1 and the mark does not jump.
    if (t >= beat) markScale *= std::pow(1.05, pop(t - beat));
  }
  f.markScale = markScale;
  f.lift = easeInOutQuad(clamp01((t - 3.44) / 0.56));

  for (size_t i = 0; i < tiles.size(); ++i) {
    const Tile& tile = tiles[i];
    const QPointF at = tall ? tile.tall : tile.wide;
    const double px = at.x(), py = at.y();
    const double a = clamp01(2 * (t - (1.15 + 0.09 * i)));
    const double p = (t - (2.0 + 0.3 * i)) / 0.4;
    const double q = clamp01(p);
    // Negative up to q = 6/11, lowest at about −0.05 near q = 0.36, and 1 at q = 1, where the tile
    // has reached the centre.
    const double pull = q * q * (2.2 * q - 1.2);  // dips below 0 first: the tile backs away
    // Scale and turn use the pull without its negative part, so backing away moves the tile but
    // does not enlarge it.
    const double m = std::max(pull, 0.0);
    const double w = (1 - q) * a;
    const double s1 = std::sin(kTwoPi * (0.42 * t + tile.phase));
    const double s3 = std::sin(kTwoPi * (0.3 * t + tile.phase));
    // A sideways bow at right angles to the path, zero at both ends; odd tiles bow the other way.
    const double s2 = 0.22 * std::sin(std::numbers::pi * q) * (i % 2 == 1 ? -1 : 1);
    const double len = std::sqrt(px * px + py * py);
    const double r = clamp01((q - 0.6) / 0.4);
    TileFrame& out = f.tiles[i];
    out.x = (1 - pull) * px - s2 * py / len;
    out.y = (1 - pull) * (py + 0.045 * s1 * w) + s2 * px / len;
    out.scale = (1 - 0.7 * m) * tile.size * easeOutBack(a);
    out.turn = tile.turn * (1 - m) + 1.2 * s3 * w;
    out.opacity = (1 - std::pow(r, 1.5)) * std::min(3 * a, 1.0);
  }

  for (int j = 0; j < 8; ++j) {
    // The second ring of a pair starts 0.14 s after the first. Ring 7 starts at 3.44 and is gone
    // at 5.14, before the film ends.
    const double c = (t - (2.4 + 0.3 * (j / 2)) - 0.14 * (j % 2)) / 1.7;
    if (c >= 0 && c < 1) {
      f.wave[j].level = c < 0.12 ? std::pow(c / 0.12, 1.3) : std::pow((1 - c) / 0.88, 1.6);
      f.wave[j].reach = 1 - (1 - c) * (1 - c);
    }
  }

  f.sharp = std::max(0.0, 1 - 4 * u);
  // Each blur step peaks where its neighbours are at 0, a plain cross-fade: at u = 0.125 the sharp
  // picture and the first blur are both at 0.5.
  for (int m = 0; m < 3; ++m) f.blur[m] = std::max(0.0, 1 - 4 * std::abs(u - 0.25 * (m + 1)));
  f.scale = 1 + 0.07 * easeInOutQuad(u);
  return f;
}

double waveOpacity(int j, const Frame& frame) {
  assert(j >= 0 && j < 8);
  // Ring 3 is the second ring of tile 1: its level × 0.21 × 0.62.
  return frame.wave[j].level * waveWeight(tiles[j / 2].id) * (j % 2 == 1 ? 0.62 : 1.0);
}

QImage glowImage(uint32_t colour) {
  constexpr int kSide = 512;
  QImage image(kSide, kSide, QImage::Format_RGBA8888_Premultiplied);
  const double red = (colour >> 16) & 0xFF, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
  uint64_t s = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < kSide; ++i) {
    uchar* row = image.scanLine(i);
    const double u = 2 * (i + 0.5) / kSide - 1;
    for (int d = 0; d < kSide; ++d) {
      const double v = 2 * (d + 0.5) / kSide - 1;
      const double r = std::sqrt(u * u + v * v);
      const double g = std::exp(-std::pow((r - 0.58) / 0.3, 2));
      const double edge = 1 - clamp01((r - 0.86) / 0.14);
      const double fade = edge * edge * (3 - 2 * edge);
      // The dither breaks the 8-bit banding of a wide, faint gradient.
      s = s * 0x5851F42D4C957F2Dull + 0x14057B7EF767814Full;
      // The top 24 bits become a number from −0.5 to just under 0.5. Where the glow is 0 the sum
      // stays below 1 and is cut to 0, so the corners remain fully transparent.
      const double n = static_cast<double>(s >> 40) / 16777216.0 - 0.5;
      const double alpha = std::clamp(g * fade * 255 + n, 0.0, 255.0);
      uchar* px = row + 4 * d;
      // Colour is scaled by the unrounded alpha, so no channel exceeds the stored alpha, as the
      // premultiplied format requires.
      px[0] = static_cast<uchar>(red / 255 * alpha);
      px[1] = static_cast<uchar>(green / 255 * alpha);
      px[2] = static_cast<uchar>(blue / 255 * alpha);
      px[3] = static_cast<uchar>(alpha);
    }
  }
  return image;
}

}  // namespace pellavo::LaunchFilm
