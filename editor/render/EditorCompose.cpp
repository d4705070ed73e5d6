// The finished edit frame: the program pass of the recorded studio state,
// the clip's extra looks, overlays, adjustment titles, recorded runs, chat
// cards, page view, plain titles and burned-in captions, in that order.

#include "editor/render/EditorRenderer.h"

#include "onair/moments/engine/MomentEngine.h"
#include "chat/overlay/ChatCardRenderer.h"
#include "editor/model/TitleScene.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/picture/PixelConversion.h"
#include "vision/looks/Look.h"
#include "vision/tracking/BodyTracker.h"
#include "vision/tracking/FrameHistory.h"
#include "engine/compositor/ProgramPass.h"
#include "engine/compositor/QuadRenderer.h"
#include "engine/compositor/SceneRendererSource.h"
#include "engine/renderer/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pellavo {

namespace {

AudioBands bandsOf(const std::optional<TakeFormat::Line>& line) {
  const TakeFormat::Bands b = TakeFormat::bands(line ? line->a : std::nullopt);
  AudioBands bands;
  bands.b = b.b;
  bands.level = b.level;
  bands.onset = b.onset;
  bands.spectrum.assign(b.spectrum.begin(), b.spectrum.end());
  return bands;
}

// Through the renderer's looks, which know the studio's installed ones.
Picture applyLook(LayerLooks& looks, const Picture& image, const QString& id, double amount, double time, double W,
                  double H) {
  Picture cropped = image.cropped(RectF{0, 0, W, H});
  if (amount <= 0.01) return cropped;
  return looks.applyLook(cropped, id, false, amount, time);
}

}  // namespace

std::pair<Picture, Picture> EditorRenderer::programPicture(const CompositorState& state,
                                                           const std::optional<TakeFormat::Line>& line,
                                                           double takeClock, int width, int height) {
  CompositorRenderer::Setup setup;
  setup.wantsPlan = true;
  setup.audio = bandsOf(line);
  renderer_->audio = setup.audio;
  renderer_->lowPower = false;
  // The scene's videos show the pictures the take logged for this frame.
  QHash<QString, double> clips;
  if (line && line->clip)
    for (const auto& [path, time] : *line->clip) clips.insert(path, time);
  renderer_->replayedClips = std::move(clips);
  auto p = pool(QStringLiteral("%1x%2").arg(width).arg(height), width, height);
  const ProgramPass::Result r = pass_->render(state, setup, p.get(), takeClock, width, height);
  Picture image;
  if (r.plan && p) {
    if (PixelBufferRef buffer = p->make();
        buffer && QuadRenderer::draw(*r.plan, *buffer, width, height, BandWorkers::forThreads(0)))
      image = Picture::fromBuffer(buffer);
  }
  if (image.isEmpty()) image = r.mixed || !state.program ? r.image : r.scene.built();
  // Faces are looked for in the program scene itself, not in a dissolve.
  Picture scene = r.mixed ? r.scene.built() : image;
  image = pass_->finish(image, takeClock, width, height);
  if (scene.isEmpty()) scene = image;
  source_->endFrame();
  return {image, scene};
}

