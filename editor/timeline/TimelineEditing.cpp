// The pointer on the timeline canvas: events, the press, hover, cursor,
// tooltips and skimming, and the drags that each dragged event rebuilds
// from the press point.

#include "editor/timeline/TimelineEditing.h"
#include "editor/model/EditorUtilities.h"

#include "editor/document/EditorDocument.h"
#include "editor/player/EditorPlayer.h"
#include "editor/document/EditorLibraries.h"
#include "platform/MainThread.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pellavo {

using namespace timeline;
using HK = TimelineHit::Kind;
using LK = TimelineLane::Kind;

// Turns viewport mouse events into steps in canvas points. A left press is hit-tested and kept in
// press_, moves with the button held go to mouseDragged, and other moves feed the hover box,
// skimming, cursor and tooltip. Each dragged event is computed afresh from the press point and the
// item values caught in the hit, then written to the canvas's drag state, so the edit itself stays
// untouched while the pointer moves. Selection and playhead do change at once, through the
// document. Snapping runs before the drag is stored, and readouts of live values come after it,
// because the geometry works from the stored drag.
void checkMainThread(const char* where) {
  if (!isMainThread()) logLine(QStringLiteral("[düzenleyici] ana iş parçacığı dışında: ") + QLatin1String(where));
}

TimelineEditing::TimelineEditing(EditorDocument& doc, EditorPlayer* player, TimelineCanvas& canvas, QWidget& viewport,
                                 QObject* parent)
    : QObject(parent), doc_(doc), player_(player), canvas_(canvas), viewport_(viewport), watched_(&canvas) {
  // The canvas now holds a pointer back to this object, which the destructor has to take away
  // again.
  canvas_.setInteraction(this);
}

// The scroll view destroys its canvas before its children, this among them.
TimelineEditing::~TimelineEditing() {
  // The canvas_ reference may already dangle here, so the test goes through watched_, a QPointer
  // that reads null once the canvas is gone. The comparison leaves alone an interaction that was
  // installed after this one.
  if (watched_ && watched_->interaction() == this) watched_->setInteraction(nullptr);
}

double TimelineEditing::zoom() const { return doc_.zoom(); }
QString TimelineEditing::timecode(double t) const { return editorTimecode(t, doc_.fps()); }
// The qualified name picks the free function; a plain hitAt would find this member instead.
TimelineHit TimelineEditing::hitAt(QPointF p) const { return pellavo::hitAt(geo(), p, canvas_.colors().tagFont); }

// QWidget::update() queues a paint instead of painting at once, so callers may ask for it before
// they change fb_, and several requests within one event merge.
void TimelineEditing::repaint() { viewport_.update(); }

// Returns true for the events it uses up and false for the rest, including presses and releases of
// other buttons and the leave event, which is acted on but still passed on.
bool TimelineEditing::viewportEvent(QEvent* event) {
  // Only x scrolls. With visibleMinX at 500, a pointer at viewport x 40 is at canvas x 540, while
  // y is the same in both systems.
  const auto canvasPoint = [&](QPointF at) { return QPointF(at.x() + canvas_.visibleMinX(), at.y()); };
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {  // the canvas has no double click: a second press is a press
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() != Qt::LeftButton) return false;
      mouseDown(canvasPoint(m->position()), m->modifiers());
      return true;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(event);
      const QPointF p = canvasPoint(m->position());
      // Both conditions are needed: a button held down since before the pointer came here has no
      // press_, and its moves count as plain hovering.
      if (press_ && (m->buttons() & Qt::LeftButton)) {
        mouseDragged(p, m->modifiers());
        // Takes the viewport position, not the canvas point, since it compares with the visible
        // width. It runs after mouseDragged because it needs the dragging flag set there.
        autoscroll(m->position());
      } else {
        pointerMoved(p);
      }
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() != Qt::LeftButton) return false;
      mouseUp(canvasPoint(m->position()));
      return true;
    }
    case QEvent::Leave: pointerLeft(); return false;
    case QEvent::ContextMenu: {
      auto* c = static_cast<QContextMenuEvent*>(event);
      if (QMenu* menu = menuAt(canvasPoint(c->pos()), &viewport_)) {
        // popup() returns at once, so the menu has to outlive this call; it deletes itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(c->globalPos());
      }
      return true;
    }
    default: return false;
  }
}

