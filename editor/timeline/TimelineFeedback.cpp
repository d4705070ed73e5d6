// The feedback a drag shows without touching the edit: the ghost of a moved
// clip with the dimmed hole and the drop marker, the snap line and readout,
// the gain line and bubble, the marquee; their painting; and the diagnostic
// hooks that drive them without a mouse.

#include "editor/document/EditorDocument.h"
#include "editor/timeline/TimelineEditing.h"
#include "platform/gfx/UiFont.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pellavo {

using namespace timeline;
using LK = TimelineLane::Kind;

namespace {
// Fills the layers in fb_ from the running drag and paints them in two passes, one under the
// playhead and one over it. updateClipMove and overlaySink also decide where a drop would land, by
// setting the lift time, reorder target or sink target in the canvas's drag state. showReadout
// draws the snap line from that state as well, so snapAt has to be settled before it is called.
// Layer frames are in canvas points and the painters subtract the scroll offset; the ghost's label
// is the exception, placed relative to the ghost.
QFont readoutFont() { return gfx::uiFont(10.5, gfx::UiWeight::semibold); }
QColor alpha(QColor c, double a) {
  c.setAlphaF(float(a));
  return c;
}
}  // namespace

// Draws the clip's picture with the canvas's own tile drawing, at the screen's scale. An empty
// size or a failed allocation gives a null image, for which updateClipMove shows the label
// instead.
QImage TimelineEditing::clipGhostImage(const QRectF& box, double top, double height) const {
  const double scale = canvas_.renderScale();
  // The width is capped at 6000 points, so at scale 2 the image is at most 12000 pixels wide.
  const int w = int(std::ceil(std::min(box.width(), 6000.0) * scale)), h = int(std::ceil(height * scale));
  if (w <= 0 || h <= 0) return {};
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  if (img.isNull()) return {};
  // Set before the painter begins, so that the drawing below works in points and not in pixels.
  img.setDevicePixelRatio(scale);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Brings the box's corner to the image's origin; drawTile paints in canvas points. It covers the
  // whole view height, and the clip keeps just this lane.
  p.translate(-box.left(), -top);
  const QRectF clip(box.left(), top, std::min(box.width(), 6000.0), height);
  p.setClipRect(clip);
  canvas_.drawTile(p, QRectF(clip.left(), 0, clip.width(), canvas_.viewHeight()));
  return img;
}