bool EditorRenderer::composeFrame(const CompositorState& state, const std::optional<TakeFormat::Line>& line,
                                  PixelBuffer& buffer, const Looks& extraLooks, bool recording,
                                  std::optional<double> captionTime, double takeClock, double t, double W, double H) {
  const double E = snap_->clockStart + t;
  if (E < lastClock_ - 0.000001 || E - lastClock_ > 3.0) resetPlayback();
  lastClock_ = E;
  wanted_ = line && line->src ? *line->src : std::map<QString, std::array<int64_t, 2>>{};
  // The other recording clip of a transition shows its own sources at its own
  // time wherever this line does not record them (a cut in the take leaves
  // the outgoing scene's cameras out of the incoming line).
  for (const auto& [id, frame] : partnerSources_) wanted_.try_emplace(id, frame);
  partnerSources_.clear();
  // A source whose file begins after this line (its first pictures went while
  // the file opened) was on air all the same: its first recorded picture
  // stands in, as the program showed it.
  if (reader_ && line && line->t) {
    const TakeFormat::Manifest& manifest = reader_->manifest();
    const auto pts = int64_t(std::llround((*line->t - manifest.clockStart) * 90000));
    for (const TakeFormat::Manifest::Source& source : manifest.sources)
      if (!source.segments.empty() && pts < source.segments.front().start)
        wanted_.try_emplace(source.id, std::array<int64_t, 2>{0, source.segments.front().start});
  }
  debugState_ = state;
  const int w = int(W), h = int(H);

  programClock_ = takeClock;
  auto [program, scene] = programPicture(state, line, takeClock, w, h);
  if (frameFill_) program = withShortFill(program, *frameFill_, W, H);
  Picture image = program.cropped(RectF{0, 0, W, H});
  const RectF full{0, 0, W, H};
  replayMoments(E, scene, W, H);
  if (moments_ && tracker_) tracker_->feed(scene, full, E);
  if (history_) history_->record(scene, full, E);
  LayerLooks& layerLooks = *renderer_->services.looks;
  for (const auto& [id, amount] : extraLooks) image = applyLook(layerLooks, image, id, amount, E, W, H);
  if (!snap_->overlays.empty()) image = drawOverlays(image, t, W, H, E);
  for (const auto& show : snap_->titles) {
    if (!(show.ds <= t && t < show.de) || !show.item.adjust || show.item.adjust->isEmpty()) continue;
    image = applyLook(layerLooks, image, *show.item.adjust, show.item.amount.value_or(1.0), E, W, H);
  }
  if (moments_) {
    const std::optional<QString> sceneName = state.program ? std::optional(state.program->name) : std::nullopt;
    const Picture before = image.cropped(full);
    image = moments_->process(before, snap_->vertical.has_value(), std::nullopt, sceneName, w, h, E);
    // A moment that began asking for the face or hands in this very frame
    // would otherwise show them one frame late (or, on a single still, never).
    if (tracker_) {
      const auto [faceUntil, handsUntil] = tracker_->wantedUntil();
      if ((faceUntil > E || handsUntil > E) && tracker_->lastSearch() != E) {
        tracker_->feed(scene, full, E);
        image = moments_->process(before, snap_->vertical.has_value(), std::nullopt, sceneName, w, h, E);
      }
    }
  }
  if (recording && runs_ && runs_->hasLives()) image = runs_->composite(image.cropped(RectF{0, 0, W, H}), W, H, takeClock);
  image = drawCards(image, t, W, H);
  image = drawPage(image, t, W, H, E);
  if (!snap_->titles.empty()) image = drawTitles(image, t, W, H, E);
  if (captionTime) {
    if (auto* drawer = refreshCaptionDrawer()) {
      if (auto phrase = drawer->drawPhrase(*captionTime, W, H)) image = phrase->compositedOver(image);
    }
  }
  const Picture opaque = image.cropped(RectF{0, 0, W, H}).compositedOver(
      Picture::color(PictureColor{0, 0, 0, 1}).cropped(RectF{0, 0, W, H}));
  return ctx_->render(opaque, buffer);
}

bool EditorRenderer::drawCaptionsOver(PixelBuffer& frame, double time) {
  auto* drawer = refreshCaptionDrawer();
  if (!drawer) return true;
  const std::optional<Picture> phrase = drawer->drawPhrase(time, frame.width(), frame.height());
  if (!phrase) return true;
  // A phrase between its pop-ins is its cached band moved by whole rows: the
  // band's pixels are blended as they are, where drawing them into a box
  // first would clear and copy as many bytes again on every frame.
  if (const auto placed = phrase->placedBuffer(); placed && placed->first->format() == PixelFormat::bgra) {
    const PixelBuffer& band = *placed->first;
    const int left = int(placed->second.x), top = frame.height() - (int(placed->second.y) + band.height());
    if (left >= 0 && top >= 0 && left % 2 == 0 && top % 2 == 0 && band.width() % 2 == 0 && band.height() % 2 == 0 &&
        left + band.width() <= frame.width() && top + band.height() <= frame.height())
      return blendBgraOverNv12(band, frame, left, top, BandWorkers::shared());
  }
  return blendIntoPlanes(frame, *phrase, phrase->extent(), captionDrawn_);
}

