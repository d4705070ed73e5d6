/*
 * Keeps one animation per node id and turns their state at a given moment into a picture laid over
 * another. update retargets the animations; composite samples them through nodes, has pending make
 * a GPU operation of each visible node, and draws these into a pooled target. Node geometry is
 * worked out with y down, while pictures are placed with y up, so the height is flipped at the
 * end. lock_ is not recursive and is taken in short stretches: currentNodes and prune rely on the
 * caller holding it, while nodes takes it itself.
 */
#include "kits/interactions/InteractionRenderer.h"

#include "kits/interactions/InteractionCaches.h"
#include "platform/picture/PictureTexts.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace pellavo::interaction {

namespace {

// A missing colour becomes four zeros. 0x336699FF gives 0.2, 0.4, 0.6 and 1.
void setColor(float* out, const std::optional<uint32_t>& c) {
  const uint32_t v = c.value_or(0);
  out[0] = float(v >> 24 & 0xFF) / 255.0f;
  out[1] = float(v >> 16 & 0xFF) / 255.0f;
  out[2] = float(v >> 8 & 0xFF) / 255.0f;
  out[3] = float(v & 0xFF) / 255.0f;
}

// The text nodes' words for the look check, in the picture's pixels (y up).
void noteTexts(const std::vector<InteractionNode>& list, const QRect& rect, double scale, double canvasHeight,
               double clipWidth) {
  // Remembers how many texts were noted before, so that the clip at the end touches just the ones
  // added here.
  const size_t mark = pictureTextsNoted();
  for (const InteractionNode& n : list) {
    if (n.kind != InteractionNode::Kind::text || n.text.trimmed().isEmpty() || n.opacity <= 0) continue;
    const double W = n.w * scale, H = n.h * scale;
    if (W < 0.5 || H < 0.5) continue;
    const double x = rect.x() + n.x * scale, top = rect.y() + n.y * scale;
    PictureText run;
    run.text = n.text;
    // The box is flipped to y up: on a canvas 1080 high, a text 50 high whose top is at 100 gets y
    // = 930.
    run.box = QRectF(x, canvasHeight - top - H, W, H);
    const uint32_t c = n.color;
    run.color = QColor(int(c >> 24 & 0xFF), int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF));
    // Node opacity multiplies the colour's own alpha. It is capped at 1 here so that a larger
    // value cannot push alpha out of range.
    run.color.setAlphaF(float(run.color.alphaF() * std::min(n.opacity, 1.0)));
    run.size = n.size * scale;
    run.bold = n.weight >= 600;
    notePictureText(std::move(run));
  }
  clipPictureTextsSince(mark, RectF(0, 0, clipWidth, canvasHeight));
}

void setRect(float* out, double x, double y, double w, double h) {
  out[0] = float(x);
  out[1] = float(y);
  out[2] = float(w);
  out[3] = float(h);
}

double lerp(double a, double b, double e) { return a + (b - a) * e; }

}  // namespace

// A colour that exists on one side only does not fade: it appears or vanishes at once. When both
// exist, the four bytes are blended one by one, alpha included.
std::optional<uint32_t> InteractionRenderer::blendColor(const std::optional<uint32_t>& f, const std::optional<uint32_t>& t,
                                                        double e) {
  if (!f) return t;
  if (!t) return std::nullopt;
  if (*f == *t) return t;
  uint32_t out = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const double a = double(*f >> shift & 0xFF), b = double(*t >> shift & 0xFF);
    // Halfway from 0 to 255 is 127.5, rounded to 128. The clamp keeps a byte within its eight
    // bits; a larger value would spill into the neighbouring channel once shifted.
    const double v = std::clamp(std::round(a + (b - a) * e), 0.0, 255.0);
    out |= uint32_t(v) << shift;
  }
  return out;
}