// Scrolls by as much as the pointer is past the edge, once per move event. With 800 points visible
// from 100, a pointer at 830 scrolls to 130 and one at -20 scrolls to 80.
void TimelineEditing::autoscroll(QPointF at) {
  if (!press_ || !press_->dragging) return;
  // Gain drags follow the vertical movement alone, so drifting sideways out of the view must not
  // scroll it.
  if (press_->hit.kind == HK::audioGain || press_->hit.kind == HK::musicGain) return;
  const double w = canvas_.visibleWidth();
  if (at.x() < 0) canvas_.scrollTo(canvas_.visibleMinX() + at.x());
  else if (at.x() > w) canvas_.scrollTo(canvas_.visibleMinX() + at.x() - w);
}

void TimelineEditing::select(const EditorItem& item, bool shift, bool command) {
  QSet<EditorItem> sel = doc_.selection();
  if (command) {
    // QSet::remove reports whether the item was there, which makes the pair a toggle.
    if (!sel.remove(item)) sel.insert(item);
    doc_.setSelection(std::move(sel));
  } else if (shift) {
    sel.insert(item);
    doc_.setSelection(std::move(sel));
  } else if (!sel.contains(item)) {
    doc_.setSelection({item});
  }
}

// Records the press and gives the immediate response: the selection, or on the ruler the playhead.
// Hover box and skimming end here, since both belong to a pointer with no press.
void TimelineEditing::mouseDown(QPointF p, Qt::KeyboardModifiers modifiers) {
  checkMainThread(__func__);
  // The window keeps the keys: a text field being edited elsewhere ends its editing.
  if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == viewport_.window()) focus->clearFocus();
  const TimelineHit hit = hitAt(p);
  // Qt reports the Command key on macOS as ControlModifier, so this one test serves both
  // platforms.
  Press press{hit, p, false, bool(modifiers & Qt::ShiftModifier), bool(modifiers & Qt::ControlModifier)};
  press_ = press;
  fb_.hover.shown = false;
  // Either sign is enough: without a player the skim line can be shown on its own. Skimming ends
  // before the ruler case sets the playhead.
  if (fb_.skimLine.shown || (player_ && player_->skimAt())) {
    fb_.skimLine.shown = false;
    if (player_) player_->endSkim();
  }
  switch (hit.kind) {
    // The marquee adds to this set. With Shift or Control held it starts from the current
    // selection, otherwise from nothing. The selection itself changes when updateMarquee first
    // runs.
    case HK::empty: marqueeBase_ = press.modified() ? doc_.selection() : QSet<EditorItem>{}; break;
    case HK::ruler:
      if (player_) player_->pause();
      doc_.setPlayhead(geo().snapTime(canvas_.timeAt(p.x())));
      break;
    default:
      if (const auto item = hit.item()) select(*item, press.shift, press.command);
  }
  repaint();
}

// Hover.

