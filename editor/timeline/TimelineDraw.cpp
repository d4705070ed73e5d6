// What one tile draws: the lane bands, the ruler, every lane in order, the
// marks over all lanes and the in/out shade; the shared item-box look; the
// scenes, transitions, overlays and audio lanes.

#include "editor/caches/EditorThumbs.h"
#include "editor/document/EditorDocument.h"
#include "editor/timeline/TimelineDrawing.h"
#include "platform/MainThread.h"
#include "platform/gfx/UiFont.h"
#include "support/LogLine.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace pellavo {

using namespace timeline;

namespace {
// Gives seconds on the steady clock, which has no fixed meaning as a time of day. Use it for
// differences alone, as drawTile does; changing the system's wall clock can't make such a
// difference jump or go negative.
double monotonic() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// Clamps a corner radius to just under half of each side, since a box narrower than two corners
// can't hold them. A box 6 wide and 40 high with a cap of 5 gets 2.99. The outer max turns the
// negative result of an empty box into 0.
double TileDrawer::radius(double w, double h, double cap) { return std::max(std::min({cap, w / 2 - 0.01, h / 2 - 0.01}), 0.0); }

// Leaves the painter saved and clipped to the rounded box, so that what the caller draws next
// stays inside the item. Each call must be paired with one p.restore() by the caller, which is why
// the callers do their early exits before they come here.
void TileDrawer::fillBody(const QRectF& box, const QColor& fill) {
  p.save();
  QPainterPath path;
  const double r = radius(box.width(), box.height(), 5);
  path.addRoundedRect(box, r, r);
  // IntersectClip narrows the clip that is already set on the painter; replacing it would let an
  // item paint outside that area.
  p.setClipPath(path, Qt::IntersectClip);
  p.fillRect(box, fill);
}

// Draws one line of text, centred vertically and cut with an ellipsis at the width of r. A rect of
// 4 or less, including the negative widths callers get when they subtract margins, draws nothing.
// The font and pen stay changed afterwards.
void TileDrawer::label(const QRectF& r, const QString& text, const QFont& font, const QColor& color) {
  if (r.width() <= 4 || text.isEmpty()) return;
  p.setFont(font);
  p.setPen(color);
  const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, r.width());
  p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// The inset of 0.375 is half of the 0.75 pen, so the whole stroke falls inside the box and doesn't
// spill onto a neighbour.
void TileDrawer::hairline(const QRectF& box, const QColor& color) {
  const QRectF in = box.adjusted(0.375, 0.375, -0.375, -0.375);
  if (in.width() <= 0 || in.height() <= 0) return;
  const double r = radius(box.width(), box.height(), 4.625);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(color, 0.75));
  p.drawRoundedRect(in, r, r);
}

// Two strokes that touch without overlapping: the 2 wide ink line is centred 1 inside the edge and
// covers 0 to 2, the 1 wide line is centred at 2.5 and covers 2 to 3. The contrasting inner line
// keeps the outline visible on a fill close to the ink colour.
void TileDrawer::selectionOutline(const QRectF& box) {
  p.setBrush(Qt::NoBrush);
  const QRectF outer = box.adjusted(1, 1, -1, -1);
  if (outer.width() > 0 && outer.height() > 0) {
    const double r = radius(outer.width(), outer.height(), 4);
    p.setPen(QPen(k.ink, 2));
    p.drawRoundedRect(outer, r, r);
  }
  const QRectF inner = box.adjusted(2.5, 2.5, -2.5, -2.5);
  if (inner.width() > 0 && inner.height() > 0) {
    const double r = radius(inner.width(), inner.height(), 4.5);
    p.setPen(QPen(k.dark ? QColor::fromRgbF(0, 0, 0, 0.85f) : QColor::fromRgbF(1, 1, 1, 0.95f), 1));
    p.drawRoundedRect(inner, r, r);
  }
}

// Draws a short upright bar inside each end. The bars are mirrored: 2.5 from the left edge, and
// 4.5 from the right because that includes their own width of 2. Boxes up to 14 wide or 12 high
// get none, which also keeps the bar height positive.
void TileDrawer::edgeGrips(const QRectF& box) {
  if (box.width() <= 14 || box.height() <= 12) return;
  QColor ink = k.ink;
  ink.setAlphaF(0.8f);
  const double hb = std::min(30.0, box.height() - 8), y = box.center().y() - hb / 2;
  p.fillRect(QRectF(box.left() + 2.5, y, 2, hb), ink);
  p.fillRect(QRectF(box.right() - 4.5, y, 2, hb), ink);
}

