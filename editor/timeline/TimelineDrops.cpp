/*
 * Turns what a drag carries, effect text or local files, into feedback while it hovers and into an
 * edit when it is released. Events are shifted from view to canvas coordinates; updateDrop then
 * shows either the file marker or the effect hints, and performDrop applies the change. Hover and
 * release find their place through the same helpers (nearestCut, lookHostAt, isOverlayDrop,
 * snapTime), so a change to one of these moves both the picture and the result. Hints live in
 * slots that share one progress value, and paint blends each slot by it. Both leaving and dropping
 * finish in endDrop, which hides the marker and fades the hints.
 */
#include "editor/timeline/TimelineDrops.h"

#include "editor/document/EditorDocument.h"
#include "editor/model/EditorUtilities.h"
#include "editor/model/ProjectInfo.h"
#include "editor/panels/MediaFilePanels.h"
#include "editor/timeline/TimelineCanvas.h"
#include "editor/timeline/TimelineLanes.h"
#include "studio/widgets/StudioMotion.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo {

using namespace timeline;

namespace {

constexpr double kCutReach = 90;      // how far from a cut a transition still finds it
constexpr double kCutMargin = 40;     // cut marks are made this far outside the visible range
constexpr double kStillLength = 4;    // a picture's box on the marker, seconds
constexpr double kPageLength = 6;     // a dropped page view, seconds
constexpr double kLayerHintWidth = 5; // the adjustment layer's hint, seconds
constexpr double kHintMotion = 0.12;
constexpr double kHintFade = 0.15;
// Slightly longer than the 0.15 s of kHintFade, so the slots are erased after their fade has run
// out; raise both together.
constexpr int kHintRemovalMs = 160;

const QString kTitlePrefix = QStringLiteral("pellavo-title:");
const QString kPagePrefix = QStringLiteral("pellavo-page:");

QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(float(alpha));
  return c;
}

// A drag's folder may end in a slash, which would hide its extension.
QString cleanPath(const QString& path) { return QDir::cleanPath(path); }

// The extension decides first, and a path without a known media kind counts only if it is a
// folder. A folder is thus taken as visual without looking inside it.
bool isVisualFile(const QString& path) {
  if (const auto kind = mediaKind(cleanPath(path))) return *kind != MediaFileKind::audio;
  return QFileInfo(path).isDir();
}

double lerp(double a, double b, double f) { return a + (b - a) * f; }

// Alpha is blended like the colour channels, which lets a border fade in from a transparent
// colour.
QColor lerp(const QColor& a, const QColor& b, double f) {
  return QColor::fromRgbF(float(lerp(a.redF(), b.redF(), f)), float(lerp(a.greenF(), b.greenF(), f)),
                          float(lerp(a.blueF(), b.blueF(), f)), float(lerp(a.alphaF(), b.alphaF(), f)));
}

// A border drawn inside its box, as a layer's border is.
void drawBox(QPainter& p, const QRectF& r, double radius, const QColor& fill, const std::optional<QColor>& border,
             double borderWidth) {
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
  if (!border || borderWidth <= 0) return;
  // A pen is centred on its path, so the path moves inwards by half the width to keep the stroke
  // inside the box. With width 2 and radius 6 the path is inset by 1 and its radius becomes 5.
  const double h = borderWidth / 2;
  p.setPen(QPen(*border, borderWidth));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r.adjusted(h, h, -h, -h), std::max(radius - h, 0.0), std::max(radius - h, 0.0));
}

}  // namespace

