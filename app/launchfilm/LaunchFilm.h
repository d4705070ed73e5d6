#pragma once
// The launch film's timeline: the whole state of the film for any time,
// computed from the time alone. It keeps no state and draws nothing; the stage
// paints whatever frame it is given, so a still frame and the played film
// always agree.

#include <QImage>
#include <QPointF>

#include <array>
#include <cstdint>
#include <vector>

namespace pellavo::LaunchFilm {

// The film's length in seconds; from then on the end state holds.
inline constexpr double kLength = 5.2;
// Film time at which the lockup starts to dissolve and the main window returns.
inline constexpr double kRevealAt = 4.65;

struct Tile {
  const char* id;  // selects the logo and the wave weight
  uint32_t ground;  // 0x00RRGGBB
  uint32_t glyph;   // colour of the logo on the tile
  double edge;      // opacity of a white hairline border, 0: none
  QPointF wide;     // resting position in film units from the centre, landscape
  QPointF tall;     // the same, portrait
  double size;
  double turn;   // resting rotation in degrees
  double phase;  // in whole turns, of the bob and wobble
};

// Order matters: the index staggers every motion.
extern const std::array<Tile, 4> tiles;

// Opacity weight of a tile's rings; an unknown id weighs 0.2.
double waveWeight(const char* id);

struct TileFrame {
  double x = 0, y = 0;  // film units from the centre
  double scale = 0;
  double turn = 0;  // degrees
  double opacity = 0;
  bool operator==(const TileFrame&) const = default;
};

struct Wave {
  double level = 0;  // strength
  double reach = 0;  // expansion 0…1
  bool operator==(const Wave&) const = default;
};

struct Frame {
  double upper = 0, lower = 0;  // drawing progress of the two arc strokes
  double mark = 0;              // opacity of the strokes
  double markScale = 1;
  double lift = 0;  // 0…1, the mark moved up for the word
  std::array<TileFrame, 4> tiles{};
  std::array<Wave, 8> wave{};  // 2i and 2i+1 belong to tile i
  std::vector<double> letters;
  double sharp = 1;
  std::array<double, 3> blur{};  // least blurred first
  double scale = 1;              // of the whole lockup about the centre
  double veil = 1;               // opacity of an optional ground
  bool operator==(const Frame&) const = default;
};

// t in seconds since the film's start, any value; `letters` entries in the
// frame's letter array; `calm` the reduce-motion preference; `tall` the
// portrait layout (the film's area less wide than 0.9 × its height).
Frame frame(double t, int letters, bool calm, bool tall);

// Ring j's opacity: its level × its tile's weight × 0.62 for the second ring
// of a pair. j must lie in 0…7.
double waveOpacity(int j, const Frame& frame);

// The 512 × 512 glow ring of a 0x00RRGGBB colour: premultiplied RGBA, a
// Gaussian ring peaking at 0.58 of the half-size and gone beyond 1, with a
// fixed dither so that every run makes the same bytes.
QImage glowImage(uint32_t colour);

inline bool isTall(double width, double height) { return width < 0.9 * height; }

}  // namespace pellavo::LaunchFilm