std::optional<QRectF> TimelineEditing::rectOfHit(const TimelineHit& hit) const {
  const TimelineGeometry g = geo();
  // The pair is the lane's top and height. The id is passed for audio, where the hit's lane tells
  // which audio lane is meant.
  const auto frame = [&](LK kind, const QString& id = {}) { return g.laneFrame(kind, id); };
  switch (hit.kind) {
    case HK::moment:
      if (const auto f = frame(LK::moments)) return g.momentBox(hit.moment, f->first);
      break;
    case HK::clip:
    case HK::clipEdge:
      if (const auto f = frame(LK::scenes)) return g.clipBox(hit.clip, f->first, f->second);
      break;
    case HK::audio:
    case HK::audioFade:
    case HK::audioGain:
      if (const auto f = frame(LK::audio, hit.lane)) return g.clipBox(hit.clip, f->first, f->second);
      break;
    case HK::music:
    case HK::musicEdge:
    case HK::musicFade:
    case HK::musicGain:
      if (const auto f = frame(LK::music)) return g.musicBox(hit.music, f->first);
      break;
    case HK::overlay:
    case HK::overlayEdge:
      if (const auto f = frame(LK::overlays)) return g.overlayBox(hit.row, f->first, f->second);
      break;
    case HK::title:
    case HK::titleEdge:
      if (const auto f = frame(LK::titles)) return g.titleBox(hit.row, f->first, f->second);
      break;
    case HK::caption:
    case HK::captionEdge:
      if (const auto f = frame(LK::captions)) return g.captionBox(hit.caption, f->first, f->second);
      break;
    default: break;
  }
  return std::nullopt;
}

void TimelineEditing::updateHoverBox(const TimelineHit& hit) {
  const auto r = rectOfHit(hit);
  const auto item = hit.item();
  // A selected item gets no hover box, and neither does anything while a press is running.
  const bool show = !press_ && r && item && !doc_.selection().contains(*item);
  if (show) {
    fb_.hover.frame = *r;
    QColor ink = canvas_.colors().ink;
    ink.setAlphaF(0.45f);
    fb_.hover.border = ink;
    fb_.hover.borderWidth = 1;
    fb_.hover.radius = 5;
  }
  // Tests the old flag before the next line overwrites it, so that a box that has just gone is
  // also painted away.
  if (show || fb_.hover.shown) repaint();
  fb_.hover.shown = show;
}

// Falls back to the general name when the transition has no id, when no lookup is installed, or
// when the lookup doesn't know the id.
QString TimelineEditing::transitionTitle(const EditorEdit::Transition& transition) const {
  if (transition.id)
    if (const auto& lookup = doc_.libraries().transition;
        const auto facts = lookup ? lookup(*transition.id) : std::nullopt)
      return facts->title;
  return localized("Yumuşak geçiş");
}

// Runs for moves outside a drag and takes one hit test through hover box, skimming, cursor and
// tooltip in turn.
void TimelineEditing::pointerMoved(QPointF p) {
  checkMainThread(__func__);
  const TimelineHit hit = hitAt(p);
  updateHoverBox(hit);
  skim(p.x(), p.y());
  switch (hit.kind) {
    case HK::clipEdge:
    case HK::transition:
    case HK::transitionEdge:
    case HK::audioFade:
    case HK::musicEdge:
    case HK::musicFade:
    case HK::overlayEdge:
    case HK::titleEdge:
    case HK::captionEdge: viewport_.setCursor(Qt::SplitHCursor); break;
    case HK::audioGain:
    case HK::musicGain: viewport_.setCursor(Qt::SizeVerCursor); break;
    default: viewport_.setCursor(Qt::ArrowCursor);
  }
  std::optional<QString> tip;
  // Whole decibels with a sign: a gain of -2.6 reads "-3 dB". The bubble of a running gain drag
  // shows one decimal instead.
  const auto dB = [](double g) { return QString::asprintf("%+.0f dB", g); };
  switch (hit.kind) {
    case HK::moment: tip = hit.moment.title; break;
    case HK::look: tip = hit.look.title; break;
    case HK::clip:
    case HK::clipEdge: tip = doc_.sourceTitle(hit.clip); break;
    case HK::transition:
    case HK::transitionEdge:
      if (hit.clip.transition) tip = transitionTitle(*hit.clip.transition);
      break;
    case HK::audioGain: tip = dB(doc_.clipAudioMix(hit.clip.id, hit.lane).gain); break;
    case HK::music: tip = hit.music.title; break;
    case HK::musicGain: tip = dB(hit.music.mix.gain); break;
    case HK::overlay:
    case HK::overlayEdge:
      if (const auto ov = doc_.overlayItem(hit.row.item))
        if (const auto media = doc_.mediaItem(ov->media)) tip = media->name;
      break;
    case HK::title:
    case HK::titleEdge:
      if (const auto t = doc_.titleItem(hit.row.item)) tip = t->text;
      break;
    case HK::caption:
    case HK::captionEdge: tip = hit.caption.text; break;
    default: break;
  }
  // Moves within one item end here, so the tip isn't shown anew for each event. Neighbours with
  // equal text share a tip in the same way.
  if (tip == tooltip_) return;
  tooltip_ = tip;
  if (tip && !tip->isEmpty())
    QToolTip::showText(viewport_.mapToGlobal(QPointF(p.x() - canvas_.visibleMinX(), p.y()).toPoint()), *tip, &viewport_);
  else
    QToolTip::hideText();
}

