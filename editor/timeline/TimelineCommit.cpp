// The end of a press: the feedback goes, then a finished drag becomes one
// edit of the document (one undo step) or a press that never moved is a
// click: it selects, splits with the blade, or seeks on empty space.

#include "editor/document/EditorDocument.h"
#include "editor/player/EditorPlayer.h"
#include "editor/timeline/TimelineEditing.h"
#include "platform/media/Demuxer.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace pellavo {

using HK = TimelineHit::Kind;

namespace {

// max(0, v) that also turns a non-number into 0.
double atLeastZero(double v) { return v > 0 ? v : 0; }

// A music file's length, read once per file for the editor's life.
double audioFileLength(const QString& path) {
  // Keyed by the full path and held in a static map with no lock; mouseUp, the way in here, checks
  // for the main thread first.
  static QHash<QString, double> known;
  if (const auto found = known.constFind(path); found != known.constEnd()) return *found;
  double length = 0;
  // Two tests: the open itself may fail, and the pointer it gives may be null. Either way the
  // length stays 0.
  if (auto demuxer = Demuxer::open(path); demuxer && *demuxer) {
    const double d = (*demuxer)->duration();
    length = std::isfinite(d) ? d : 0;
  }
  // Only a real length is remembered, so a file that could not be read answers 0 now and is opened
  // again at the next trim.
  if (length > 0) known.insert(path, length);
  return length;
}

}  // namespace

// Ends the press in a fixed order: copy the press and the drag state, clear both along with the
// feedback, then commit or click from the copies. A release without a press does nothing.
void TimelineEditing::mouseUp(QPointF p) {
  checkMainThread(__func__);
  if (!press_) return;
  const Press press = *press_;
  press_.reset();
  fb_.gainLine.shown = fb_.gainBubble.shown = false;
  // Must be copied before the reset below, which wipes the drag, its row shift and its targets
  // that commitDrag still needs.
  const TimelineDragState side = st();
  clearDragFeedback();
  fb_.dropMarker.shown = false;
  fb_.marquee.shown = false;
  // Reset before the commit, because TimelineGeometry adds the drag to the stored place. With the
  // drag still set, a moment moved from 4 s to 5 s would be drawn at 6 s once the edit is stored.
  st().reset();
  repaint();
  // A press that turned into a drag is never also a click, even when no drag value was set; then
  // nothing is committed.
  if (press.dragging) {
    if (side.drag) {
      commitDrag(*side.drag, side);
      canvas_.redrawAll();
    }
    return;
  }
  click(press, p);
}

void TimelineEditing::click(const Press& press, QPointF p) {
  const double t = canvas_.timeAt(p.x());
  const bool blade = doc_.tool() == EditorDocument::Tool::blade;
  // The plain selection rule: the item hit becomes the whole selection. A modified press is left
  // alone here, and a hit that names no item changes nothing.
  const auto rule = [&] {
    if (press.modified()) return;
    if (const auto item = press.hit.item()) doc_.setSelection({*item});
  };
  switch (press.hit.kind) {
    case HK::clip:
    case HK::audio:
      // The blade cuts only the item under the pointer, at the exact pointer time without
      // snapping. Clips go in the first set, overlays and titles in the second.
      if (blade) doc_.operations().splitAt(QSet<QUuid>{press.hit.clip.id}, {}, t);
      else rule();
      break;
    case HK::overlay:
    case HK::title:
      if (blade) doc_.operations().splitAt(QSet<QUuid>{}, {press.hit.row.item}, t);
      else rule();
      break;
    case HK::empty:
      if (!press.modified()) doc_.setSelection({});
      if (player_) player_->pause();
      // snapTime hands a non-finite time back unchanged, so it is replaced by 0 before it can
      // reach the playhead.
      doc_.setPlayhead(geo().snapTime(std::isfinite(t) ? t : 0));
      break;
    default: rule();
  }
}

