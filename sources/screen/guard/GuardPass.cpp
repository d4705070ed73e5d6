// The guard's pass over one frame: changed bands, recognition, detection,
// masks (new and kept), password-manager windows, drawing and the log line.

#include "sources/screen/guard/SecretGuard.h"

#include "platform/MediaClock.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"
#include "support/LogLine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pellavo {

namespace {

bool overlaps(const RectF& a, const RectF& b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// One hidden area: blocks of `cell` from the area's corner, blurred, darkened
// with a slight blue cast, inside a rounded rectangle. Each area is made from
// the unmasked frame, and later areas are drawn over earlier ones.
// `clamped` is the frame with its edge pixels repeated without end, so that
// the filters of an area at the frame's edge see picture, not a transparent
// border.
Picture drawMask(const Picture& clamped, const Picture& accumulated, const RectF& rect, double cell, double radius) {
  if (rect.width() < 2 || rect.height() < 2) return accumulated;
  const double sigma = 0.9 * cell;
  PictureColorMatrix darker;
  darker.m = {{{0.82, 0, 0, 0}, {0, 0.82, 0, 0}, {0, 0, 0.82, 0}, {0, 0, 0, 1}}};
  darker.bias = {0.06, 0.06, 0.07, 0};
  const Picture blocks = clamped.pixellated({rect.minX(), rect.minY()}, cell)
                             .gaussianBlurred(sigma)
                             .colorMatrix(darker)
                             .cropped(rect);
  const Picture mask = Picture::roundedRectangle(rect, radius, PictureColor::white());
  if (mask.isEmpty()) return accumulated;
  return blocks.blendedWithMask(mask, accumulated);
}

// The bounding box of what `covers` leave of `area` (empty when nothing):
// the rectangles' edges cut it into cells, each covered whole or not at all.
RectF uncoveredBounds(const RectF& area, const std::vector<RectF>& covers) {
  std::vector<RectF> inside;
  std::vector<double> xs{area.minX(), area.maxX()}, ys{area.minY(), area.maxY()};
  for (const RectF& c : covers) {
    const RectF i = c.intersected(area);
    if (i.isEmpty()) continue;
    inside.push_back(i);
    xs.insert(xs.end(), {i.minX(), i.maxX()});
    ys.insert(ys.end(), {i.minY(), i.maxY()});
  }
  if (inside.empty()) return area;
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::optional<RectF> seen;
  for (size_t i = 0; i + 1 < xs.size(); ++i)
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
      const RectF cell = RectF::fromEdges(xs[i], ys[j], xs[i + 1], ys[j + 1]);
      const bool covered = std::any_of(inside.begin(), inside.end(), [&](const RectF& c) {
        return c.minX() <= cell.minX() && c.minY() <= cell.minY() && c.maxX() >= cell.maxX() && c.maxY() >= cell.maxY();
      });
      if (!covered)
        seen = seen ? RectF::fromEdges(std::min(seen->minX(), cell.minX()), std::min(seen->minY(), cell.minY()),
                                       std::max(seen->maxX(), cell.maxX()), std::max(seen->maxY(), cell.maxY()))
                    : cell;
    }
  return seen.value_or(RectF());
}

}  // namespace

std::vector<SecretScanner::Line> SecretGuard::recognizeBand(const PixelBufferRef& frame,
                                                            std::optional<RectF> region) {
  return services_.recognize ? services_.recognize(frame, region) : std::vector<SecretScanner::Line>{};
}

