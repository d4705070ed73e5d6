/*
 * Turns a background item and a frame request into a picture that fills the requested rectangle. A
 * scene goes to the 3D host and a mesh to the strand drawing, while a pixel shader passes through
 * prepare, the draw and compose; renderFast swaps just the draw for the fast path. Clocks and
 * glyph atlases live in the player between frames, so the order of calls affects the result.
 * StudioBackgroundKits shares one player behind a lock: resolve has to register an item before it
 * can be rendered, and each owner has its own fast path, which it sweeps after a frame and
 * releases at the end.
 */
#include "kits/background/KitBackgroundPlayer.h"

#include "kits/background/KitBackgroundDraw.h"
#include "kits/background/KitBackgroundStrands.h"
#include "kits/background/KitBackgroundThreeDraw.h"
#include "kits/background/KitGlyphTable.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"

#include <cmath>
#include <limits>

namespace pellavo {

// Joins the drawing's digest with the item's id, so an edited shader starts a new clock and two
// items with the same shader keep separate ones.
QString KitBackgroundPlayer::stateKey(const KitBackgroundItem& item) {
  QString key;
  if (item.shader) {
    key = item.shader->digest();
  } else if (item.mesh) {
    key = item.mesh->digest();
  } else if (item.threeSource) {
    key = QString::number(qHash(*item.threeSource));
  }
  return key + QLatin1Char('|') + item.id;
}

// Steps the clock stored under the key and returns the time and the sound-driven phase. Each call
// changes the state, so call it once per drawn frame.
KitBackgroundPlayer::Clock KitBackgroundPlayer::advance(const QString& key, const Request& r) {
  State state = states_.value(key);
  const bool fresh = !states_.contains(key);
  if (!state.start) state.start = r.time;
  // A clocked request uses its own time as it is; otherwise time counts from the first frame seen
  // and does not go below zero.
  const double elapsed = (r.clocked ? r.time : std::max(r.time - *state.start, 0.0)) * r.speed;
  // Silence still moves the phase at 0.3. With level 0.4 and no onset the factor is 0.5, so at
  // speed 2 a step of 0.04 s adds 0.04.
  const double factor = 0.3 + 0.5 * r.level + 2.6 * r.onset;
  if (r.clocked) {
    // Worked out from the time alone, so a clocked frame does not depend on which frames were
    // drawn before it.
    state.phase = factor * elapsed;
  } else if (!fresh && state.last) {
    const double step = r.time - *state.last;
    // After a pause of a second or more the phase resumes where it stopped.
    if (step > 0 && step < 1) state.phase += factor * r.speed * step;
  }
  state.last = r.time;
  states_.insert(key, state);
  if (states_.size() > kStateLimit) {
    // Past the limit all states go but the current one; other backgrounds start afresh when they
    // are next drawn.
    const State kept = states_.value(key);
    states_.clear();
    states_.insert(key, kept);
  }
  // Wraps both each hour, 3605 to 5, because they end up as floats, which lose fine steps as they
  // grow.
  return {std::fmod(elapsed, 3600.0), debugPhase.value_or(std::fmod(state.phase, 3600.0))};
}

// Finds or builds the glyph sheet for a render height. 1080 over 38 rows gives cells 28 high, and
// an aspect of 0.66 makes them 18 wide; the lower limits of 4 and 2 keep tiny renders drawable.
std::optional<KitBackgroundPlayer::Atlas> KitBackgroundPlayer::atlas(const KitBackgroundItem::Glyphs& g,
                                                                     int renderHeight) {
  const double h = std::max(std::round(renderHeight / g.rows), 4.0);
  const double w = std::max(std::round(g.aspect * h), 2.0);
  // Keyed by the rounded cell size, not the render height, so heights that round to the same cell
  // share a sheet. A new Glyphs field that changes the image must be added here.
  const QString key = QStringLiteral("%1x%2|%3|%4|%5|%6|%7|%8|%9")
                          .arg(static_cast<int>(w))
                          .arg(static_cast<int>(h))
                          .arg(g.font)
                          .arg(g.chars.size())
                          .arg(g.mirror)
                          .arg(g.columns)
                          .arg(g.size)
                          .arg(g.soft)
                          .arg(qHash(g.chars.join(QString())));
  if (auto it = atlases_.constFind(key); it != atlases_.constEnd()) return *it;
  const auto image = kitGlyphAtlas(g, w, h);
  // A failure is not stored, so the next frame tries again.
  if (!image) return std::nullopt;
  Atlas atlas;
  atlas.cellWidth = w;
  atlas.cellHeight = h;
  auto sharp = std::make_shared<const Picture>(Picture::fromImage(*image));
  atlas.sharp = sharp;
  // The sharp sheet stands in for the soft one when no blur is asked for or the renderer cannot
  // deliver it.
  atlas.soft = sharp;
  if (g.soft > 0) {
    const RectF extent = sharp->extent();
    // Extending the edges first keeps the blur from fading at the border, and cropping back keeps
    // the cells where they are in the sharp sheet. A softness of 0.09 on 28 px cells blurs by
    // 2.52.
    const Picture blurred = sharp->clampedToExtent().gaussianBlurred(std::max(g.soft * h, 0.6)).cropped(extent);
    // Rendered once, so that every frame reads a plain bitmap.
    if (const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb)) {
      if (auto buffer = renderer->renderBuffer(blurred, extent)) {
        atlas.soft = std::make_shared<const Picture>(Picture::fromBuffer(buffer));
      }
    }
  }
  if (atlases_.size() >= kAtlasLimit) atlases_.clear();
  atlases_.insert(key, atlas);
  return atlas;
}

