// Live layers and the pending run of static ones. A live layer flushes the
// run below it, is shaped, moved and faded, adds its quads to the plan (or
// gives the plan up) and is composited; a run is drawn as one picture that
// becomes a baked piece once it has been seen twice.

#include "engine/renderer/SceneRenderer.h"

#include "engine/model/SceneHash.h"
#include "engine/renderer/LayerMotionMath.h"
#include "engine/renderer/MatteGrain.h"
#include "platform/picture/PictureTexts.h"

#include <cmath>
#include <functional>

namespace pellavo {

namespace {

// Builds a frame in two forms side by side: the canvas picture, and, as long as `frame.plan`
// lasts, a list of quads for the same scene. `drawLayer` takes a layer's picture from
// `layerContent`, closes the pending run through `flushRun` unless the layer joins it, and then
// adds to both forms. Whatever cannot become quads drops the plan, and the canvas alone carries
// the frame. Both forms are filled from bottom to top, so the run must be flushed before a live
// layer adds anything. In a lazy frame the canvas steps wait in `frame.ops`, and code that reads
// the canvas calls `runDeferred` first.
std::array<float, 4> premultipliedColor(const RGBA& c) {
  return {float(c.r * c.a), float(c.g * c.a), float(c.b * c.a), float(c.a)};
}

// A deferred step owns its shadow and picture but reads `canvas` only when it runs, so the steps
// must run in the order they were added.
void composite(SceneRenderer::Frame& frame, std::optional<Picture> shadow, Picture picture) {
  if (frame.lazy) {
    SceneRenderer::Frame* f = &frame;  // the frame outlives its own deferred steps
    frame.ops->list.push_back([f, shadow = std::move(shadow), picture = std::move(picture)] {
      f->canvas = SceneRenderer::composeOver(shadow, picture, f->canvas);
    });
  } else {
    frame.canvas = SceneRenderer::composeOver(shadow, picture, frame.canvas);
  }
}

}  // namespace

// Shrinking the camera picture averages its noise away, so the noise is scaled by the height
// ratio, never above 1, and then lowered by 1/255. Noise of 4/255 from 1080 lines drawn at 540
// gives 2/255, less 1/255, so 1/255. Results are capped at 4/255, and those up to 0.3/255 become
// 0. The negated tests also turn a height that is not a number into 0.
double matteGrainAmount(double noise, double layerHeight, double sourceHeight) {
  if (!(sourceHeight > 0) || !(layerHeight > 0)) return 0;
  const double amount = std::min(noise * std::min(layerHeight / sourceHeight, 1.0) - 1.0 / 255, 4.0 / 255);
  return amount > 0.3 / 255 ? amount : 0;
}

// Lists what can keep a layer out of the plan: whether it offered media, is a cut-out, or has a
// look, shader or lens. Sizes are cut to whole numbers.
QString SceneRenderer::planMissMessage(const Layer& layer, double width, double height, bool media, bool cut) const {
  auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
  return QString::number(static_cast<int64_t>(width)) + QStringLiteral("×") +
         QString::number(static_cast<int64_t>(height)) + QStringLiteral(" katman ") + layer.name +
         QStringLiteral(": ortam ") + flag(media) + QStringLiteral(", kesik ") + flag(cut) +
         QStringLiteral(", görünüm ") + flag(layer.look.has_value()) + QStringLiteral(", shader ") +
         flag(layer.shader.has_value()) + QStringLiteral(", mercek ") + flag(layer.lens.has_value());
}

// Leaves without drawing when the rectangle is under one pixel on a side, when there is no
// content, or when the layer has faded out. In the first two cases the pending run stays open, so
// layers above can still join it.
void SceneRenderer::drawLayer(const Layer& layer, bool planFlag, const RectF& rect, double scale, double time,
                              double age, double width, double height, Frame& frame) {
  // 1–2.
  planMedia.reset();
  if (rect.width() < 1 || rect.height() < 1) return;
  // Taken before the content is drawn, so that only the texts this layer adds are moved later on.
  const size_t textsBefore = pictureTextsNoted();
  const auto content = layerContent(layer, rect, scale, time);
  if (!content) return;
  const std::optional<PlanMedia> media = planMedia;

  // 3–4: a settled chat joins the run instead of ending it.
  std::optional<QString> pieceKey;
  const bool isChat = layer.kind.is<LayerKind::Chat>();
  // Only a chat without motion or entrance can settle. Its key joins the layer's hash with the
  // chat's own settled key, so a change in either gives the run a new key and with it a new piece.
  if (isChat && !layer.motion && !layer.enter && chat) {
    if (auto settled = chat->settledKey()) pieceKey = QString::number(strongHash(layer)) + QLatin1Char('|') + *settled;
  }
  if (!pieceKey) {
    flushRun(frame, scale, width, height);
    frame.sceneKey.reset();
  }

  // 5–6: shape.
  const RectF r = visibleLayerRect(layer, rect, *content);
  const auto* source = layer.kind.as<LayerKind::Source>();
  // A layer set to remove its background counts as a cut-out only once a matte was applied; until
  // then it is framed and shadowed like any other.
  const bool cut = source && !source->id.startsWith(QLatin1String("screen:")) &&
                   layer.backdrop == Layer::Backdrop::remove && matted.contains(layer.id);
  Picture picture;
  std::optional<Picture> shadow;
  if (cut) {
    // The touches of a cut-out read and change the scene below it, so the
    // layers deferred so far are drawn first (the cut-out gives the plan up anyway).
    runDeferred(frame);
    const MatteSettings settings = layer.matteSettings();
    MatteEdge& edge = *services.matteEdge;
    // `frame.grain` lets the grain be added once per frame, by the first cut-out that asks for it
    // and has both a measured noise and a source height.
    if (!frame.grain && settings.matchGrain && cameraNoise.contains(source->id) && sourceHeight.contains(source->id)) {
      const double noise = cameraNoise.value(source->id);
      const double sourceH = sourceHeight.value(source->id);
      const double amount = matteGrainAmount(noise, rect.height(), sourceH);
      if (amount > 0) {
        frame.grain = true;
        // The amount and seed are fixed now, while the canvas is read when the step runs. Frame
        // 1000 gets seed 3.
        auto grained = [f = &frame, &edge, amount, seed = int(frameCount % 997)] {
          f->canvas = edge.filmGrain(f->canvas, amount, seed);
        };
        if (frame.lazy) {
          frame.ops->list.push_back(grained);
        } else {
          grained();
        }
      }
    }
    // The light match comes first, so that the wrap along the edges works on the already matched
    // colours. Both read the canvas below the layer.
    picture = edge.lightWrap(edge.lightMatch(*content, frame.canvas, settings.matchLight ? 1 : 0), frame.canvas, scale);
    if (layer.shadow) {
      // This shadow goes into the canvas at once and `shadow` stays empty, so the final
      // `composite` does not add another.
      if (auto s = edge.cutoutShadow(picture, scale, layer.opacity)) frame.canvas = s->compositedOver(frame.canvas);
    }
    Layer unbordered = layer;
    // The border would follow the rectangle `r`, not the outline of the cut-out, so a copy of the
    // layer without one is framed.
    unbordered.borderWidth = 0;
    picture = layerFrame(picture, unbordered, r, scale);
  } else {
    picture = layerFrame(*content, layer, r, scale);
    if (layer.shadow) shadow = layerShadow(layer, r, scale);
  }
  // Kept from before the motion: `addMediaQuads` sets the motion on the quad itself, and an
  // already moved shadow would be moved twice.
  const std::optional<Picture> plainShadow = shadow;

  // 7–9: motion and opacity.
  const LayerMotionState motion = layerMotion(layer, r, age, width, height, still, playSince.has_value());
  if (motion.moving) {
    picture = picture.transformed(motion.transform);
    if (shadow) shadow = shadow->transformed(motion.transform);
  }
  const double opacity = motion.opacity;
  // The texts the content drew go where the layer's motion takes them.
  if (pictureTextsNoted() > textsBefore) {
    std::function<RectF(const RectF&)> move;
    if (motion.moving) move = [&motion](const RectF& box) { return motion.transform.mapRect(box); };
    // Done before the return for faded layers, so their texts are given the opacity too. With no
    // motion `move` is empty.
    movePictureTextsSince(textsBefore, move, opacity);
  }
  // The run below is already flushed here, so leaving adds nothing and loses nothing beneath. From
  // 0.999 up the layer counts as opaque and the multiplication is spared.
  if (opacity <= 0.001) return;
  if (opacity < 0.999) picture = picture.multipliedAlpha(opacity);

  // 10: the plan.
  if (pieceKey) {
    frame.runEntries.push_back(ImagePart{picture, shadow});
    // A chat counts as two, so that `flushRun` looks its run up by key and bakes it even when the
    // chat is alone in it.
    frame.runCount += isChat ? 2 : 1;
    frame.runKey += QLatin1Char('|') + *pieceKey;
    return;
  }
  if (planFlag && frame.plan) {
    if (media && !cut) {
      // Plain media is drawn straight from its own buffer or texture. A look, shader or lens
      // changes the pixels, so such a layer goes through `mediaQuads` and, failing that, costs the
      // frame its plan.
      if (!layer.look && !layer.shader && !layer.lens) {
        addMediaQuads(layer, rect, r, scale, plainShadow, motion.transform, opacity, picture.extent().isInfinite(),
                      *media, frame, width, height);
      } else if (auto quads = mediaQuads(layer, rect, scale, age, width, height, time)) {
        frame.plan->insert(frame.plan->end(), quads->begin(), quads->end());
      } else {
        planMiss(planMissMessage(layer, width, height, true, cut));
        dropPlan(frame);
      }
    } else if (cut) {
      planMiss(planMissMessage(layer, width, height, media.has_value(), cut));
      dropPlan(frame);
    } else if (const KeptCaption* kept = standingCaption(layer, rect, scale, motion.moving, shadow.has_value(),
                                                         opacity, picture)) {
      // Standing caption words: the layer's one kept picture, so that a frame
      // with words on it is still drawn as quads.
      Quad q;
      // The fade is already in the kept pixels, and the key holds the opacity, so the quad sets
      // none of its own. The canvas takes the same kept picture below.
      q.source = Quad::Resident{kept->texture.texture};
      q.place = AffineTransform::translation(kept->texture.origin.x, kept->texture.origin.y);
      q.width = kept->texture.texture->width();
      q.height = kept->texture.texture->height();
      q.clip = RectF(kept->texture.origin.x, kept->texture.origin.y, q.width, q.height);
      frame.plan->push_back(q);
      picture = kept->piece;
    } else if (auto quads = mediaQuads(layer, rect, scale, age, width, height, time)) {
      frame.plan->insert(frame.plan->end(), quads->begin(), quads->end());
    } else {
      planMiss(planMissMessage(layer, width, height, media.has_value(), cut));
      dropPlan(frame);
    }
  }

  // 11–12.
  composite(frame, shadow, picture);
  // Put back so that on this path `planMedia` describes this layer again, whatever the calls above
  // left in it.
  planMedia = media;
}

// Gives the kept picture of a caption whose words have settled, or null when the caption moves,
// has a shadow or cannot be baked. The pointer leads into `keptCaptions` and holds only until that
// map changes, so it must be used at once.
const SceneRenderer::KeptCaption* SceneRenderer::standingCaption(const Layer& layer, const RectF& rect, double scale,
                                                                 bool moving, bool shadowed, double opacity,
                                                                 const Picture& picture) {
  if (!layer.kind.is<LayerKind::Caption>() || !caption || moving || shadowed) return nullptr;
  const std::optional<QString> words = caption->settledKey();
  if (!words) return nullptr;
  // Opacity is part of the key because the picture was faded before it came here; each step of a
  // fade would be another picture.
  const QString key = layerKeyBase(layer, rect, scale) + QLatin1Char('|') + keyNumber(opacity) + QLatin1Char('|') + *words;
  if (auto it = keptCaptions.find(layer.id); it != keptCaptions.end() && it->key == key) return &*it;
  // New words: drawn once into the layer's picture, which replaces the last
  // one (a picture per word kept would fill the memory of live speech).
  const RectF extent = picture.extent();
  if (!extent.isFinite()) return nullptr;
  const RectF whole = extent.integral();
  // Written so that a size that is not a number fails too; it also bounds the buffer made below.
  if (!(whole.width() >= 1 && whole.height() >= 1 && whole.width() <= 8192 && whole.height() <= 8192))
    return nullptr;
  static work::Part& baking = work::part(QStringLiteral("caption pictures kept"));
  const work::Timed timed(baking);
  auto buffer = PixelBuffer::make(int(whole.width()), int(whole.height()), PixelFormat::bgra);
  // The corner of the extent is the render origin, so a caption at 300, 900 fills the buffer from
  // its own corner; the translation below puts it back.
  if (!buffer || !context()->render(picture, *buffer, {whole.minX(), whole.minY()})) return nullptr;
  QuadTextureRef texture = residentTexture(buffer);
  if (!texture) return nullptr;
  // Emptied before the new entry is taken, since clearing afterwards would leave `kept` dangling.
  // The map therefore holds at most nine pictures.
  if (keptCaptions.size() > 8) keptCaptions.clear();
  KeptCaption& kept = keptCaptions[layer.id];
  kept = KeptCaption{key, Picture::fromBuffer(buffer).translated(whole.minX(), whole.minY()),
                     PieceTexture{texture, {whole.minX(), whole.minY()}}};
  return &kept;
}

// Adds the shadow's quad before the media's, as later quads lie on top. A shadow without a texture
// of its own gives the plan up.
void SceneRenderer::addMediaQuads(const Layer& layer, const RectF& rect, const RectF& visible, double scale,
                                  const std::optional<Picture>& shadow, const AffineTransform& motion, double opacity,
                                  bool infinite, const PlanMedia& media, Frame& frame, double /*width*/,
                                  double /*height*/) {
  const AffineTransform quadMotion = infinite ? AffineTransform::identity() : motion;
  if (shadow) {
    const auto texture = pieceTexture(*shadow);
    if (!texture) {
      planMiss(QStringLiteral("gölge parça değil"));
      dropPlan(frame);
      return;
    }
    Quad q;
    q.source = Quad::Resident{texture->texture};
    q.place = AffineTransform::translation(texture->origin.x, texture->origin.y);
    q.width = texture->texture->width();
    q.height = texture->texture->height();
    q.clip = RectF(texture->origin.x, texture->origin.y, q.width, q.height);
    q.motion = quadMotion;
    frame.plan->push_back(q);
  }
  if (!frame.plan) return;
  const double ws = media.width, hs = media.height;
  RectF src(0, 0, ws, hs);
  if (layer.crop != kWholeCanvas) {
    const NRect& c = layer.crop;
    // The crop counts from the top and the quad's source from the bottom. With y 0.1 and height
    // 0.5 of 1080 lines, the source starts at 432 and ends at 972, leaving 108 lines off the top.
    src = RectF(c.x * ws, (1 - c.y - c.h) * hs, c.w * ws, c.h * hs);
  }
  const double kx = rect.width() / src.width(), ky = rect.height() / src.height();
  // The smaller factor shows everything, the larger covers the rectangle. For 1920 by 1080 in 960
  // by 960 the factors are 0.5 and 0.89: fit draws 960 by 540, fill about 1707 by 960 with the
  // sides clipped.
  const double k = media.fit == Layer::Fit::fit ? std::min(kx, ky) : std::max(kx, ky);
  const RectF drawn(rect.midX() - src.width() * k / 2, rect.midY() - src.height() * k / 2, src.width() * k,
                    src.height() * k);
  Quad q;
  q.source = media.source;
  q.width = ws;
  q.height = hs;
  q.clip = drawn.intersected(rect);
  // Places the whole media so that the cropped part lands on `drawn`; the clip hides the rest.
  // With a source x of 480, a factor of 0.5 and `drawn` at 100, the shift is -140, and 480 × 0.5 -
  // 140 is 100.
  q.place = AffineTransform::scale(k, k).then(
      AffineTransform::translation(drawn.minX() - src.minX() * k, drawn.minY() - src.minY() * k));
  double radius = layer.isCircle() ? visible.width() / 2 : layer.cornerRadius * scale;
  if (radius <= 0.5) radius = 0;
  if (layer.borderWidth > 0.1) {
    q.border = layer.borderWidth * scale;
    q.borderColor = premultipliedColor(layer.borderColor);
  }
  // A border needs the mask even with square corners, since the mask carries the rectangle it runs
  // along.
  if (radius > 0 || q.border > 0) {
    q.mask = visible;
    q.radius = radius;
  }
  q.opacity = float(opacity);
  q.motion = quadMotion;
  frame.plan->push_back(q);
}

// Draws the pending background and layers as one picture, then empties the run. `compose` says
// whether the picture must be built, `bake` whether it is to be stored under the run's key.
void SceneRenderer::flushRun(Frame& frame, double scale, double width, double height) {
  if (!frame.piecePicture && frame.runEntries.empty()) return;
  const QString runPieceKey = QLatin1Char('R') + frame.runKey;
  bool compose = true;
  bool bake = false;
  std::optional<Picture> piece = frame.piecePicture;
  if (frame.runCount >= 2) {
    if (auto it = pieces.find(runPieceKey); it != pieces.end()) {
      // Marks the piece as used at the present `pieceClock`; its picture replaces the whole
      // composition.
      it->used = pieceClock;
      ++pieceHits;
      piece = it->picture;
      compose = false;
    } else {
      bake = true;
    }
  } else if (frame.solid) {
    // A single colour needs no piece, because the plan draws it as a solid quad.
    bake = false;
  } else if (!frame.plan) {
    // A background alone (a gradient or a shader over colour) costs a whole
    // evaluation per frame on the CPU, far more than the copy of its piece.
    bake = frame.runEntries.empty() && frame.runCount == 1;
  } else if (frame.runEntries.empty() && frame.piecePicture && pieceTexture(*frame.piecePicture)) {
    // The background already has a texture, so it serves as the run's piece as it is.
    compose = false;
  } else {
    bake = true;
  }

  if (compose) {
    // Built from the bottom up: the background, then the entries in order. Static layers are drawn
    // only now, while a settled chat brings its finished picture.
    Picture composed = frame.piecePicture.value_or(Picture());
    for (const Part& part : frame.runEntries) {
      if (const auto* entry = std::get_if<LayerPart>(&part)) {
        const Finished finished = layerImage(entry->layer, entry->rect, scale);
        if (!finished.picture) continue;
        composed = composeOver(finished.shadow, *finished.picture, composed);
      } else {
        const auto& image = std::get<ImagePart>(part);
        composed = composeOver(image.under, image.picture, composed);
      }
    }
    piece = composed.isEmpty() ? std::nullopt : std::optional<Picture>(composed);
  } else if (pictureTextsKept()) {
    // The run's texts are in its stored piece: for the look check they are
    // noted again from their layers, whose text pictures are stored too.
    for (const Part& part : frame.runEntries)
      if (const auto* entry = std::get_if<LayerPart>(&part);
          entry && (entry->layer.kind.is<LayerKind::Text>() || entry->layer.kind.is<LayerKind::Clock>()))
        (void)layerImage(entry->layer, entry->rect, scale);
  }
  auto reset = [&frame] {
    frame.runEntries.clear();
    frame.runKey.clear();
    frame.runCount = 0;
    frame.solid.reset();
    frame.piecePicture.reset();
  };
  // An empty composition adds neither a canvas step nor a quad, but the run must still be reset or
  // its key and count would leak into the next one.
  if (!piece) {
    reset();
    return;
  }
  // Baking comes before compositing, so that the canvas uses the stored picture and `pieceTexture`
  // is asked about that same piece.
  if (bake) piece = bakePiece(runPieceKey, *piece);
  const int count = frame.runCount;
  const auto solid = frame.solid;
  frame.runEntries.clear();
  composite(frame, std::nullopt, *piece);
  if (frame.plan) {
    if (count == 1 && solid) {
      Quad q;
      // One colour fills the whole output, so the quad needs a clip but no texture.
      q.source = Quad::Solid{*solid};
      q.clip = RectF(0, 0, width, height);
      frame.plan->push_back(q);
    } else if (auto texture = pieceTexture(*piece)) {
      Quad q;
      q.source = Quad::Resident{texture->texture};
      q.place = AffineTransform::translation(texture->origin.x, texture->origin.y);
      q.width = texture->texture->width();
      q.height = texture->texture->height();
      q.clip = RectF(texture->origin.x, texture->origin.y, q.width, q.height);
      frame.plan->push_back(q);
    } else {
      // The canvas already has the run at this point, so only the quad form of the frame is lost.
      planMiss(QStringLiteral("dizinin parçası yok (") + QString::number(count) + QStringLiteral(" katman)"));
      dropPlan(frame);
    }
  }
  reset();
}

}  // namespace pellavo
