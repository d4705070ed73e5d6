#include "editor/window/EditorStageHandles.h"

#include "editor/document/EditorDocument.h"
#include "editor/player/EditorPlayer.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellavo {

EditorStageHandles::EditorStageHandles(EditorDocument& doc, EditorPlayer& player, QWidget* parent)
    : QWidget(parent), doc_(doc), player_(player) {
  setObjectName(QStringLiteral("stageHandles"));
  setAttribute(Qt::WA_TranslucentBackground);
  for (auto signal : {&EditorDocument::selectionChanged, &EditorDocument::playheadChanged, &EditorDocument::editChanged,
                      &EditorDocument::timelineChanged})
    connect(&doc_, signal, this, qOverload<>(&QWidget::update));
  connect(&player_, &EditorPlayer::rateChanged, this, qOverload<>(&QWidget::update));
}

std::optional<EditorStageHandles::Target> EditorStageHandles::target() const {
  if (player_.rate() != 0 && !player_.showsStill()) return std::nullopt;
  if (doc_.selection().size() != 1) return std::nullopt;
  const EditorItem item = *doc_.selection().begin();
  if (item.kind != EditorItem::Kind::overlay) return std::nullopt;
  const double t = doc_.playhead();
  for (const EditorAttached& row : doc_.timeline().overlayClips) {
    if (row.item != item.id || !(row.start <= t && t < row.end)) continue;
    const auto overlay = doc_.overlayItem(item.id);
    if (!overlay) return std::nullopt;
    return Target{item.id, overlay->frame};
  }
  return std::nullopt;
}

QRectF EditorStageHandles::viewRect(const NRect& f) const {
  return QRectF(f.x * width(), f.y * height(), f.w * width(), f.h * height());
}

namespace {

QPointF stageCorner(const QRectF& r, int i) { return {i % 2 ? r.right() : r.left(), i >= 2 ? r.bottom() : r.top()}; }

}  // namespace

void EditorStageHandles::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor yellow(0xff, 0xd6, 0x0a);
  yellow.setAlphaF(0.9);
  if (guideV_) p.fillRect(QRectF(width() / 2.0 - 0.5, 0, 1, height()), yellow);
  if (guideH_) p.fillRect(QRectF(0, height() / 2.0 - 0.5, width(), 1), yellow);
  const auto t = target();
  if (!t) return;
  const QRectF r = viewRect(t->frame);
  const QRectF box(r.topLeft(), QSizeF(std::max(r.width(), 8.0), std::max(r.height(), 8.0)));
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
  grip_ = -2;
  if (pressed_) {
    const QRectF r = viewRect(pressed_->frame);
    for (int i = 0; i < 4 && grip_ == -2; ++i) {
      const QPointF c = stageCorner(r, i);
      if (QRectF(c.x() - 10.5, c.y() - 10.5, 21, 21).contains(pressAt_)) grip_ = i;
    }
    const QRectF box(r.topLeft(), QSizeF(std::max(r.width(), 8.0), std::max(r.height(), 8.0)));
    if (grip_ == -2 && box.contains(pressAt_)) grip_ = -1;
  }
  e->accept();
}

void EditorStageHandles::begin() {
  if (start_) return;
  doc_.beginStageGesture();
  player_.beginStageDrag();
  start_ = pressed_->frame;
}

void EditorStageHandles::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_ || grip_ == -2) return;
  const QPointF d = e->position() - pressAt_;
  if (!start_ && std::hypot(d.x(), d.y()) < 1) return;
  begin();
  const double W = std::max(width(), 1), H = std::max(height(), 1);
  const NRect s = *start_;
  NRect f = s;
  if (grip_ == -1) {
    f.x = s.x + d.x() / W;
    f.y = s.y + d.y() / H;
    const double sx = 6 / W, sy = 6 / H;
    guideV_ = std::abs(f.x + f.w / 2 - 0.5) < sx;
    if (guideV_) f.x = 0.5 - f.w / 2;
    guideH_ = std::abs(f.y + f.h / 2 - 0.5) < sy;
    if (guideH_) f.y = 0.5 - f.h / 2;
  } else {
    const bool right = grip_ % 2, bottom = grip_ >= 2;
    const double a = s.h / std::max(s.w, 0.001);
    const double dx = (right ? d.x() : -d.x()) / W;
    double nw = std::max(s.w + dx, 0.06);
    double nh = nw * a;
    if (nh > 1) {
      nh = 1;
      nw = 1 / a;
    }
    f = {right ? s.x : s.x + s.w - nw, bottom ? s.y : s.y + s.h - nh, nw, nh};
  }
  doc_.updateOverlay(pressed_->overlay, [f](EditorEdit::Overlay& o) { o.frame = f; });
  update();
}

void EditorStageHandles::mouseReleaseEvent(QMouseEvent* e) {
  if (start_) end();
  else if (QLineF(e->position(), pressAt_).length() < 1) pick(e->position());
  pressed_.reset();
  grip_ = -2;
}

void EditorStageHandles::end() {
  start_.reset();
  guideV_ = guideH_ = false;
  doc_.endGesture();
  player_.endDrag();
  update();
}

void EditorStageHandles::pick(QPointF at) {
  const double t = doc_.playhead();
  const double W = width(), H = height();
  // Upper overlay rows lie over lower ones.
  std::vector<EditorAttached> rows = doc_.timeline().overlayClips;
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.row > b.row; });
  for (const EditorAttached& row : rows) {
    if (!(row.start <= t && t < row.end)) continue;
    const auto overlay = doc_.overlayItem(row.item);
    if (!overlay) continue;
    const NRect& f = overlay->frame;
    if (QRectF(f.x * W, f.y * H, f.w * W, f.h * H).contains(at)) {
      doc_.setSelection({EditorItem::overlay(row.item)});
      return;
    }
  }
  if (doc_.timeline().storyEnd > t)
    if (const auto clip = doc_.clipAt(t)) {
      doc_.setSelection({EditorItem::clip(clip->id)});
      return;
    }
  doc_.setSelection({});
}

}  // namespace pellavo
