/*
 * Draws the outline, corner squares and centre guides of the one selected title, overlay or clip
 * over the picture, and turns drags into moves and resizes. Painting and presses both start from
 * target(), which reads the selection, playhead and player state. A press stores target and grip,
 * the first real movement runs begin(), later moves compute from the values saved there, and the
 * release runs end(); a press without movement picks an item instead. Once selection and playhead
 * rest, a timer asks the player for an exact still.
 */
#include "editor/window/EditorStageHandles.h"

#include "editor/document/EditorDocument.h"
#include "editor/document/ops/MediaOps.h"
#include "editor/model/TitleScene.h"
#include "editor/player/EditorPlayer.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

// A press on the rim beside the picture, left to the viewer.
constexpr int kNotOurs = -3;

// How long the selection and playhead rest before the exact still is drawn.
constexpr int kStillDelayMs = 140;

// Bit 0 of the index picks the right edge and bit 1 the bottom, so 0 to 3 run top-left, top-right,
// bottom-left, bottom-right; resize() decodes the grip the same way.
QPointF stageCorner(const QRectF& r, int i) { return {i % 2 ? r.right() : r.left(), i >= 2 ? r.bottom() : r.top()}; }

QRectF outlineBox(const QRectF& r) { return {r.topLeft(), QSizeF(std::max(r.width(), 8.0), std::max(r.height(), 8.0))}; }

// The end is excluded, so at a cut at 4 s between 0–4 and 4–9 just the second range covers 4.
bool covers(double start, double end, double t) { return start <= t && t < end; }

}  // namespace

EditorStageHandles::EditorStageHandles(EditorDocument& doc, EditorPlayer& player, QWidget* parent)
    : QWidget(parent), doc_(doc), player_(player) {
  setObjectName(QStringLiteral("stageHandles"));
  setAttribute(Qt::WA_TranslucentBackground);
  still_.setSingleShot(true);
  still_.setInterval(kStillDelayMs);
  connect(&still_, &QTimer::timeout, this, [this] {
    // Playback or an edit may have taken the target away while the timer ran, so it is looked up
    // again.
    if (target()) player_.refreshStill();
  });
  for (auto signal : {&EditorDocument::selectionChanged, &EditorDocument::playheadChanged, &EditorDocument::editChanged,
                      &EditorDocument::timelineChanged})
    connect(&doc_, signal, this, &EditorStageHandles::followSelection);
  connect(&player_, &EditorPlayer::rateChanged, this, qOverload<>(&QWidget::update));
  connect(&player_, &EditorPlayer::showsStillChanged, this, qOverload<>(&QWidget::update));
}

