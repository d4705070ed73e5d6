// The content picture of one layer inside its output rectangle, by kind:
// camera and screen pictures (with background removal and lenses), stills,
// shapes, 3D frames, and the drawn kinds through their content providers.

#include "engine/renderer/SceneRenderer.h"

#include "platform/MediaClock.h"
#include "engine/compositor/QuadRenderer.h"
#include "engine/frames/FrameStore.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// Turns a layer into the picture that fills its output rectangle. `layerContent` picks the route:
// a provider registered for the kind comes first, then the built-in branches. With `wantsPlan`
// set, the source, image and 3D routes may also leave a second answer in `planMedia`, a buffer or
// texture that a quad can draw directly; `drawLayer` resets that member before the call and reads
// it right after. An empty result means there is nothing to draw, though `placeholders` makes
// sources and 3D frames give a substitute picture instead.
constexpr double kStaleAfter = 1.5;

// The largest square sharing the rectangle's centre: a 300 by 200 rectangle at the origin gives a
// side of 200 at x 50, y 0.
RectF centredSquare(const RectF& r) {
  const double side = std::min(r.width(), r.height());
  return RectF(r.midX() - side / 2, r.midY() - side / 2, side, side);
}

}  // namespace

// A set `sourceFrames` replaces the frame store completely: when it returns no buffer, the store
// is not asked. The store is asked with `kStaleAfter` as its limit for a fresh frame.
PixelBufferRef SceneRenderer::sourceBuffer(const QString& id) {
  if (sourceFrames) return sourceFrames(id);
  return services.frames ? services.frames->fresh(id, kStaleAfter) : PixelBufferRef{};
}

work::Part& SceneRenderer::layerWork(const Layer& layer) const {
  return work::part(QStringLiteral("layer %1 at %2").arg(layer.name, workSize));
}

// `content` is indexed by the position of the kind in its variant, so reordering the kinds moves
// providers to other layers. An empty slot, or an index past the end, falls through to the
// branches below.
std::optional<Picture> SceneRenderer::layerContent(const Layer& layer, const RectF& rect, double scale, double time) {
  const work::Timed timed(layerWork(layer));
  const size_t kind = layer.kind.value.index();
  if (kind < content.size() && content[kind]) return content[kind]->content(*this, layer, rect, scale, time);
  if (const auto* source = layer.kind.as<LayerKind::Source>()) return sourceContent(layer, source->id, rect, time);
  if (const auto* image = layer.kind.as<LayerKind::Image>()) return imageContent(layer, image->path, rect, time);
  if (const auto* shape = layer.kind.as<LayerKind::Shape>()) {
    if (layer.isCircle()) {
      const RectF square = centredSquare(rect);
      return roundedFill(shape->style, square, square.width() / 2);
    }
    return roundedFill(shape->style, rect, layer.cornerRadius * scale);
  }
  if (const auto* box = layer.kind.as<LayerKind::Chat>()) {
    if (!chat) return std::nullopt;
    // With a `recordedChat` function set, the messages for this moment come from it and are handed
    // to the renderer; without one the renderer gets none. Captions work the same way.
    const std::optional<std::vector<TakeFormat::Chat>> recorded = recordedChat ? recordedChat(time) : std::nullopt;
    return chat->render(layer, box->box, placeholders, recorded, rect, scale, time);
  }
  if (const auto* box = layer.kind.as<LayerKind::Caption>()) {
    if (!caption) return std::nullopt;
    const std::optional<CaptionSnapshot> recorded = recordedCaption ? recordedCaption(time) : std::nullopt;
    return caption->render(layer, box->box, placeholders, recorded, rect, scale, time);
  }
  if (const auto* box = layer.kind.as<LayerKind::Three>()) return threeContent(layer, box->box, rect, scale, time);
  // Text, tickers, clocks, lists and metrics come from their content providers.
  return std::nullopt;
}