void TimelineEditing::pointerLeft() {
  if (fb_.hover.shown) repaint();
  fb_.hover.shown = false;
  // Nothing left to end, so no further repaint is asked for.
  if (!fb_.skimLine.shown && !(player_ && player_->skimAt())) return;
  fb_.skimLine.shown = false;
  if (player_) player_->endSkim();
  repaint();
}

// Either shows the skim line and moves the player to the time under the pointer, or ends a skim
// still running. A missing player counts as paused and the line is shown without it.
void TimelineEditing::skim(double x, double y) {
  const double d = doc_.duration();
  const bool paused = !player_ || player_->rate() == 0;
  // kPad is the canvas x of time zero. The pointer must be below the ruler and between zero and
  // the end of a timeline that isn't empty.
  if (doc_.skimming() && !press_ && paused && y > kRulerH && x >= kPad && x <= kPad + d * zoom() && d > 0) {
    QColor ink = canvas_.colors().ink;
    ink.setAlphaF(0.38f);
    // Rounding and the half-point shift centre a line one point wide on a whole x.
    fb_.skimLine = {true, QRectF(std::round(x) - 0.5, 26, 1, canvas_.viewHeight() - 26), ink, {}, {}, 0, 0, {}};
    // At a zoom of 50 points a second, a pointer 125 points right of kPad skims to 2.5 s. The
    // clamp absorbs rounding at both ends.
    if (player_) player_->skim(std::clamp((x - kPad) / zoom(), 0.0, d));
    repaint();
    return;
  }
  if (!fb_.skimLine.shown && !(player_ && player_->skimAt())) return;
  fb_.skimLine.shown = false;
  if (player_) player_->endSkim();
  repaint();
}

// Drags.

double TimelineEditing::snapOffset(const std::vector<double>& edges, const std::optional<EditorItem>& excluded,
                                   double dx, bool alt) {
  TimelineDragState& s = st();
  if (!doc_.snapping() || alt) {
    s.snapAt.reset();
    return dx;
  }
  const TimelineGeometry g = geo();
  const double z = zoom();
  std::optional<std::pair<double, double>> best;  // target, its candidate
  double dist = 0;
  for (double e : edges) {
    const double c = e + dx / z;
    for (double f : g.snapTargets(excluded, c)) {
      const double d = std::abs(f - c);
      // The reach is 8 points on screen, so in time it shrinks as the zoom grows: 0.2 s at 40
      // points a second. On equal distances the first one found stays.
      if (z * d < 8 && std::isfinite(d) && (!best || d < dist)) {
        best = std::make_pair(f, c);
        dist = d;
      }
    }
  }
  if (!best) {
    s.snapAt.reset();
    return dx;
  }
  s.snapAt = best->first;
  return dx + (best->first - best->second) * z;
}

