/*
 * Finds what lies under a point by trying targets in a fixed order and returning at the first
 * match: the ruler, the look tags under the select tool, then the boxes of the one lane whose band
 * holds the point. hitAt takes lane positions from laneTops and boxes from the geometry. Within a
 * box, small helpers choose between body, edge and fade handle. The hit carries a copy of the
 * matched payload, and item() turns kind and payload into a selection item.
 */
#include "editor/timeline/TimelineHit.h"

#include "editor/timeline/TimelineDrag.h"
#include "editor/timeline/TimelineDrawing.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

using namespace timeline;
using K = TimelineHit::Kind;

// The kind decides which payload field is read, so the two must agree, as hitAt leaves them.
// Edges, fades and gain lines map to the same item as their body, and a transition is identified
// by the id of the clip stored with it.
std::optional<EditorItem> TimelineHit::item() const {
  switch (kind) {
    case K::moment: return EditorItem::moment(moment.key);
    case K::look: return EditorItem::look(look.item);
    case K::clip:
    case K::clipEdge: return EditorItem::clip(clip.id);
    case K::transition:
    case K::transitionEdge: return EditorItem::transition(clip.id);
    case K::audio:
    case K::audioFade:
    case K::audioGain: return EditorItem::audio(clip.id, lane);
    case K::music:
    case K::musicEdge:
    case K::musicFade:
    case K::musicGain: return EditorItem::music(music.id);
    case K::overlay:
    case K::overlayEdge: return EditorItem::overlay(row.item);
    case K::title:
    case K::titleEdge: return EditorItem::title(row.item);
    case K::caption:
    case K::captionEdge: return EditorItem::caption(caption.first);
    case K::ruler:
    case K::empty: return std::nullopt;
  }
  // The switch has no default, so a compiler can warn when a new kind is left out; this line
  // covers a value outside the enum.
  return std::nullopt;
}