// Decides between lifting the clip out of the lane and moving it to another slot, then lays out
// ghost, label, dimmer and drop marker to match. liftAt and reorderTarget exclude each other, and
// neither is set when the clip would stay where it is.
void TimelineEditing::updateClipMove(const EditorClip& clip, double dx, QPointF p) {
  TimelineDragState& s = st();
  const auto band = geo().laneFrame(LK::scenes);
  if (!band) return;
  const auto [top, h] = *band;
  const EditorTimeline& tl = doc_.timeline();
  const double z = zoom();
  const auto media = clip.media ? doc_.mediaItem(*clip.media) : std::nullopt;
  // Lifting needs the pointer more than 10 points above the lane, at least two clips, and media
  // with a picture.
  const bool lift = p.y() < top - 10 && tl.clips.size() >= 2 && media && (media->hasVideo || media->image.value_or(false));
  std::vector<double> bounds;
  // The starts of all clips and the end of the story: n clips give n + 1 slots, and slot k lies
  // before clip k.
  for (const EditorClip& c : tl.clips) bounds.push_back(c.ds);
  bounds.push_back(tl.storyEnd);
  size_t nearest = 0;
  for (size_t k = 1; k < bounds.size(); ++k)
    if (std::abs(kPad + bounds[k] * z - p.x()) < std::abs(kPad + bounds[nearest] * z - p.x())) nearest = k;
  if (lift) {
    s.reorderTarget.reset();
    s.liftAt = std::max(0.0, clip.ds + dx / z);
  } else {
    s.liftAt.reset();
    // Slots on either side of the clip change nothing. With starts 0, 4 and 9 and the end at 12,
    // the clip at index 1 gets no target near 4 or 9, but slot 0 near 0 and slot 3 near 12.
    if (int64_t(nearest) == clip.index || int64_t(nearest) == clip.index + 1) s.reorderTarget.reset();
    else s.reorderTarget = int64_t(nearest);
  }
  const QRectF box(kPad + clip.ds * z, top, std::max(3.0, (clip.de - clip.ds) * z - 1), h);
  // The image is made once per drag and then moved about. clearDragFeedback resets the id, so the
  // next drag draws it anew even for the same clip.
  if (fb_.ghostClip != clip.id) {
    const double minX = canvas_.visibleMinX();
    // A long clip is drawn just for the view and 300 points around it; if none of it is there, the
    // whole box is used.
    QRectF part = box.intersected(QRectF(minX - 300, top, canvas_.visibleWidth() + 600, h));
    if (part.isEmpty()) part = box;
    fb_.ghostClip = clip.id;
    fb_.ghostImage = clipGhostImage(part, top, h);
    fb_.ghostPart = part;
  }
  const TimelineColors& k = canvas_.colors();
  const double gw = std::max(fb_.ghostPart.width(), 24.0);
  const double gx = fb_.ghostPart.left() + dx;
  fb_.ghostLifted = lift;
  // Lifted, the ghost is a strip 34 high that ends 8 points above the lane and doesn't go left of
  // time zero. Otherwise it rides 3 points lower than the lane, at full height.
  fb_.ghost.frame = lift ? QRectF(std::max(gx, kPad), top - 42, gw, 34) : QRectF(gx, top + 3, gw, h);
  fb_.ghost.fill = k.scene;
  fb_.ghost.border = k.ink;
  fb_.ghost.borderWidth = 1.5;
  fb_.ghost.radius = 5;
  fb_.ghost.shown = true;
  fb_.ghostLabel.text = doc_.sourceTitle(clip);
  const double tw = std::ceil(QFontMetricsF(readoutFont()).horizontalAdvance(fb_.ghostLabel.text));
  // Relative to the ghost's corner; paintOverPlayhead moves it into place. The width stops at the
  // ghost's own less 12, and longer titles are elided there.
  fb_.ghostLabel.frame = QRectF(6, 5, std::min(tw + 12, std::max(0.0, gw - 12)), 15);
  fb_.ghostLabel.fill = QColor::fromRgbF(0, 0, 0, 0.5f);
  fb_.ghostLabel.textColor = Qt::white;
  fb_.ghostLabel.radius = 3;
  fb_.ghostLabel.shown = lift || fb_.ghostImage.isNull();
  // Covers the clip's resting place in full, not just the part drawn for the ghost.
  fb_.dimmer.frame = box;
  fb_.dimmer.fill = k.dark ? QColor::fromRgbF(0.07f, 0.07f, 0.07f, 0.72f) : QColor::fromRgbF(1, 1, 1, 0.72f);
  fb_.dimmer.radius = 5;
  fb_.dimmer.shown = true;
  fb_.dropMarker.shown = s.reorderTarget.has_value();
  if (s.reorderTarget) {
    fb_.dropMarker.frame = QRectF(kPad + bounds[size_t(*s.reorderTarget)] * z - 1.5, top - 4, 3, h + 8);
    fb_.dropMarker.fill = k.ink;
    fb_.dropMarker.radius = 1.5;
  }
}

// Once the pointer is more than 6 points below the top of the scenes lane, the overlay aims at the
// nearest slot between clips. Otherwise the target stays cleared and the readout shows the
// overlay's live start.
void TimelineEditing::overlaySink(QPointF p, double liveStart) {
  TimelineDragState& s = st();
  s.sinkTarget.reset();
  const auto band = geo().laneFrame(LK::scenes);
  if (band && p.y() > band->first + 6) {
    const EditorTimeline& tl = doc_.timeline();
    std::vector<double> bounds;
    for (const EditorClip& c : tl.clips) bounds.push_back(c.ds);
    bounds.push_back(tl.storyEnd);
    size_t nearest = 0;
    for (size_t k = 1; k < bounds.size(); ++k)
      if (std::abs(kPad + bounds[k] * zoom() - p.x()) < std::abs(kPad + bounds[nearest] * zoom() - p.x())) nearest = k;
    s.sinkTarget = int64_t(nearest);
    fb_.dropMarker = {true, QRectF(kPad + bounds[nearest] * zoom() - 1.5, band->first - 4, 3, band->second + 8),
                      canvas_.colors().ink, {}, {}, 0, 1.5, {}};
    // The drop goes to the slot and not to the snapped time, so the snap line has to be off before
    // showReadout reads snapAt.
    s.snapAt.reset();
    showReadout(timecode(bounds[nearest]), p);
    return;
  }
  fb_.dropMarker.shown = false;
  showReadout(timecode(liveStart), p);
}