InteractionNode InteractionRenderer::Anim::current(double now) const {
  // A view laid out after the frame's moment (the drawing ran late, the
  // script's tick did not) is not yet on it: the text and every other part
  // that does not glide would show the future.
  if (now < start) return before ? before->current(now) : from;
  // An animation without length shows its target at once, which also avoids dividing by zero
  // below.
  if (duration <= 0) return to;
  const double p = (now - start) / duration;
  if (p >= 1) return to;
  double e = 0;
  // Slow at both ends, quick in the middle: a quarter of the way in time gives 0.0625 of the
  // change, three quarters gives 0.9375.
  if (p >= 0) e = p < 0.5 ? 4 * p * p * p : 1 - std::pow(2 - 2 * p, 3) / 2;
  // Starting from the target means that whatever is not blended below, such as text, z, points,
  // shadow or font size, switches at the start of the animation.
  InteractionNode n = to;
  n.x = lerp(from.x, to.x, e);
  n.y = lerp(from.y, to.y, e);
  n.w = lerp(from.w, to.w, e);
  n.h = lerp(from.h, to.h, e);
  n.r = lerp(from.r, to.r, e);
  n.opacity = lerp(from.opacity, to.opacity, e);
  n.rotate = lerp(from.rotate, to.rotate, e);
  n.fill = blendColor(from.fill, to.fill, e);
  n.fill2 = blendColor(from.fill2, to.fill2, e);
  n.stroke = blendColor(from.stroke, to.stroke, e);
  n.stroke2 = blendColor(from.stroke2, to.stroke2, e);
  // Both text colours are plain values, so blendColor has two inputs here and its result can be
  // dereferenced.
  n.color = *blendColor(from.color, to.color, e);
  return n;
}

// Each renderer draws its own serial, which goes into the texture keys of its assets. Two
// renderers with different images under the same name therefore use different keys.
InteractionRenderer::InteractionRenderer(QHash<QString, Picture> assets) : assets_(std::move(assets)) {
  static std::atomic<uint64_t> next{1};
  serial_ = next++;
}

namespace {

// The replaced animation kept behind its successor, with none older than a
// late frame can ask for.
std::shared_ptr<InteractionRenderer::Anim> kept(const InteractionRenderer::Anim& replaced, double now) {
  // Walks from the newest animation to older ones and cuts behind the first that started before
  // the history window. With now at 10 and starts at 9.5, 8.7 and 8, the one from 8.7 stays
  // because it covers moment 9, and the one from 8 goes.
  auto out = std::make_shared<InteractionRenderer::Anim>(replaced);
  for (InteractionRenderer::Anim* a = out.get(); a->before; a = a->before.get()) {
    if (a->start < now - InteractionRenderer::kHistorySeconds) {
      a->before.reset();
      break;
    }
  }
  return out;
}

}  // namespace

// Matches the new list against the running animations by id. Known ids glide from where they stand
// now, new or returning ones fade in, and absent ones fade out; finally the list's order replaces
// the old one.
void InteractionRenderer::update(const std::vector<InteractionNode>& nodes, double now) {
  std::lock_guard guard(lock_);
  QSet<QString> seen;
  for (const InteractionNode& n : nodes) {
    seen.insert(n.id);
    auto it = anims_.find(n.id);
    if (it != anims_.end() && !it->leaving) {
      // An unchanged target leaves the animation running. Restarting it on each update would
      // stretch the glide and keep it from arriving on time.
      if (it->to == n) continue;
      *it = Anim{it->current(now), n, now, n.ease, false, kept(*it, now)};
    } else {
      InteractionNode from = n;
      // A new node starts in its final place and shape with only opacity at 0. A frame from before
      // its start, with no earlier animation to ask, gets this invisible state.
      from.opacity = 0;
      // The fade-in is held between 0.15 and 0.3 seconds: an ease of 0.05 becomes 0.15, and 2
      // becomes 0.3. An ease of 0 shows the node immediately.
      Anim added{from, n, now, n.ease > 0 ? std::clamp(n.ease, 0.15, 0.3) : 0, false, nullptr};
      if (it != anims_.end()) added.before = kept(*it, now);  // back while it was still fading out
      anims_.insert(n.id, std::move(added));
    }
  }
  for (auto it = anims_.begin(); it != anims_.end(); ++it) {
    // A node already on its way out keeps its first fade; starting it again at each update would
    // never let it finish.
    if (seen.contains(it.key()) || it->leaving) continue;
    // The state of this moment is both start and end apart from opacity, so a node removed in
    // mid-glide stops where it is and fades there.
    const InteractionNode c = it->current(now);
    InteractionNode gone = c;
    gone.opacity = 0;
    *it = Anim{c, gone, now, 0.25, true, kept(*it, now)};
  }
  // Ids that are fading out are no longer in this order. They stay in anims_ until prune removes
  // them, and currentNodes appends them after the listed ones.
  order_.clear();
  for (const InteractionNode& n : nodes) order_ << n.id;
}