// Builds the inputs of a shader pass. It advances the clock on the way, so a caller that drops the
// result has to restore the state, as renderFast does.
std::optional<KitBackDraw> KitBackgroundPlayer::prepare(const KitBackgroundItem& item, const Request& r) {
  // Written as a negated comparison so that a size that is not a number is refused as well.
  if (!(r.rect.width() > 8) || !(r.rect.height() > 8)) return std::nullopt;
  // Three.js and strand backgrounds have drawings of their own, never these passes.
  if (item.three || item.mesh) return std::nullopt;
  const Clock clock = advance(stateKey(item), r);
  if (!item.shader) return std::nullopt;

  const double resolution = item.resolution.value_or(item.mesh ? 1080.0 : std::numeric_limits<double>::infinity());
  // The resolution is a height that can lower the render size but not raise it: 540 in a 1920 ×
  // 1080 rectangle draws 960 × 540, and 1440 or none draws the full size.
  const double ratio = resolution / r.rect.height();
  const double scale = std::min(ratio, 1.0);
  const int outW = static_cast<int>(std::ceil(r.rect.width()));
  const int outH = static_cast<int>(std::ceil(r.rect.height()));
  const double pixelScale = r.scaleByHeight ? r.rect.height() / 1080 : r.fixedScale;

  KitBackDraw d;
  d.width = static_cast<int>(std::ceil(scale * r.rect.width()));
  d.height = static_cast<int>(std::ceil(scale * r.rect.height()));
  d.outWidth = outW;
  d.outHeight = outH;
  d.time = static_cast<float>(clock.time);
  d.p = item.p;
  const double luma = 0.299 * r.base.r + 0.587 * r.base.g + 0.114 * r.base.b;
  // The fourth value tells the shader whether the ground is light: 1 for a luma above 0.5, else 0.
  d.base = {static_cast<float>(r.base.r), static_cast<float>(r.base.g), static_cast<float>(r.base.b),
            luma > 0.5 ? 1.f : 0.f};
  d.accent = {static_cast<float>(r.accent.r), static_cast<float>(r.accent.g), static_cast<float>(r.accent.b), 1.f};
  d.audio = {r.level, r.onset, static_cast<float>(clock.phase), 0};
  d.bands = r.bands;
  if (item.glyphs) {
    // Holds cell width, cell height, character count and columns. The cell size stays 0 if the
    // sheet cannot be made.
    d.grid = {0, 0, static_cast<float>(item.glyphs->chars.size()), static_cast<float>(std::max(item.glyphs->columns, 1))};
    if (const auto a = atlas(*item.glyphs, d.height)) {
      d.grid[0] = static_cast<float>(a->cellWidth);
      d.grid[1] = static_cast<float>(a->cellHeight);
      d.glyphs = a->sharp;
      d.glyphsSoft = a->soft;
    }
  }
  if (!item.images.empty()) {
    d.img1 = std::make_shared<Picture>(item.images[0]);
    const RectF e = item.images[0].extent();
    d.imgs[0] = static_cast<float>(e.width());
    d.imgs[1] = static_cast<float>(e.height());
  }
  if (item.images.size() > 1) {
    d.img2 = std::make_shared<Picture>(item.images[1]);
    const RectF e = item.images[1].extent();
    d.imgs[2] = static_cast<float>(e.width());
    d.imgs[3] = static_cast<float>(e.height());
  }
  // The main pass sees the render scale inside k.scale; the finishing pass
  // runs at the output size.
  d.misc = {static_cast<float>(scale * pixelScale), r.lowPower ? 0.f : 1.f};
  // Settings beyond the shader's vector are dropped, and places without a setting keep their
  // initial value.
  for (size_t i = 0; i < d.set.size() && i < r.settings.size(); ++i) d.set[i] = r.settings[i];
  d.spectrum = r.spectrum;
  d.spectrum.resize(48, 0.f);
  return d;
}