// Without text the readout hides, but the snap line is still brought up to date, so callers with
// nothing to show call it too.
void TimelineEditing::showReadout(const std::optional<QString>& text, QPointF p) {
  const TimelineDragState& s = canvas_.dragState();
  const TimelineColors& k = canvas_.colors();
  fb_.snapLine.shown = s.snapAt.has_value();
  if (s.snapAt)
    fb_.snapLine = {true, QRectF(kPad + *s.snapAt * zoom() - 0.5, 24, 1, canvas_.viewHeight() - 24), QColor(255, 204, 0),
                    {}, {}, 0, 0, {}};
  if (!text) {
    fb_.readout.shown = false;
    return;
  }
  const double w = std::ceil(gfx::digitTextWidth(readoutFont(), *text)) + 14;
  const double minX = canvas_.visibleMinX(), maxX = minX + canvas_.visibleWidth();
  fb_.readout.text = *text;
  fb_.readout.textColor = k.dark ? QColor(Qt::black) : QColor(Qt::white);
  fb_.readout.fill = alpha(k.ink, 0.94);
  fb_.readout.radius = 4;
  // Sits 12 points right of the pointer, kept 4 inside the view. With the view from 0 to 800, a
  // width of 60 and the pointer at 790, it moves from 802 back to 736. In a view too narrow for
  // it, the right edge wins.
  fb_.readout.frame = QRectF(std::min(std::max(p.x() + 12, minX + 4), maxX - w - 4), std::max(p.y() - 24, 32.0), w, 16);
  fb_.readout.shown = true;
}

void TimelineEditing::showGainLine(double gain, const QRectF& box, double px) {
  const TimelineColors& k = canvas_.colors();
  const double y = gainLevelY(gain, box);
  fb_.gainLine = {true, QRectF(box.left() + 1, y - 0.75, std::max(box.width() - 2, 1.0), 1.5), alpha(k.ink, 0.9),
                  {}, {}, 0, 0, {}};
  // Zero has its own text because the format would print "+0.0 dB".
  fb_.gainBubble.text = gain == 0 ? QStringLiteral("0 dB") : QString::asprintf("%+.1f dB", gain);
  fb_.gainBubble.textColor = k.dark ? QColor(Qt::black) : QColor(Qt::white);
  fb_.gainBubble.fill = alpha(k.ink, 0.92);
  fb_.gainBubble.radius = 4;
  fb_.gainBubble.frame =
      QRectF(std::min(box.right() - 62, std::max(px + 10, box.left() + 2)), std::max(y - 18, box.top() - 16), 58, 15);
  fb_.gainBubble.shown = true;
  repaint();
}

// Builds the selection anew from marqueeBase_ with each event, so items the rectangle has left
// again drop out while those from before the press stay.
void TimelineEditing::updateMarquee(const QRectF& rect) {
  const TimelineColors& k = canvas_.colors();
  fb_.marquee = {true, rect, alpha(k.ink, 0.06), alpha(k.ink, 0.7), {}, 1, 0, {}};
  QSet<EditorItem> sel = marqueeBase_;
  const TimelineGeometry g = geo();
  const EditorTimeline& tl = doc_.timeline();
  const std::vector<double> tops = laneTops(canvas_.lanes());
  // Touching edges don't count, and a rectangle with no width or no height meets nothing.
  const auto meets = [&](const QRectF& box) { return !box.intersected(rect).isEmpty(); };
  const auto [c0, c1] = g.clipsNear(rect.left(), rect.right());
  for (size_t i = 0; i < canvas_.lanes().size(); ++i) {
    const TimelineLane& lane = canvas_.lanes()[i];
    const double top = tops[i] + 3, h = lane.height;
    switch (lane.kind) {
      case LK::moments:
        for (const EditorMomentClip& m : tl.momentClips)
          if (meets(g.momentBox(m, top))) sel.insert(EditorItem::moment(m.key));
        break;
      case LK::looks: break;
      case LK::titles:
        for (const EditorAttached& r : tl.titleClips)
          if (meets(g.titleBox(r, top, h))) sel.insert(EditorItem::title(r.item));
        break;
      case LK::captions:
        for (const EditorDocument::CaptionBlock& b : doc_.captionBlocks())
          if (meets(g.captionBox(b, top, h))) sel.insert(EditorItem::caption(b.first));
        break;
      case LK::overlays:
        for (const EditorAttached& r : tl.overlayClips)
          if (meets(g.overlayBox(r, top, h))) sel.insert(EditorItem::overlay(r.item));
        break;
      case LK::scenes:
        // The range includes c1, so the second test is needed to stay within the clips, above all
        // when there are none.
        for (size_t c = c0; c <= c1 && c < tl.clips.size(); ++c)
          if (meets(g.clipBox(tl.clips[c], top, h))) sel.insert(EditorItem::clip(tl.clips[c].id));
        break;
      case LK::music:
        for (const EditorEdit::MusicItem& m : doc_.edit().music)
          if (meets(g.musicBox(m, top))) sel.insert(EditorItem::music(m.id));
        break;
      case LK::audio: {
        const bool clipLane = lane.audioID == kClipLane;
        for (size_t c = c0; c <= c1 && c < tl.clips.size(); ++c) {
          const EditorClip& clip = tl.clips[c];
          // The clip lane offers clips whose media has sound. The other audio lanes offer clips
          // that have no media.
          if (clipLane) {
            const auto item = clip.media ? doc_.mediaItem(*clip.media) : std::nullopt;
            if (!item || !item->hasAudio) continue;
          } else if (clip.media) {
            continue;
          }
          if (meets(g.clipBox(clip, top, h))) sel.insert(EditorItem::audio(clip.id, lane.audioID));
        }
        break;
      }
    }
  }
  // The document is told just when the set differs, not for each move of the pointer.
  if (sel != doc_.selection()) doc_.setSelection(std::move(sel));
}