// Works in a fixed order: frame, matte, lens, then crop, placing and look. `untouched` follows
// whether the picture still equals the raw buffer, which decides if a quad may draw that buffer.
std::optional<Picture> SceneRenderer::sourceContent(const Layer& layer, const QString& id, const RectF& rect,
                                                    double time) {
  PixelBufferRef buffer = sourceBuffer(id);
  if (buffer && trackSources) sourcesUsed.insert(id, buffer);
  const bool screen = id.startsWith(QLatin1String("screen:"));
  if (!buffer) {
    if (!placeholders) return std::nullopt;
    const Picture gradient = Picture::linearGradient({rect.minX(), rect.maxY()}, {0.30, 0.31, 0.36, 1},
                                                     {rect.maxX(), rect.minY()}, {0.18, 0.19, 0.23, 1})
                                 .cropped(rect);
    if (gradient.isEmpty()) return std::nullopt;
    // About a quarter of the shorter side, within limits: 180 gives 46.8, while 1080 gives 280.8
    // and is held at 160.
    const double size = std::clamp(0.26 * std::min(rect.width(), rect.height()), 12.0, 160.0);
    const auto symbol =
        services.paths->symbolImage(screen ? QStringLiteral("macwindow") : QStringLiteral("video.slash.fill"), size);
    if (!symbol || symbol->isEmpty()) return gradient;
    const RectF e = symbol->extent();
    return symbol->translated(rect.midX() - e.midX(), rect.midY() - e.midY()).compositedOver(gradient).cropped(rect);
  }

  Picture picture = Picture::fromBuffer(buffer);
  bool untouched = true;
  std::optional<PersonMatteResult> maskResult;
  const Layer::Backdrop backdrop = layer.backdrop.value_or(Layer::Backdrop::keep);
  if (!screen && backdrop != Layer::Backdrop::keep) {
    const MatteSettings options = layer.matteSettings();
    if (isolation) {
      const auto quality = options.quality == MatteSettings::Quality::balanced && !fastMatte
                               ? PersonMatte::Quality::balanced
                               : PersonMatte::Quality::fast;
      // An isolated renderer asks under its own key, its isolation text joined to the source id,
      // and passes the exact buffer; otherwise the mask is looked up by source id alone.
      maskResult = services.personMatte->isolatedMask(*isolation + QLatin1Char('|') + id, quality, buffer, options);
    } else {
      maskResult = services.personMatte->mask(id, options);
    }
    if (maskResult) {
      // The matte is applied to the frame that came with the mask, not to `buffer`, so outline and
      // pixels belong together. When no mask or matted frame is had, the raw picture goes on.
      if (auto m = mattedFrame(id, maskResult->frame, maskResult->mask, backdrop, maskResult->refined,
                               maskResult->region, options.usePlate)) {
        picture = *m;
        matted.insert(layer.id);
        untouched = false;
      }
    }
  }

  if (layer.lens) {
    const bool wasMatted = matted.contains(layer.id);
    const uint64_t inputSerial = wasMatted && maskResult && maskResult->frame ? maskResult->frame->serial()
                                                                              : buffer->serial();
    QString word = QStringLiteral("-");
    if (wasMatted) word = backdrop == Layer::Backdrop::remove ? QStringLiteral("remove") : QStringLiteral("blur");
    // The key names what the lens result is reused for: both frame serials, lens, amount, matte
    // kind, power mode and a time step of 1/30. Times 2.01 and 2.03 both give step 60, and 2.04
    // gives 61. A new input to the lens belongs in this key, or an old picture is shown.
    const QString key = QString::number(inputSerial) + QLatin1Char('|') + QString::number(buffer->serial()) +
                        QLatin1Char('|') + layer.lens->id + QLatin1Char('|') + keyNumber(layer.lens->amount) +
                        QLatin1Char('|') + word + QLatin1Char('|') +
                        (lowPower ? QLatin1String("true") : QLatin1String("false")) + QLatin1Char('|') +
                        QString::number(static_cast<int64_t>(30 * time));
    auto cached = lensCache.constFind(id);
    Picture output = picture;
    if (cached != lensCache.constEnd() && cached->key == key) {
      output = cached->picture;
    } else {
      const RectF e = picture.extent();
      const double amount = std::clamp(layer.lens->amount, 0.0, 1.0);
      // Tiny or endless pictures and amounts up to 0.004 skip the lens; the unchanged picture is
      // then what gets cached.
      if (e.isFinite() && e.width() > 16 && e.height() > 16 && amount > 0.004) {
        std::optional<Picture> mask;
        if (wasMatted && maskResult) {
          mask = services.matteEdge->refine(maskResult->mask, Picture::fromBuffer(maskResult->frame),
                                            maskResult->refined, maskResult->region);
        }
        const QString trackKey = isolation ? *isolation + QLatin1Char('|') + id : id;
        // The lens time wraps every 3600, so 3725 is passed as 125 and stays small however long
        // the scene runs.
        if (auto lensed = services.lenses->apply(layer.lens->id, picture, mask, trackKey, buffer,
                                                 std::fmod(time, 3600), amount)) {
          output = lensed->cropped(e);
          // The matted picture's own alpha masks the lens result, so that the lens does not paint
          // where the matte has cut away.
          if (wasMatted) output = output.blendedWithAlphaMask(picture, Picture());
        }
      }
      lensCache.insert(id, MatteEntry{key, output});
    }
    // A different id means the picture is no longer the plain buffer, and a quad of the buffer
    // would lose the lens.
    if (output.id() != picture.id()) untouched = false;
    picture = output;
  }

  // Screens keep their whole picture in view whatever the layer asks for, except in a circle,
  // where the layer's own fit counts.
  const Layer::Fit fit = screen && !layer.isCircle() ? Layer::Fit::fit : layer.fit;
  if (wantsPlan && untouched && QuadRenderer::canDraw(*buffer)) {
    // The full buffer size is given, before the crop; `addMediaQuads` works the crop out from it.
    planMedia = PlanMedia{Quad::Buffer{buffer}, double(buffer->width()), double(buffer->height()), fit};
  }
  const Picture placed = placeImage(crop(picture, layer.crop), fit == Layer::Fit::fit, rect);
  return services.looks->finish(placed, layer, rect, time, lowPower, audio.level);
}