// Needs an item with a shader. Places the drawing in the rectangle over an opaque ground of the
// base colour, which shows wherever the drawing is transparent.
std::optional<Picture> KitBackgroundPlayer::compose(const KitBackgroundItem& item, const KitBackDraw& d,
                                                    Picture drawing, const Request& r) {
  if (drawing.isEmpty()) return std::nullopt;
  const int outW = d.outWidth, outH = d.outHeight;
  // A finishing pass already draws at the output size, so scaling is left to shaders without one:
  // 960 × 540 is doubled to 1920 × 1080.
  if (!item.shader->hasFinish() && (d.width != outW || d.height != outH)) {
    drawing = drawing.transformed(AffineTransform::scale(static_cast<double>(outW) / d.width,
                                                         static_cast<double>(outH) / d.height));
  }
  const RectF at = r.rect;
  const Picture ground = Picture::color({r.base.r, r.base.g, r.base.b, 1}).cropped(at);
  return drawing.translated(at.minX(), at.minY()).cropped(at).compositedOver(ground);
}

std::optional<Picture> KitBackgroundPlayer::render(const KitBackgroundItem& item, const Request& r) {
  if (!(r.rect.width() > 8) || !(r.rect.height() > 8)) return std::nullopt;
  if (item.three) {
    // The 3D host keeps its own clock and pacing: the raw time goes through.
    threeTime = r.time;
    KitBackgroundThreeRequest three;
    three.rect = r.rect;
    three.time = threeTime;
    three.base = r.base;
    three.accent = r.accent;
    three.audio.b = r.bands;
    three.audio.level = r.level;
    three.audio.onset = r.onset;
    three.audio.spectrum = r.spectrum;
    three.audio.spectrum.resize(48, 0.f);
    three.values = r.values;
    return drawKitBackgroundThree(item, three, threeSource.get(), threeHost);
  }
  if (item.mesh) {
    const Clock clock = advance(stateKey(item), r);
    // Looked up after advance, which has put the key into the states.
    return drawKitStrands(item, r, clock, states_[stateKey(item)].stage);
  }
  const auto d = prepare(item, r);
  if (!d) return std::nullopt;
  return compose(item, *d, drawKitBack(item.shader, *d), r);
}

std::optional<Picture> KitBackgroundPlayer::renderFast(const KitBackgroundItem& item, const Request& r,
                                                       KitBackgroundFastPath& fast) {
  if (!item.shader || item.mesh || item.three) return std::nullopt;
  // A frame the fast path cannot give leaves the clock as it was, so the
  // plain path drawing it instead advances it exactly once.
  const auto saved = states_;
  const auto d = prepare(item, r);
  auto drawing = d ? fast.draw(item.shader, *d) : std::nullopt;
  auto picture = drawing ? compose(item, *d, *drawing, r) : std::nullopt;
  if (!picture) {
    states_ = saved;
    return std::nullopt;
  }
  // Pixels can be handed over directly if compose did not have to scale them; otherwise the buffer
  // is smaller than the picture.
  const bool full = item.shader->hasFinish() || (d->width == d->outWidth && d->height == d->outHeight);
  if (auto pixels = drawing->buffer(); full && pixels) {
    fast.setEncoded(KitBackgroundRuntime::Encoded{
        *picture, pixels, r.rect, {static_cast<float>(r.base.r), static_cast<float>(r.base.g),
                                   static_cast<float>(r.base.b), 1.f}});
  } else {
    // Clears what an earlier frame may have left, so the renderer does not draw old pixels.
    fast.setEncoded(std::nullopt);
  }
  return picture;
}

