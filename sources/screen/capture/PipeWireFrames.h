#pragma once
// Reads the pictures of one PipeWire video node (a screen cast the desktop
// portal opened) on PipeWire's own thread and keeps the newest as a BGRA
// buffer. Readers poll `latest`: the number says whether a new picture came.

#include "platform/picture/PixelBuffer.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>

namespace pellavo::screen {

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