// The title and page prefixes are tested before the tile lookup. Text with the title prefix but an
// unknown preset ends here as no drop and is not tried as a tile.
std::optional<EffectDrop> readEffectDrop(const QMimeData& mime, const EditorEffects& effects) {
  if (!mime.hasText()) return std::nullopt;
  const QString text = mime.text();
  if (text.startsWith(kTitlePrefix)) {
    if (const auto preset = titlePresetFromString(text.mid(kTitlePrefix.size())))
      return EffectDrop{EffectDrop::Title{*preset}};
    return std::nullopt;
  }
  // The rest of the text is passed on as the page id without a check, so even an empty id gives a
  // Page.
  if (text.startsWith(kPagePrefix)) return EffectDrop{EffectDrop::Page{text.mid(kPagePrefix.size())}};
  auto tile = effects.tileForPayload(text);
  if (!tile) return std::nullopt;
  switch (tile->kind) {
    case EditorEffects::Kind::transition: return EffectDrop{EffectDrop::Transition{std::move(*tile)}};
    case EditorEffects::Kind::moment: return EffectDrop{EffectDrop::Moment{std::move(*tile)}};
    case EditorEffects::Kind::look:
    case EditorEffects::Kind::lens: return EffectDrop{EffectDrop::Look{std::move(*tile)}};
  }
  return std::nullopt;
}

bool acceptsDroppedFile(const QString& path) {
  const QString clean = cleanPath(path);
  const QFileInfo info(clean);
  // For an existing folder the suffix alone decides, which is why the path must be cleaned first:
  // with a trailing slash a project folder would show no suffix and be accepted.
  if (info.exists() && info.isDir()) return info.suffix() != kProjectFolderExtension;
  return mediaKind(clean).has_value();
}

QStringList readDroppedFiles(const QMimeData& mime) {
  QStringList files;
  if (!mime.hasUrls()) return files;
  for (const QUrl& url : mime.urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (!path.isEmpty() && acceptsDroppedFile(path)) files << path;
  }
  return files;
}

TimelineDrops::TimelineDrops(TimelineCanvas& canvas, EditorDocument& doc, QWidget& view, EditorEffects& effects)
    : canvas_(canvas), doc_(doc), view_(view), effects_(effects) {}

TimelineDrops::~TimelineDrops() = default;

void TimelineDrops::repaint() { view_.update(); }

// The events.

void TimelineDrops::dragEnter(QDragEnterEvent& e) {
  // Only x scrolls. With visibleMinX at 300, a pointer at 100 in the view is at 400 on the canvas.
  const QPointF p(e.position().x() + canvas_.visibleMinX(), e.position().y());
  const QMimeData& mime = *e.mimeData();
  // The result is not used here: it tells whether this very spot takes the drop, while entering
  // only asks whether the payload is usable anywhere.
  updateDrop(mime, p);
  // Taken whenever it carries something usable, so that the moves keep coming
  // while it passes over places it cannot be dropped on; each move answers for its place.
  if (readEffectDrop(mime, effects_) || !readDroppedFiles(mime).isEmpty()) {
    e.setDropAction(Qt::CopyAction);
    e.accept();
  } else {
    e.ignore();
  }
}

void TimelineDrops::dragMove(QDragMoveEvent& e) {
  const QPointF p(e.position().x() + canvas_.visibleMinX(), e.position().y());
  if (updateDrop(*e.mimeData(), p)) {
    e.setDropAction(Qt::CopyAction);
    e.accept();
  } else {
    e.ignore();
  }
}

void TimelineDrops::dragLeave() { endDrop(); }

void TimelineDrops::drop(QDropEvent& e) {
  const QPointF p(e.position().x() + canvas_.visibleMinX(), e.position().y());
  const bool done = performDrop(*e.mimeData(), p);
  endDrop();  // a finished drag ends after its drop
  if (done) {
    e.setDropAction(Qt::CopyAction);
    e.accept();
  } else {
    e.ignore();
  }
}

// Hovering.

double TimelineDrops::timeUnder(double x) const {
  // Inverts x = kPad + t * zoom and clamps to the story: at zoom 50, a point 200 past kPad is 4 s.
  // The outer max also makes points left of kPad 0.
  return std::max(std::min((x - kPad) / doc_.zoom(), doc_.duration()), 0.0);
}

