#pragma once
// Small helpers of the live encoder's tests.

#include "platform/MediaClock.h"
#include "platform/picture/PixelBuffer.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <algorithm>
#include <cstdint>

namespace pellavo::enctest {

// Waits until `condition` holds or `ms` pass.
template <class F>
bool waitFor(F condition, int ms = 20000) {
  return test::waitUntil(condition, ms / 1000.0);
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

using test::LogCapture;

// Feeds `frames` noise pictures one at a time on the fake clock, each encoded
// before the clock moves on a frame; false when one is never encoded.
template <class Encoder>
bool pushNoiseFrames(Encoder& encoder, FakeMediaClock& clock, int frames, int w = 640, int h = 360) {
  for (int i = 0; i < frames; ++i) {
    const int64_t before = encoder.encodedFrames();
    encoder.pushVideo(noisePicture(w, h, static_cast<uint32_t>(clock.now() * 1000)), clock.now());
    if (!waitFor([&] { return encoder.encodedFrames() > before; })) return false;
    clock.advance(1.0 / 30);
  }
  return true;
}

}  // namespace pellavo::enctest
