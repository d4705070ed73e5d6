#pragma once
// The frame number the page draws into its own picture, read back out of a
// snapshot or a captured frame. Positions are for a picture 1920 pixels
// wide and scale with the width (cut to whole pixels): twelve cells along
// the top edge, cell k sampled at x = (8k + 4)·s on row 4·s, white (the sum
// of the first three bytes above 380) for a set bit k; and the transparency
// pixel six pixels in from the right edge on row 6·s.

#include <QImage>

#include <cstdint>
#include <optional>

namespace pellavo::WebLayerLab {

struct MarkerReading {
  int number = 0;  // 0 to 4095
  bool transparent = false;
  bool operator==(const MarkerReading&) const = default;
};

// Raw pixels: `alphaByte` is the alpha's place within a pixel, and the
// picture is transparent when that byte is below `opaqueFrom`. None when the
// picture is too small to hold the marker.
std::optional<MarkerReading> readMarker(const uint8_t* bits, int width, int height, qsizetype bytesPerRow,
                                        int bytesPerPixel, int alphaByte, int opaqueFrom);

// The alpha's byte in a 32-bit pixel: alpha first in little-endian order and
// alpha last in any other order put it at byte 3, the two other cases at 0.
int alphaByteIndex(bool alphaFirst, bool littleEndian32);

// A snapshot: transparent below 250. None for a null or too small picture.
std::optional<MarkerReading> readSnapshotMarker(const QImage& image);
// A captured frame: transparent for anything but 255; a frame without pixels
// counts as number 0, not transparent.
MarkerReading readCapturedMarker(const QImage& image);

}  // namespace pellavo::WebLayerLab