// Gives the horizontal canvas range the running drag touches, at rest and live, for mouseDragged
// to redraw. It reads the current drag state, so its result differs before and after handleDrag.
std::pair<double, double> TimelineEditing::dragExtent() const {
  const TimelineDragState& s = canvas_.dragState();
  // A range whose first value is above its second means nothing to redraw; mouseDragged skips it.
  constexpr std::pair<double, double> none{0, -1};
  if (!s.drag) return none;
  const TimelineGeometry g = geo();
  const EditorTimeline& tl = doc_.timeline();
  const auto clip = [&](const QUuid& id) -> const EditorClip* {
    for (const EditorClip& c : tl.clips)
      if (c.id == id) return &c;
    return nullptr;
  };
  const auto span = [](double a, double b, double c, double d) { return std::make_pair(std::min(a, c), std::max(b, d)); };
  return std::visit(
      [&](const auto& d) -> std::pair<double, double> {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, drag::ClipMove>) {
          // A moved clip is shown by its ghost and dimmer, which are painted over the tiles.
          return none;
        } else if constexpr (std::is_same_v<T, drag::ClipEdge> || std::is_same_v<T, drag::Roll>) {
          const double minX = canvas_.visibleMinX();
          // Covers the view and 512 points on each side instead of one clip: with 800 points
          // visible from 1000, it runs from 488 to 2312.
          return {minX - 512, minX + canvas_.visibleWidth() + 512};
        } else if constexpr (std::is_same_v<T, drag::TransitionWidth>) {
          const EditorClip* c = clip(d.clip);
          const auto box = c ? g.transitionBox(*c, 0, 20) : std::nullopt;
          if (!box) return none;
          return {box->left() - 4, box->right() + 4};
        } else if constexpr (std::is_same_v<T, drag::AudioFade> || std::is_same_v<T, drag::AudioGain>) {
          const EditorClip* c = clip(d.clip);
          if (!c) return none;
          return {g.x(c->ds), g.x(c->de)};
        } else if constexpr (std::is_same_v<T, drag::Moment>) {
          std::optional<std::pair<double, double>> out;
          // Several clips can carry the same key, so the range grows over all of them.
          for (const EditorMomentClip& m : tl.momentClips)
            if (m.key == d.key) {
              const QRectF b = g.momentBox(m, 0);
              out = out ? span(out->first, out->second, b.left(), b.right()) : std::make_pair(b.left(), b.right());
            }
          return out.value_or(none);
        } else if constexpr (std::is_same_v<T, drag::MusicMove> || std::is_same_v<T, drag::MusicEdge> ||
                             std::is_same_v<T, drag::MusicFade> || std::is_same_v<T, drag::MusicGain>) {
          const auto item = doc_.musicItem(d.id);
          if (!item) return none;
          const QRectF b = g.musicBox(*item, 0);
          return span(g.x(item->start), g.x(item->start + item->length), b.left(), b.right());
        } else if constexpr (std::is_same_v<T, drag::OverlayMove> || std::is_same_v<T, drag::OverlayEdge> ||
                             std::is_same_v<T, drag::TitleMove> || std::is_same_v<T, drag::TitleEdge>) {
          constexpr bool overlay = std::is_same_v<T, drag::OverlayMove> || std::is_same_v<T, drag::OverlayEdge>;
          std::optional<std::pair<double, double>> out;
          // One overlay or title can have several rows here. Each adds its stored span and its
          // live span, so the place it leaves is redrawn along with the one it enters.
          for (const EditorAttached& r : overlay ? tl.overlayClips : tl.titleClips)
            if (r.item == d.id) {
              const auto [s2, e2] = g.liveAttachedSpan(r, overlay);
              const auto both = span(g.x(r.start), g.x(r.end), g.x(s2), g.x(e2));
              out = out ? span(out->first, out->second, both.first, both.second) : both;
            }
          return out.value_or(none);
        } else {
          for (const EditorDocument::CaptionBlock& b : doc_.captionBlocks())
            if (b.first == d.first) {
              const auto [s2, e2] = g.liveCaptionSpan(b.first, b.start, b.end);
              return span(g.x(b.start), g.x(b.end), g.x(s2), g.x(e2));
            }
          return none;
        }
      },
      *s.drag);
}