std::vector<InteractionNode> InteractionRenderer::currentNodes(double now) const {
  std::vector<InteractionNode> out;
  QSet<QString> listed;
  for (const QString& id : order_)
    if (auto it = anims_.constFind(id); it != anims_.constEnd()) {
      out.push_back(it->current(now));
      listed.insert(id);
    }
  QStringList rest;
  for (auto it = anims_.constBegin(); it != anims_.constEnd(); ++it)
    if (!listed.contains(it.key())) rest << it.key();
  // QHash iterates in no dependable order. Sorting the leftover ids by code point gives fading
  // nodes of equal depth a fixed order, so they do not swap places between frames.
  std::sort(rest.begin(), rest.end(), [](const QString& a, const QString& b) {
    return a.toStdU32String() < b.toStdU32String();
  });
  for (const QString& id : rest) out.push_back(anims_.value(id).current(now));
  return out;
}

std::vector<InteractionNode> InteractionRenderer::nodes(double now) const {
  std::vector<InteractionNode> list;
  {
    std::lock_guard guard(lock_);
    list = currentNodes(now);
  }
  // The stable sort leaves nodes with the same z in the order currentNodes gave them, the later
  // one on top.
  std::stable_sort(list.begin(), list.end(), [](const InteractionNode& a, const InteractionNode& b) { return a.z < b.z; });
  // Nodes at the very start of a fade-in or the end of a fade-out go here. If none remain,
  // composite can return the picture it was given.
  std::erase_if(list, [](const InteractionNode& n) { return n.opacity <= 0.004; });
  return list;
}

// Only leaving entries are removed, and a little after their end: a fade of 0.25 seconds is
// dropped once more than 0.3 seconds have passed since its start. The caller must hold lock_.
void InteractionRenderer::prune(double now) {
  for (auto it = anims_.begin(); it != anims_.end();) {
    if (it->leaving && now - it->start > it->duration + 0.05)
      it = anims_.erase(it);
    else
      ++it;
  }
}

// Drops the cached composition along with the animations. The target pool and the assets stay, so
// the renderer can be used again.
void InteractionRenderer::clear() {
  std::lock_guard guard(lock_);
  anims_.clear();
  order_.clear();
  last_.reset();
}

int InteractionRenderer::animationCount() const {
  std::lock_guard guard(lock_);
  return int(anims_.size());
}

std::optional<std::pair<int, int>> InteractionRenderer::targetSize() const {
  std::lock_guard guard(lock_);
  if (!pool_) return std::nullopt;
  return std::make_pair(pool_->width(), pool_->height());
}

