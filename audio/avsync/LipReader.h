#pragma once
// The mouth opening of the speaker in a camera picture: the widest face the
// face detector finds (inside twice the last face's box while one is kept),
// its face mesh, and the inner lips' height over the outer lips' width, both
// measured relative to the face box. One analysis at a time on its own queue;
// pictures that arrive meanwhile are dropped. Without the models no face is
// ever found.

#include "platform/picture/PixelBuffer.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class SerialQueue;

class LipReader {
 public:
  struct Region {
    double x = 0, y = 0, w = 1, h = 1;  // normalised, top-left origin
  };
  using Result = std::function<void(double t, float opening)>;

  LipReader();
  ~LipReader();
  LipReader(const LipReader&) = delete;
  LipReader& operator=(const LipReader&) = delete;

  // Returns at once; `result` runs on the reader's queue when a mouth was measured.
  void feed(PixelBufferRef picture, double t, Result result);

  int seen() const;
  int found() const;
  std::optional<Region> region() const;
  // found / seen, 0 before the first picture.
  double faceRate() const;

  // The measurement of one picture inside `region` (the whole picture when
  // none): the opening and the face box in picture coordinates.
  struct Reading {
    float opening = 0;
    Region face;
  };
  static std::optional<Reading> read(const PixelBuffer& picture, const std::optional<Region>& region);

 private:
  void analyze(const PixelBufferRef& picture, std::optional<Region> region, double t, const Result& result);

  mutable std::mutex lock_;
  bool busy_ = false;
  int seen_ = 0;
  int found_ = 0;
  std::optional<Region> region_;
  std::unique_ptr<SerialQueue> q_;  // last: drained before the fields above go
};

}  // namespace pellavo