std::optional<QImage> TileDrawer::symbolImage(const QString& name, const QColor& color, double size) {
  return k.symbols->image(name, color, size);
}

// Symbol images are drawn at half their pixel size, here and wherever else symbolImage is used, so
// an image 20 pixels wide takes up 10 units. A symbol that yields no image is skipped.
void TileDrawer::symbol(const QString& name, const QColor& color, double size, QPointF topLeft) {
  if (const auto img = symbolImage(name, color, size))
    p.drawImage(QRectF(topLeft, QSizeF(img->width() / 2.0, img->height() / 2.0)), *img);
}

bool TileDrawer::selected(const EditorItem& item) const { return doc.selection().contains(item); }

// Finds the inclusive index range of clips that may touch the span x0 to x1, by turning both ends
// into times and searching the clip starts. It relies on the clips being sorted by ds. With no
// clips it returns {1, 0}, a range whose first index is past its last, so loops over i0 to i1
// don't run.
std::pair<size_t, size_t> TileDrawer::clipsIn(double x0, double x1) const {
  const auto& clips = doc.timeline().clips;
  if (clips.empty()) return {1, 0};
  const double d = doc.duration();
  const double t0 = std::max(std::min((x0 - 40 - kPad) / zoom, d), 0.0);
  const double t1 = std::max(std::min((x1 + 40 - kPad) / zoom, d), 0.0);
  // Index of the last clip that starts at or before t. With starts 0, 4 and 9 and t = 5,
  // upper_bound stops at the clip starting at 9, index 2, so the answer is 1. A time before the
  // first start gives 0.
  const auto last = [&](double t) -> size_t {
    auto it = std::upper_bound(clips.begin(), clips.end(), t, [](double v, const EditorClip& c) { return v < c.ds; });
    return it == clips.begin() ? 0 : size_t(it - clips.begin()) - 1;
  };
  const size_t i0 = last(t0), i1 = last(t1);
  // One more clip is taken on both sides, because a transition mark reaches to the left of its
  // clip's start and live boxes can differ from the stored times. Callers still test each box
  // against the tile.
  return {i0 > 0 ? i0 - 1 : 0, std::min(i1 + 1, clips.size() - 1)};
}

// Maps -60 to 12 dB linearly onto the box, less 3 at top and bottom. At 0 dB v is 1 - 60/72, about
// 0.167, so in a box 66 high the line sits 13 below the top. Gains above 12 stay at the top and
// gains below -60 at the bottom.
double gainLevelY(double gain, const QRectF& box) {
  const double v = gain >= -60 ? 1 - (std::min(gain, 12.0) + 60) / 72 : 1;
  return box.top() + 3 + v * (box.height() - 6);
}

// Draws all the bars of a waveform in one call with antialiasing off, since they are upright
// rectangles. The save and restore keep that hint from reaching the rounded shapes drawn
// afterwards.
void fillBars(QPainter& p, const std::vector<QRectF>& bars, const QColor& color) {
  if (bars.empty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawRects(bars.data(), int(bars.size()));
  p.restore();
}

void TileDrawer::gainLine(const QRectF& box, double gain, bool sel) {
  QColor ink = k.ink;
  ink.setAlphaF(sel ? 0.75f : 0.28f);
  p.fillRect(QRectF(box.left() + 1, gainLevelY(gain, box) - 0.5, box.width() - 2, 1), ink);
}

// Darkens the corner above each fade line: the triangle's long side runs from the bottom corner up
// to the point on the top edge where the fade ends. Ramps of half a unit or less are left out. It
// changes pen and brush, and its callers run it inside the fillBody clip.
void TileDrawer::fadeRamps(const QRectF& box, double fadeIn, double fadeOut, bool handles) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgbF(0, 0, 0, k.dark ? 0.35f : 0.18f));
  if (fadeIn * zoom > 0.5)
    p.drawPolygon(QPolygonF({box.topLeft(), QPointF(box.left() + fadeIn * zoom, box.top()), box.bottomLeft()}));
  if (fadeOut * zoom > 0.5)
    p.drawPolygon(QPolygonF({box.topRight(), QPointF(box.right() - fadeOut * zoom, box.top()), box.bottomRight()}));
  if (!handles) return;
  p.setBrush(k.ink);
  p.setPen(QPen(k.audio, 1));
  // The handle sits where the fade ends but at least 5 from the edge, so a fade of length zero
  // still shows a whole handle. A fade of 0.2 s at zoom 10 ends at 2, and its handle is drawn at
  // 5.
  p.drawEllipse(QPointF(box.left() + std::max(fadeIn * zoom, 5.0), box.top() + 5), 4, 4);
  p.drawEllipse(QPointF(box.right() - std::max(fadeOut * zoom, 5.0), box.top() + 5), 4, 4);
}

