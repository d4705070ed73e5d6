#pragma once
// What changed from one picture to the next one its maker drew, for the views
// that scale every new picture: a picture of serial `serial` is the picture
// of serial `from` with only the pixels inside `areas` drawn anew. A view that
// holds the scaled picture of `from` then scales again only what reads those
// pixels. Makers note it when they know it (the frame engine, whose program
// changes only where a source sent a new picture); a picture noted by nobody
// is scaled whole.
//
// The record belongs to whoever the pictures are published through (a frame
// store keeps one beside its pictures), so the views of one set of pictures
// read only what that set's makers noted. Any thread; the last few pictures
// are kept.

#include <QRect>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

struct PictureChange {
  uint64_t from = 0;
  std::vector<QRect> areas;  // pixels of the picture, top-left origin
};

class PictureChanges {
 public:
  PictureChanges() = default;
  PictureChanges(const PictureChanges&) = delete;
  PictureChanges& operator=(const PictureChanges&) = delete;

  void note(uint64_t serial, PictureChange change);
  // What turned the picture of serial `from` into that of `to`, through the
  // pictures noted between them; none when a step of the way was not noted
  // (or is no longer kept).
  std::optional<std::vector<QRect>> since(uint64_t from, uint64_t to) const;

 private:
  mutable std::mutex lock_;
  std::deque<std::pair<uint64_t, PictureChange>> steps_;
};

}  // namespace pellavo
