/*
 * Builds pictures as graphs of nodes, each holding an operation, the extent it can cover and the
 * nodes it reads. Apart from copying a QImage into a buffer, no pixels are produced here; the
 * methods check their arguments, work out the extent and hand both to make(), which gives the node
 * its id. Many calls avoid a new node by returning an operand, the shared empty picture, or one
 * node that stands for two crops, transforms or alpha scales. Bad arguments never throw: they
 * yield either the picture unchanged or an empty one.
 */
#include "platform/picture/Picture.h"

#include <QImage>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace pellavo {

namespace {

// Ids start at 1. Relaxed ordering is enough because callers on several threads need only distinct
// numbers, not a view of each other's memory.
uint64_t nextNodeId() {
  static std::atomic<uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The three channel curves of a cube whose red entries change with the red
// index alone, green with green and blue with blue, or null. Looks made of
// curves and gains give such cubes, and so does every look at amount 0. The
// entries must be equal, not near: a cube that mixes channels even slightly
// keeps its trilinear lookup.
std::shared_ptr<const float> separableCurves(const float* cube, int n) {
  // One block holds the red curve, then the green, then the blue, each n floats long.
  auto curves = std::make_shared<std::vector<float>>(3 * static_cast<size_t>(n));
  float* out = curves->data();
  for (int i = 0; i < n; ++i) {
    out[i] = cube[4 * i];
    // Red runs fastest and an entry is four floats, so one step in green is 4n floats and one in
    // blue 4n². With n = 33 that is 132 and 4356.
    out[n + i] = cube[4 * n * i + 1];
    out[2 * n + i] = cube[4 * n * n * i + 2];
  }
  for (int b = 0; b < n; ++b) {
    for (int g = 0; g < n; ++g) {
      const float* row = cube + 4 * (static_cast<ptrdiff_t>(n) * (g + static_cast<ptrdiff_t>(n) * b));
      for (int r = 0; r < n; ++r) {
        const float* e = row + 4 * r;
        // Written as negated equalities so that a NaN entry is never taken for a curve's.
        if (!(e[0] == out[r]) || !(e[1] == out[n + g]) || !(e[2] == out[2 * n + b])) return nullptr;
      }
    }
  }
  // The returned pointer aims at the floats but shares ownership of the vector, which therefore
  // lives as long as the curves are held.
  return {curves, curves->data()};
}

// Empty pictures made here share this one node, built on first use; the language makes that
// initialisation safe across threads.
const PictureNodeRef& emptyNode() {
  static const PictureNodeRef node = [] {
    auto n = std::make_shared<PictureNode>();
    n->op = pictureop::Empty{};
    n->extent = RectF::null();
    n->id = nextNodeId();
    return PictureNodeRef(std::move(n));
  }();
  return node;
}

bool finiteColor(const PictureColor& c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

// One component that is not finite turns the whole colour clear. The test must come before the
// clamping, since std::clamp lets a NaN through.
PictureColor clampColor(PictureColor c) {
  if (!finiteColor(c)) return PictureColor::clear();
  auto cl = [](double v) { return std::clamp(v, 0.0, 1.0); };
  return {cl(c.r), cl(c.g), cl(c.b), cl(c.a)};
}

bool finitePoint(PointF p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

// Gives a value when the matrix does nothing but multiply alpha, which lets colorMatrix() drop or
// merge nodes. The comparisons are exact, so a matrix that is only close to this form counts as a
// general one; the identity gives 1.
std::optional<double> PictureColorMatrix::alphaScale() const {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (m[r][c] != (r == c ? 1.0 : 0.0)) return std::nullopt;
    }
  }
  if (m[3][0] != 0 || m[3][1] != 0 || m[3][2] != 0) return std::nullopt;
  if (bias != std::array<double, 4>{0, 0, 0, 0}) return std::nullopt;
  return m[3][3];
}

// Tags are compared by address. The caller gets its own share of the value, which stays valid even
// if another thread replaces the entry right afterwards.
std::shared_ptr<const void> PictureNodeCache::get(const void* tag) const {
  std::lock_guard lock(mutex_);
  for (const auto& [t, value] : entries_) {
    if (t == tag) return value;
  }
  return nullptr;
}

void PictureNodeCache::put(const void* tag, std::shared_ptr<const void> value) const {
  // Locals are destroyed in reverse order, so this must stay declared before the lock. Otherwise
  // the old value's destructor would run with the mutex held.
  std::shared_ptr<const void> old;  // released outside the lock
  std::lock_guard lock(mutex_);
  for (auto& [t, v] : entries_) {
    if (t == tag) {
      old = std::exchange(v, std::move(value));
      return;
    }
  }
  entries_.emplace_back(tag, std::move(value));
}

// Starts on the shared empty node rather than on null, because the methods read node_ without
// testing it.
Picture::Picture() : node_(emptyNode()) {}

// An empty extent drops the operation and its inputs, so callers need not test for it themselves.
// Each node built gets a fresh id, even when an equal one exists.
Picture Picture::make(PictureOp op, RectF extent, std::vector<PictureNodeRef> inputs) {
  if (extent.isEmpty()) return Picture();
  auto n = std::make_shared<PictureNode>();
  n->op = std::move(op);
  n->extent = extent;
  n->inputs = std::move(inputs);
  n->id = nextNodeId();
  return Picture(std::move(n));
}

// A colour has no edges of its own, hence the infinite extent; crop it to get a finite area.
Picture Picture::color(PictureColor color) {
  color = clampColor(color);
  if (color.a <= 0) return Picture();
  return make(pictureop::Color{color}, RectF::infinite(), {});
}

Picture Picture::fromBuffer(PixelBufferRef buffer) {
  if (!buffer) return Picture();
  // Measured before the next line moves the buffer away.
  const RectF extent(0, 0, buffer->width(), buffer->height());
  return make(pictureop::Buffer{std::move(buffer)}, extent, {});
}

Picture Picture::fromImage(const QImage& image) {
  if (image.isNull()) return Picture();
  // Decoded photographs come as RGB32, already the buffer's byte order once
  // the alpha byte is set: copied row by row, without a converted copy of
  // the whole image first.
  const bool opaque32 = image.format() == QImage::Format_RGB32;
  // Bitmaps of the previews come premultiplied in RGBA order: only red and
  // blue trade places, so they too are swapped row by row.
  const bool swapped = image.format() == QImage::Format_RGBA8888_Premultiplied;
  // Taking the image as it is shares its pixels and copies none; only other formats pay for a
  // conversion.
  const QImage premultiplied = opaque32 || swapped || image.format() == QImage::Format_ARGB32_Premultiplied
                                   ? image
                                   : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  auto buffer = PixelBuffer::make(premultiplied.width(), premultiplied.height(), PixelFormat::bgra);
  if (!buffer) return Picture();
  const int width = premultiplied.width();
  for (int y = 0; y < premultiplied.height(); ++y) {
    if (opaque32) {
      const auto* from = reinterpret_cast<const uint32_t*>(premultiplied.constScanLine(y));
      auto* to = reinterpret_cast<uint32_t*>(buffer->row(y));
      for (int x = 0; x < width; ++x) to[x] = from[x] | 0xff000000u;  // RGB32 leaves that byte undefined
    } else if (swapped) {
      const auto* from = reinterpret_cast<const uint32_t*>(premultiplied.constScanLine(y));
      auto* to = reinterpret_cast<uint32_t*>(buffer->row(y));
      for (int x = 0; x < width; ++x) {
        const uint32_t p = from[x];
        // Alpha and green stay in place while the outer bytes trade: 0xff112233 becomes
        // 0xff332211.
        to[x] = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
      }
    } else {
      // Copied by rows because the image and the buffer may pad their rows differently.
      std::memcpy(buffer->row(y), premultiplied.constScanLine(y), static_cast<size_t>(width) * 4);
    }
  }
  // Asked of the original image, since a converted copy has an alpha channel whatever it came
  // from.
  buffer->setOpaque(!image.hasAlphaChannel());
  return fromBuffer(std::move(buffer));
}

Picture Picture::linearGradient(PointF p0, PictureColor c0, PointF p1, PictureColor c1) {
  if (!finitePoint(p0) || !finitePoint(p1)) return Picture();
  return make(pictureop::LinearGradient{p0, clampColor(c0), p1, clampColor(c1)}, RectF::infinite(), {});
}

Picture Picture::radialGradient(PointF center, double radius0, PictureColor c0, double radius1, PictureColor c1) {
  if (!finitePoint(center) || !std::isfinite(radius0) || !std::isfinite(radius1)) return Picture();
  return make(pictureop::RadialGradient{center, std::max(radius0, 0.0), clampColor(c0), std::max(radius1, 0.0),
                                        clampColor(c1)},
              RectF::infinite(), {});
}

Picture Picture::roundedRectangle(const RectF& rect, double radius, PictureColor color) {
  color = clampColor(color);
  if (!rect.isFinite() || color.a <= 0 || !std::isfinite(radius)) return Picture();
  // Half the shorter side is the most a corner can take: on a 100 by 40 rectangle a radius of 30
  // becomes 20.
  radius = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
  return make(pictureop::RoundedRect{rect, radius, color}, rect, {});
}

Picture Picture::roundedRectangleStroke(const RectF& rect, double radius, double width, PictureColor color) {
  color = clampColor(color);
  if (!rect.isFinite() || color.a <= 0 || !std::isfinite(radius) || !(width > 0) || !std::isfinite(width)) {
    return Picture();
  }
  radius = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
  // The line is centred on the rectangle's edge, so half its width lies outside: a width of 4 adds
  // 2 on every side.
  return make(pictureop::RoundedStroke{rect, radius, width, color}, rect.outsetBy(width / 2), {});
}

PixelBufferRef Picture::buffer() const {
  if (const auto* b = node_->as<pictureop::Buffer>()) return b->buffer;
  return nullptr;
}

// Finds a buffer that needs no resampling: either bare, or under a single whole-pixel move, whose
// offset is returned. Moves merged by transformed() qualify too, so two shifts of 0.5 with the
// same sampling count as one of 1. Any other operation in between gives nullopt.
std::optional<std::pair<PixelBufferRef, PointF>> Picture::placedBuffer() const {
  if (PixelBufferRef whole = buffer()) return std::pair{std::move(whole), PointF{0, 0}};
  const auto* moved = node_->as<pictureop::Transform>();
  if (!moved || !moved->transform.isIntegerTranslation() || node_->inputs.size() != 1) return std::nullopt;
  const auto* b = node_->inputs[0]->as<pictureop::Buffer>();
  if (!b || !b->buffer) return std::nullopt;
  return std::pair{b->buffer, PointF{moved->transform.tx, moved->transform.ty}};
}

Picture Picture::cropped(const RectF& rect) const {
  const RectF extent = node_->extent.intersected(rect);
  if (extent.isEmpty()) return Picture();
  // A crop that cuts nothing adds no node.
  if (rect.contains(node_->extent)) return *this;
  // A crop of a crop reads the first one's input through the overlap of both rectangles, so
  // repeated crops do not pile up. The extent above still holds, as the node's own extent already
  // lies within the first crop.
  if (const auto* crop = node_->as<pictureop::Crop>()) {
    const RectF both = crop->rect.intersected(rect);
    return make(pictureop::Crop{both}, extent, {node_->inputs[0]});
  }
  return make(pictureop::Crop{rect}, extent, {node_});
}

Picture Picture::clampedToExtent() const {
  const RectF e = node_->extent;
  if (isEmpty() || node_->as<pictureop::Clamp>() || e == RectF::infinite()) return *this;
  // The pixels whose centres lie inside the extent, as a crop keeps them; an
  // extent too thin to hold a centre keeps the pixels it touches.
  RectF edges = RectF::fromEdges(std::ceil(e.minX() - 0.5), std::ceil(e.minY() - 0.5), std::ceil(e.maxX() - 0.5),
                                 std::ceil(e.maxY() - 0.5));
  // Edges at 0.4 and 10.6 round to 0 and 11, the pixels with centres 0.5 to 10.5. Edges at 0.6 and
  // 1.2 both round to 1 and leave nothing, which is when the fallback is needed.
  if (edges.isEmpty()) edges = e.integral();
  if (edges.isEmpty()) return Picture();
  return make(pictureop::Clamp{edges}, RectF::infinite(), {node_});
}

Picture Picture::transformed(const AffineTransform& transform, Sampling sampling) const {
  if (isEmpty()) return *this;
  // A transform without an inverse flattens the picture to a line or a point, leaving no area to
  // draw.
  if (!transform.isFinite() || !transform.inverted()) return Picture();
  if (transform.isIdentity()) return *this;
  // A plain colour fills the whole plane and looks the same after any invertible transform.
  if (node_->as<pictureop::Color>()) return *this;
  if (const auto* inner = node_->as<pictureop::Transform>()) {
    // Two transforms merge only with equal sampling, because a node holds just one. Merging
    // resamples once instead of twice, and a scale by 0.5 followed by 2 gives back the untouched
    // source.
    if (inner->sampling == sampling) {
      const AffineTransform both = inner->transform.then(transform);
      const Picture source(node_->inputs[0]);
      if (both.isIdentity()) return source;
      // Mapped from the source's extent, not from the inner result's box, which would grow at each
      // turn: a square of side 100 turned twice by 45 degrees would end with a box of 200.
      return make(pictureop::Transform{both, sampling}, both.mapRect(source.extent()), {node_->inputs[0]});
    }
  }
  return make(pictureop::Transform{transform, sampling}, transform.mapRect(node_->extent), {node_});
}

Picture Picture::lanczosScaled(double scale, double aspectRatio) const {
  // Written as negated comparisons so that NaN is refused as well; infinite values are caught by
  // transformed().
  if (!(scale > 0) || !(aspectRatio > 0)) return Picture();
  return transformed(AffineTransform::scale(scale * aspectRatio, scale), Sampling::lanczos);
}

Picture Picture::compositedOver(const Picture& background) const {
  if (isEmpty()) return background;
  if (background.isEmpty()) return *this;
  return make(pictureop::Over{}, node_->extent.united(background.extent()), {node_, background.node_});
}

// The picture can add area only where the mask reaches, while the background counts in full. An
// empty picture still makes a node, since the mask may take background away. Inputs are stored as
// picture, mask, background.
Picture Picture::blendedWithMask(const Picture& mask, const Picture& background) const {
  if (mask.isEmpty()) return background;
  const RectF extent = background.extent().united(node_->extent.intersected(mask.extent()));
  return make(pictureop::BlendWithMask{false}, extent, {node_, mask.node_, background.node_});
}

Picture Picture::blendedWithAlphaMask(const Picture& mask, const Picture& background) const {
  if (mask.isEmpty()) return background;
  const RectF extent = background.extent().united(node_->extent.intersected(mask.extent()));
  return make(pictureop::BlendWithMask{true}, extent, {node_, mask.node_, background.node_});
}

// At either end the operand itself comes back, so a finished or unstarted dissolve costs nothing.
// An empty side in between still needs the node, as the other then fades to or from nothing.
Picture Picture::dissolved(const Picture& target, double progress) const {
  if (!std::isfinite(progress)) return *this;
  progress = std::clamp(progress, 0.0, 1.0);
  if (progress == 0) return *this;
  if (progress == 1) return target;
  return make(pictureop::Dissolve{progress}, node_->extent.united(target.extent()), {node_, target.node_});
}

Picture Picture::colorMatrix(const PictureColorMatrix& matrix) const {
  if (isEmpty() || matrix.isIdentity()) return *this;
  for (const auto& row : matrix.m) {
    for (double v : row) {
      if (!std::isfinite(v)) return *this;
    }
  }
  for (double v : matrix.bias) {
    if (!std::isfinite(v)) return *this;
  }
  // Comes after the finite checks, so the scale compared here is never NaN. A scale of zero or
  // less leaves nothing visible.
  if (auto scale = matrix.alphaScale(); scale && *scale <= 0) return Picture();
  // Two alpha scales in a row are one.
  if (auto scale = matrix.alphaScale()) {
    if (const auto* inner = node_->as<pictureop::ColorMatrix>()) {
      if (auto innerScale = inner->matrix.alphaScale()) {
        PictureColorMatrix both;
        both.m[3][3] = *scale * *innerScale;
        // Goes through colorMatrix() again so the product meets the same tests: 0.5 and 0.5 make
        // one node of 0.25, while 0.5 and 2 make the identity and return the inner input.
        return Picture(node_->inputs[0]).colorMatrix(both);
      }
    }
  }
  return make(pictureop::ColorMatrix{matrix}, node_->extent, {node_});
}

// Opacity 1 returns the picture itself and 0 an empty one, both by way of colorMatrix().
Picture Picture::multipliedAlpha(double opacity) const {
  if (!std::isfinite(opacity)) return *this;
  PictureColorMatrix m;
  m.m[3][3] = std::clamp(opacity, 0.0, 1.0);
  return colorMatrix(m);
}

Picture Picture::srgbToLinear() const {
  if (isEmpty()) return *this;
  // The flag gives the direction, true towards linear. Opposite curves in a row are not cancelled
  // and stay two nodes.
  return make(pictureop::ToneCurve{true}, node_->extent, {node_});
}

Picture Picture::linearToSrgb() const {
  if (isEmpty()) return *this;
  return make(pictureop::ToneCurve{false}, node_->extent, {node_});
}

Picture Picture::colorControls(double saturation, double brightness, double contrast) const {
  if (isEmpty() || !std::isfinite(saturation) || !std::isfinite(brightness) || !std::isfinite(contrast)) {
    return *this;
  }
  if (saturation == 1 && brightness == 0 && contrast == 1) return *this;
  return make(pictureop::ColorControls{saturation, brightness, contrast}, node_->extent, {node_});
}

Picture Picture::vignetted(PointF center, double radius, double intensity, double falloff) const {
  if (isEmpty() || !finitePoint(center) || !std::isfinite(radius) || !std::isfinite(intensity) ||
      !std::isfinite(falloff) || intensity == 0) {
    return *this;
  }
  return make(pictureop::Vignette{center, std::max(radius, 0.0), std::clamp(intensity, 0.0, 1.0),
                                  std::clamp(falloff, 0.0, 1.0)},
              node_->extent, {node_});
}

// The sign is kept, so 5 and -5 are different splits.
Picture Picture::colorSplit(double distance) const {
  if (isEmpty() || !std::isfinite(distance) || distance == 0) return *this;
  // Farther than this every read lands on an edge of any picture that fits in memory.
  return make(pictureop::ColorSplit{std::clamp(distance, -16384.0, 16384.0)}, node_->extent, {node_});
}

Picture Picture::colorCube(std::shared_ptr<const float> cube, size_t floats, int size) const {
  // The length must match exactly before separableCurves() reads the table: size 33 needs 143748
  // floats. The cast comes first so that the product is formed in size_t, not int.
  if (isEmpty() || !cube || size < 2 || floats != static_cast<size_t>(size) * size * size * 4) return *this;
  // The node shares ownership of the table. Its curves are looked for once, here, and a null
  // result means the cube mixes channels.
  return make(pictureop::ColorCube{cube, size, separableCurves(cube.get(), size)}, node_->extent, {node_});
}

Picture Picture::lookKernel(const pictureop::LookKernel& kernel, const Picture& second, const Picture& third) const {
  if (isEmpty() || !kernel.frame.isFinite() || kernel.frame.isEmpty()) return *this;
  for (float v : kernel.params) {
    if (!std::isfinite(v)) return *this;
  }
  if (kernel.kind == pictureop::LookKernel::Kind::finish && !kernel.grain) return *this;
  const RectF extent = node_->extent.intersected(kernel.frame);
  if (extent.isEmpty()) return Picture();
  // All three inputs are stored even when the second or third is empty, so their positions stay
  // fixed.
  return make(kernel, extent, {node_, second.node_, third.node_});
}

// The caller supplies the extent, as it is not derived from the inputs. With no single input to
// fall back on, bad arguments give an empty picture instead of an unchanged one.
Picture Picture::matteKernel(const pictureop::MatteKernel& kernel, std::initializer_list<Picture> inputs,
                             const RectF& extent) {
  if (extent.isEmpty() || !extent.isFinite()) return Picture();
  for (float v : kernel.params) {
    if (!std::isfinite(v)) return Picture();
  }
  std::vector<PictureNodeRef> nodes;
  nodes.reserve(inputs.size());
  for (const Picture& in : inputs) nodes.push_back(in.node_);
  return make(kernel, extent, std::move(nodes));
}

Picture Picture::gaussianBlurred(double sigma) const {
  if (isEmpty() || !std::isfinite(sigma) || sigma < 0.1) return *this;
  sigma = std::min(sigma, kMaxReach);
  RectF extent = node_->extent;
  // Three sigmas, rounded up to whole pixels, are kept on each side: a sigma of 2.5 adds 8. The
  // cap on sigma above bounds this growth too.
  if (!extent.isInfinite()) extent = extent.outsetBy(std::ceil(3 * sigma));
  return make(pictureop::GaussianBlur{sigma}, extent, {node_});
}

Picture Picture::boxBlurred(double radius) const {
  if (isEmpty() || !std::isfinite(radius)) return *this;
  // Rounded before the test, so 2.4 blurs by 2 and 0.4 does nothing; negative radii also fall out
  // there.
  const double r = std::round(std::min(radius, kMaxReach));
  if (r < 1) return *this;
  RectF extent = node_->extent;
  if (!extent.isInfinite()) extent = extent.outsetBy(r);
  return make(pictureop::BoxBlur{r}, extent, {node_});
}

Picture Picture::areaAverage(const RectF& rect) const {
  if (!rect.isFinite() || isEmpty()) return Picture();
  // The average is a single pixel at the rectangle's lower corner: one starting at (3.7, 2.2)
  // gives the pixel at (3, 2).
  const RectF pixel(std::floor(rect.minX()), std::floor(rect.minY()), 1, 1);
  return make(pictureop::AreaAverage{rect}, pixel, {node_});
}

Picture Picture::pixellated(PointF center, double scale) const {
  // Anything below 1.5 would round to cells of one pixel and change nothing.
  if (isEmpty() || !finitePoint(center) || !std::isfinite(scale) || scale < 1.5) return *this;
  scale = std::min(scale, kMaxReach);
  RectF extent = node_->extent;
  if (!extent.isInfinite()) {
    // The extent grows to whole cells counted from the centre, using the same rounded size the
    // node gets. With centre 50 and size 20, edges at 0 and 100 move to -10 and 110.
    const double s = std::round(scale);
    auto down = [&](double v, double c) { return c + std::floor((v - c) / s) * s; };
    auto up = [&](double v, double c) { return c + std::ceil((v - c) / s) * s; };
    extent = RectF::fromEdges(down(extent.minX(), center.x), down(extent.minY(), center.y), up(extent.maxX(), center.x),
                              up(extent.maxY(), center.y));
  }
  return make(pictureop::Pixellate{center, std::round(scale)}, extent, {node_});
}

}  // namespace pellavo
