#pragma once
// Drawing a pixel background on the kit GL device: the main pass at the
// render size, then (when the shader has one) the finishing pass at the
// output size over the enlarged main picture, read back synchronously on
// the caller's thread. Internal to the background runtime.

#include "platform/picture/Picture.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class KitBackShader;
namespace gl {
class Texture;
}

struct KitBackDraw {
  using Vec4 = std::array<float, 4>;
  int width = 0, height = 0;        // the main pass
  int outWidth = 0, outHeight = 0;  // the finishing pass
  float time = 0;
  Vec4 p{}, base{}, accent{}, audio{}, bands{}, grid{0, 0, 0, 1}, imgs{};
  std::array<float, 2> misc{1, 1};
  std::array<float, 16> set{};
  std::vector<float> spectrum = std::vector<float>(48, 0.f);
  std::shared_ptr<const Picture> glyphs, glyphsSoft, img1, img2;  // absent: clear
};

// The drawing at the origin: main pass size without a finish, else the
// output size; an empty picture when nothing came out.
Picture drawKitBack(const std::shared_ptr<const KitBackShader>& shader, const KitBackDraw& draw);

// The pictures a draw reads, as pixel buffers (rendered on the caller's thread).
struct KitBackPixels {
  PixelBufferRef glyphs, soft, img1, img2;
};
std::optional<KitBackPixels> kitBackPixels(const KitBackDraw& draw);

// Only inside a job on a GL device. The shader's programs, compiled once per
// context: false when one does not compile, with the compiler's log.
bool kitBackPrograms(const KitBackShader& shader, QString* messages);
// Both passes into pooled textures of the device; the final one (held until
// the caller lets it go), null when a pass failed.
std::shared_ptr<gl::Texture> kitBackPasses(const std::shared_ptr<const KitBackShader>& shader,
                                           const KitBackDraw& draw, const KitBackPixels& pixels);
// Lets the device's upload and target pools forget what went unused.
void kitBackEndFrame();

}  // namespace pellavo
