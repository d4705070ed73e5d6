#pragma once
// The nodes of the lazy picture graph. Only evaluators include this header;
// everybody else builds graphs through Picture. A node never changes after it
// is made, so evaluators may share and cache per node.

#include "platform/picture/Geometry.h"
#include "platform/picture/PixelBuffer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>
#include <vector>

namespace pellavo {

enum class Sampling { linear, lanczos };

// Applied to straight (unpremultiplied) colour: out = M · (r, g, b, a) + bias.
// Rows are the output components r, g, b, a.
struct PictureColorMatrix {
  std::array<std::array<double, 4>, 4> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  std::array<double, 4> bias{0, 0, 0, 0};

  bool isIdentity() const { return *this == PictureColorMatrix{}; }
  // Only the alpha row scales alpha; colour rows identity and no bias.
  std::optional<double> alphaScale() const;
  bool operator==(const PictureColorMatrix&) const = default;
};

namespace pictureop {
struct Empty {};
struct Color {
  PictureColor color;
};
struct Buffer {
  PixelBufferRef buffer;
};
struct LinearGradient {
  PointF p0;
  PictureColor c0;
  PointF p1;
  PictureColor c1;
};
struct RadialGradient {
  PointF center;
  double r0;
  PictureColor c0;
  double r1;
  PictureColor c1;
};
struct RoundedRect {
  RectF rect;
  double radius;
  PictureColor color;
};
// A stroke centred on the rounded rectangle's outline.
struct RoundedStroke {
  RectF rect;
  double radius;
  double width;
  PictureColor color;
};
struct Crop {
  RectF rect;
};
// Pixels outside `rect` (whole pixels) take the nearest pixel inside it.
struct Clamp {
  RectF rect;
};
struct Transform {
  AffineTransform transform;
  Sampling sampling;
};
struct Over {};  // inputs: foreground, background
struct ColorMatrix {
  PictureColorMatrix matrix;
};
struct BlendWithMask {  // inputs: picture, mask, background
  bool alphaMask;
};
struct GaussianBlur {
  double sigma;
};
struct BoxBlur {
  double radius;
};
struct AreaAverage {
  RectF rect;
};
struct Dissolve {  // inputs: from, to
  double progress;
};
struct Pixellate {
  PointF center;
  double scale;
};
struct Vignette {
  PointF center;
  double radius;
  double intensity;
  double falloff;
};
// Red read `distance` pixels to the left, blue as far to the right, green
// and alpha in place; reads beyond the input's pixels take its edge pixels.
struct ColorSplit {
  double distance;
};
struct ToneCurve {
  bool toLinear;
};
struct ColorControls {
  double saturation;
  double brightness;
  double contrast;
};
// Trilinear lookup of straight sRGB colour in a size³ cube of RGBA floats,
// red fastest (entry r + size·g + size²·b).
struct ColorCube {
  std::shared_ptr<const float> data;  // 4 · size³ floats
  int size;
  // When each channel's entries depend on that channel's index alone (curves,
  // gains, the identity): red's entries along the red axis, then green's
  // along green, then blue's (3 · size floats); otherwise null. The lookup is
  // then three interpolations of one dimension, which trilinear weights give
  // too, up to the rounding of their sum.
  std::shared_ptr<const float> curves;
};
// The per-pixel steps of colour looks, one kernel per kind with the same
// arithmetic in every evaluator. Colour is taken as straight sRGB whatever
// the working space. Inputs: finish, highlights: the picture; light: the
// picture, halation, bloom; skin: the picture, its blurred copy; vhs: the
// picture, its horizontally softened copy, its strongly softened colour.
struct LookKernel {
  enum class Kind { finish, highlights, light, skin, vhs };
  Kind kind = Kind::finish;
  RectF frame;  // positions are measured from its lower-left corner, y upwards
  std::array<float, 8> params{};
  std::shared_ptr<const uint8_t> grain;  // finish: a 256 × 256 RGBA tile, used as it is
};
// The per-pixel steps of person mattes (edge refinement, plate gate, light
// and grain matching). Every input is read at the output pixel, as raw
// working values (premultiplied sRGB in the sRGB space). Inputs by kind:
// fWeigh, bWeigh: picture, alpha; wNormalize: weighted colour; fbSolve:
// frame, alpha, blurred fWeigh, blurred bWeigh; lightWrap: person, blurred
// scene, blurred person; lightMatch: person, scene average, person average
// (params: strength); plateGate: frame, plate, alpha, soft alpha, blurred
// fWeigh, frame average, plate average (params: noise); plateStat: frame,
// plate, alpha, frame average, plate average (params: noise); absLuma: two
// pictures; filmGrain: picture (params: amount, seed).
struct MatteKernel {
  enum class Kind { fWeigh, bWeigh, wNormalize, fbSolve, lightWrap, lightMatch, plateGate, plateStat, absLuma, filmGrain };
  Kind kind = Kind::fWeigh;
  std::array<float, 4> params{};
};
}  // namespace pictureop

using PictureOp =
    std::variant<pictureop::Empty, pictureop::Color, pictureop::Buffer, pictureop::LinearGradient,
                 pictureop::RadialGradient, pictureop::RoundedRect, pictureop::RoundedStroke, pictureop::Crop, pictureop::Clamp,
                 pictureop::Transform, pictureop::Over, pictureop::ColorMatrix, pictureop::BlendWithMask,
                 pictureop::GaussianBlur, pictureop::BoxBlur, pictureop::AreaAverage, pictureop::Dissolve,
                 pictureop::Pixellate, pictureop::Vignette, pictureop::ColorSplit, pictureop::ToneCurve, pictureop::ColorControls,
                 pictureop::ColorCube, pictureop::LookKernel, pictureop::MatteKernel>;

struct PictureNode;
using PictureNodeRef = std::shared_ptr<const PictureNode>;

// Results an evaluator keeps on a node between renders (a blurred picture that
// is drawn again next frame is not blurred again). Keyed by the evaluator's tag.
class PictureNodeCache {
 public:
  std::shared_ptr<const void> get(const void* tag) const;
  void put(const void* tag, std::shared_ptr<const void> value) const;

 private:
  mutable std::mutex mutex_;
  mutable std::vector<std::pair<const void*, std::shared_ptr<const void>>> entries_;
};

struct PictureNode {
  PictureOp op;
  RectF extent;
  std::vector<PictureNodeRef> inputs;
  uint64_t id = 0;
  PictureNodeCache cache;

  const PictureNode& input(size_t i) const { return *inputs[i]; }
  template <class T>
  const T* as() const { return std::get_if<T>(&op); }
};

}  // namespace pellavo
