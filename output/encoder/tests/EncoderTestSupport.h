#pragma once
// Small helpers of the live encoder's tests.

#include "platform/picture/PixelBuffer.h"

#include <QByteArray>

#include <unistd.h>

#include <cstdio>

#include <chrono>
#include <cstdint>
#include <thread>

namespace pellavo::enctest {

// Polls `condition` until it holds or `ms` pass.
template <class F>
bool waitFor(F condition, int ms = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A moving gradient with an optional solid patch, opaque BGRA.
inline PixelBufferRef testPicture(int w, int h, int frame, uint32_t patch = 0, int patchX = 0, int patchY = 0,
                                  int patchSize = 0) {
  auto p = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(p->row(y));
    for (int x = 0; x < w; ++x) {
      const uint32_t g = static_cast<uint32_t>((x + frame * 4) & 0xff);
      const uint32_t b = static_cast<uint32_t>((y * 2 + frame) & 0xff);
      row[x] = 0xFF000000u | (g << 8) | b | (0x30u << 16);
    }
  }
  if (patchSize > 0) {
    for (int y = patchY; y < patchY + patchSize && y < h; ++y)
      std::fill_n(reinterpret_cast<uint32_t*>(p->row(y)) + patchX, std::min(patchSize, w - patchX), patch);
  }
  p->setOpaque(true);
  return p;
}

// Random content: every frame costs the encoder all the bits it may spend.
inline PixelBufferRef noisePicture(int w, int h, uint32_t seed) {
  auto p = PixelBuffer::make(w, h, PixelFormat::bgra);
  uint32_t s = seed * 2654435761u + 1;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(p->row(y));
    for (int x = 0; x < w; ++x) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      row[x] = 0xFF000000u | (s & 0xffffff);
    }
  }
  return p;
}

// Collects what is logged (standard error) while it lives; test binaries run
// as command-line modes, which log to standard error only.
class LogCapture {
 public:
  LogCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = ::dup(STDERR_FILENO);
    if (file_) ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~LogCapture() {
    restore();
    if (file_) std::fclose(file_);
  }
  QByteArray text() {
    QByteArray out;
    if (!file_) return out;
    const long end = ::lseek(::fileno(file_), 0, SEEK_END);
    out.resize(end > 0 ? end : 0);
    if (end > 0) (void)::pread(::fileno(file_), out.data(), static_cast<size_t>(end), 0);
    return out;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

}  // namespace pellavo::enctest