// Holds a press back until it has moved far enough for its kind, then lets handleDrag rebuild the
// drag and marks the affected tiles dirty.
void TimelineEditing::mouseDragged(QPointF p, Qt::KeyboardModifiers modifiers) {
  checkMainThread(__func__);
  if (!press_) return;
  const double dx = p.x() - press_->start.x(), dy = p.y() - press_->start.y();
  int threshold = -1;  // -1: the kind never drags
  switch (press_->hit.kind) {
    case HK::moment:
    case HK::music:
    case HK::overlay:
    case HK::title:
    case HK::caption:
    case HK::empty: threshold = 3; break;
    // Clips can be moved with the select tool alone; with another tool the press stays a press.
    case HK::clip: threshold = doc_.tool() == EditorDocument::Tool::select ? 4 : -1; break;
    case HK::transition: threshold = 2; break;
    case HK::ruler: threshold = 0; break;
    case HK::look:
    case HK::audio: threshold = -1; break;
    default: threshold = 1;
  }
  if (threshold < 0) return;
  // One axis reaching the threshold is enough: at 3, a move of (2, 2) is still a press and (3, 0)
  // starts the drag. Once started, it goes on even when the pointer comes back to its start.
  if (!press_->dragging && std::abs(dx) < threshold && std::abs(dy) < threshold) return;
  // Must be read before handleDrag replaces the drag, or the item's previous place would keep its
  // old picture.
  const auto before = dragExtent();
  handleDrag(p, dx, dy, modifiers & Qt::AltModifier);
  press_->dragging = true;
  const HK kind = press_->hit.kind;
  // These show their change in feedback layers; the gain cases refresh their tiles themselves on
  // the first event.
  if (kind == HK::clip || kind == HK::audioGain || kind == HK::musicGain) return;
  if (st().drag) {
    const auto after = dragExtent();
    std::optional<std::pair<double, double>> range;
    for (const auto& e : {before, after}) {
      if (e.first > e.second) continue;
      range = range ? std::make_pair(std::min(range->first, e.first), std::max(range->second, e.second)) : e;
    }
    // Six points more on each side of the joined ranges.
    if (range) canvas_.markDirty(range->first - 6, range->second + 6);
  }
}