std::pair<double, double> TimelineDrops::band(std::optional<int> lane, double fallbackTop,
                                              double fallbackHeight) const {
  // A lane's band includes the gap below it. The fallback stands in for a lane that is not laid
  // out at the moment; an index that is given must be valid for both laneTops and lanes.
  if (!lane) return {fallbackTop, fallbackHeight};
  return {canvas_.laneTops()[size_t(*lane)], canvas_.lanes()[size_t(*lane)].height + kLaneGap};
}

bool TimelineDrops::updateDrop(const QMimeData& mime, QPointF p) {
  // Effect text wins over files, so a drag that carries both is handled as an effect; performDrop
  // tests in the same order.
  if (const auto effect = readEffectDrop(mime, effects_)) {
    hideMarker();
    return showDropHints(*effect, p);
  }
  const QStringList files = readDroppedFiles(mime);
  if (files.isEmpty()) {
    hideMarker();
    return false;
  }
  showMarker(files, p);
  return true;
}

void TimelineDrops::endDrop() {
  hideMarker();
  fadeDropHints();
}

void TimelineDrops::hideMarker() {
  if (!marker_.visible) return;
  marker_.visible = false;
  repaint();
}

// Needs at least one clip in the story and one visual file; a mixed list with a single picture
// therefore counts as an overlay drop. The height must lie from the ruler's bottom edge, included,
// to the top of the scenes lane, excluded.
bool TimelineDrops::isOverlayDrop(const QStringList& files, QPointF p) const {
  if (doc_.timeline().clips.empty() || files.isEmpty()) return false;
  if (std::none_of(files.begin(), files.end(), isVisualFile)) return false;
  const auto scenes = laneIndex(canvas_.lanes(), TimelineLane::Kind::scenes);
  if (!scenes) return false;
  return p.y() >= kRulerH && canvas_.laneTops()[size_t(*scenes)] > p.y();
}

void TimelineDrops::showMarker(const QStringList& files, QPointF p) {
  const auto& lanes = canvas_.lanes();
  const bool overlay = isOverlayDrop(files, p);
  const bool audioOnly = std::none_of(files.begin(), files.end(), isVisualFile);
  const double t0 = timeUnder(p.x());
  // Overlays and sound can lie at a free, snapped time, while files for the scenes go to the time
  // insertionTime gives. performDrop repeats this choice, so keep the two alike or the marker will
  // show another place than the drop takes.
  const double t = overlay || audioOnly ? snapTime(t0) : doc_.insertionTime(t0);
  const auto scenes = laneIndex(lanes, TimelineLane::Kind::scenes);
  std::pair<double, double> b;
  if (overlay) {
    // `scenes` has a value here because isOverlayDrop is true only when that lane exists. Without
    // an overlays lane the band fills the room between the ruler and the scenes.
    b = band(laneIndex(lanes, TimelineLane::Kind::overlays), kRulerH, canvas_.laneTops()[size_t(*scenes)] - kRulerH);
  } else {
    const auto lane = laneIndex(lanes, audioOnly ? TimelineLane::Kind::music : TimelineLane::Kind::scenes);
    b = band(lane, kRulerH, double(view_.height()) - kRulerH);
  }
  const auto [top, height] = b;
  const double zoom = doc_.zoom();
  const QColor ink = canvas_.colors().ink;
  std::optional<EditorEdit::MediaItem> known;
  if (overlay)
    for (const EditorEdit::MediaItem& m : doc_.edit().media)
      if (m.path == files.front()) {
        // Only the first dropped file is looked up, and the search stops at its path even if it
        // has no picture; `known` then stays empty and the plain line is shown.
        if (m.hasVideo || m.image.value_or(false)) known = m;
        break;
      }
  if (known) {
    // Media already in the project: a box as long as it will lie.
    const double length = known->image.value_or(false) ? kStillLength : known->duration;
    // The height is the band less 6, held between 12 and 34: a band of 30 gives 24, one of 60
    // gives 34. The width never falls below 6, so a short clip at a small zoom remains visible.
    marker_.rect = QRectF(kPad + t * zoom, top + 3, std::max(length * zoom, 6.0), std::max(std::min(height - 6, 34.0), 12.0));
    marker_.radius = 5;
    marker_.fill = withAlpha(ink, 0.18);
    marker_.border = ink;
    marker_.borderWidth = 1.5;
  } else {
    // Two points wide and shifted left by one, so the line is centred on the time.
    marker_.rect = QRectF(kPad + t * zoom - 1, top, 2, height);
    marker_.radius = 1;
    marker_.fill = ink;
    // `border` may still hold the ink of an earlier box; the zero width is what keeps drawBox from
    // stroking it.
    marker_.borderWidth = 0;
  }
  marker_.visible = true;
  repaint();
}