// Makes the GPU operation for one node, with its box and bounds still in canvas pixels, y down;
// composite later shifts them into the target. No result means the node is skipped, for instance
// when a side is under half a pixel, an asset name is unknown or no texture came back.
std::optional<InteractionRenderer::Pending> InteractionRenderer::pending(const InteractionNode& n, const QRect& rect,
                                                                         double scale) {
  const double W = n.w * scale, H = n.h * scale;
  if (W < 0.5 || H < 0.5) return std::nullopt;
  const double zx = rect.x() + n.x * scale, zy = rect.y() + n.y * scale;
  Pending p;
  InteractionItem192& it = p.op.item;
  it.center[0] = float(zx + W / 2);
  it.center[1] = float(zy + H / 2);
  it.angle = float(n.rotate * std::numbers::pi / 180);
  it.opacity = float(n.opacity);
  double R[4] = {zx, zy, W, H};
  using K = InteractionNode::Kind;
  // Plain rectangles and circles are described to the GPU by numbers alone. A shadow or shine
  // sends them through ShapeCache as a bitmap, the way polygons go.
  const bool vector = (n.kind == K::rect || n.kind == K::circle) && !n.shadow && !n.shine;
  if (vector) {
    // The radius stops at half the shorter side: a box of 100 by 40 with radius 30 gets 20.
    it.radius = float(n.kind == K::circle ? std::min(W, H) / 2 : std::min(n.r * scale, std::min(W, H) / 2));
    const bool fill = n.fill.has_value();
    if (fill) {
      setColor(it.c0, n.fill);
      // Without a second colour both gradient ends are the same, which gives a flat fill.
      setColor(it.c1, n.fill2 ? n.fill2 : n.fill);
      it.hasFill = 1;
    }
    it.horiz = n.dir == QLatin1String("h") ? 1 : 0;
    if (n.stroke && n.line > 0) {
      it.line = float(n.line * scale);
      setColor(it.s0, n.stroke);
      it.hasStroke = 1;
      if (n.stroke2) {
        setColor(it.s1, n.stroke2);
        it.metal = 1;
      }
    } else if (!fill) {
      return std::nullopt;
    }
    setRect(it.shape, 0, 0, W, H);
  } else if (n.kind == K::poly || n.kind == K::rect || n.kind == K::circle) {
    auto shape = ShapeCache::shared().image(n, scale);
    if (!shape) return std::nullopt;
    p.op.texture = InteractionGPU::shared().decodedTexture(shape->image);
    if (!p.op.texture) return std::nullopt;
    // The bitmap has a border of pad pixels before the node's corner. Moving the rectangle back by
    // pad keeps the shape itself where the node says.
    R[0] = zx - shape->pad;
    R[1] = zy - shape->pad;
    R[2] = shape->image.width();
    R[3] = shape->image.height();
    setRect(it.shape, shape->pad, shape->pad, W, H);
  } else if (n.kind == K::text) {
    if (n.text.isEmpty()) return std::nullopt;
    auto bitmap = TextCache::shared().image(n.text, n.size * scale, n.weight, n.color, n.align, W, H);
    if (!bitmap) return std::nullopt;
    p.op.texture = InteractionGPU::shared().decodedTexture(*bitmap);
    if (!p.op.texture) return std::nullopt;
    // Text is aligned to the bottom of its box: a bitmap 60 high in a box 50 high starts 10 pixels
    // above the box.
    R[1] = zy + H - bitmap->height();
    R[2] = bitmap->width();
    R[3] = bitmap->height();
  } else {
    double iw = 0, ih = 0;
    if (n.src && n.src->startsWith(QLatin1String("asset:"))) {
      const QString name = n.src->mid(6);
      auto asset = assets_.constFind(name);
      if (asset == assets_.constEnd()) return std::nullopt;
      p.op.texture = InteractionGPU::shared().pictureTexture(
          *asset, QStringLiteral("asset:") + QString::number(serial_) + QLatin1Char(':') + name);
      iw = asset->extent().width();
      ih = asset->extent().height();
    } else if (n.src == QLatin1String("avatar")) {
      // Remote pictures are not fetched here: every viewer shows initials.
      auto bitmap = Initials::shared().image(n.userName.value_or(QStringLiteral("?")), std::round(std::max(W, H)));
      if (!bitmap) return std::nullopt;
      p.op.texture = InteractionGPU::shared().decodedTexture(*bitmap);
      iw = bitmap->width();
      ih = bitmap->height();
    } else {
      return std::nullopt;
    }
    if (!p.op.texture || !(iw > 0) || !(ih > 0)) return std::nullopt;
    // The image covers the box and the excess is cut off evenly. An image of 400 by 200 in a box
    // of 100 by 100 is scaled by 0.5, so u runs from 0.25 to 0.75 and v from 0 to 1.
    const double s = std::max(W / iw, H / ih);
    const double hu = (W / s / iw) / 2, hv = (H / s / ih) / 2;
    setRect(it.uv, 0.5 - hu, 0.5 - hv, 0.5 + hu, 0.5 + hv);
    const double m = std::min(std::min(W, H) / 2, n.r * scale);
    it.mask = float(m > 0.5 ? m : 0);
    setRect(it.shape, 0, 0, W, H);
  }
  if (n.rotate == 0) {
    p.bounds[0] = R[0];
    p.bounds[1] = R[1];
    p.bounds[2] = R[0] + R[2];
    p.bounds[3] = R[1] + R[3];
  } else {
    // For a turned node the bounds are a square whose side is the rectangle's diagonal, whatever
    // the angle: 30 by 40 gives 50 by 50.
    const double d = std::hypot(R[2], R[3]);
    const double cx = R[0] + R[2] / 2, cy = R[1] + R[3] / 2;
    p.bounds[0] = cx - d / 2;
    p.bounds[1] = cy - d / 2;
    p.bounds[2] = cx + d / 2;
    p.bounds[3] = cy + d / 2;
  }
  setRect(it.rect, R[0], R[1], R[2], R[3]);
  return p;
}