// Paints from back to front, so the order of the calls decides what covers what: bands and ruler,
// then the lanes, then the tags and marks that lie over several lanes, and the in/out shade last.
// The entries of tops match lanes_ by index.
void TimelineCanvas::drawTile(QPainter& p, const QRectF& tile) {
  drawnState_ = drawnStateKey();
  TileDrawer d{*this, p, tile, doc_, colors_, doc_.zoom()};
  const std::vector<double> tops = laneTops();
  // Tints every second lane, starting with the first, and includes the gap below it so that the
  // bands join without a strip between them.
  for (size_t i = 0; i < lanes_.size(); i += 2)
    p.fillRect(QRectF(tile.left(), tops[i], tile.width(), lanes_[i].height + kLaneGap), colors_.lane);
  std::vector<std::pair<const char*, double>> stages;
  double stamp = monotonic();
  // Books the milliseconds since the previous stage ended under the given label, then restarts the
  // stamp. A stage must therefore be called right after the work it names, or that time is counted
  // under the next label.
  const auto stage = [&](const char* label) {
    const double t = monotonic();
    stages.emplace_back(label, (t - stamp) * 1000);
    stamp = t;
  };
  d.ruler();
  stage("cetvel");
  using K = TimelineLane::Kind;
  for (size_t i = 0; i < lanes_.size(); ++i) {
    const TimelineLane& lane = lanes_[i];
    const double y = tops[i] + 3, h = lane.height;
    switch (lane.kind) {
      case K::moments: d.moments(y); stage("anlar"); break;
      case K::looks: break;  // looks are drawn as tags on their hosts
      case K::titles: d.titles(y, h); stage("yazı"); break;
      case K::captions: d.captions(y, h); stage("altyazı"); break;
      case K::overlays: d.overlays(y, h); stage("üst iz"); break;
      case K::scenes: d.scenes(y, h); d.transitions(y, h); stage("sahne"); break;
      case K::music: d.music(y); stage("müzik"); break;
      case K::audio: d.audioLane(lane.audioID, y, h); stage("ses"); break;
    }
  }
  // Tags go on after every lane is done, because their hosts are the scene and overlay boxes and
  // would otherwise paint over them.
  d.lookTags();
  stage("görünüm");
  d.blackScreen(tops);
  d.anchors(tops);
  d.motionKeys(tops);
  // One stage over 50 ms is enough to log the tile, and the line then lists all stages so they can
  // be compared. The break keeps it to one line per tile. The three calls just above come after
  // the last stage and aren't measured.
  for (const auto& s : stages)
    if (s.second > 50) {
      QStringList parts;
      for (const auto& e : stages) parts << QString::asprintf("%s %.0f", e.first, e.second);
      logLine(QStringLiteral("[düzenleyici] yavaş döşeme: ") + parts.join(QStringLiteral(" · ")));
      break;
    }
  // The shade needs both points, with out after in. The edge lines are 1 wide and lie inside the
  // shaded span, so they mark the exact limits without widening it.
  const auto in = doc_.inPoint(), out = doc_.outPoint();
  if (in && out && *out > *in) {
    const QRectF shade(d.x(*in), 0, (*out - *in) * d.zoom, tile.height());
    if (shade.intersects(tile)) {
      QColor ink = colors_.ink;
      ink.setAlphaF(0.08f);
      p.fillRect(shade, ink);
      ink.setAlphaF(0.5f);
      p.fillRect(QRectF(shade.left(), 0, 1, tile.height()), ink);
      p.fillRect(QRectF(shade.right() - 1, 0, 1, tile.height()), ink);
    }
  }
}