// Collects the hints for this position in `list`, then merges them into the slots so that they
// move from what is on screen. The result says whether a drop here would be taken, which can be
// false while cut marks are still shown.
bool TimelineDrops::showDropHints(const EffectDrop& drop, QPointF p) {
  const auto& lanes = canvas_.lanes();
  const auto scenes = laneIndex(lanes, TimelineLane::Kind::scenes);
  if (lanes.empty() || !scenes) return false;
  const std::vector<double> tops = canvas_.laneTops();
  // B is where the clip boxes begin, 3 below the lane's top, the same offset lookHostAt passes to
  // clipRect.
  const double S = tops[size_t(*scenes)], H = lanes[size_t(*scenes)].height, B = S + 3;
  const double zoom = doc_.zoom();
  const TimelineColors& k = canvas_.colors();
  std::vector<Hint> list;
  bool valid = false;
  if (std::holds_alternative<EffectDrop::Transition>(drop.value)) {
    const auto target = nearestCut(p);
    const double lo = canvas_.visibleMinX() - kCutMargin, hi = canvas_.visibleMinX() + canvas_.visibleWidth() + kCutMargin;
    const auto& clips = doc_.timeline().clips;
    // Starts at 1 because a cut is the start of a clip that has another before it; the first clip
    // has none.
    for (size_t i = 1; i < clips.size(); ++i) {
      const double x = kPad + clips[i].ds * zoom;
      if (x < lo || x > hi) continue;
      const bool active = target && target->id == clips[i].id;
      const double w = active ? 16 : 6;
      // Both sizes are centred on the same height: for H = 60 the active mark is 52 tall from B +
      // 4, the others 40 tall from B + 10.
      list.push_back({QRectF(x - w / 2, B + (active ? 4 : 10), w, H - (active ? 8 : 20)),
                      withAlpha(k.ink, active ? 0.92 : 0.28), w / 2, std::nullopt, 1});
    }
    valid = target.has_value();
  } else if (const auto* look = std::get_if<EffectDrop::Look>(&drop.value)) {
    // A host takes looks and lenses alike. Without one only a look goes on to the layer branch, so
    // a lens over empty space gives no hint and is refused.
    if (const auto host = lookHostAt(p)) {
      list.push_back({host->rect.adjusted(-1, -1, 1, 1), withAlpha(k.ink, 0.14), 6, k.ink, 1});
      valid = true;
    } else if (look->tile.kind == EditorEffects::Kind::look && p.y() < S && !doc_.timeline().clips.empty()) {
      // Over empty space above the pictures a look becomes an adjustment layer.
      const double t = snapTime(std::max((p.x() - kPad) / zoom, 0.0));
      const auto titles = laneIndex(lanes, TimelineLane::Kind::titles);
      // Without a titles lane the hint sits 30 above the scenes but not higher than 32: S = 100
      // gives 70, S = 50 gives 32.
      const double y0 = titles ? tops[size_t(*titles)] + 3 : std::max(S - 30, 32.0);
      list.push_back({QRectF(kPad + t * zoom, y0, kLayerHintWidth * zoom, 22), withAlpha(k.lookAccent, 0.22), 5,
                      k.lookAccent, 1});
      valid = true;
    }
  } else {
    const double t = snapTime(timeUnder(p.x()));
    const bool moment = std::holds_alternative<EffectDrop::Moment>(drop.value);
    const auto lane = laneIndex(lanes, moment ? TimelineLane::Kind::moments : TimelineLane::Kind::titles);
    // Moments, titles and pages share this branch. When the lane is missing, a moment's line runs
    // from the ruler to the bottom of the scenes' clip boxes, while a title's or page's stops at
    // the top of the scenes.
    const auto [top, height] = band(lane, kRulerH, moment ? B + H - kRulerH : S - kRulerH);
    list.push_back({QRectF(kPad + t * zoom - 1, top, 2, height), k.ink, 1, std::nullopt, 1});
    valid = true;
  }
  // The hints are kept by position so that a cut's mark moves rather than blinks.
  for (size_t j = 0; j < list.size(); ++j) {
    if (j < slots_.size()) {
      // Starts from the blend now on screen, so a hint caught in mid-motion does not jump. This
      // reads progress_ and must come before animateHints starts the next run.
      slots_[j].from = shown(slots_[j]);
      slots_[j].to = list[j];
    } else {
      // A new slot has equal ends, so it appears at once in its place instead of growing from
      // nowhere.
      slots_.push_back({list[j], list[j]});
    }
  }
  // Slots beyond the new list are dropped without a fade; an empty list clears them all.
  slots_.resize(list.size());
  animateHints(kHintMotion);
  return valid;
}