// Drops the ghost's image and id along with the layers. The drop marker is left to the caller.
void TimelineEditing::clearDragFeedback() {
  fb_.snapLine.shown = fb_.readout.shown = fb_.ghost.shown = fb_.dimmer.shown = false;
  st().snapAt.reset();
  fb_.ghostClip.reset();
  fb_.ghostImage = QImage();
  fb_.ghostPart = QRectF();
  repaint();
}

// The drag state is emptied before the redraw is asked for, so that the tiles are drawn with
// everything back in its resting place.
void TimelineEditing::cancelDrag() {
  st().reset();
  clearDragFeedback();
  fb_.dropMarker.shown = false;
  canvas_.redrawAll();
}

// Painting, in view coordinates: canvas x less the scroll offset.

void TimelineEditing::paintLayer(QPainter& p, const FeedbackLayer& l, const QFont* font) const {
  if (!l.shown) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(l.borderWidth > 0 ? QPen(l.border, l.borderWidth) : Qt::NoPen);
  p.setBrush(l.fill.isValid() ? QBrush(l.fill) : Qt::NoBrush);
  // A stroke is centred on its path, so half its width comes off each side to keep it within the
  // frame.
  const double inset = l.borderWidth / 2;
  const QRectF r = l.frame.adjusted(inset, inset, -inset, -inset);
  if (l.radius > 0) p.drawRoundedRect(r, l.radius, l.radius);
  else p.drawRect(r);
  // Text is drawn when the caller passes a font; without one the layer is just its box.
  if (font && !l.text.isEmpty()) {
    p.setPen(l.textColor);
    p.setFont(*font);
    gfx::drawDigitText(p, l.frame, Qt::AlignCenter, l.text);
  }
  p.restore();
}

// These layers lie under the playhead, so the dimmer doesn't hide it.
void TimelineEditing::paintFeedback(QPainter& p) {
  p.save();
  p.translate(-canvas_.visibleMinX(), 0);
  paintLayer(p, fb_.skimLine);
  paintLayer(p, fb_.hover);
  paintLayer(p, fb_.dimmer);
  p.restore();
}