// Picks the spacing from the zoom and draws a labelled major mark at every fifth minor one. Marks
// stop at the end of the document, so an empty range draws nothing.
void TileDrawer::ruler() {
  static constexpr double kSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
  double major = 7200;
  // Takes the smallest step at least 80 wide, which leaves room for its label. At zoom 10 a step
  // of 5 s is 50 and too narrow, so major becomes 10 s and minor 2 s. If even an hour is too
  // narrow, 7200 stays.
  for (double s : kSteps)
    if (s * zoom >= 80) {
      major = s;
      break;
    }
  const double minor = major / 5;
  // Starts on a multiple of minor, one mark further left than the tile needs and not before 0.
  // Counting from multiples keeps the marks at the same times in every tile.
  const double first = std::max(std::floor(((tile.left() - kPad) / zoom) / minor) * minor - minor, 0.0);
  const double last = std::min((tile.right() - kPad) / zoom + major, doc.duration());
  if (last < first) return;
  QColor minorColor = k.tertiary;
  minorColor.setAlphaF(minorColor.alphaF() * 0.7f);
  p.setFont(k.rulerFont);
  p.setPen(k.rulerColor);
  const QFontMetricsF fm(k.rulerFont);
  for (long long n = 0;; ++n) {
    // Each time is worked out from n instead of adding minor repeatedly, so rounding errors don't
    // pile up over a long ruler. The small tolerance below keeps a mark that falls exactly on the
    // end.
    const double t = first + double(n) * minor;
    if (t > last + 1e-9) break;
    const double xt = x(t);
    // Floating point may leave a major mark slightly off a whole multiple, so it is compared with
    // the nearest one within a thousandth of a step.
    if (std::abs(t / major - std::round(t / major)) < 0.001) {
      p.fillRect(QRectF(xt, 22, 1, 8), k.secondary);
      const long long s = std::llround(t);
      // Hours appear from 3600 s on: 300 gives 05:00 and 3900 gives 1:05:00.
      const QString text = s < 3600 ? QString::asprintf("%02lld:%02lld", s / 60, s % 60)
                                    : QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
      gfx::drawDigitText(p, QRectF(xt + 4, 5, 80, fm.height()), Qt::AlignLeft | Qt::AlignTop, text);
    } else {
      p.fillRect(QRectF(xt, 26, 1, 4), minorColor);
    }
  }
}