void TimelineDrops::fadeDropHints() {
  if (slots_.empty()) return;
  for (Slot& s : slots_) {
    s.from = shown(s);
    // Only the opacity changes from here on, so a hint fades where it stands. A target opacity of
    // exactly 0 also marks the slot for the removal below.
    s.to = s.from;
    s.to.opacity = 0;
  }
  animateHints(kHintFade);
  // Hints that a later hover showed again are opaque by then and stay.
  QTimer::singleShot(kHintRemovalMs, this, [this] {
    // The timer has this object as its context, so it does not fire once the object is gone. The
    // sizes are compared to skip a repaint when a later hover has revived the slots.
    const size_t before = slots_.size();
    std::erase_if(slots_, [](const Slot& s) { return s.to.opacity == 0; });
    if (slots_.size() != before) repaint();
  });
}

void TimelineDrops::animateHints(double seconds) {
  const Motion motion{Motion::Kind::easeInOut, 0, 0, seconds};
  // One value drives every slot, so hints cannot move at different paces; whoever starts a run
  // must first set each slot's `from`.
  animate(this, "dropHints", 0.0, 1.0, motion, [this](const QVariant& v) {
    progress_ = v.toDouble();
    repaint();
  });
}

// The state on screen at the current progress: an opacity going from 1 to 0 is 0.75 at a quarter
// of the way. At the end `to` is returned as it is, free of rounding.
TimelineDrops::Hint TimelineDrops::shown(const Slot& s) const {
  const double f = std::clamp(progress_, 0.0, 1.0);
  if (f >= 1) return s.to;
  Hint h;
  h.rect = QRectF(lerp(s.from.rect.x(), s.to.rect.x(), f), lerp(s.from.rect.y(), s.to.rect.y(), f),
                  lerp(s.from.rect.width(), s.to.rect.width(), f), lerp(s.from.rect.height(), s.to.rect.height(), f));
  h.fill = lerp(s.from.fill, s.to.fill, f);
  h.radius = lerp(s.from.radius, s.to.radius, f);
  if (s.from.border || s.to.border) {
    // When just one end has a border, the other end borrows its colour at alpha 0, so the border
    // fades without passing through a foreign colour. The enclosing test ensures that the
    // dereferenced one exists.
    const QColor a = s.from.border.value_or(withAlpha(*s.to.border, 0));
    const QColor b = s.to.border.value_or(withAlpha(*s.from.border, 0));
    h.border = lerp(a, b, f);
  }
  h.opacity = lerp(s.from.opacity, s.to.opacity, f);
  return h;
}

