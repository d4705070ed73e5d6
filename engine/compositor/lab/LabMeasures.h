#pragma once
// The lab's picture measures: byte differences of two pictures, PSNR, and
// one picture's round trip through the H.264 encoder and decoder. Pictures
// of different sizes are refused, never compared past an edge.

#include "platform/picture/PixelBuffer.h"
#include "support/Result.h"

#include <QString>

#include <optional>

namespace pellavo::lab {

struct ByteDifference {
  int largest = 0;
  double mean = 0;
  double over2 = 0;  // share of bytes that differ by more than 2, percent
  double over8 = 0;  // … by more than 8
  int64_t bytes = 0;
};
// Every byte of two BGRA pictures of one size (all four channels); none
// when the sizes or formats differ or there is nothing to compare.
std::optional<ByteDifference> compareBytes(const PixelBuffer& a, const PixelBuffer& b);
// The same over one plane of two buffers of one format and size (rows of
// the plane's used width).
std::optional<ByteDifference> comparePlane(const PixelBuffer& a, const PixelBuffer& b, int plane);

struct Psnr {
  double decibels = 0;
  double meanDifference = 0;
};
// Over blue, green and red of two BGRA pictures; none unless both are BGRA
// of one size. Identical pictures give 138.13 dB (the error is floored).
std::optional<Psnr> psnr(const PixelBuffer& a, const PixelBuffer& b);
// "PSNR %.2f dB, ortalama fark %.2f", or the sizes when they differ.
QString psnrLine(const PixelBuffer& a, const PixelBuffer& b);

// The BGRA picture as an 8-bit RGBA PNG; a failed write only costs the picture.
void writeLabPng(const PixelBuffer& buffer, const QString& path);

// One frame through libx264 (High, 6 Mbit/s, BT.709) and back through
// libavcodec, as a BGRA picture.
Result<PixelBufferRef> h264RoundTrip(const PixelBufferRef& picture);

}  // namespace pellavo::lab