// Works in three passes over the visible boxes: fills and thumbnails, one shared shade, then names
// and outlines. Keeping the passes apart puts the text and borders on top of the shade.
void TileDrawer::scenes(double y, double h) {
  const auto& clips = doc.timeline().clips;
  const auto [i0, i1] = clipsIn(tile.left(), tile.right());
  std::vector<std::pair<const EditorClip*, QRectF>> boxes;
  const TimelineGeometry live = geo();
  // clipsIn searched the stored start times, while these boxes come from the live geometry, so
  // each one is tested again before it is kept.
  for (size_t i = i0; i <= i1 && i < clips.size(); ++i) {
    const QRectF box = live.clipBox(clips[i], y, h);
    if (meets(box)) boxes.emplace_back(&clips[i], box);
  }
  const double scale = c.renderScale();
  const double aspect = c.thumbAspect();
  for (const auto& [clip, box] : boxes) {
    fillBody(box, k.scene);
    std::optional<EditorEdit::MediaItem> item;
    if (clip->media) item = doc.mediaItem(*clip->media);
    if (item && item->image.value_or(false)) {
      photoStrip(item->id, item->path, box);
    } else {
      // A clip without media takes its frames from the canvas's own thumbs_, one with media from
      // the cache of its media item. If the item can't be found there is no source and the clip
      // shows its plain fill.
      EditorThumbs* thumbs = !clip->media ? c.thumbs_.get() : (item ? c.thumbsFor(item->id) : nullptr);
      if (thumbs) {
        // Rounds the cell width to whole device pixels, so neighbouring thumbnails meet without a
        // blurred seam. With h 60, scale 2 and aspect 1.5 a cell is 180 pixels, or 90 units.
        const double cell = std::round(h * scale * aspect) / scale;
        const auto [a2, b2] = live.liveSourceRange(*clip);
        // k0 and k1 limit the loop to the cells that reach the tile. They are counted from the
        // clip's left edge, not the tile's, so every tile cuts the clip into the same cells.
        const long long k0 = std::max(0LL, (long long)std::floor((tile.left() - box.left()) / cell));
        const long long k1 = (long long)std::ceil((std::min(tile.right(), box.right()) - box.left()) / cell);
        QPointer<TimelineCanvas> self(&c);
        for (long long n = k0; n <= k1; ++n) {
          // Seconds of source covered by one cell. A cell of 100 at zoom 50 spans 2 s of timeline,
          // which at rate 2 is 4 s of source.
          const double u = cell / zoom * clip->rate;
          // Stops once a cell would begin at or past the source end. Cell 0 is exempt, so even a
          // very short clip gets a picture.
          if (n > 0 && b2 <= a2 + double(n) * u) break;
          // Normally the middle of the cell. When the range is shorter than a cell, the middle of
          // the range is smaller and wins: with a2 = 10, b2 = 12 and u = 4 the cell's middle is
          // 12, so 11 is used. The first term keeps the time just before the end.
          const double t = std::min({b2 - 0.001, a2 + (double(n) + 0.5) * u, (a2 + b2) / 2 + double(n) * u});
          // The callback may run after the canvas is gone, so it holds a QPointer and tests it
          // inside the main-thread call, where the canvas is then used.
          const auto img = thumbs->image(t, [self](int64_t key) {
            onMain([self, key] {
              if (self) self->thumbnailArrived(key);
            });
          });
          if (img) {
            // Snaps the corner to device pixels and draws the image at its pixel size divided by
            // the scale, so one image pixel lands on one device pixel.
            const QPointF at(std::round((box.left() + double(n) * cell) * scale) / scale,
                             std::round(box.top() * scale) / scale);
            p.drawImage(QRectF(at, QSizeF(img->width() / scale, img->height() / scale)), *img);
          } else {
            // A cell with no image yet stays in the fill colour, and its key is noted in missing_
            // for when the thumbnail arrives.
            c.missing_.insert(thumbs->keyFor(t));
          }
        }
      }
    }
    // Ends the save and clip that fillBody opened for this clip.
    p.restore();
  }
  // Shades all clips with one gradient, clipped to the union of their rounded boxes, instead of
  // one fill per clip. It covers the upper half of the lane.
  if (!boxes.empty()) {
    p.save();
    QPainterPath all;
    for (const auto& b : boxes) {
      const double r = radius(b.second.width(), b.second.height(), 5);
      all.addRoundedRect(b.second, r, r);
    }
    p.setClipPath(all, Qt::IntersectClip);
    QLinearGradient g(0, y, 0, y + h / 2);
    g.setColorAt(0, k.shadeTop);
    g.setColorAt(1, k.shadeBottom);
    p.fillRect(QRectF(tile.left(), y, tile.width(), h / 2), g);
    p.restore();
  }
  for (const auto& [clip, box] : boxes) {
    if (box.width() > 30) {
      p.save();
      p.setClipRect(box, Qt::IntersectClip);
      QString name;
      if (clip->media) {
        if (const auto item = doc.mediaItem(*clip->media)) name = item->name;
      } else if (clip->segment >= 0 && size_t(clip->segment) < doc.segments().size()) {
        name = doc.segments()[size_t(clip->segment)].name;
      }
      if (clip->rate != 1) name += QStringLiteral("  ") + speedText(clip->rate);
      // The name stands between the transitions at the clip's ends, whose
      // marks are drawn over the clips and hid its first letters.
      double left = box.left() + 8, right = box.right() - 7;
      if (const auto in = live.transitionBox(*clip, box.top(), box.height())) left = std::max(left, in->right() + 6);
      // The index comes from pointer arithmetic, which works because the stored pointers point
      // into clips. The next clip's transition is centred on the join, so it limits this name on
      // the right.
      const size_t at = size_t(clip - clips.data());
      if (at + 1 < clips.size())
        if (const auto out = live.transitionBox(clips[at + 1], box.top(), box.height())) right = std::min(right, out->left() - 6);
      if (right - left > 12) label(QRectF(left, box.top() + 4, right - left, 14), name, k.sceneFont, k.sceneColor);
      p.restore();
    }
    if (selected(EditorItem::clip(clip->id))) {
      selectionOutline(box);
      edgeGrips(box);
    } else {
      hairline(box, QColor::fromRgbF(1, 1, 1, 0.08f));
    }
  }
}

