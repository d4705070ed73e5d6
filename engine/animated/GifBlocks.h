#pragma once
// The block structure of a GIF file, read from its bytes: the screen size,
// the number of pictures and each picture's declared delay. The picture
// decoder of the image library composes the pixels but reports short and
// missing delays alike as 100 ms, which our timing rules must tell apart.

#include <QByteArray>

#include <optional>
#include <vector>

namespace pellavo {

struct GifBlocks {
  int width = 0;   // logical screen
  int height = 0;
  // One entry per picture: the delay in seconds from its graphic control
  // block, none when the picture has no such block.
  std::vector<std::optional<double>> delays;
  bool operator==(const GifBlocks&) const = default;
};

// None when the bytes do not start like a GIF. A file cut short keeps the
// pictures whose descriptors were read whole.
std::optional<GifBlocks> readGifBlocks(const QByteArray& bytes);

}  // namespace pellavo