StudioBackgroundKits::StudioBackgroundKits(Resolver resolver, const KitBackgroundThreeHost* threeHost,
                                           std::shared_ptr<ThreeFrameSource> three)
    : resolver_(std::move(resolver)) {
  player_.threeHost = threeHost;
  player_.threeSource = std::move(three);
}

// Asks the resolver before taking the lock, then stores the item and its background under the
// item's id, where the render calls and request look them up.
std::optional<KitBackgroundItems::Item> StudioBackgroundKits::resolve(const Background& background) {
  if (background.kind != Background::Kind::animated) return std::nullopt;
  const auto item = resolver_ ? resolver_(background) : nullptr;
  if (!item) return std::nullopt;
  std::lock_guard lock(lock_);
  items_.insert(item->id, item);
  backgrounds_.insert(item->id, background);
  return Item{item->id, item->speed, item->three.has_value()};
}

std::optional<Picture> StudioBackgroundKits::render(const Item& found, const Inputs& in) {
  // Held for the whole drawing, since the player's clocks and atlases are shared by all callers.
  std::lock_guard lock(lock_);
  const auto it = items_.constFind(found.id);
  if (it == items_.constEnd()) return std::nullopt;
  return player_.render(**it, request(**it, found, in));
}

KitBackgroundPlayer::Request StudioBackgroundKits::request(const KitBackgroundItem& item, const Item& found,
                                                           const Inputs& in) {
  KitBackgroundPlayer::Request r;
  r.clocked = in.frameExact;
  r.spectrum = in.audio.spectrum;
  r.lowPower = in.lowPower;
  // Uses the background that resolve stored last for this id, since the inputs do not carry the
  // item's own settings.
  r.settings = KitBackgroundItem::settingsUniforms(item, backgrounds_.value(found.id));
  r.rect = in.rect;
  r.time = in.time;
  r.speed = in.speed;
  r.base = in.color;
  r.accent = in.color2;
  r.bands = in.audio.b;
  r.level = in.audio.level;
  r.onset = in.audio.onset;
  r.values = in.values;
  return r;
}

// Draws through the fast path of the given owner, made on first use. None tells the caller to draw
// with render instead, which also covers mesh and `three` items.
std::optional<Picture> StudioBackgroundKits::renderCompute(const Item& found, const Inputs& in) {
  if (!in.owner) return std::nullopt;
  std::lock_guard lock(lock_);
  const auto it = items_.constFind(found.id);
  if (it == items_.constEnd() || !(*it)->shader) return std::nullopt;
  auto& fast = fast_[in.owner];
  if (!fast) {
    fast = std::make_unique<KitBackgroundFastPath>();
    if (!fast->device()) return std::nullopt;
  }
  return player_.renderFast(**it, request(**it, found, in), *fast);
}

std::optional<KitBackgroundRuntime::Encoded> StudioBackgroundKits::encoded(const void* owner) {
  std::lock_guard lock(lock_);
  const auto it = fast_.find(owner);
  return it == fast_.end() ? std::nullopt : it->second->encoded();
}

void StudioBackgroundKits::sweep(const void* owner) {
  std::lock_guard lock(lock_);
  if (const auto it = fast_.find(owner); it != fast_.end()) it->second->sweep();
}

void StudioBackgroundKits::release(const void* owner) {
  // Declared outside the locked block so that the fast path is destroyed after the lock is let go,
  // and its teardown does not hold up other callers.
  std::unique_ptr<KitBackgroundFastPath> gone;
  {
    std::lock_guard lock(lock_);
    const auto it = fast_.find(owner);
    if (it == fast_.end()) return;
    gone = std::move(it->second);
    fast_.erase(it);
  }
}

}  // namespace pellavo