// Slots that are fading out are included with opacity 0 until their timer removes them.
std::vector<TimelineDrops::Hint> TimelineDrops::hints() const {
  std::vector<Hint> out;
  for (const Slot& s : slots_) out.push_back(s.to);
  return out;
}

void TimelineDrops::paint(QPainter& p, double minX) const {
  if (!marker_.visible && slots_.empty()) return;
  p.save();
  // Marker and hints are stored in canvas coordinates, so a scroll needs no update of them, only a
  // repaint with the new minX.
  p.translate(-minX, 0);
  p.setRenderHint(QPainter::Antialiasing);
  if (marker_.visible) drawBox(p, marker_.rect, marker_.radius, marker_.fill, marker_.border, marker_.borderWidth);
  for (const Slot& s : slots_) {
    const Hint h = shown(s);
    if (h.opacity <= 0) continue;
    p.setOpacity(h.opacity);
    drawBox(p, h.rect, h.radius, h.fill, h.border, 2);
  }
  p.restore();
}

// Targets.

std::optional<EditorClip> TimelineDrops::nearestCut(QPointF p) const {
  const auto& clips = doc_.timeline().clips;
  const double zoom = doc_.zoom();
  std::optional<EditorClip> best;
  double bestDistance = std::numeric_limits<double>::infinity();
  // Only the horizontal distance counts, and the clip returned is the one that starts at the cut.
  // The comparison is strict, so a tie goes to the earlier cut: with cuts at 100 and 200, a
  // pointer at 150 gets the one at 100.
  for (size_t i = 1; i < clips.size(); ++i) {
    const double d = std::abs(kPad + clips[i].ds * zoom - p.x());
    if (d <= kCutReach && d < bestDistance) {
      best = clips[i];
      bestDistance = d;
    }
  }
  return best;
}

std::optional<TimelineDrops::LookHost> TimelineDrops::lookHostAt(QPointF p) const {
  const auto& lanes = canvas_.lanes();
  const std::vector<double> tops = canvas_.laneTops();
  const double zoom = doc_.zoom();
  const EditorTimeline& tl = doc_.timeline();
  // Containment as the rest of the canvas tests it: left and top edges in, right and bottom out.
  const auto inside = [&](const QRectF& r) {
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
  };
  if (const auto ov = laneIndex(lanes, TimelineLane::Kind::overlays)) {
    const double top = tops[size_t(*ov)], h = lanes[size_t(*ov)].height;
    // Walked from the back, so where overlay boxes overlap the later item wins. A point in this
    // band but outside every box falls through to the scenes test.
    if (p.y() >= top && p.y() < top + h + kLaneGap)
      for (auto it = tl.overlayClips.rbegin(); it != tl.overlayClips.rend(); ++it) {
        const Box b = overlayRect(it->start, it->end, it->row, tl.overlayRows, top + 3, h, zoom);
        const QRectF r(b.x, b.y, b.w, b.h);
        if (inside(r)) return LookHost{EditorEffects::Overlay{it->item}, r};
      }
  }
  if (const auto scenes = laneIndex(lanes, TimelineLane::Kind::scenes)) {
    const double top = tops[size_t(*scenes)];
    // There is no lower limit on y: a point anywhere below the top of the scenes finds the clip at
    // its time. The limits on x keep points before the start or past storyEnd from finding one.
    if (p.y() >= top && p.x() >= kPad && p.x() < kPad + tl.storyEnd * zoom)
      if (const auto clip = doc_.clipAt(std::max((p.x() - kPad) / zoom, 0.0))) {
        const Box b = clipRect(*clip, top + 3, lanes[size_t(*scenes)].height, zoom);
        return LookHost{EditorEffects::Clip{clip->id}, QRectF(b.x, b.y, b.w, b.h)};
      }
  }
  return std::nullopt;
}

double TimelineDrops::snapTime(double t) const { return canvas_.geometry().snapTime(t); }

// Dropping.