namespace {

// Which zone of a box the point is in: -1 leading edge, 1 trailing edge, 0 body.
int edgeZone(const QRectF& r, double x, double e, double minWidth, bool select) {
  // A box of minWidth or less is all body, so a short item can still be grabbed whole. With e 6
  // and minWidth 18, a wider box keeps more than 6 points of body between its edges.
  if (!select || !(r.width() > minWidth)) return 0;
  if (x < r.left() + e) return -1;
  if (x > r.right() - e) return 1;
  return 0;
}

bool inside(const QRectF& r, QPointF p) {
  // Right and bottom are excluded, so a point on the border shared by two touching boxes belongs
  // to just one of them.
  return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// The fade handle under the point of a selected audio or music box: -1 in, 1 out, 0 none.
int fadeHandle(const QRectF& r, QPointF p, double fadeIn, double fadeOut, double zoom) {
  if (!(p.y() < r.top() + 11)) return 0;
  // Each handle sits where its fade ends but at least 5 points inside the box, so a zero fade can
  // still be grabbed. A fade-in of 0.5 at zoom 40 puts it 20 points from the left. Where the two
  // handles overlap, the fade-in wins because it is tested first.
  const double hIn = r.left() + std::max(fadeIn * zoom, 5.0), hOut = r.right() - std::max(fadeOut * zoom, 5.0);
  if (std::abs(p.x() - hIn) < 7) return -1;
  if (std::abs(p.x() - hOut) < 7) return 1;
  return 0;
}

}  // namespace

TimelineHit hitAt(const TimelineGeometry& geo, QPointF p, const QFont& tagFont) {
  TimelineHit hit;
  const EditorDocument& doc = geo.doc;
  const EditorTimeline& tl = doc.timeline();
  const double x = p.x(), y = p.y(), z = geo.zoom();
  const bool select = doc.tool() == EditorDocument::Tool::select;
  if (y < kRulerH) {
    hit.kind = K::ruler;
    return hit;
  }
  if (select)
    for (const LookTag& tag : lookTags(doc, geo.lanes, tagFont, z, x - 1, x + 1)) {
      // A null pill must be skipped before the box is grown, or the margins would turn it into a 4
      // by 6 point target.
      if (tag.pill.isNull()) continue;
      if (inside(tag.pill.adjusted(-2, -3, 2, 3), p)) {
        hit.kind = K::look;
        hit.look = tag.look;
        return hit;
      }
    }
  const std::vector<double> tops = laneTops(geo.lanes);
  std::optional<size_t> lane;
  // A band includes the gap below its lane, so bands meet without holes. A first lane of height 54
  // owns y from 30 up to 90, while its boxes start at 33.
  for (size_t k = 0; k < geo.lanes.size(); ++k)
    if (tops[k] <= y && y < tops[k] + geo.lanes[k].height + kLaneGap) {
      lane = k;
      break;
    }
  if (!lane) return hit;
  const TimelineLane& L = geo.lanes[*lane];
  const double top = tops[*lane] + 3, h = L.height;
  using LK = TimelineLane::Kind;
  switch (L.kind) {
    case LK::moments:
      // Walked backwards so that the later entry wins where boxes overlap; titles, captions,
      // overlays and music do the same.
      for (auto it = tl.momentClips.rbegin(); it != tl.momentClips.rend(); ++it)
        if (inside(geo.momentBox(*it, top), p)) {
          hit.kind = K::moment;
          hit.moment = *it;
          return hit;
        }
      break;
    case LK::looks: break;
    case LK::titles:
      for (auto it = tl.titleClips.rbegin(); it != tl.titleClips.rend(); ++it) {
        const QRectF r = geo.titleBox(*it, top, h);
        if (!inside(r, p)) continue;
        const int zone = edgeZone(r, x, 6, 18, select);
        hit.kind = zone ? K::titleEdge : K::title;
        hit.leading = zone < 0;
        hit.row = *it;
        return hit;
      }
      break;
    case LK::captions: {
      // Held in a local so that rbegin and rend come from the same container.
      const auto lines = doc.captionBlocks();
      for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const QRectF r = geo.captionBox(*it, top, h);
        if (!inside(r, p)) continue;
        const int zone = edgeZone(r, x, 6, 18, select);
        hit.kind = zone ? K::captionEdge : K::caption;
        hit.leading = zone < 0;
        hit.caption = *it;
        return hit;
      }
      break;
    }
    case LK::overlays:
      for (auto it = tl.overlayClips.rbegin(); it != tl.overlayClips.rend(); ++it) {
        const QRectF r = geo.overlayBox(*it, top, h);
        if (!inside(r, p)) continue;
        const int zone = edgeZone(r, x, 7, 20, select);
        hit.kind = zone ? K::overlayEdge : K::overlay;
        hit.leading = zone < 0;
        hit.row = *it;
        return hit;
      }
      break;
    case LK::scenes: {
      const auto [i0, i1] = geo.clipsNear(x - 1, x + 1);
      for (size_t i = i0; i <= i1 && i < tl.clips.size(); ++i) {
        // Transitions get a full pass before the clips, so a transition wins over a clip box at
        // the same point. The 3 extra points a side make a narrow one easier to hit.
        const auto box = geo.transitionBox(tl.clips[i], top, h);
        if (!box || !inside(box->adjusted(-3, 0, 3, 0), p)) continue;
        hit.clip = tl.clips[i];
        hit.kind = K::transition;
        // Edges exist only above 22 points of width, which leaves more than 12 of body between two
        // 5-point edges.
        if (box->width() > 22) {
          if (x < box->left() + 5) {
            hit.kind = K::transitionEdge;
            hit.leading = true;
          } else if (x > box->right() - 5) {
            hit.kind = K::transitionEdge;
          }
        }
        return hit;
      }
      for (size_t i = i0; i <= i1 && i < tl.clips.size(); ++i) {
        const QRectF r = geo.clipBox(tl.clips[i], top, h);
        if (!inside(r, p)) continue;
        const int zone = edgeZone(r, x, 7, 20, select);
        hit.kind = zone ? K::clipEdge : K::clip;
        hit.leading = zone < 0;
        hit.clip = tl.clips[i];
        return hit;
      }
      break;
    }
    case LK::music:
      for (auto it = doc.edit().music.rbegin(); it != doc.edit().music.rend(); ++it) {
        const QRectF r = geo.musicBox(*it, top);
        if (!inside(r, p)) continue;
        hit.music = *it;
        // Fades and gain are tested against the live mix, while the hit keeps the stored item.
        const EditorEdit::MusicItem live = geo.liveMusic(*it);
        if (doc.selection().contains(EditorItem::music(it->id)))
          if (const int f = fadeHandle(r, p, live.mix.fadeIn, live.mix.fadeOut, z)) {
            hit.kind = K::musicFade;
            hit.leading = f < 0;
            return hit;
          }
        // The gain line is tested before the edges, so within 4 points of it a press near the
        // box's end is a gain hit, not an edge hit.
        if (std::abs(y - gainLevelY(live.mix.gain, r)) < 4) {
          hit.kind = K::musicGain;
          return hit;
        }
        const int zone = edgeZone(r, x, 6, 20, select);
        hit.kind = zone ? K::musicEdge : K::music;
        hit.leading = zone < 0;
        return hit;
      }
      break;
    case LK::audio: {
      const bool clipLane = L.audioID == kClipLane;
      const auto [i0, i1] = geo.clipsNear(x - 1, x + 1);
      for (size_t i = i0; i <= i1 && i < tl.clips.size(); ++i) {
        const EditorClip& c = tl.clips[i];
        // The clip lane takes clips whose media has audio; the other audio lanes take clips
        // without media. A skipped clip leaves the point empty.
        if (clipLane) {
          if (!c.media) continue;
          const auto item = doc.mediaItem(*c.media);
          if (!item || !item->hasAudio) continue;
        } else if (c.media) {
          continue;
        }
        const QRectF r = geo.clipBox(c, top, h);
        if (!inside(r, p)) continue;
        hit.clip = c;
        hit.lane = L.audioID;
        const EditorEdit::AudioMix mix = geo.liveAudioMix(c.id, L.audioID);
        if (doc.selection().contains(EditorItem::audio(c.id, L.audioID)))
          if (const int f = fadeHandle(r, p, mix.fadeIn, mix.fadeOut, z)) {
            hit.kind = K::audioFade;
            hit.leading = f < 0;
            return hit;
          }
        hit.kind = std::abs(y - gainLevelY(mix.gain, r)) < 4 ? K::audioGain : K::audio;
        return hit;
      }
      break;
    }
  }
  // Reached when no box matched; the hit is still empty, with its payload untouched.
  return hit;
}

}  // namespace pellavo