// Needs a running press. dx and dy are measured from the press and the hit keeps the values from
// then, so each event replaces the drag instead of adding to it and errors don't build up.
void TimelineEditing::handleDrag(QPointF p, double dx, double dy, bool alt) {
  TimelineDragState& s = st();
  const TimelineHit& hit = press_->hit;
  const double z = zoom();
  const auto lengthReadout = [&](double now, double old) { return timecode(now) + QStringLiteral("  ") + deltaLabel(now - old); };
  switch (hit.kind) {
    case HK::moment: {
      const double off = snapOffset({hit.moment.start}, EditorItem::moment(hit.moment.key), dx, alt);
      s.drag = drag::Moment{hit.moment.key, off};
      // The readout stops at zero, while the stored offset keeps its full value.
      showReadout(timecode(std::max(0.0, hit.moment.start + off / z)), p);
      break;
    }
    case HK::clip: {
      s.drag = drag::ClipMove{hit.clip.id, dx};
      updateClipMove(hit.clip, dx, p);
      // Moving a clip picks a slot or a lift time and doesn't snap, so an old snap line must go
      // before showReadout looks.
      s.snapAt.reset();
      if (s.liftAt) showReadout(timecode(*s.liftAt), p);
      else if (s.reorderTarget) {
        const auto& clips = doc_.timeline().clips;
        // A target equal to the number of clips means behind the last one, which has no start to
        // show; the end of the story stands in.
        const double at = size_t(*s.reorderTarget) < clips.size() ? clips[size_t(*s.reorderTarget)].ds
                                                                   : doc_.timeline().storyEnd;
        showReadout(timecode(at), p);
      } else {
        showReadout(std::nullopt, p);
      }
      break;
    }
    case HK::clipEdge: {
      const EditorClip& c = hit.clip;
      const double off = snapOffset({hit.leading ? c.ds : c.de}, std::nullopt, dx, alt);
      // Stored before geo() is asked for the live range, which depends on it.
      s.drag = drag::ClipEdge{c.id, hit.leading, off};
      const auto [a2, b2] = geo().liveSourceRange(c);
      // Source time divided by the rate gives time on the timeline: 6 s of source at rate 2 last 3
      // s. A rate of zero or below counts as 1, which avoids the division by zero.
      const double rate = c.rate > 0 ? c.rate : 1;
      showReadout(lengthReadout((b2 - a2) / rate, (c.b - c.a) / rate), p);
      break;
    }
    case HK::transition: {
      const double off = snapOffset({hit.clip.ds}, std::nullopt, dx, alt);
      s.drag = drag::Roll{hit.clip.id, off};
      showReadout(deltaLabel(off / z), p);
      break;
    }
    // The width changes at both sides at once, so one edge counts double. Pulling the leading edge
    // 5 points left gives dx -5 and a width change of +10.
    case HK::transitionEdge: s.drag = drag::TransitionWidth{hit.clip.id, hit.leading ? -2 * dx : 2 * dx}; break;
    case HK::audioFade: {
      const QRectF box = geo().clipBox(hit.clip, 0, 10);
      // Measured from the box's edge to the pointer, not from dx: 30 points inside at zoom 60 is a
      // fade of 0.5 s. The clamp keeps it between nothing and the clip's length.
      const double len = hit.leading ? (p.x() - box.left()) / z : (box.right() - p.x()) / z;
      s.drag = drag::AudioFade{hit.clip.id, hit.lane, hit.leading, std::clamp(len, 0.0, hit.clip.de - hit.clip.ds)};
      break;
    }
    case HK::audioGain: {
      const auto band = geo().laneFrame(LK::audio, hit.lane);
      if (!band) return;
      const QRectF box = geo().clipBox(hit.clip, band->first, band->second);
      const double g0 = doc_.clipAudioMix(hit.clip.id, hit.lane).gain;
      // Goes from the stored gain to its height, adds the movement and converts back. Starting
      // from the dragged gain would count dy again with each event.
      const double gain = gainAt(gainLevelY(g0, box) + dy, box.top(), box.height());
      // Read before the next line fills the drag. The tiles are refreshed once, on the first
      // event; after that the gain line alone follows the pointer.
      const bool wasNone = !s.drag;
      s.drag = drag::AudioGain{hit.clip.id, hit.lane, gain};
      showGainLine(gain, box, p.x());
      if (wasNone) canvas_.invalidateRange(box.left() - 6, box.right() + 6);
      break;
    }
    case HK::music: {
      const auto& m = hit.music;
      // Start and end are both tried, and the closer snap moves the whole item.
      const double off = snapOffset({m.start, m.start + m.length}, EditorItem::music(m.id), dx, alt);
      s.drag = drag::MusicMove{m.id, off};
      showReadout(timecode(std::max(0.0, m.start + off / z)), p);
      break;
    }
    case HK::musicEdge: {
      const auto& m = hit.music;
      const double off = snapOffset({hit.leading ? m.start : m.start + m.length}, EditorItem::music(m.id), dx, alt);
      s.drag = drag::MusicEdge{m.id, hit.leading, off};
      showReadout(lengthReadout(geo().liveMusic(m).length, m.length), p);
      break;
    }
    case HK::musicFade: {
      const QRectF box = geo().musicBox(hit.music, 0);
      const double len = hit.leading ? (p.x() - box.left()) / z : (box.right() - p.x()) / z;
      s.drag = drag::MusicFade{hit.music.id, hit.leading, std::clamp(len, 0.0, hit.music.length)};
      break;
    }
    case HK::musicGain: {
      const auto band = geo().laneFrame(LK::music);
      if (!band) return;
      const QRectF box = geo().musicBox(hit.music, band->first);
      const double gain = gainAt(gainLevelY(hit.music.mix.gain, box) + dy, box.top(), box.height());
      const bool wasNone = !s.drag;
      s.drag = drag::MusicGain{hit.music.id, gain};
      showGainLine(gain, box, p.x());
      if (wasNone) canvas_.invalidateRange(box.left() - 6, box.right() + 6);
      break;
    }
    case HK::overlay:
    case HK::title: {
      const bool overlay = hit.kind == HK::overlay;
      const EditorAttached& r = hit.row;
      const EditorItem item = overlay ? EditorItem::overlay(r.item) : EditorItem::title(r.item);
      const double off = snapOffset({r.start, r.end}, item, dx, alt);
      if (overlay) s.drag = drag::OverlayMove{r.item, off};
      else s.drag = drag::TitleMove{r.item, off};
      // Sets the target row, which only vertical movement decides; the time offset above comes
      // from dx.
      overlayRows(r, overlay, dy);
      const double liveStart = geo().liveAttachedSpan(r, overlay).first;
      // An overlay may be dropped into the scenes lane, so overlaySink chooses its readout. Titles
      // stay in their own lane.
      if (overlay) overlaySink(p, liveStart);
      else showReadout(timecode(liveStart), p);
      break;
    }
    case HK::overlayEdge:
    case HK::titleEdge: {
      const bool overlay = hit.kind == HK::overlayEdge;
      const EditorAttached& r = hit.row;
      const EditorItem item = overlay ? EditorItem::overlay(r.item) : EditorItem::title(r.item);
      const double off = snapOffset({hit.leading ? r.start : r.end}, item, dx, alt);
      if (overlay) s.drag = drag::OverlayEdge{r.item, hit.leading, off, r.start};
      else s.drag = drag::TitleEdge{r.item, hit.leading, off, r.start};
      const auto [s2, e2] = geo().liveAttachedSpan(r, overlay);
      showReadout(lengthReadout(e2 - s2, r.end - r.start), p);
      break;
    }
    case HK::caption: {
      const auto& b = hit.caption;
      const double off = snapOffset({b.start, b.end}, EditorItem::caption(b.first), dx, alt);
      s.drag = drag::CaptionMove{b.first, off};
      showReadout(timecode(geo().liveCaptionSpan(b.first, b.start, b.end).first), p);
      break;
    }
    case HK::captionEdge: {
      const auto& b = hit.caption;
      const double off = snapOffset({hit.leading ? b.start : b.end}, EditorItem::caption(b.first), dx, alt);
      s.drag = drag::CaptionEdge{b.first, hit.leading, off};
      const auto [s2, e2] = geo().liveCaptionSpan(b.first, b.start, b.end);
      showReadout(QString::asprintf("%.1f sn", e2 - s2), p);
      break;
    }
    case HK::ruler:
      if (player_) player_->pause();
      doc_.setPlayhead(geo().snapTime(canvas_.timeAt(p.x())));
      break;
    case HK::empty: {
      const QPointF a = press_->start;
      // Normalised for every direction: from a press at (200, 50) to (120, 90) the rectangle
      // starts at (120, 50) and is 80 by 40.
      updateMarquee(QRectF(std::min(a.x(), p.x()), std::min(a.y(), p.y()), std::abs(dx), std::abs(dy)));
      break;
    }
    case HK::look:
    case HK::audio: break;
  }
  repaint();
}

// Turns vertical movement into a number of rows. Three rows in a lane 66 high are (66 - 6) / 3 =
// 20 each, a pitch of 23 with the gap, so a title moved down 50 goes 2 rows. Zero rows count as
// one in the division.
void TimelineEditing::overlayRows(const EditorAttached& row, bool overlay, double dy) {
  const auto band = geo().laneFrame(overlay ? LK::overlays : LK::titles);
  if (!band) return;
  const long long rows = overlay ? doc_.timeline().overlayRows : doc_.timeline().titleRows;
  const double rowHeight = std::max(10.0, (band->second - double(std::max(rows - 1, 0LL)) * 3) / double(std::max(rows, 1LL)));
  const double pitch = rowHeight + 3;
  // Overlay rows count upwards and title rows downwards, hence the sign. The lower limit keeps the
  // resulting row from falling below 0.
  st().dragRow = std::max<int64_t>(int64_t(std::round((overlay ? -dy : dy) / pitch)), -row.row);
}

}  // namespace pellavo