PixelBufferRef SecretGuard::render(const PixelBufferRef& frame, const std::vector<GuardMask>& masks,
                                   const std::vector<RectF>& windows, Source& source,
                                   const std::vector<WidenedMask>& widened) {
  const int W = frame->width();
  const int H = frame->height();
  std::shared_ptr<PixelBufferPool> pool;
  {
    std::lock_guard hold(lock);
    if (!source.pool || source.pool->width() != W || source.pool->height() != H)
      source.pool = PixelBufferPool::create(W, H, PixelFormat::bgra);
    pool = source.pool;
  }
  PixelBufferRef out = pool ? pool->make() : nullptr;
  if (!out) return nullptr;
  // The frame is copied as it is and only the hidden areas are drawn, each
  // over what the areas before it left: drawing the whole picture through
  // the filters cost several times more on a large screen.
  const size_t rowBytes = static_cast<size_t>(W) * 4;
  for (int y = 0; y < H; ++y) std::memcpy(out->row(y), frame->row(y), rowBytes);
  out->setOpaque(frame->isOpaque());
  const std::shared_ptr<PictureRenderer> renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  const Picture clamped = Picture::fromBuffer(frame).clampedToExtent();
  // A mask over the same pixels as in the picture drawn before looks the
  // same: its patch is copied from then instead of filtered again, which
  // keeps the frames drawn between passes cheap.
  std::vector<Source::Patch> cached, drawn;
  {
    std::lock_guard hold(lock);
    cached = source.patches;
  }
  auto areaOf = [&](const RectF& rect) {
    if (rect.width() < 2 || rect.height() < 2) return RectF();
    const RectF area = rect.integral().intersected(RectF(0, 0, W, H));
    return area.isEmpty() ? RectF() : area;
  };
  // `part`: the part of the area to draw, when the rest is drawn over later.
  auto paint = [&](const RectF& rect, double cell, double radius, std::optional<uint64_t> signature,
                   std::optional<RectF> part = std::nullopt) {
    const RectF area = part.value_or(areaOf(rect));
    if (area.isEmpty()) return true;
    PixelBufferRef patch;
    if (signature)
      for (const Source::Patch& p : cached)
        if (p.rect == rect && p.signature == *signature && p.area == area) patch = p.picture;
    if (!patch) patch = renderer->renderBuffer(drawMask(clamped, Picture::fromBuffer(out), rect, cell, radius), area);
    if (!patch) return false;
    if (signature) drawn.push_back({rect, area, *signature, patch, false});
    const int x0 = static_cast<int>(area.minX());
    const int top = H - static_cast<int>(area.maxY());
    const size_t bytes = static_cast<size_t>(patch->width()) * 4;
    for (int r = 0; r < patch->height(); ++r)
      std::memcpy(out->row(top + r) + static_cast<ptrdiff_t>(x0) * 4, patch->row(r), bytes);
    return true;
  };
  for (const RectF& w : windows)
    if (!paint(w, windowCell(w), 0, std::nullopt)) return nullptr;
  for (const GuardMask& m : masks)
    if (!paint(m.rect, maskCell(m.rect), maskRadius(m.rect),
               m.signature ? std::optional<uint64_t>(m.signature) : std::nullopt))
      return nullptr;
  // Drawn with the grain of the mask they grew from (a coarser one would blur
  // far around them at a cost that grows with it) and square, so that they
  // cover every pixel of their area: what changes under one until the next
  // pass is hidden anyway, and the same area keeps its first patch. Signature
  // 0 is theirs: only an unreadable picture gives it, whose masks are never kept.
  // Being square, each replaces every pixel of its area, so of one that a
  // later one overlaps only what stays in sight is drawn: on a playing video
  // they lie over one another in wide bands.
  std::vector<RectF> later, parts(widened.size());
  for (size_t k = widened.size(); k-- > 0;) {
    const RectF area = areaOf(widened[k].rect);
    parts[k] = uncoveredBounds(area, later);
    if (!area.isEmpty()) later.push_back(area);
  }
  for (size_t k = 0; k < widened.size(); ++k)
    if (!paint(widened[k].rect, maskCell(widened[k].from), 0, uint64_t{0}, parts[k])) return nullptr;
  std::lock_guard hold(lock);
  for (Source::Patch& p : source.patches)
    if (!p.kept && std::none_of(drawn.begin(), drawn.end(), [&](const Source::Patch& d) {
          return d.rect == p.rect && d.area == p.area && d.signature == p.signature;
        })) {
      p.kept = true;
      drawn.push_back(std::move(p));
    }
  source.patches = std::move(drawn);
  return out;
}

