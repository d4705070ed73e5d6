#pragma once
// Small measures of a frame that the guard's pass relies on: tile hashes to
// find changed bands, region signatures to keep masks whose pixels stay, the
// widening of secrets that run on past the recognised text, and the windows
// of password managers. Rectangles are in frame pixels, origin bottom-left.

#include "platform/picture/Geometry.h"
#include "platform/picture/PixelBuffer.h"
#include "sources/screen/guard/WindowList.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo {

inline constexpr uint64_t kPixelHashStart = 1469598103934665603ull;
inline constexpr uint64_t kPixelHashPrime = 0x100000001B3ull;

// One hash per 64 × 64 tile, row-major from the top; every third pixel of
// every third row, alpha and the three low bits of each colour ignored.
std::vector<uint64_t> tileHashes(const PixelBufferRef& frame, int cols, int rows);
// The same for the tiles marked in `wanted` (cols × rows, row-major) alone;
// the others keep the start value.
std::vector<uint64_t> tileHashes(const PixelBufferRef& frame, int cols, int rows, const std::vector<bool>& wanted);

// A hash of every second pixel of every second row under `rect`.
uint64_t regionSignature(const PixelBufferRef& frame, const RectF& rect);

// `rect` with its open left and/or right edge moved over adjoining ink of the
// same rows; `cell` is the width of one character in pixels.
RectF extendOpenEdges(const PixelBufferRef& frame, bool openLeft, bool openRight, const RectF& rect, double cell);

// The capture of a source: a whole display or one window.
struct GuardContext {
  std::optional<uint32_t> display;
  std::optional<uint32_t> window;
  bool operator==(const GuardContext&) const = default;
};

// The window classes of password managers, lower case.
QSet<QString> passwordManagerClasses();

// The areas, in the picture's pixels, of password-manager windows that the
// source shows.
std::vector<RectF> passwordManagerWindows(const WindowList& windows, const GuardContext& context, int width,
                                          int height, const QSet<QString>& managers);

}  // namespace pellavo