// Turns the finished drag into at most one document operation. Offsets in points are divided by
// the zoom to get seconds, so 120 points at zoom 40 are 3 s. If the item is no longer found, the
// lookup comes back empty and nothing is edited.
void TimelineEditing::commitDrag(const TimelineDrag& drag, const TimelineDragState& side) {
  const double z = zoom();
  const EditorTimeline& tl = doc_.timeline();
  // Returns a copy, as does the row lookup below, so the values do not hang on the timeline's
  // lists while an operation changes the document.
  const auto clip = [&](const QUuid& id) -> std::optional<EditorClip> {
    for (const EditorClip& c : tl.clips)
      if (c.id == id) return c;
    return std::nullopt;
  };
  const auto row = [](const std::vector<EditorAttached>& rows, const QUuid& id) -> std::optional<EditorAttached> {
    for (const EditorAttached& r : rows)
      if (r.item == id) return r;
    return std::nullopt;
  };
  // No value when the drag stayed in its row. Otherwise the shifted row, held at 0: row 1 shifted
  // by -3 gives row 0.
  const auto lane = [&](const EditorAttached& r) -> std::optional<int64_t> {
    if (side.dragRow == 0) return std::nullopt;
    return std::max<int64_t>(0, r.row + side.dragRow);
  };
  std::visit(
      [&](const auto& d) {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, drag::Moment>) {
          for (const EditorMomentClip& m : tl.momentClips)
            if (m.key == d.key) {
              // The loop ends right after this call, so the list is not walked on once the
              // document has been changed.
              doc_.operations().moveMoment(d.key, atLeastZero(m.start + d.dx / z));
              break;
            }
        } else if constexpr (std::is_same_v<T, drag::ClipEdge>) {
          // Clip edges are source times, so the timeline offset is multiplied by the rate: 60
          // points at zoom 30 are 2 s on the timeline and 4 s of source at rate 2.
          if (const auto c = clip(d.clip))
            doc_.operations().setClipEdge(c->id, d.start, (d.start ? c->a : c->b) + d.dx / z * c->rate);
        } else if constexpr (std::is_same_v<T, drag::ClipMove>) {
          // A lift wins over a reorder; a move with neither target leaves the edit as it was.
          if (side.liftAt) {
            doc_.operations().liftClip(d.clip, *side.liftAt);
          } else if (side.reorderTarget) {
            // Dragging a selected clip takes all selected clips along; dragging an unselected one
            // moves it alone, whatever else is selected.
            QSet<QUuid> ids{d.clip};
            if (doc_.selection().contains(EditorItem::clip(d.clip)))
              for (const EditorClip& c : tl.clips)
                if (doc_.selection().contains(EditorItem::clip(c.id))) ids.insert(c.id);
            doc_.operations().reorderClips(ids, *side.reorderTarget);
          }
        } else if constexpr (std::is_same_v<T, drag::Roll>) {
          // Passed in timeline seconds, not source seconds, since the clips on the two sides of
          // the cut can have different rates.
          doc_.operations().rollCut(d.clip, d.dx / z);
        } else if constexpr (std::is_same_v<T, drag::TransitionWidth>) {
          if (const auto old = doc_.clipTransition(d.clip)) {
            EditorEdit::Transition next;
            next.id = old->id;
            // The same 0.1 s minimum that transitionBox shows during the drag.
            next.duration = std::max(0.1, old->duration + d.dw / z);
            doc_.operations().setTransition(d.clip, next);
          }
        } else if constexpr (std::is_same_v<T, drag::AudioFade>) {
          // Fades and gains are stored in the drag as final values, not as offsets, so no zoom is
          // involved. The lambda captures copies and does not refer back to the drag.
          const double seconds = d.seconds;
          const bool in = d.fadeIn;
          doc_.operations().updateClipLaneMix(d.clip, d.lane,
                                              [=](EditorEdit::AudioMix& m) { (in ? m.fadeIn : m.fadeOut) = seconds; });
        } else if constexpr (std::is_same_v<T, drag::AudioGain>) {
          const double gain = d.gain;
          doc_.operations().updateClipLaneMix(d.clip, d.lane, [=](EditorEdit::AudioMix& m) { m.gain = gain; });
        } else if constexpr (std::is_same_v<T, drag::MusicMove>) {
          if (const auto m = doc_.musicItem(d.id)) doc_.operations().moveMusic(d.id, atLeastZero(m->start + d.dx / z));
        } else if constexpr (std::is_same_v<T, drag::MusicEdge>) {
          if (const auto m = doc_.musicItem(d.id)) {
            const double edge = d.start ? m->start : m->start + m->length;
            // A path without a leading slash is taken relative to the document's folder.
            const QString file = m->file.startsWith(QLatin1Char('/')) ? m->file : QDir(doc_.folder()).filePath(m->file);
            doc_.operations().trimMusic(d.id, d.start, edge + d.dx / z, audioFileLength(file));
          }
        } else if constexpr (std::is_same_v<T, drag::MusicFade>) {
          const double seconds = d.seconds;
          const bool in = d.fadeIn;
          doc_.operations().updateMusicMix(d.id,
                                           [=](EditorEdit::AudioMix& m) { (in ? m.fadeIn : m.fadeOut) = seconds; });
        } else if constexpr (std::is_same_v<T, drag::MusicGain>) {
          const double gain = d.gain;
          doc_.operations().updateMusicMix(d.id, [=](EditorEdit::AudioMix& m) { m.gain = gain; });
        } else if constexpr (std::is_same_v<T, drag::OverlayMove>) {
          // A sink into the main track replaces the move, so the row shift and the time offset are
          // then ignored.
          if (side.sinkTarget) doc_.operations().lowerOverlay(d.id, *side.sinkTarget);
          else if (const auto r = row(tl.overlayClips, d.id))
            doc_.operations().moveOverlay(d.id, lane(*r), atLeastZero(r->start + d.dx / z));
        } else if constexpr (std::is_same_v<T, drag::OverlayEdge>) {
          if (const auto ov = doc_.overlayItem(d.id)) {
            // A missing speed counts as 1, and the range matches the one in liveAttachedSpan, so
            // the drawn and the committed edge use the same speed.
            const double speed = std::clamp(ov->speed.value_or(1), 0.1, 8.0);
            // The end is found from the source range: a 2, b 10 and speed 2 last 4 s, so a row
            // starting at 5 ends at 9 before the offset is added.
            const double edge = (d.start ? d.rowStart : d.rowStart + (ov->b - ov->a) / speed) + d.dx / z;
            doc_.operations().setOverlayEdge(d.id, d.start, d.rowStart, edge);
          }
        } else if constexpr (std::is_same_v<T, drag::TitleMove>) {
          if (const auto r = row(tl.titleClips, d.id))
            doc_.operations().moveTitleItem(d.id, lane(*r), atLeastZero(r->start + d.dx / z));
        } else if constexpr (std::is_same_v<T, drag::TitleEdge>) {
          if (const auto title = doc_.titleItem(d.id)) {
            // A title's length is already in timeline seconds, so no speed is applied.
            const double edge = (d.start ? d.rowStart : d.rowStart + title->length) + d.dx / z;
            doc_.operations().trimTitle(d.id, d.start, d.rowStart, edge);
          }
        } else if constexpr (std::is_same_v<T, drag::CaptionMove>) {
          // A move hands over the change in seconds, while the edge case below hands over the new
          // time of that edge.
          doc_.operations().moveCaptionBlock(d.first, d.dx / z);
        } else if constexpr (std::is_same_v<T, drag::CaptionEdge>) {
          for (const EditorDocument::CaptionBlock& b : doc_.captionBlocks())
            if (b.first == d.first) {
              doc_.operations().resizeCaptionBlock(d.first, d.start, (d.start ? b.start : b.end) + d.dx / z);
              break;
            }
        }
      },
      drag);
}

}  // namespace pellavo