PixelBufferRef SecretGuard::blurAllPicture(Source& source, const PixelBufferRef& frame) {
  {
    std::lock_guard hold(lock);
    source.hashes.clear();  // the next analysing pass reads the whole picture again
  }
  return render(frame, {}, {RectF(0, 0, frame->width(), frame->height())}, source);
}

std::vector<RectF> SecretGuard::currentWindows(Source& source, double now, int width, int height) {
  bool lookForWindows = false;
  GuardContext context;
  QSet<QString> managerClasses;
  {
    std::lock_guard hold(lock);
    if (now - source.windowsAt > 0.5) {
      source.windowsAt = now;
      lookForWindows = true;
      context = source.context;
      managerClasses = managers;
    }
  }
  if (lookForWindows) {
    std::vector<RectF> found = passwordManagerWindows(*services_.windows, context, width, height, managerClasses);
    std::lock_guard hold(lock);
    source.windows = std::move(found);
  }
  std::lock_guard hold(lock);
  return source.windows;
}

std::pair<PixelBufferRef, int64_t> SecretGuard::follow(Source& source, const PixelBufferRef& frame) {
  const int W = frame->width();
  const int H = frame->height();
  std::optional<Source::Shown> shown;
  bool blurAll = false, isWarm = false;
  int64_t g = 0;
  {
    std::lock_guard hold(lock);
    shown = source.shown;
    blurAll = all;
    isWarm = warm;
    g = generation;
  }
  const RectF whole(0, 0, W, H);
  const int64_t pass = shown ? shown->pass : 0;
  if (blurAll || !isWarm || (shown && shown->whole)) return {render(frame, {}, {whole}, source), pass};
  if (!shown || shown->width != W || shown->height != H || shown->generation != g) return {nullptr, pass};

  const int C = (W + 63) / 64;
  const int R = (H + 63) / 64;
  auto tileAt = [&](int r, int c) {
    return RectF::fromEdges(c * 64.0, std::max(0.0, H - (r + 1) * 64.0), std::min(W, (c + 1) * 64), H - r * 64.0);
  };
  auto reachOf = [](const RectF& m) { return RectF(m.minX() - 64, m.minY() - 64, m.width() + 128, m.height() + 128); };
  std::vector<GuardMask> masks;
  std::vector<std::optional<RectF>> grownSince = shown->grown;
  grownSince.resize(shown->masks.size());
  std::vector<size_t> growing;
  for (size_t k = 0; k < shown->masks.size(); ++k) {
    const GuardMask& m = shown->masks[k];
    if (!grownSince[k] && regionSignature(frame, m.rect) == m.signature)
      masks.push_back(m);
    else
      growing.push_back(k);
  }
  // Something moved under these masks: each also covers the changed tiles it
  // reaches or borders, where what it hid may have gone. Only the tiles that
  // could still widen one are hashed: on a playing video most of them are
  // under its grown area already.
  std::vector<bool> wanted(static_cast<size_t>(C) * static_cast<size_t>(R), false);
  bool anyWanted = false;
  for (size_t k : growing) {
    const RectF reach = reachOf(shown->masks[k].rect);
    const RectF grown = grownSince[k].value_or(shown->masks[k].rect);
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c) {
        const RectF tile = tileAt(r, c);
        if (!overlaps(tile, reach) || (grown.minX() <= tile.minX() && grown.minY() <= tile.minY() &&
                                       grown.maxX() >= tile.maxX() && grown.maxY() >= tile.maxY()))
          continue;
        wanted[static_cast<size_t>(r) * static_cast<size_t>(C) + static_cast<size_t>(c)] = true;
        anyWanted = true;
      }
  }
  const std::vector<uint64_t> hashes = anyWanted ? tileHashes(frame, C, R, wanted) : std::vector<uint64_t>{};
  if (anyWanted && hashes.size() != shown->hashes.size()) return {nullptr, pass};
  std::vector<WidenedMask> widened;
  for (size_t k : growing) {
    const GuardMask& m = shown->masks[k];
    const RectF reach = reachOf(m.rect);
    RectF grown = grownSince[k].value_or(m.rect);
    if (anyWanted)
      for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) {
          const size_t i = static_cast<size_t>(r) * static_cast<size_t>(C) + static_cast<size_t>(c);
          if (!wanted[i] || hashes[i] == shown->hashes[i]) continue;
          const RectF tile = tileAt(r, c);
          if (overlaps(tile, reach))
            grown = RectF::fromEdges(std::min(grown.minX(), tile.minX()), std::min(grown.minY(), tile.minY()),
                                     std::max(grown.maxX(), tile.maxX()), std::max(grown.maxY(), tile.maxY()));
        }
    grownSince[k] = grown.intersected(whole);
    widened.push_back({*grownSince[k], m.rect});
  }
  {
    std::lock_guard hold(lock);
    if (source.shown && source.shown->pass == pass) source.shown->grown = std::move(grownSince);
  }
  const std::vector<RectF> windows = currentWindows(source, MediaClock::now(), W, H);
  if (masks.empty() && windows.empty() && widened.empty()) return {frame, pass};
  return {render(frame, masks, windows, source, widened), pass};
}