bool EditorRenderer::drawTitlesOver(PixelBuffer& frame, double t) {
  const double W = frame.width(), H = frame.height();
  size_t shown = 0;
  for (const auto& show : snap_->titles) {
    if (show.item.isSpecialItem() || !(show.ds <= t && t < show.de)) continue;
    const StudioScene scene = shownTitleScene(show, titleSceneID_, t, W, H);
    // One box per title shown at once, so that two titles of their own sizes keep theirs.
    if (titlesDrawn_.size() <= shown) titlesDrawn_.resize(shown + 1);
    const Picture title = renderer_->render(scene, false, W, H, snap_->clockStart + t);
    if (!blendIntoPlanes(frame, title, titleExtent(scene, W, H), titlesDrawn_[shown++])) return false;
  }
  return true;
}

bool EditorRenderer::blendIntoPlanes(PixelBuffer& frame, const Picture& picture, const RectF& extent,
                                     PixelBufferRef& box) {
  const int W = frame.width(), H = frame.height();
  // Only the picture's box is drawn, with even edges so that its chroma
  // pairs are whole, and blended into the frame's planes.
  const RectF e = extent.intersected(RectF(0, 0, W, H));
  if (e.isEmpty()) return true;
  if (!e.isFinite()) return false;
  const int left = int(std::floor(e.minX())) & ~1, right = std::min(W, (int(std::ceil(e.maxX())) + 1) & ~1);
  // The plane's y grows upwards, the frame's rows downwards.
  const int top = int(std::floor(H - e.maxY())) & ~1, bottom = std::min(H, (int(std::ceil(H - e.minY())) + 1) & ~1);
  const int w = right - left, h = bottom - top;
  if (w <= 0 || h <= 0) return true;
  // Kept from frame to frame: a box of the same size is drawn on every frame the picture shows.
  if (!box || box->width() != w || box->height() != h) box = PixelBuffer::make(w, h, PixelFormat::bgra);
  if (!box) return false;
  const PointF origin{double(left), double(H - bottom)};
  return ctx_->render(picture, *box, origin) && blendBgraOverNv12(*box, frame, left, top, BandWorkers::shared());
}

void EditorRenderer::replayMoments(double E, const Picture& scene, double W, double H) {
  if (!moments_) return;
  const auto& events = snap_->events;
  // Every event once per run, in time order; a reset starts again from the
  // first, so after a seek the engine's own timing decides what still shows.
  while (nextEvent_ < events.size() && events[nextEvent_].time <= E) {
    const MomentEngine::Event& e = events[nextEvent_];
    std::optional<std::vector<double>> face = e.face;
    // A moment placed in the editor was never seen by the live tracker: its
    // face is looked for in the picture now, unless the event is so far back
    // that the face then and now need not match.
    if (!face && e.source.startsWith(QLatin1String("editor")) && (e.kind == QLatin1String("fire") || e.on) &&
        E - e.time < 15.0 && tracker_) {
      if (const PixelBufferRef frame = tracker_->crop(scene, RectF{0, 0, W, H})) {
        const BodyTracker::Found found = tracker_->analyze(*frame, true, false);
        if (found.face)
          face = std::vector<double>{found.face->x, 1.0 - found.face->y, found.faceSize.x, found.faceSize.y};
      }
    }
    moments_->replayFace.reset();
    if (face && face->size() == 4)
      moments_->replayFace = MomentEngine::Face{QPointF((*face)[0], (*face)[1]), QSizeF((*face)[2], (*face)[3])};
    moments_->replayStamp = e.stamp;
    if (e.kind == QLatin1String("fire")) moments_->trigger(e.id, e.repeating, e.time, e.cooldown);
    else moments_->setHeld(e.id, e.on, e.source, e.seconds, e.time);
    ++nextEvent_;
  }
}

