// The shape of a layer on the picture path: rounded fills and masks, the
// layer frame (corners, circle, border), the soft drop shadow, and the
// finishing of static layers.

#include "engine/renderer/SceneRenderer.h"

#include "engine/renderer/LayerMotionMath.h"
#include "platform/picture/PictureTexts.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace pellavo {

namespace {

PictureColor shapePictureColor(const RGBA& c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

Picture SceneRenderer::roundedFill(const ShapeStyle& style, const RectF& rect, double radius) {
  if (!style.fill2) return Picture::roundedRectangle(rect, std::max(radius, 0.0), shapePictureColor(style.fill));
  // The blend runs left to right, from fill to fill2, and gets its corners from roundedMask
  // because the gradient itself is a plain rectangle.
  const Picture gradient = Picture::linearGradient({rect.minX(), rect.midY()}, shapePictureColor(style.fill),
                                                   {rect.maxX(), rect.midY()}, shapePictureColor(*style.fill2))
                               .cropped(rect);
  return roundedMask(gradient, rect, radius);
}

Picture SceneRenderer::roundedMask(const Picture& picture, const RectF& rect, double radius) {
  // Written as a negation so that a NaN radius also ends in the plain crop.
  if (!(radius > 0)) return picture.cropped(rect);
  const Picture mask = Picture::roundedRectangle(rect, radius, PictureColor::white());
  if (mask.isEmpty()) return picture;
  return picture.blendedWithMask(mask, Picture());
}

Picture SceneRenderer::layerFrame(const Picture& picture, const Layer& layer, const RectF& rect, double scale) {
  // Half the width gives a true circle only for a square rect, which visibleLayerRect provides for
  // circle layers.
  const double radius = layer.isCircle() ? rect.width() / 2 : layer.cornerRadius * scale;
  Picture result = picture;
  if (!layer.kind.is<LayerKind::Shape>() && radius > 0.5) result = roundedMask(result, rect, radius);
  if (layer.borderWidth > 0.1) {
    // The stroke goes on after the mask, so rounding the content does not cut into the border.
    const Picture stroke = Picture::roundedRectangleStroke(rect, std::max(radius, 0.0), layer.borderWidth * scale,
                                                           shapePictureColor(layer.borderColor));
    result = stroke.compositedOver(result);
  }
  return result;
}

Picture SceneRenderer::shadowImage(const Layer& layer, const RectF& rect, double scale, double radius) {
  // Picture y points up, so the negative offset drops the shadow below the layer. All distances
  // follow the scale: at scale 2 the drop is 20, the blur 36 and the margin kept around the
  // rectangle 120.
  return Picture::roundedRectangle(rect.offsetBy(0, -10 * scale), std::max(radius, 0.0),
                                   {0, 0, 0, layer.opacity * 0.5})
      .gaussianBlurred(18 * scale)
      .cropped(rect.outsetBy(60 * scale));
}

Picture SceneRenderer::layerShadow(const Layer& layer, const RectF& rect, double scale) {
  const double radius = layer.isCircle() ? rect.width() * 0.5 : layer.cornerRadius * scale;
  // The key has to name every value shadowImage depends on, here the rectangle, radius, opacity
  // and scale. An input added there but not here would let an outdated shadow be reused.
  const QString key = QStringLiteral("s|") + keyNumber(rect.minX()) + QLatin1Char('|') + keyNumber(rect.minY()) +
                      QLatin1Char('|') + keyNumber(rect.width()) + QLatin1Char('|') + keyNumber(rect.height()) +
                      QLatin1Char('|') + keyNumber(radius) + QLatin1Char('|') + keyNumber(layer.opacity) +
                      QLatin1Char('|') + keyNumber(scale);
  if (auto piece = makePiece(key, [&]() -> std::optional<Picture> { return shadowImage(layer, rect, scale, radius); })) {
    return *piece;
  }
  // When no piece can be had, the shadow is drawn directly, so the layer does not lose it.
  return shadowImage(layer, rect, scale, radius);
}

Picture SceneRenderer::composeOver(const std::optional<Picture>& shadow, const Picture& picture,
                                   const Picture& canvas) {
  const Picture under = shadow ? shadow->compositedOver(canvas) : canvas;
  return picture.compositedOver(under);
}

namespace {

// Whether borders, corners and shadows follow the visible picture rather than the frame.
bool followsPicture(const Layer& layer) {
  const bool media = layer.kind.is<LayerKind::Source>() || layer.kind.is<LayerKind::Image>();
  // Fitted media can leave part of the frame bare, so its edges are those of the picture. Screen
  // captures count as fitted whatever their fit says, except in a circle; quadsOfMedia applies the
  // same rule.
  return media && (layer.fit == Layer::Fit::fit || (layer.isScreenCapture() && !layer.isCircle()));
}

RectF shapeCentredSquare(const RectF& r) {
  // A 400 × 300 rectangle gives a 300 square, moved in by 50 on the left and right.
  const double side = std::min(r.width(), r.height());
  return RectF(r.midX() - side / 2, r.midY() - side / 2, side, side);
}

}  // namespace

RectF visibleLayerRect(const Layer& layer, const RectF& rect, const Picture& content) {
  RectF r = rect;
  if (followsPicture(layer)) {
    const RectF e = content.extent();
    // An unbounded or less than one pixel large extent cannot carry a border, so the layer's own
    // rectangle stands in.
    if (e.isFinite() && e.width() >= 1 && e.height() >= 1) r = e.intersected(rect);
  }
  if (layer.isCircle()) r = shapeCentredSquare(r);
  return r;
}

SceneRenderer::Finished SceneRenderer::layerImage(const Layer& layer, const RectF& rect, double scale) {
  // Taken before layerContent runs, so that the texts noted while drawing this layer can be told
  // from earlier ones.
  const size_t textsBefore = pictureTextsNoted();
  auto content = layerContent(layer, rect, scale, mediaTime);
  if (!content) return {};
  const RectF r = visibleLayerRect(layer, rect, *content);
  Picture picture = layerFrame(*content, layer, r, scale);
  std::optional<Picture> shadow;
  if (layer.shadow) shadow = layerShadow(layer, r, scale);
  std::function<RectF(const RectF&)> move;
  if (layer.rotation && std::fabs(*layer.rotation) > 0.001) {
    const PointF c = r.center();
    // Same pivot and sign as in layerMotion, so a layer turns alike on both paths.
    const AffineTransform turn = AffineTransform::translation(-c.x, -c.y)
                                     .then(AffineTransform::rotation(-*layer.rotation * std::numbers::pi / 180))
                                     .then(AffineTransform::translation(c.x, c.y));
    picture = picture.transformed(turn);
    // The finished shadow turns about the layer's centre too, so its drop direction rotates with
    // the layer.
    if (shadow) shadow = shadow->transformed(turn);
    move = [turn](const RectF& box) { return turn.mapRect(box); };
  }
  // Only the picture is faded here: layerShadow has already put the layer's opacity into the
  // shadow.
  if (layer.opacity < 0.999) picture = picture.multipliedAlpha(layer.opacity);
  // The texts the content drew go where the layer turns them, as faint as it is.
  if (pictureTextsNoted() > textsBefore) movePictureTextsSince(textsBefore, move, layer.opacity);
  return {picture, shadow};
}

}  // namespace pellavo
