#pragma once
// What changed from one picture to the next one its maker drew, for the views
// that scale every new picture: a picture of serial `serial` is the picture
// of serial `from` with only the pixels inside `areas` drawn anew. A view that
// holds the scaled picture of `from` then scales again only what reads those
// pixels. Makers note it when they know it (the frame engine, whose program
// changes only where a source sent a new picture); a picture noted by nobody
// is scaled whole. Any thread; the last few pictures are kept.

#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo {

struct PictureChange {
  uint64_t from = 0;
  std::vector<QRect> areas;  // pixels of the picture, top-left origin
};

void notePictureChange(uint64_t serial, PictureChange change);
// What turned the picture of serial `from` into that of `to`, through the
// pictures noted between them; none when a step of the way was not noted
// (or is no longer kept).
std::optional<std::vector<QRect>> pictureChangesSince(uint64_t from, uint64_t to);

}  // namespace pellavo