EditorRendererServices::CaptionDrawer* EditorRenderer::refreshCaptionDrawer() {
  if (snap_->captions.empty() || snap_->captionStyle.hidden) return nullptr;
  const auto& make = EditorRendererServices::of(*snap_).captions;
  const QString key = QString::number(snap_->captionKey);
  if (key != captionKey_ && make) {
    captionDrawer_ = make(snap_->captions, snap_->captionLanguage, snap_->captionStyle);
    captionKey_ = key;
  }
  return captionDrawer_.get();
}

Picture EditorRenderer::drawOverlays(const Picture& image, double t, double W, double H, double E) {
  Picture out = image;
  std::optional<StudioScene> pending;
  auto flush = [&] {
    if (!pending) return;
    out = renderer_->render(*pending, false, W, H, E).compositedOver(out);
    pending.reset();
  };
  auto newScene = [&] {
    StudioScene scene;
    scene.id = overlaySceneID_;
    scene.background.color = RGBA{0, 0, 0, 0};
    return scene;
  };
  for (const auto& show : snap_->overlays) {
    if (!(show.ds <= t && t < show.de)) continue;
    const EditorEdit::Overlay& ov = show.item;
    const auto item = snap_->mediaItem(ov.media);
    if (!item) continue;
    if (!mediaFrames_.count(show.key)) {
      PixelBufferRef picture;
      if (item->image.value_or(false)) {
        picture = photo(*item, W, H);
      } else {
        const double speed = std::clamp(ov.speed.value_or(1.0), 0.1, 8.0);
        const double source = std::max(0.0, std::min((t - show.ds) * speed + ov.a, item->duration - 0.001));
        picture = still(item->id, source, W, H);
      }
      if (picture) mediaFrames_[show.key] = picture;
    }
    NRect frame = ov.frame;
    double opacity = ov.opacity;
    if (ov.keys) {
      if (auto sample = sampleMotionKeys(*ov.keys, t - show.ds)) {
        frame = sample->frame;
        opacity = sample->opacity;
      }
    }
    if (ov.fadeIn > 0.001) opacity *= std::clamp((t - show.ds) / ov.fadeIn, 0.0, 1.0);
    if (ov.fadeOut > 0.001) opacity *= std::clamp((show.de - t) / ov.fadeOut, 0.0, 1.0);
    std::vector<const EditorEdit::LookItem*> looks;
    const EditorEdit::LookItem* lens = nullptr;
    for (const auto& l : snap_->looks) {
      if (l.overlay != ov.id) continue;
      if (l.kind == EditorEdit::LookItem::Kind::look && !l.effect.isEmpty()) looks.push_back(&l);
      if (l.kind == EditorEdit::LookItem::Kind::lens) lens = &l;
    }
    Layer layer;
    layer.id = QUuid::createUuid();
    layer.kind = LayerKind::Source{show.key};
    layer.frame = frame;
    layer.opacity = opacity;
    layer.cornerRadius = ov.radius;
    layer.fit = ov.fit;
    layer.crop = ov.crop.value_or(NRect{0, 0, 1, 1});
    if (!looks.empty()) layer.look = LookSettings{looks.front()->effect, looks.front()->amount};
    if (lens && !lens->effect.isEmpty()) layer.lens = LensSettings{lens->effect, lens->amount};
    if (looks.size() <= 1) {
      if (!pending) pending = newScene();
      pending->layers.push_back(layer);
      continue;
    }
    // Stacked looks: this overlay is drawn alone, its further looks kept to its own shape.
    flush();
    StudioScene alone = newScene();
    alone.layers.push_back(layer);
    const Picture m = renderer_->render(alone, false, W, H, E);
    Picture looked = m;
    for (size_t k = 1; k < looks.size(); ++k)
      looked = applyLook(*renderer_->services.looks, looked, looks[k]->effect, looks[k]->amount, E, W, H);
    out = looked.blendedWithAlphaMask(m, Picture()).compositedOver(out);
  }
  flush();
  return out;
}

