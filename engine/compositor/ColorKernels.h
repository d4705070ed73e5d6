#pragma once
// The engine's colour kernels on the CPU: BGRA pictures into 4:2:0 buffers
// for the frame history (full range) and the encoders (video range, chroma
// sited with the left column), a box average for the ambient glow and a
// bilinear scale. Sources are read as stored (sRGB-encoded values, no
// linearisation) with BT.709 luma weights, so every backend gives the same
// bytes. Each runs in row bands on the given workers.

#include "platform/picture/PixelBuffer.h"

#include <QRect>

#include <vector>

namespace pellavo {

class BandWorkers;

namespace colorkernels {

// BT.709 full range into an 'nv12Full' buffer of the same size. Needs even
// width and height; false otherwise (the caller falls back).
bool toNV12(const PixelBuffer& source, PixelBuffer& destination, BandWorkers& workers);
// The same from a source of any size, each luma sample taken bilinearly.
bool historyNV12(const PixelBuffer& source, PixelBuffer& destination, BandWorkers& workers);
// Which loop a kernel with a vector copy runs: the fastest this machine has,
// or the portable one that defines the bytes (which every copy must match).
enum class Loop { fastest, portable };

// BT.709 video range into an 'nv12Video' buffer of the same even size; chroma
// is a [1 2 1] average across columns (H.264's default siting). Runs in fixed
// point: each sample within a level of the exact conversion.
bool programNV12(const PixelBuffer& source, PixelBuffer& destination, BandWorkers& workers,
                 Loop loop = Loop::fastest);
// Whether programNV12 takes this pair of buffers.
bool programNV12Fits(const PixelBuffer& source, const PixelBuffer& destination);
// One pair of its rows, 2·pair and 2·pair + 1, for a caller that has just
// written them and converts them while they are still in the cache. The
// buffers must fit (programNV12Fits).
void programRowPair(const PixelBuffer& source, PixelBuffer& destination, int pair, Loop loop = Loop::fastest);
// Block average of every channel into a smaller BGRA buffer. With
// `onlyWhere`, only the blocks holding a pixel of those areas (source pixels,
// top-left origin) are averaged again; the others keep what `destination`
// holds, the average of a picture that differs from `source` only there.
bool ambientAverage(const PixelBuffer& source, PixelBuffer& destination, BandWorkers& workers,
                    const std::vector<QRect>* onlyWhere = nullptr);
// Rows of the ambient texture for a source: height × 48 / width, rounded, at least 1.
int ambientRows(int sourceWidth, int sourceHeight);
// Bilinear scale of a BGRA buffer into another BGRA buffer.
bool scaleLinear(const PixelBuffer& source, PixelBuffer& destination, BandWorkers& workers);

}  // namespace colorkernels
}  // namespace pellavo
