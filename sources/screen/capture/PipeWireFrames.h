#pragma once
// Reads the pictures of one PipeWire video node (a screen cast the desktop
// portal opened) on PipeWire's own thread and keeps the newest as a BGRA
// buffer, reduced to a capture's width where it is wider. Readers poll
// `latest`: the number says whether a new picture came.

#include "platform/picture/PixelBuffer.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>

struct SwsContext;

namespace pellavo::screen {

// Turns one received picture into the one handed on: no wider than a capture
// may be (the capture size rule at one pixel per point, so the plan and the
// pictures agree) with its aspect kept, and opaque where the fourth byte is
// padding. Keeps its scaling state between pictures; one per thread.
class CastPicture {
 public:
  CastPicture() = default;
  ~CastPicture();
  CastPicture(const CastPicture&) = delete;
  CastPicture& operator=(const CastPicture&) = delete;

  // BGRA or BGRx rows `stride` bytes apart; none when the size is not allowed.
  PixelBufferRef take(const uint8_t* pixels, int width, int height, int stride, bool opaque);

 private:
  SwsContext* scaler_ = nullptr;
};

class PipeWireFrames {
 public:
  // Takes over `fd`, a connection to the PipeWire daemon (the portal's
  // remote); -1 connects to the user's own daemon.
  PipeWireFrames(int fd, uint32_t node);
  ~PipeWireFrames();
  PipeWireFrames(const PipeWireFrames&) = delete;
  PipeWireFrames& operator=(const PipeWireFrames&) = delete;

  // False once the connection or the stream failed (see `error`).
  bool ok() const;
  QString error() const;
  // The newest picture and how many came so far (0: none yet).
  std::pair<PixelBufferRef, uint64_t> latest() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> d_;
};

}  // namespace pellavo::screen