Picture EditorRenderer::drawCards(const Picture& image, double t, double W, double H) {
  Picture out = image;
  const double s = std::min(W, H) / 1080.0;
  for (const auto& show : snap_->titles) {
    if (!(show.ds <= t && t < show.de) || !show.item.card) continue;
    const EditorEdit::Card& card = *show.item.card;
    const auto drawn = renderChatCard(card.chatMessage(show.item.id), s);
    if (!drawn || drawn->isNull()) continue;
    double opacity = 1;
    double rise = 0;
    if (card.kind == QLatin1String("chat")) {
      const double in = std::clamp((t - show.ds) / 0.38, 0.0, 1.0), gone = std::clamp((show.de - t) / 0.28, 0.0, 1.0);
      opacity = std::min(1 - std::pow(1 - in, 3), 1 - std::pow(1 - gone, 3));
    } else {
      // Event cards come up from below and fade as they leave.
      const double in = std::clamp((t - show.ds) / 0.45, 0.0, 1.0), gone = std::clamp((show.de - t) / 0.35, 0.0, 1.0);
      opacity = std::min(in, gone);
      rise = (1 - std::pow(1 - in, 3)) * 24 * s - 24 * s;
    }
    const Picture card_ = Picture::fromImage(*drawn).multipliedAlpha(opacity);
    out = card_.translated(48 * s, 140 * s + rise).compositedOver(out).cropped(RectF{0, 0, W, H});
  }
  return out;
}

Picture EditorRenderer::drawPage(const Picture& image, double t, double W, double H, double E) {
  const auto& page = EditorRendererServices::of(*snap_).page;
  for (const auto& show : snap_->titles) {
    if (!show.item.page || !(show.ds <= t && t < show.de + 0.8)) continue;
    if (!page) return image;
    if (auto drawn = page(image.cropped(RectF{0, 0, W, H}), show.item, show.ds, show.de, t, W, H, E)) return *drawn;
    return image;
  }
  return image;
}

Picture EditorRenderer::drawTitles(const Picture& image, double t, double W, double H, double E) {
  Picture out = image;
  for (const auto& show : snap_->titles) {
    if (show.item.isSpecialItem() || !(show.ds <= t && t < show.de)) continue;
    const StudioScene scene = shownTitleScene(show, titleSceneID_, t, W, H);
    out = renderer_->render(scene, false, W, H, E).compositedOver(out).cropped(RectF{0, 0, W, H});
  }
  return out;
}

StudioScene EditorRenderer::shownTitleScene(const EditorSnapshot::TitleShow& show, const QUuid& sceneID, double t,
                                            double W, double H) {
  // The enter motion plays in as the title comes and out as it goes.
  const double motionTime = std::min(t - show.ds, show.de - t);
  return settledTitleScene(titleScene(show.item, sceneID, W, H), motionTime);
}

RectF EditorRenderer::titleExtent(const StudioScene& scene, double W, double H) {
  // A text is set in a bitmap padded by 16 design pixels for its shadow
  // (made smaller below the full size, which softens it by a few pixels);
  // its box's rounded corners and edges stay inside the frame.
  const double margin = std::ceil(24 * std::min(W, H) / 1080) + 4;
  RectF extent;
  for (const Layer& layer : scene.layers) {
    if (!layer.visible || !(layer.opacity > 0.001)) continue;
    const RectF r = RectF(layer.frame.x * W, (1 - layer.frame.y - layer.frame.h) * H, layer.frame.w * W,
                          layer.frame.h * H).outsetBy(margin);
    extent = extent.isEmpty() ? r : extent.united(r);
  }
  return extent;
}

}  // namespace pellavo