// Repeats one still along the box, cell by cell. It draws under the clip set by the caller's
// fillBody and leaves the fill visible when there is no poster.
void TileDrawer::photoStrip(const QUuid& media, const QString& path, const QRectF& box) {
  const auto poster = c.photoPoster(media, path);
  if (!poster || poster->isNull()) return;
  const double scale = c.renderScale();
  // The lower limit of 8 keeps the divisions below finite and the number of cells bounded for very
  // flat boxes.
  const double cell = std::max(8.0, c.thumbAspect() * box.height());
  const long long k0 = std::max(0LL, (long long)std::floor((tile.left() - box.left()) / cell));
  const long long k1 = (long long)std::ceil((std::min(tile.right(), box.right()) - box.left()) / cell);
  for (long long n = k0; n <= k1; ++n) {
    const double cx = std::round((box.left() + double(n) * cell) * scale) / scale;
    const QRectF cellRect(cx, box.top(), cell, box.height());
    p.save();
    p.setClipRect(cellRect, Qt::IntersectClip);
    // Scales the poster to cover the cell and centres it, so the overflow is cropped evenly. A 400
    // by 300 poster in a 100 by 60 cell becomes 100 by 75 and loses 7.5 at the top and at the
    // bottom.
    const QSizeF size = QSizeF(poster->size()).scaled(cellRect.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(cellRect.center() - QPointF(size.width() / 2, size.height() / 2), size), *poster);
    p.restore();
  }
}

// Box of the transition into this clip, centred on the clip's start. The first clip has nothing
// before it and gets none. The width is at least 18: 0.5 s at zoom 20 is 10, so the box runs from
// 9 before the start to 9 after it.
std::optional<QRectF> transitionRect(const EditorClip& clip, double top, double height, double zoom) {
  if (clip.index == 0 || !clip.transition) return std::nullopt;
  const double cx = kPad + clip.ds * zoom;
  const double w = std::max(clip.transition->duration * zoom, 18.0);
  return QRectF(cx - w / 2, top + 7, w, height - 14);
}

void TileDrawer::transitions(double y, double h) {
  const auto& clips = doc.timeline().clips;
  const auto [i0, i1] = clipsIn(tile.left(), tile.right());
  const TimelineGeometry live = geo();
  for (size_t i = i0; i <= i1 && i < clips.size(); ++i) {
    const auto box = live.transitionBox(clips[i], y, h);
    if (!box || !meets(*box)) continue;
    const double r = radius(box->width(), box->height(), 5);
    p.setPen(Qt::NoPen);
    p.setBrush(k.transitionFill);
    p.drawRoundedRect(*box, r, r);
    const QPointF m = box->center();
    QColor text = k.text;
    text.setAlphaF(0.85f);
    p.setBrush(text);
    // Two triangles pointing at each other and meeting in the centre of the mark.
    p.drawPolygon(QPolygonF({m + QPointF(-5.5, -5.5), m, m + QPointF(-5.5, 5.5)}));
    p.drawPolygon(QPolygonF({m + QPointF(5.5, -5.5), m, m + QPointF(5.5, 5.5)}));
    if (selected(EditorItem::transition(clips[i].id))) {
      selectionOutline(*box);
      edgeGrips(*box);
    } else {
      QColor ink = k.ink;
      ink.setAlphaF(0.18f);
      hairline(*box, ink);
    }
  }
}

