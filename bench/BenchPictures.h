#pragma once
// A still photograph as the opaque camera frame the benchmarks feed in.

#include "platform/picture/PixelBuffer.h"

#include <QImage>

#include <cstring>

namespace pellavo {

inline PixelBufferRef opaqueBufferOf(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  auto b = PixelBuffer::make(argb.width(), argb.height(), PixelFormat::bgra);
  for (int y = 0; y < argb.height(); ++y)
    std::memcpy(b->row(y), argb.constScanLine(y), static_cast<size_t>(argb.width()) * 4);
  b->setOpaque(true);
  return b;
}

}  // namespace pellavo
