#pragma once
// Where the pictures of a recording come from: story time (the transcript's
// time line) mapped to a movie file and a time inside it, piece by piece.

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo::shorts {

struct FrameSource {
  struct Piece {
    double ds = 0;  // story time at which the piece starts
    double de = 0;  // story time at which it ends (may be +infinity); the end belongs to the next piece
    double a = 0;   // source time that plays at `ds`
    double rate = 1;  // source seconds per story second
    QString url;      // the movie file
    bool operator==(const Piece&) const = default;
  };
  std::vector<Piece> pieces;  // in the maker's order; the first containing piece wins
  bool operator==(const FrameSource&) const = default;

  // The file and the time inside it for a story time. A time outside every
  // piece is read in the piece with the nearest start, clamped to it.
  std::optional<std::pair<QString, double>> locate(double t) const;
};

}  // namespace pellavo::shorts
