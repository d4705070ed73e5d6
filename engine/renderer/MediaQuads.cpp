// Quads of source and image layers: a camera, screen or still drawn straight
// from its buffer or resident texture, with crop, fit, corners, border,
// opacity and motion left to the quad renderer. Also the look bake for the
// quad path and the still-piece keys.

#include "engine/renderer/SceneRenderer.h"

#include "engine/compositor/QuadRenderer.h"
#include "engine/renderer/LayerMotionMath.h"

#include <chrono>
#include <cmath>

namespace pellavo {

namespace {

// Checked with "greater than" before inserting, so up to 32 bakes are held; the next insert then
// empties the whole table first.
constexpr int kLookBakeLimit = 31;
constexpr int kLookPoolLimit = 8;
// Equal to 4096 × 4096 pixels.
constexpr double kMaxLookPixels = 16'777'216;

std::array<float, 4> premultiplied(const RGBA& c) {
  // Colour is multiplied by alpha: red 1 at alpha 0.5 becomes 0.5, 0, 0, 0.5.
  return {float(c.r * c.a), float(c.g * c.a), float(c.b * c.a), float(c.a)};
}

}  // namespace

Picture SceneRenderer::crop(const Picture& picture, const NRect& r) {
  if (r == kWholeCanvas) return picture;
  const RectF e = picture.extent();
  // Crop rectangles count y from the top, pictures from the bottom. The top quarter (y 0, h 0.25)
  // of a picture 1000 high therefore starts at 750.
  return picture.cropped(RectF(e.minX() + e.width() * r.x, e.minY() + e.height() * (1 - r.y - r.h), e.width() * r.w,
                               e.height() * r.h));
}

Picture SceneRenderer::fittedStill(const Picture& picture, const Layer& layer, const RectF& rect) {
  return placeImage(crop(picture, layer.crop), layer.fit == Layer::Fit::fit, rect);
}

// Renders a picture with its look into a buffer that a quad can sample, and reuses it while the
// key stays equal. The origin handed back tells the caller where the buffer's corner lies on the
// canvas.
std::optional<SceneRenderer::BakedLook> SceneRenderer::bakedLook(const QUuid& layerID, const QString& lookID,
                                                                 double amount, const Picture& picture,
                                                                 uint64_t sourceIdentity, double time) {
  const RectF e = picture.extent();
  if (!e.isFinite() || e.width() < 2 || e.height() < 2) return std::nullopt;
  // Rounded out to whole pixels, so the buffer also covers fractional edges.
  const RectF whole = e.integral();
  const double w = whole.width(), h = whole.height();
  if (w * h > kMaxLookPixels) return std::nullopt;
  // A slot is one layer at one size; a new source frame or setting overwrites its entry instead of
  // adding another.
  const QString slot = uuidText(layerID) + QLatin1Char('|') + QString::number(int(w)) + QLatin1Char('|') +
                       QString::number(int(h));
  // Time enters in steps of 1/24, so a look is baked again at most 24 times per unit of time for
  // an unchanged source: 1.00 and 1.03 both give 24, 1.05 gives 25.
  const LookKey key{sourceIdentity, whole.minX(), whole.minY(), w, h, lookID, amount, lowPower,
                    static_cast<int64_t>(24 * time)};
  if (auto it = lookBaked.constFind(slot); it != lookBaked.constEnd() && it->key == key) {
    return BakedLook{it->buffer, it->origin, it->width, it->height};
  }
  const QString poolKey = QString::number(int(w)) + QLatin1Char('x') + QString::number(int(h));
  auto pool = lookPools.value(poolKey);
  if (!pool) {
    // Pools are kept per size, not per layer. A layer being resized asks for many sizes, so the
    // table is emptied once it holds eight.
    if (lookPools.size() >= kLookPoolLimit) lookPools.clear();
    pool = PixelBufferPool::create(int(w), int(h), PixelFormat::bgra);
    if (!pool) return std::nullopt;
    lookPools.insert(poolKey, pool);
  }
  PixelBufferRef buffer = pool->make();
  if (!buffer) return std::nullopt;
  Picture looked = picture;
  // With a negligible amount or an unknown look, the picture is baked as it is.
  if (amount > 0.01 && services.looks->hasLook(lookID)) {
    looked = services.looks->applyLook(picture, lookID, lowPower, amount, time);
  }
  if (!context()->render(looked, *buffer, {whole.minX(), whole.minY()})) return std::nullopt;
  if (lookBaked.size() > kLookBakeLimit) lookBaked.clear();
  lookBaked.insert(slot, LookEntry{key, buffer, {whole.minX(), whole.minY()}, w, h});
  return BakedLook{buffer, {whole.minX(), whole.minY()}, w, h};
}

std::optional<std::vector<Quad>> SceneRenderer::mediaQuads(const Layer& layer, const RectF& rect, double scale,
                                                           double motionTime, double width, double height,
                                                           double time) {
  // Counted as the layer's drawing only when it gives quads: a layer asked
  // first and then drawn as a picture draws once.
  const auto start = std::chrono::steady_clock::now();
  auto quads = quadsOfMedia(layer, rect, scale, motionTime, width, height, time);
  if (quads)
    layerWork(layer).add(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
  return quads;
}

// An empty optional means that the layer cannot be drawn as quads; an empty list means that it
// can, but has nothing to show. Callers must keep the two apart.
std::optional<std::vector<Quad>> SceneRenderer::quadsOfMedia(const Layer& layer, const RectF& rect, double scale,
                                                             double motionTime, double width, double height,
                                                             double time) {
  if (layer.shader || layer.lens) return std::nullopt;
  const bool hasLook = layer.look && layer.look->amount > 0.01;

  // 1: the picture and what the quad samples.
  Quad::Source source;
  double sw = 0, sh = 0;
  Layer::Fit fit = layer.fit;
  std::optional<Picture> lookPicture;  // with a look: the picture to bake
  uint64_t lookIdentity = 0;
  std::optional<Picture> stillPiece;   // a fitted still drawn as it is
  std::optional<PieceTexture> stillTexture;

  if (const auto* image = layer.kind.as<LayerKind::Image>()) {
    const auto picture = imageForPath(image->path);
    if (!picture) return std::nullopt;
    const RectF e = picture->extent();
    const PixelBufferRef buffer = picture->buffer();
    QuadTextureRef texture;
    if (buffer && QuadRenderer::canDraw(*buffer) && !hasLook) {
      source = Quad::Buffer{buffer};
      sw = buffer->width();
      sh = buffer->height();
    } else if (!hasLook && (texture = textureOfBitmapPicture(*picture)) && e.minX() == 0 && e.minY() == 0) {
      // The placement further down takes the texture's corner to be at 0, 0, hence the check on
      // the extent for this branch.
      source = Quad::Resident{texture};
      sw = texture->width();
      sh = texture->height();
    } else if (hasLook && e.isFinite()) {
      lookPicture = *picture;
      // The identity goes into the bake key, so another picture in the same layer is baked afresh.
      lookIdentity = picture->id();
      sw = e.width();
      sh = e.height();
    } else if (auto still = e.isFinite() ? stillPath(image->path) : std::nullopt) {
      const QString key = stillKey(layer, *still, rect);
      stillPiece = makePiece(key, [&]() -> std::optional<Picture> { return fittedStill(*picture, layer, rect); });
      if (stillPiece) stillTexture = pieceTexture(*stillPiece);
      if (!stillTexture) return std::nullopt;
      source = Quad::Resident{stillTexture->texture};
      sw = stillTexture->texture->width();
      sh = stillTexture->texture->height();
    } else {
      return std::nullopt;
    }
  } else if (const auto* src = layer.kind.as<LayerKind::Source>()) {
    const bool screen = src->id.startsWith(QLatin1String("screen:"));
    const auto backdrop = layer.backdrop.value_or(Layer::Backdrop::keep);
    // Blurring or removing the room needs the person mask, which a plain quad does not have.
    // Screens ignore the backdrop setting.
    if (!screen && backdrop != Layer::Backdrop::keep) return std::nullopt;
    PixelBufferRef buffer = sourceBuffer(src->id);
    if (!buffer) {
      // With placeholders on, the quad path declines the layer; otherwise a source without a frame
      // draws nothing.
      if (placeholders) return std::nullopt;
      return std::vector<Quad>{};
    }
    if (trackSources) sourcesUsed.insert(src->id, buffer);
    if (!hasLook && !QuadRenderer::canDraw(*buffer)) return std::nullopt;
    if (hasLook) {
      lookPicture = Picture::fromBuffer(buffer);
      // The serial stands for the frame, so a new camera frame leads to a new bake.
      lookIdentity = buffer->serial();
    } else {
      source = Quad::Buffer{buffer};
    }
    sw = buffer->width();
    sh = buffer->height();
    if (screen && !layer.isCircle()) fit = Layer::Fit::fit;
  } else {
    return std::nullopt;
  }

  // 2: geometry.
  if (!(sw > 0 && sh > 0)) return std::nullopt;
  RectF cropRect(0, 0, sw, sh);
  if (layer.crop != kWholeCanvas) {
    const NRect& c = layer.crop;
    cropRect = RectF(sw * c.x, (1 - c.y - c.h) * sh, sw * c.w, sh * c.h);
  }
  if (!(cropRect.width() > 0 && cropRect.height() > 0)) return std::nullopt;
  const double kx = rect.width() / cropRect.width();
  const double ky = rect.height() / cropRect.height();
  // The smaller factor shows the whole crop, the larger one covers the frame. For 1920 × 1080 in
  // 960 × 960 the factors are 0.5 and 0.889: fit draws 960 × 540, fill about 1707 × 960.
  const double s = fit == Layer::Fit::fit ? std::min(kx, ky) : std::max(kx, ky);
  const RectF drawn(rect.midX() - cropRect.width() * s / 2, rect.midY() - cropRect.height() * s / 2,
                    cropRect.width() * s, cropRect.height() * s);
  // Has to agree with visibleLayerRect, since corners, border, shadow and the motion's pivot all
  // follow this rectangle.
  RectF visible = fit == Layer::Fit::fit ? drawn.intersected(rect) : rect;
  if (visible.isEmpty()) return std::nullopt;
  if (layer.isCircle()) {
    const double side = std::min(visible.width(), visible.height());
    visible = RectF(visible.midX() - side / 2, visible.midY() - side / 2, side, side);
  }

  // 3: motion.
  const LayerMotionState motion = layerMotion(layer, visible, motionTime, width, height, still, playSince.has_value());

  // 4: quads.
  std::vector<Quad> quads;
  if (!(motion.opacity > 0.001)) return quads;
  if (layer.shadow) {
    // The shadow quad goes into the list before the content, so that it lies beneath, and shares
    // its motion transform so that the two stay together.
    const Picture shadow = layerShadow(layer, visible, scale);
    const auto texture = pieceTexture(shadow);
    if (!texture) return std::nullopt;
    Quad q;
    q.source = Quad::Resident{texture->texture};
    q.place = AffineTransform::translation(texture->origin.x, texture->origin.y);
    q.width = texture->texture->width();
    q.height = texture->texture->height();
    q.clip = RectF(texture->origin.x, texture->origin.y, q.width, q.height);
    q.motion = motion.transform;
    quads.push_back(q);
  }
  Quad q;
  q.source = source;
  q.width = sw;
  q.height = sh;
  // Brings the crop's corner onto the drawn corner. With s 0.5, crop x 480 and drawn x 100 the
  // shift is -140, and source x 480 lands at 240 - 140 = 100.
  q.place = AffineTransform::scale(s, s).then(
      AffineTransform::translation(drawn.minX() - cropRect.minX() * s, drawn.minY() - cropRect.minY() * s));
  // The quad spans the whole source, so this clip is what hides the cropped parts and the overflow
  // of a filled frame.
  q.clip = drawn.intersected(rect);
  const double radius = layer.isCircle() ? visible.width() / 2 : layer.cornerRadius * scale;
  if (radius > 0.5 || layer.borderWidth > 0.1) {
    // A border needs the mask rectangle even with square corners, in which case the radius is 0.
    q.mask = visible;
    q.radius = radius > 0.5 ? radius : 0;
  }
  if (layer.borderWidth > 0.1) {
    q.border = layer.borderWidth * scale;
    q.borderColor = premultiplied(layer.borderColor);
  }
  q.opacity = float(motion.opacity);
  q.motion = motion.transform;
  if (lookPicture) {
    // Crop and fit are baked in together with the look, so the source, place, size and clip set
    // above are replaced. Corners, border, opacity and motion stay with the quad, so animating
    // them needs no new bake.
    const Picture placed = placeImage(crop(*lookPicture, layer.crop), fit == Layer::Fit::fit, rect);
    const auto baked = bakedLook(layer.id, layer.look->id, layer.look->amount, placed, lookIdentity, time);
    if (!baked) return std::nullopt;
    q.source = Quad::Buffer{baked->buffer};
    q.place = AffineTransform::translation(baked->origin.x, baked->origin.y);
    q.width = baked->width;
    q.height = baked->height;
    // The buffer was rounded out to whole pixels; clipping to the placed extent restores the exact
    // edges.
    q.clip = placed.extent();
  } else if (stillTexture) {
    // The piece was already cropped and fitted at its final size, so it is only moved to its
    // origin; scaling by s would fit it twice.
    q.place = AffineTransform::translation(stillTexture->origin.x, stillTexture->origin.y);
    q.clip = stillPiece->extent();
  }
  quads.push_back(q);
  return quads;
}

}  // namespace pellavo