// Looks the item up afresh on each call and gives nothing while the player runs without its still,
// when the selection is not exactly one item, or when that item is not under the playhead.
std::optional<EditorStageHandles::Target> EditorStageHandles::target() const {
  if (player_.rate() != 0 && !player_.showsStill()) return std::nullopt;
  if (doc_.selection().size() != 1) return std::nullopt;
  const EditorItem item = *doc_.selection().begin();
  const double t = doc_.playhead();
  const EditorTimeline& tl = doc_.timeline();
  switch (item.kind) {
    case EditorItem::Kind::title: {
      for (const EditorAttached& row : tl.titleClips) {
        if (row.item != item.id || !covers(row.start, row.end, t)) continue;
        const auto title = doc_.titleItem(item.id);
        if (!title || title->isSpecialItem()) return std::nullopt;
        const QSize out = doc_.output();
        // A title carries its box in output pixels, the other kinds a frame in fractions of the
        // picture; viewRect() tells them apart by kind.
        return Target{Target::Kind::title, item.id, {}, titleLayout(*title, out.width(), out.height()).box};
      }
      return std::nullopt;
    }
    case EditorItem::Kind::overlay: {
      for (const EditorAttached& row : tl.overlayClips) {
        if (row.item != item.id || !covers(row.start, row.end, t)) continue;
        const auto overlay = doc_.overlayItem(item.id);
        if (!overlay) return std::nullopt;
        NRect frame = overlay->frame;
        // A keyed overlay shows where its keys put it now.
        if (overlay->keys && !overlay->keys->empty())
          if (const auto local = doc_.overlayKeyTime(item.id))
            if (const auto sample = sampleMotionKeys(*overlay->keys, *local)) frame = sample->frame;
        return Target{Target::Kind::overlay, item.id, frame, {}};
      }
      return std::nullopt;
    }
    case EditorItem::Kind::clip: {
      for (const EditorClip& clip : tl.clips) {
        if (clip.id != item.id) continue;
        if (!covers(clip.ds, clip.de, t) || !clip.media) return std::nullopt;
        // The recording's own clips, sound files and clips with a scene of their own have no picture frame to move.
        const auto media = doc_.mediaItem(*clip.media);
        if (!media || !isVisualMedia(*media)) return std::nullopt;
        const auto index = doc_.editClipIndex(clip.id);
        if (!index || doc_.edit().clips[*index].scene) return std::nullopt;
        return Target{Target::Kind::clip, item.id, doc_.clipMotion(clip.id).frame, {}};
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

QRectF EditorStageHandles::viewRect(const NRect& f) const {
  const QSizeF S = stageSize();
  return QRectF(kReach + f.x * S.width(), kReach + f.y * S.height(), f.w * S.width(), f.h * S.height());
}

QRectF EditorStageHandles::viewRect(const Target& t) const {
  if (t.kind != Target::Kind::title) return viewRect(t.frame);
  // One scale serves both axes of a title box: output 1920 wide on a 960 pixel stage gives 0.5.
  // The floor of 1 avoids dividing by a zero width.
  const double k = stageSize().width() / std::max(double(doc_.output().width()), 1.0);
  return {kReach + t.box.x() * k, kReach + t.box.y() * k, t.box.width() * k, t.box.height() * k};
}

void EditorStageHandles::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor yellow(0xff, 0xd6, 0x0a);
  yellow.setAlphaF(0.9);
  const QSizeF S = stageSize();
  if (guideV_) p.fillRect(QRectF(kReach + S.width() / 2 - 0.5, kReach, 1, S.height()), yellow);
  if (guideH_) p.fillRect(QRectF(kReach, kReach + S.height() / 2 - 0.5, S.width(), 1), yellow);
  const auto t = target();
  if (!t) return;
  const QRectF r = viewRect(*t);
  const QRectF box = outlineBox(r);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, 1.5));
  p.drawRect(box.adjusted(0.75, 0.75, -0.75, -0.75));
  p.setPen(QPen(QColor(0, 0, 0, 89), 0.5));
  p.drawRect(box.adjusted(1.75, 1.75, -1.75, -1.75));
  for (int i = 0; i < 4; ++i) {
    const QPointF c = stageCorner(r, i);
    const QRectF square(c.x() - 4.5, c.y() - 4.5, 9, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(square, 2, 2);
    p.setPen(QPen(QColor(0, 0, 0, 102), 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(square.adjusted(0.25, 0.25, -0.25, -0.25), 2, 2);
  }
}

void EditorStageHandles::mousePressEvent(QMouseEvent* e) {
  pressAt_ = e->position();
  pressed_ = target();
  // -2 means nothing was hit, -1 the inside of the item and 0 to 3 a corner.
  grip_ = -2;
  if (pressed_) {
    const QRectF r = viewRect(*pressed_);
    // Corners are tried before the inside because their 21 pixel catch areas overlap it; on a tiny
    // item the lowest index wins.
    for (int i = 0; i < 4 && grip_ == -2; ++i) {
      const QPointF c = stageCorner(r, i);
      if (QRectF(c.x() - 10.5, c.y() - 10.5, 21, 21).contains(pressAt_)) grip_ = i;
    }
    if (grip_ == -2 && outlineBox(r).contains(pressAt_)) grip_ = -1;
  }
  // The rim around the picture only carries the corner squares; a press there belongs to the viewer.
  if (grip_ == -2 && !QRectF(QPointF(kReach, kReach), stageSize()).contains(pressAt_)) {
    pressed_.reset();
    grip_ = kNotOurs;
    e->ignore();
    return;
  }
  e->accept();
}

// Called on each move of a drag but acts once. The history gesture and the player's stage drag
// opened here are closed by end().
void EditorStageHandles::begin() {
  if (start_) return;
  doc_.history().beginStageGesture();
  player_.beginStageDrag();
  Start s;
  if (pressed_->kind == Target::Kind::title) {
    const auto title = doc_.titleItem(pressed_->id);
    const double ow = std::max(double(doc_.output().width()), 1.0), oh = std::max(double(doc_.output().height()), 1.0);
    const QRectF& b = pressed_->box;
    s.frame = {b.x() / ow, b.y() / oh, b.width() / ow, b.height() / oh};
    if (title) {
      s.x = title->x;
      s.y = title->y;
      s.size = title->style.size;
    }
  } else {
    s.frame = pressed_->frame;
  }
  start_ = s;
  // An empty key equals what refreshKey() returns during the drag, so followSelection() leaves the
  // timer alone until end(), where the key differs and the still is asked for anew.
  stillKey_.clear();
  still_.stop();
}

void EditorStageHandles::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_ || grip_ == -2) return;
  // Total travel since the press, applied to the saved start values, so snapping or clamping in
  // one step does not add up over the next.
  const QPointF d = e->position() - pressAt_;
  // Under one pixel of travel is still a click and lets the release pick an item; once the drag
  // has begun, small distances count too.
  if (!start_ && std::hypot(d.x(), d.y()) < 1) return;
  begin();
  if (grip_ == -1) move(d);
  else resize(d);
  update();
}

void EditorStageHandles::move(QPointF d) {
  const double W = std::max(stageSize().width(), 1.0), H = std::max(stageSize().height(), 1.0);
  const double dx = d.x() / W, dy = d.y() / H;
  const double sx = 6 / W, sy = 6 / H;
  const Start& s = *start_;
  if (pressed_->kind == Target::Kind::title) {
    double nx = s.x + dx, ny = s.y + dy;
    const auto title = doc_.titleItem(pressed_->id);
    if (!title) return;
    EditorEdit::TitleItem moved = *title;
    moved.x = nx;
    moved.y = ny;
    const double ow = std::max(double(doc_.output().width()), 1.0);
    // The box's centre snaps across; its anchor is its vertical centre already.
    const double mx = titleLayout(moved, ow, doc_.output().height()).box.center().x() / ow;
    guideV_ = std::abs(mx - 0.5) < sx;
    // Shifts x by the centre's remaining distance, since a title's x need not be its box centre: a
    // centre at 0.495 adds 0.005.
    if (guideV_) nx += 0.5 - mx;
    guideH_ = std::abs(ny - 0.5) < sy;
    if (guideH_) ny = 0.5;
    doc_.operations().updateTitle(pressed_->id, [nx, ny](EditorEdit::TitleItem& t) {
      t.x = nx;
      t.y = ny;
    });
    return;
  }
  NRect f = s.frame;
  f.x += dx;
  f.y += dy;
  // The frame's centre is what snaps. On a 600 pixel wide stage the 6 pixel reach is 0.01, so x =
  // 0.195 with w = 0.6, centred at 0.495, becomes 0.2.
  guideV_ = std::abs(f.x + f.w / 2 - 0.5) < sx;
  if (guideV_) f.x = 0.5 - f.w / 2;
  guideH_ = std::abs(f.y + f.h / 2 - 0.5) < sy;
  if (guideH_) f.y = 0.5 - f.h / 2;
  if (pressed_->kind == Target::Kind::overlay)
    doc_.operations().updateOverlay(pressed_->id, [f](EditorEdit::Overlay& o) { o.frame = f; });
  else
    doc_.operations().updateClip(pressed_->id, [f](NRect& frame, double&) { frame = f; });
}

void EditorStageHandles::resize(QPointF d) {
  const double W = std::max(stageSize().width(), 1.0);
  const bool right = grip_ % 2, bottom = grip_ >= 2;
  const NRect& s = start_->frame;
  if (pressed_->kind == Target::Kind::title) {
    const double k = W / std::max(double(doc_.output().width()), 1.0);
    const double bh = std::max(s.h * doc_.output().height() * k, 10.0);
    // Travel away from the box counts as positive for either edge. On a 100 pixel high box, 25
    // pixels outward give a factor of 150 / 100 = 1.5, and the floor of 0.2 keeps the factor above
    // zero when the pointer crosses the anchor.
    const double dy = bottom ? d.y() : -d.y();
    // The box grows about its anchor, so twice the pointer's travel keeps the dragged edge under it.
    const double factor = std::max((bh + 2 * dy) / bh, 0.2);
    const double size = start_->size * factor;
    doc_.operations().updateTitle(pressed_->id, [size](EditorEdit::TitleItem& t) { t.style.size = size; });
    return;
  }
  const bool clip = pressed_->kind == Target::Kind::clip;
  const double a = s.h / std::max(s.w, 0.001);
  // Just the horizontal travel sizes a frame and the height follows its ratio: 0.5 by 0.25 pulled
  // 80 of 800 pixels outward becomes 0.6 by 0.3.
  const double dx = (right ? d.x() : -d.x()) / W;
  double nw = std::max(s.w + dx, clip ? 0.1 : 0.06);
  if (clip) nw = std::min(nw, 4.0);
  double nh = nw * a;
  // An overlay stops at the picture's full height; a clip may be blown up past it.
  if (!clip && nh > 1) {
    nh = 1;
    nw = 1 / a;
  }
  // The corner opposite the grip stays put: dragging a left one from x = 0.2, w = 0.5 to nw = 0.6
  // gives x = 0.1, with the right edge still at 0.7.
  const NRect f{right ? s.x : s.x + s.w - nw, bottom ? s.y : s.y + s.h - nh, nw, nh};
  if (clip) doc_.operations().updateClip(pressed_->id, [f](NRect& frame, double&) { frame = f; });
  else doc_.operations().updateOverlay(pressed_->id, [f](EditorEdit::Overlay& o) { o.frame = f; });
}

void EditorStageHandles::mouseReleaseEvent(QMouseEvent* e) {
  if (grip_ == kNotOurs) {
    grip_ = -2;
    e->ignore();
    return;
  }
  if (start_) end();
  else if (QLineF(e->position(), pressAt_).length() < 1) pick(e->position());
  pressed_.reset();
  grip_ = -2;
}

// start_ has to be cleared before followSelection(), as refreshKey() stays empty while it is set
// and no still would be scheduled.
void EditorStageHandles::end() {
  start_.reset();
  guideV_ = guideH_ = false;
  doc_.history().endGesture();
  player_.endDrag();
  followSelection();
}

// Selects what lies topmost under the point at the playhead, trying titles, then overlays, then
// the story clip, and clears the selection when nothing is hit.
void EditorStageHandles::pick(QPointF point) {
  const double t = doc_.playhead();
  const QPointF at = point - QPointF(kReach, kReach);
  const double W = stageSize().width(), H = stageSize().height();
  const EditorTimeline& tl = doc_.timeline();
  // The last title row lies over the earlier ones, and titles over overlays.
  const double k = W / std::max(double(doc_.output().width()), 1.0);
  for (auto row = tl.titleClips.rbegin(); row != tl.titleClips.rend(); ++row) {
    if (!covers(row->start, row->end, t)) continue;
    const auto title = doc_.titleItem(row->item);
    if (!title || title->isSpecialItem()) continue;
    const QRectF b = titleLayout(*title, doc_.output().width(), doc_.output().height()).box;
    if (QRectF(b.x() * k, b.y() * k, b.width() * k, b.height() * k).contains(at)) {
      doc_.setSelection({EditorItem::title(row->item)});
      return;
    }
  }
  // Upper overlay rows lie over lower ones.
  std::vector<EditorAttached> rows = tl.overlayClips;
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.row > b.row; });
  for (const EditorAttached& row : rows) {
    if (!covers(row.start, row.end, t)) continue;
    const auto overlay = doc_.overlayItem(row.item);
    if (!overlay) continue;
    const NRect& f = overlay->frame;
    if (QRectF(f.x * W, f.y * H, f.w * W, f.h * H).contains(at)) {
      doc_.setSelection({EditorItem::overlay(row.item)});
      return;
    }
  }
  if (tl.storyEnd > t)
    if (const auto clip = doc_.clipAt(t)) {
      doc_.setSelection({EditorItem::clip(clip->id)});
      return;
    }
  doc_.setSelection({});
}

// Names the state a still belongs to: item kind, item and playhead to six decimals. It is empty
// during a drag or without a single selected item. Edits are not part of it, so an edit at the
// same playhead just repaints.
QString EditorStageHandles::refreshKey() const {
  if (start_ || doc_.selection().size() != 1) return {};
  const EditorItem& item = *doc_.selection().begin();
  const QString name = item.kind == EditorItem::Kind::moment ? item.text : item.id.toString(QUuid::WithoutBraces);
  return QStringLiteral("%1:%2|%3").arg(int(item.kind)).arg(name).arg(doc_.playhead(), 0, 'f', 6);
}

void EditorStageHandles::followSelection() {
  update();
  const QString key = refreshKey();
  if (key == stillKey_) return;
  stillKey_ = key;
  still_.stop();
  // The exact still of the playhead, once the selection rests, so the outline sits on the item as rendered.
  if (!key.isEmpty() && target()) still_.start();
}

}  // namespace pellavo