bool TimelineDrops::performDrop(const QMimeData& mime, QPointF p) {
  hideMarker();
  if (const auto effect = readEffectDrop(mime, effects_)) {
    fadeDropHints();
    return applyEffectDrop(*effect, p);
  }
  const QStringList files = readDroppedFiles(mime);
  if (files.isEmpty()) return false;
  const bool overlay = isOverlayDrop(files, p);
  const bool audioOnly = std::none_of(files.begin(), files.end(), isVisualFile);
  const double t0 = timeUnder(p.x());
  const double t = overlay || audioOnly ? snapTime(t0) : doc_.insertionTime(t0);
  // The import adds new files to the project and the placing lays them out:
  // both belong to the one step that undoing the drop takes back.
  doc_.history().beginGesture();
  // The document may be closed while the import runs. The callback holds this guarded pointer and
  // not `this`, since the drop handler may be gone by then as well.
  QPointer<EditorDocument> doc(&doc_);
  // `overlay` and `t` are captured as they were at release, so scrolling or zooming during the
  // import does not shift the landing place.
  doc_.operations().importMedia(files).then([doc, overlay, t](const std::vector<QUuid>& ids) {
    if (!doc) return;
    if (ids.empty()) {
      doc->history().endGesture();
      mediaBeep(doc);
      return;
    }
    if (overlay)
      doc->operations().addOverlays(ids, false, t);
    else
      doc->operations().insertMedia(ids, t);
    doc->history().endGesture();
  });
  // Reports that the import was started; a failure shows up later, as the beep.
  return true;
}

void TimelineDrops::applyTile(const EditorEffects::Tile& tile, const EditorEffects::Target& target) {
  // Getting a store effect first may take a while; the drop has answered by then.
  effects_.apply(tile, &doc_, target);
}

bool TimelineDrops::applyEffectDrop(const EffectDrop& drop, QPointF p) {
  const double zoom = doc_.zoom();
  if (const auto* title = std::get_if<EffectDrop::Title>(&drop.value)) {
    // addTitle is given no time, so the playhead is moved to the drop point before the call.
    doc_.setPlayhead(snapTime(timeUnder(p.x())));
    doc_.operations().addTitle(title->preset);
    return true;
  }
  if (const auto* page = std::get_if<EffectDrop::Page>(&drop.value)) {
    // A page may start past the story's end.
    doc_.operations().addPage(page->id, snapTime(std::max((p.x() - kPad) / zoom, 0.0)), kPageLength);
    return true;
  }
  if (const auto* moment = std::get_if<EffectDrop::Moment>(&drop.value)) {
    // Unlike a page or a layer, a moment is held within the story's duration by timeUnder.
    applyTile(moment->tile, EditorEffects::Time{snapTime(timeUnder(p.x()))});
    return true;
  }
  if (const auto* look = std::get_if<EffectDrop::Look>(&drop.value)) {
    if (const auto host = lookHostAt(p)) {
      applyTile(look->tile, host->target);
      return true;
    }
    const auto scenes = laneIndex(canvas_.lanes(), TimelineLane::Kind::scenes);
    // The same conditions as in showDropHints: looks only, above the scenes, and with at least one
    // clip. Change both together, or the hint will promise a drop that is refused.
    if (look->tile.kind == EditorEffects::Kind::look && scenes && p.y() < canvas_.laneTops()[size_t(*scenes)] &&
        !doc_.timeline().clips.empty()) {
      applyTile(look->tile, EditorEffects::Layer{snapTime(std::max((p.x() - kPad) / zoom, 0.0))});
      return true;
    }
    return false;
  }
  // The only alternative left after the branches above. A new kind of EffectDrop needs its own
  // branch before this line, or std::get will throw.
  const auto& transition = std::get<EffectDrop::Transition>(drop.value);
  const auto cut = nearestCut(p);
  if (!cut) return false;
  applyTile(transition.tile, EditorEffects::Cut{cut->id});
  return true;
}

}  // namespace pellavo