std::optional<Picture> SceneRenderer::imageContent(const Layer& layer, const QString& path, const RectF& rect,
                                                   double time) {
  const auto picture = imageForPath(path);
  if (!picture) return std::nullopt;
  if (wantsPlan) {
    const PixelBufferRef buffer = picture->buffer();
    if (buffer && QuadRenderer::canDraw(*buffer)) {
      // The buffer is preferred; a texture is the second choice, and only for a picture starting
      // at 0, 0, because `PlanMedia` carries a size but no offset.
      planMedia = PlanMedia{Quad::Buffer{buffer}, double(buffer->width()), double(buffer->height()), layer.fit};
    } else if (auto texture = textureOfBitmapPicture(*picture);
               texture && picture->extent().minX() == 0 && picture->extent().minY() == 0) {
      planMedia = PlanMedia{Quad::Resident{texture}, double(texture->width()), double(texture->height()), layer.fit};
    }
  }
  if (auto still = stillPath(path)) {
    const QString key = stillKey(layer, *still, rect);
    // The still is cropped and fitted inside the function given to `makePiece`, under a key made
    // of layer, file and rectangle. The look is applied afterwards, since it takes time and audio
    // level, which the key is not given. Without a piece the still is placed directly below.
    if (auto piece = makePiece(key, [&]() -> std::optional<Picture> { return fittedStill(*picture, layer, rect); })) {
      return services.looks->finish(*piece, layer, rect, time, lowPower, audio.level);
    }
  }
  const Picture placed = placeImage(crop(*picture, layer.crop), layer.fit == Layer::Fit::fit, rect);
  return services.looks->finish(placed, layer, rect, time, lowPower, audio.level);
}

std::optional<Picture> SceneRenderer::threeContent(const Layer& layer, const ThreeBox& box, const RectF& rect,
                                                   double scale, double time) {
  // The 3D frame is laid out in unscaled units: a rectangle 960 wide at scale 0.5 asks for 1920.
  // The floor of 0.01 keeps a zero scale from dividing by zero.
  const double unit = std::max(scale, 0.01);
  const auto frame = services.three->frame(uuidText(layer.id), box, audio, rect.width() / unit,
                                           rect.height() / unit, scale, time, !placeholders);
  if (frame && !frame->picture.isEmpty()) {
    if (wantsPlan) {
      if (auto texture = QuadTexture::make(frame->texturePixels)) {
        planMedia = PlanMedia{Quad::Resident{texture}, double(texture->width()), double(texture->height()),
                              Layer::Fit::fill};
      }
    }
    return placeImage(frame->picture, false, rect);
  }
  if (placeholders) return Picture::color({0.16, 0.17, 0.20, 0.85}).cropped(rect);
  return std::nullopt;
}

}  // namespace pellavo