void TimelineEditing::paintOverPlayhead(QPainter& p) {
  const QFont font = readoutFont();
  p.save();
  p.translate(-canvas_.visibleMinX(), 0);
  paintLayer(p, fb_.dropMarker);
  paintLayer(p, fb_.snapLine);
  paintLayer(p, fb_.gainLine);
  paintLayer(p, fb_.gainBubble, &font);
  if (fb_.ghost.shown) {
    p.save();
    p.setOpacity(0.92);
    QPainterPath clip;
    clip.addRoundedRect(fb_.ghost.frame, 5, 5);
    p.setRenderHint(QPainter::Antialiasing);
    // Rounds the corners of both fill and image, and cuts off what a lifted image has too much.
    p.setClipPath(clip);
    p.fillRect(fb_.ghost.frame, fb_.ghost.fill);
    if (!fb_.ghostImage.isNull()) {
      const QRectF frame = fb_.ghost.frame;
      if (fb_.ghostLifted) {
        // Pixels divided by the device ratio give points, and the image then grows or shrinks
        // until it fills the strip. For 200 by 60 in a strip of 100 by 34, the height decides and
        // the image becomes about 113 by 34.
        const QSizeF size = (QSizeF(fb_.ghostImage.size()) / fb_.ghostImage.devicePixelRatio())
                                .scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(frame.center() - QPointF(size.width() / 2, size.height() / 2), size), fb_.ghostImage);
      } else {
        p.drawImage(frame, fb_.ghostImage);
      }
    }
    // The clip has to go before the border is drawn, or it would cut into the stroke's edge.
    p.setClipping(false);
    p.setPen(QPen(fb_.ghost.border, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(fb_.ghost.frame.adjusted(0.75, 0.75, -0.75, -0.75), 4.5, 4.5);
    if (fb_.ghostLabel.shown && fb_.ghostLabel.frame.width() > 0) {
      // A copy, so that the stored frame stays relative and isn't moved further with each paint.
      FeedbackLayer label = fb_.ghostLabel;
      label.frame.translate(fb_.ghost.frame.topLeft());
      const QFont labelFont = gfx::uiFont(10.5, gfx::UiWeight::semibold);
      // Called without a font to get the box alone; the text follows separately because it needs
      // eliding.
      paintLayer(p, label);
      p.setPen(label.textColor);
      p.setFont(labelFont);
      p.drawText(label.frame.adjusted(6, 0, -6, 0), Qt::AlignCenter,
                 QFontMetricsF(labelFont).elidedText(label.text, Qt::ElideRight, label.frame.width() - 12));
    }
    p.restore();
  }
  paintLayer(p, fb_.readout, &font);
  if (fb_.marquee.shown) {
    p.save();
    QPen dash(fb_.marquee.border, 1);
    // Qt counts dashes in pen widths, so with this pen they are 4 points on and 3 off.
    dash.setDashPattern({4, 3});
    p.setPen(dash);
    p.setBrush(fb_.marquee.fill);
    p.drawRect(fb_.marquee.frame.adjusted(0.5, 0.5, -0.5, -0.5));
    p.restore();
  }
  p.restore();
}

// Diagnostic hooks.

void TimelineEditing::labReorderClip(int i, int j) {
  const auto& clips = doc_.timeline().clips;
  const auto band = geo().laneFrame(LK::scenes);
  if (i < 0 || size_t(i) >= clips.size() || j < 0 || !band) return;
  const double tj = size_t(j) < clips.size() ? clips[size_t(j)].ds : doc_.timeline().storyEnd;
  const QPointF p(kPad + tj * zoom() + 24, band->first + band->second / 2);
  const double dx = (tj - clips[size_t(i)].ds) * zoom() - 16;
  st().drag = drag::ClipMove{clips[size_t(i)].id, dx};
  updateClipMove(clips[size_t(i)], dx, p);
  st().snapAt.reset();
  std::optional<QString> text;
  if (const auto target = st().reorderTarget)
    text = timecode(size_t(*target) < clips.size() ? clips[size_t(*target)].ds : doc_.timeline().storyEnd);
  showReadout(text, p);
  repaint();
}

void TimelineEditing::labLiftClip(int i, double t) {
  const auto& clips = doc_.timeline().clips;
  const auto band = geo().laneFrame(LK::scenes);
  if (i < 0 || size_t(i) >= clips.size() || !band) return;
  // Thirty points above the lane is well past the 10 that lifting needs. A clip that can't be
  // lifted ends up without liftAt, and the readout hides.
  const QPointF p(kPad + t * zoom() + 30, band->first - 30);
  const double dx = (t - clips[size_t(i)].ds) * zoom();
  st().drag = drag::ClipMove{clips[size_t(i)].id, dx};
  updateClipMove(clips[size_t(i)], dx, p);
  st().snapAt.reset();
  showReadout(st().liftAt ? std::optional<QString>(timecode(*st().liftAt)) : std::nullopt, p);
  repaint();
}

// Snaps as a real drag without Alt and returns the time it snapped to. Nothing comes back when no
// target was near, and also when the title or its lane isn't found.
std::optional<double> TimelineEditing::labMoveTitle(const QUuid& id, double dx) {
  const auto& rows = doc_.timeline().titleClips;
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const EditorAttached& r) { return r.item == id; });
  const auto band = geo().laneFrame(LK::titles);
  if (row == rows.end() || !band) return std::nullopt;
  const double off = snapOffset({row->start, row->end}, EditorItem::title(id), dx, false);
  st().drag = drag::TitleMove{id, off};
  const QRectF r = geo().titleBox(*row, band->first, band->second);
  showReadout(timecode(geo().liveAttachedSpan(*row, false).first), QPointF(r.left() + 30, r.center().y()));
  canvas_.redrawAll();
  return st().snapAt;
}

void TimelineEditing::labSkim(double t, bool end) {
  if (end) {
    // Lies outside the range skim accepts, which makes it take its ending branch.
    skim(-1, -1);
    return;
  }
  // The y value matters just for skim's test against the ruler's height.
  skim(kPad + t * zoom(), 70);
}

}  // namespace pellavo