// Overlays may overlap in time and lie in several rows, so all of them are tested against the tile
// instead of using clipsIn. The lookups that can fail come before fillBody, so its save is always
// matched by the restore further down.
void TileDrawer::overlays(double y, double h) {
  const EditorTimeline& tl = doc.timeline();
  const double scale = c.renderScale();
  const TimelineGeometry live = geo();
  for (const EditorAttached& row : tl.overlayClips) {
    const QRectF box = live.overlayBox(row, y, h);
    if (!meets(box)) continue;
    const auto ov = doc.overlayItem(row.item);
    if (!ov) continue;
    const auto item = doc.mediaItem(ov->media);
    if (!item) continue;
    fillBody(box, k.overlay);
    if (item->image.value_or(false)) {
      photoStrip(item->id, item->path, box);
    } else if (EditorThumbs* thumbs = c.thumbsFor(item->id)) {
      const double cell = std::max(8.0, c.thumbAspect() * box.height());
      // A missing speed counts as 1. The clamp is the same one used for the speed shown in the
      // name, so label and frames agree.
      const double s = std::clamp(ov->speed.value_or(1), 0.1, 8.0);
      const long long k0 = std::max(0LL, (long long)std::floor((tile.left() - box.left()) / cell));
      const long long k1 = (long long)std::ceil((std::min(tile.right(), box.right()) - box.left()) / cell);
      QPointer<TimelineCanvas> self(&c);
      for (long long n = k0; n <= k1; ++n) {
        const double u = cell / zoom * s;
        if (n > 0 && ov->b <= ov->a + double(n) * u) break;
        // Source time at the middle of the cell: the distance in timeline seconds times the speed,
        // counted from ov->a and kept just before ov->b.
        const double t = std::min(ov->b - 0.001, ov->a + (double(n) * cell + cell / 2) / zoom * s);
        const auto img = thumbs->image(t, [self](int64_t key) {
          onMain([self, key] {
            if (self) self->thumbnailArrived(key);
          });
        });
        if (!img) {
          c.missing_.insert(thumbs->keyFor(t));
          continue;
        }
        const QRectF cellRect(std::round((box.left() + double(n) * cell) * scale) / scale, box.top(), cell,
                              box.height());
        p.save();
        p.setClipRect(cellRect, Qt::IntersectClip);
        // Overlay rows can be lower than the scene lane the thumbnails suit, so the image is
        // scaled to cover its cell and cropped evenly.
        const QSizeF size = QSizeF(img->size()).scaled(cellRect.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(cellRect.center() - QPointF(size.width() / 2, size.height() / 2), size), *img);
        p.restore();
      }
    }
    QLinearGradient g(0, box.top(), 0, box.top() + box.height() * 0.6);
    g.setColorAt(0, k.shadeTop);
    g.setColorAt(1, k.shadeBottom);
    p.fillRect(box, g);
    if (box.width() > 30) {
      QString name = item->name;
      if (ov->speed && *ov->speed != 1)
        name += QStringLiteral("  ") + speedText(std::clamp(*ov->speed, 0.1, 8.0));
      const double lx = box.left() + 7;
      label(QRectF(lx, box.top() + 3, box.right() - 6 - lx, 14), name, k.sceneFont, k.sceneColor);
      // The crossed-out speaker appears just for overlays that have sound to mute.
      if (ov->mix.muted && item->hasAudio)
        if (const auto img = symbolImage(QStringLiteral("speaker.slash.fill"), QColor(Qt::white), 8.5))
          p.drawImage(QRectF(QPointF(box.right() - 6 - img->width() / 2.0, box.bottom() - 4 - img->height() / 2.0),
                             QSizeF(img->width() / 2.0, img->height() / 2.0)),
                      *img);
    }
    p.restore();
    if (selected(EditorItem::overlay(row.item))) {
      selectionOutline(box);
      edgeGrips(box);
    } else {
      hairline(box, QColor::fromRgbF(1, 1, 1, 0.08f));
    }
  }
}