Picture InteractionRenderer::composite(const Picture& picture, const QRect& rect, double scale, double canvasHeight,
                                       double now) {
  {
    // This scope must end before nodes is called, because nodes locks the same mutex.
    std::lock_guard guard(lock_);
    prune(now);
  }
  const std::vector<InteractionNode> list = nodes(now);
  if (list.empty()) return picture;
  const RectF extent = picture.extent();
  // A picture without a usable extent has no right edge to clip at. QRect's right() is the last
  // pixel inside, hence the added 1 before the allowance.
  const double clipWidth = extent.isInfinite() || extent.isEmpty() ? rect.right() + 1 + 4000.0 : extent.maxX();
  // Texts are noted before the cached view is tried, so a frame that reuses it reports its words
  // too.
  if (pictureTextsKept()) noteTexts(list, rect, scale, canvasHeight, clipWidth);
  {
    // A view that stands still between frames (no change, no animation
    // running) is composed once; later frames place the same pixels again.
    // Its pictures are the item's own assets and drawn initials, which never
    // change under an unchanged node.
    std::lock_guard guard(lock_);
    if (last_ && last_->nodes == list && last_->rect == rect && last_->scale == scale &&
        last_->canvasHeight == canvasHeight)
      return last_->picture.compositedOver(picture);
  }
  std::vector<Pending> items;
  for (const InteractionNode& n : list)
    if (auto p = pending(n, rect, scale)) items.push_back(std::move(*p));
  if (items.empty()) return picture;
  double minX = items[0].bounds[0], minY = items[0].bounds[1], maxX = items[0].bounds[2], maxY = items[0].bounds[3];
  for (const Pending& p : items) {
    minX = std::min(minX, p.bounds[0]);
    minY = std::min(minY, p.bounds[1]);
    maxX = std::max(maxX, p.bounds[2]);
    maxY = std::max(maxY, p.bounds[3]);
  }
  minX = std::max(minX, 0.0);
  minY = std::max(minY, 0.0);
  maxX = std::min(maxX, clipWidth);
  maxY = std::min(maxY, canvasHeight);
  // Written as negations so that a NaN edge also ends here, along with an area less than a pixel
  // wide or high.
  if (!(maxX - minX >= 1) || !(maxY - minY >= 1)) return picture;
  const double ox = std::floor(minX), oy = std::floor(minY);
  // Sizes go up in steps of 64, so a small glide usually keeps the same pool: a drawn width of 200
  // gives a target of 256.
  const int tw = int(std::ceil((maxX - ox) / 64) * 64), th = int(std::ceil((maxY - oy) / 64) * 64);
  PixelBufferRef target;
  {
    std::lock_guard guard(lock_);
    if (!pool_ || pool_->width() != tw || pool_->height() != th)
      pool_ = PixelBufferPool::create(tw, th, PixelFormat::bgra, std::nullopt, 8);
    if (pool_) target = pool_->make();
  }
  if (!target) return picture;
  std::vector<InteractionGPU::Op> ops;
  ops.reserve(items.size());
  for (Pending& p : items) {
    InteractionItem192& it = p.op.item;
    // Rectangle, bounds and centre move by the same offset, from canvas to target coordinates.
    // Leaving one out would tear the node apart from its clip or its turning point.
    it.rect[0] -= float(ox);
    it.rect[1] -= float(oy);
    setRect(it.bounds, p.bounds[0] - ox, p.bounds[1] - oy, p.bounds[2] - ox, p.bounds[3] - oy);
    it.target[0] = float(tw);
    it.target[1] = float(th);
    it.center[0] -= float(ox);
    it.center[1] -= float(oy);
    ops.push_back(std::move(p.op));
  }
  InteractionGPU::shared().compose(ops, *target);
  // The target's lower edge lies oy + th below the canvas top, so with y up it sits at
  // canvasHeight - oy - th: 1080 - 100 - 256 = 724.
  const Picture composed = Picture::fromBuffer(target).translated(ox, canvasHeight - oy - th);
  {
    std::lock_guard guard(lock_);
    // Kept without the picture underneath, so the same pixels can be laid over the next frame's
    // different picture.
    last_ = Composed{list, rect, scale, canvasHeight, composed};
  }
  return composed.compositedOver(picture);
}

}  // namespace pellavo::interaction