PixelBufferRef SecretGuard::process(Source& source, const PixelBufferRef& frame, bool log) {
  if (!frame) return nullptr;
  const double t0 = MediaClock::now();
  const int W = frame->width();
  const int H = frame->height();
  int64_t g = 0;
  bool isWarm = false, strict = false, blurAll = false;
  QStringList knownValues;
  {
    std::lock_guard hold(lock);
    g = generation;
    isWarm = warm;
    strict = hard;
    knownValues = known;
    blurAll = all;
  }
  if (blurAll || (log && !isWarm)) {
    if (log && !isWarm) warmUp();
    return blurAllPicture(source, frame);
  }
  // Never an unread frame on air: without a recogniser everything is blurred.
  if (!services_.recognizerAvailable()) {
    if (log && !noRecognizerLogged_) {
      noRecognizerLogged_ = true;
      logLine("[koruma] metin tanıma yok");
    }
    return blurAllPicture(source, frame);
  }

  // Change detection over the 64-pixel tile grid.
  const int C = (W + 63) / 64;
  const int R = (H + 63) / 64;
  const std::vector<uint64_t> hashes = tileHashes(frame, C, R);
  std::vector<bool> changed(hashes.size(), true);
  {
    std::lock_guard hold(lock);
    if (W == source.width && H == source.height && source.hashes.size() == hashes.size() &&
        source.generation == g) {
      for (size_t i = 0; i < hashes.size(); ++i) changed[i] = hashes[i] != source.hashes[i];
    } else {
      source.lines.clear();
    }
    source.width = W;
    source.height = H;
    source.hashes = hashes;
    source.generation = g;
  }
  auto tileChanged = [&](int r, int c) {
    return changed[static_cast<size_t>(r) * static_cast<size_t>(C) + static_cast<size_t>(c)];
  };
  std::vector<bool> dirty(static_cast<size_t>(R), false);
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c)
      if (tileChanged(r, c)) dirty[static_cast<size_t>(r)] = true;

  // Recognition of the changed regions: in each changed band of tile rows,
  // the columns that changed, widened over the lines already known there so
  // that a line is read whole or not at all, each read with a tile of margin.
  // The lines elsewhere are kept as they were read: a picture playing in one
  // window leaves the text beside it unread.
  for (const auto& [P, Q] : changedBands(dirty)) {
    const double top = P * 64.0 / H;
    const double bottom = std::min((Q + 1) * 64.0 / H, 1.0);
    const bool whole = P == 0 && Q == R - 1;
    int c0 = C, c1 = -1;
    for (int r = P; r <= Q; ++r)
      for (int c = 0; c < C; ++c)
        if (tileChanged(r, c)) {
          c0 = std::min(c0, c);
          c1 = std::max(c1, c);
        }
    RectF core(0, 1 - bottom, 1, bottom - top);
    if (!whole && c1 >= 0)
      core = RectF::fromEdges(c0 * 64.0 / W, 1 - bottom, std::min((c1 + 1) * 64.0 / W, 1.0), 1 - top);
    {
      std::lock_guard hold(lock);
      for (bool grew = !whole; grew;) {
        grew = false;
        for (const SecretScanner::Line& l : source.lines)
          if (overlaps(l.box, core) && (l.box.minX() < core.minX() || l.box.maxX() > core.maxX())) {
            core = RectF::fromEdges(std::min(core.minX(), l.box.minX()), core.minY(),
                                    std::max(core.maxX(), l.box.maxX()), core.maxY());
            grew = true;
          }
      }
    }
    // Most of the width is read as the whole width: a cut through a word costs more than the rest.
    if (core.width() >= 0.55) core = RectF::fromEdges(0, core.minY(), 1, core.maxY());
    std::optional<RectF> region;
    if (!whole) {
      const double mx = 64.0 / W, my = 64.0 / H;
      region = RectF::fromEdges(core.minX() - mx, core.minY() - my, core.maxX() + mx, core.maxY() + my)
                   .intersected(RectF(0, 0, 1, 1));
    }
    std::vector<SecretScanner::Line> found = recognizeBand(frame, region);
    std::lock_guard hold(lock);
    std::erase_if(source.lines, [&](const SecretScanner::Line& l) { return overlaps(l.box, core); });
    for (SecretScanner::Line& l : found)
      if (whole || overlaps(l.box, core)) source.lines.push_back(std::move(l));
  }

  // Detection over every line believed to be on screen.
  std::vector<SecretScanner::Line> lines;
  {
    std::lock_guard hold(lock);
    lines = source.lines;
  }
  std::vector<GuardMask> masks;
  for (const SecretScanner::Hit& hit : detectSecrets(lines, strict, knownValues)) {
    RectF r(hit.box.minX() * W, hit.box.minY() * H, hit.box.width() * W, hit.box.height() * H);
    if (hit.openLeft || hit.openRight) r = extendOpenEdges(frame, hit.openLeft, hit.openRight, r, hit.cell * W);
    masks.push_back({paddedMask(r, W, H), hit.kind, 0});
  }
  // Earlier masks stay while the pixels under them stay.
  std::vector<GuardMask> earlier;
  {
    std::lock_guard hold(lock);
    earlier = source.masks;
  }
  for (const GuardMask& m : earlier) {
    const bool covered = std::any_of(masks.begin(), masks.end(), [&](const GuardMask& n) { return overlaps(n.rect, m.rect); });
    if (!covered && regionSignature(frame, m.rect) == m.signature) masks.push_back(m);
  }
  for (GuardMask& m : masks) m.signature = regionSignature(frame, m.rect);

  const std::vector<RectF> windows = currentWindows(source, t0, W, H);

  PixelBufferRef output = frame;
  bool failed = false;
  if (!masks.empty() || !windows.empty()) {
    output = render(frame, masks, windows, source);
    failed = !output;
  }
  const double ms = (MediaClock::now() - t0) * 1000;
  if (log) {
    const int64_t n = static_cast<int64_t>(masks.size() + windows.size());
    bool write = false;
    {
      std::lock_guard hold(lock);
      if (n != source.logged) {
        source.logged = n;
        write = true;
      }
    }
    if (write) logLine(guardLogLine(masks, static_cast<int>(windows.size()), ms, W, H));
  }
  {
    std::lock_guard hold(lock);
    source.masks = std::move(masks);
    source.ms = ms;
  }
  return failed ? nullptr : output;
}

}  // namespace pellavo