// Draws one audio lane as one box per clip, with bars from the peak list of the matching file.
// Clips that can't contribute to this lane leave a gap.
void TileDrawer::audioLane(const QString& id, double y, double h) {
  // The list is kept in a local because the iterator lane points into it and is read throughout
  // the loop.
  const std::vector<EditorAudioLane> lanes = doc.audioLanes();
  const auto lane = std::find_if(lanes.begin(), lanes.end(), [&](const EditorAudioLane& l) { return l.id == id; });
  if (lane == lanes.end()) return;
  const EditorEdit::LaneMix laneMix = doc.edit().lanes.value(id);
  const bool clipLane = id == kClipLane;
  const auto& clips = doc.timeline().clips;
  const auto [i0, i1] = clipsIn(tile.left(), tile.right());
  for (size_t i = i0; i <= i1 && i < clips.size(); ++i) {
    const EditorClip& clip = clips[i];
    const std::vector<float>* peaks = nullptr;
    double offset = 0, clock = 0;
    // The two kinds of lane complement each other: the clip lane shows clips with media that has
    // audio, and the other lanes show clips without media. The peaks pointer refers to data owned
    // by c.peaks_, so that table must not change while the lane is drawn.
    if (clipLane) {
      if (!clip.media) continue;
      const auto item = doc.mediaItem(*clip.media);
      if (!item || !item->hasAudio) continue;
      if (auto f = c.peaks_.constFind(item->path); f != c.peaks_.constEnd() && *f) peaks = f->get();
    } else {
      if (clip.media) continue;
      if (auto f = c.peaks_.constFind(lane->file); f != c.peaks_.constEnd() && *f) peaks = f->get();
      // Shifts from the clip's source time to the time within the lane's file: offset is added and
      // clock subtracted. The clip lane leaves both at 0.
      offset = doc.clockStart();
      clock = lane->clock;
    }
    const TimelineGeometry live = geo();
    const QRectF box = live.clipBox(clip, y, h);
    if (!meets(box)) continue;
    const EditorEdit::AudioMix mix = live.liveAudioMix(clip.id, id);
    const bool sel = selected(EditorItem::audio(clip.id, id));
    // Muting the lane or the clip alone is enough to dim the box and drop its waveform.
    const bool dim = laneMix.muted || mix.muted;
    if (dim) {
      QColor fill = k.audio;
      fill.setAlphaF(fill.alphaF() * 0.45f);
      fillBody(box, fill);
    } else {
      fillBody(box, k.audio);
      if (peaks && !peaks->empty()) {
        // Lane and clip gain are in dB, so they are added before the conversion to a factor. The
        // cap of 1.6 stops loud settings from turning the wave into a block: 6 dB would be about 2
        // and becomes 1.6.
        const float g = std::min(1.6f, std::pow(10.0f, float(laneMix.gain + mix.gain) / 20.0f));
        const double hh = box.height() / 2 - 3, mid = box.center().y();
        std::vector<QRectF> bars;
        const long long count = (long long)peaks->size();
        // One bar every 2.5 with a width of 1.4. The loop starts and ends up to 3 outside the tile
        // so bars lying across its edge are drawn too.
        for (double px = std::max(box.left(), tile.left() - 3); px < std::min(tile.right() + 3, box.right());
             px += 2.5) {
          const double t = (px - kPad) / zoom, l = t - clip.ds, s = clip.rate * l + clip.a;
          // Peaks are stored 20 to the second. With s = 12.5, offset 3 and clock 1 the file time
          // is 14.5 s, which is entry 290.
          long long b0 = (long long)std::floor((s + offset - clock) * 20);
          // The end comes from the time at the next bar and is at least one entry on. At rate 1
          // and zoom 100 a bar spans 0.025 s, half an entry, and would otherwise often be empty.
          long long b1 = std::max((long long)std::floor(((2.5 / zoom + l) * clip.rate + clip.a + offset - clock) * 20),
                                  b0 + 1);
          // Clamping to the list comes after the minimum of one entry, so bars before the start or
          // past the end of the file end up empty and are skipped.
          b0 = std::max(b0, 0LL);
          b1 = std::min(b1, count);
          if (b1 <= b0) continue;
          float peak = 0;
          for (long long b = b0; b < b1; ++b) peak = std::max(peak, (*peaks)[size_t(b)]);
          // The wave follows the fades linearly: half a second into a 2 s fade-in the factor is a
          // quarter. Where both fades overlap they multiply.
          double f = g * ((mix.fadeIn > 0 && l > 0 && l < mix.fadeIn) ? l / mix.fadeIn : 1);
          if (mix.fadeOut > 0 && clip.de - t < mix.fadeOut) f *= std::max(0.0, clip.de - t) / mix.fadeOut;
          const double bh = std::min(peak * f * hh, hh);
          // The bar is mirrored around the middle line. Its minimum height of 0.6 keeps silence
          // visible as a thin dotted line.
          bars.emplace_back(px, mid - bh, 1.4, std::max(0.6, 2 * bh));
        }
        fillBars(p, bars, k.wave);
      }
    }
    fadeRamps(box, mix.fadeIn, mix.fadeOut, sel);
    p.restore();
    // The gain line and the outlines come after the restore, so the rounded clip of the body
    // doesn't cut them.
    gainLine(box, mix.gain, sel);
    if (dim && box.width() > 24)
      if (const auto img = symbolImage(QStringLiteral("speaker.slash.fill"), k.secondary, 10))
        p.drawImage(QRectF(QPointF(box.left() + 6, box.center().y() - img->height() / 4.0),
                           QSizeF(img->width() / 2.0, img->height() / 2.0)),
                    *img);
    if (sel)
      selectionOutline(box);
    else
      hairline(box, k.hairline);
  }
}

}  // namespace pellavo
