/*
 * Lays a transparent overlay across the anchor's window and stands a raised panel with the
 * caller's content beside the anchor. open() builds the pieces, and place() sizes and positions
 * them, again whenever the window or the content's layout changes. place() also tells the panel
 * where its arrow goes, which the panel needs for its painting. A press outside or Escape ends in
 * dismiss(), which hides the overlay, schedules its deletion and then runs the callback.
 */
#include "studio/look/Popover.h"

#include "studio/look/LookPainting.h"
#include "studio/look/Palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <optional>

#include <algorithm>

namespace pellavo {

namespace {

class PopoverPanel : public QWidget {
 public:
  using QWidget::QWidget;
  // The panel's side of its anchor while it has an arrow, and the tip's place along the facing edge.
  std::optional<Popover::Side> arrowSide;
  // In the panel's own coordinates: a y for a panel to the left or right of its anchor, an x for
  // one above or below.
  double arrowAt = 0;

 protected:
  // An unaccepted press would travel up to the overlay, which closes on it.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }  // inside: the popover stays
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    if (!arrowSide) {
      const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
      look::fillRounded(p, box, 10, Palette::elevated.in(a));
      look::strokeInside(p, QRectF(rect()), 10, Palette::primary(a, 0.12), 1);
      return;
    }
    // Half a pixel of inset keeps the one-pixel pen within the widget, while the fill below
    // reaches the very edge.
    const QPainterPath outline = shape(0.5);
    p.fillPath(shape(0), Palette::elevated.in(a));
    p.setPen(QPen(Palette::primary(a, 0.12), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
  }

 private:
  // The body and the arrow as one outline, `inset` inside the widget's edge.
  QPainterPath shape(double inset) const {
    // The arrow is 9 deep and 20 wide at its base. Its base reaches 1 into the body, so that the
    // two shapes overlap and unite into one outline without a seam. For a trailing panel at inset
    // 0 the body starts at x 9, the base lies at 10 and the tip at 0.
    constexpr double depth = Popover::kArrowDepth, half = 10;
    QRectF body = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPolygonF arrow;
    switch (*arrowSide) {
      case Popover::Side::trailing:  // the anchor is to the left
        body.setLeft(body.left() + depth);
        arrow << QPointF(body.left() + 1, arrowAt - half) << QPointF(inset, arrowAt) << QPointF(body.left() + 1, arrowAt + half);
        break;
      case Popover::Side::leading:
        body.setRight(body.right() - depth);
        arrow << QPointF(body.right() - 1, arrowAt - half) << QPointF(width() - inset, arrowAt)
              << QPointF(body.right() - 1, arrowAt + half);
        break;
      case Popover::Side::below:
        body.setTop(body.top() + depth);
        arrow << QPointF(arrowAt - half, body.top() + 1) << QPointF(arrowAt, inset) << QPointF(arrowAt + half, body.top() + 1);
        break;
      case Popover::Side::above:
        body.setBottom(body.bottom() - depth);
        arrow << QPointF(arrowAt - half, body.bottom() - 1) << QPointF(arrowAt, height() - inset)
              << QPointF(arrowAt + half, body.bottom() - 1);
        break;
    }
    QPainterPath box;
    box.addRoundedRect(body, 10 - inset, 10 - inset);
    QPainterPath tip;
    tip.addPolygon(arrow);
    tip.closeSubpath();
    return box.united(tip).simplified();
  }
};

}  // namespace

Popover::Popover(QWidget* host) : QWidget(host) {
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  // The overlay is no part of the window's layout, so it has to watch the window's size itself.
  host->installEventFilter(this);
}

// The overlay becomes a child of the anchor's window and the content a child of the panel, so both
// are deleted with their parents. The returned pointer is good only until dismissal has been
// processed.
Popover* Popover::open(QWidget* anchor, QWidget* content, Side side, std::function<void()> closed, bool arrow) {
  QWidget* host = anchor->window();
  auto* overlay = new Popover(host);
  overlay->anchor_ = anchor;
  overlay->side_ = side;
  overlay->placed_ = side;
  overlay->arrow_ = arrow;
  overlay->closed_ = std::move(closed);
  overlay->panel_ = new PopoverPanel(overlay);
  overlay->content_ = content;
  content->setParent(overlay->panel_);
  content->installEventFilter(overlay);
  content->move(0, 0);
  content->show();
  // This has to come before place(), which measures the free room against the overlay's own size.
  overlay->setGeometry(host->rect());
  overlay->place();
  overlay->show();
  overlay->raise();
  // Key presses go to the focus widget, so without focus Escape would not reach the overlay.
  overlay->setFocus();
  return overlay;
}

void Popover::place() {
  const QSize size = content_->sizeHint().expandedTo(content_->minimumSizeHint());
  int h = size.height();
  if (content_->hasHeightForWidth()) h = content_->heightForWidth(size.width());
  content_->resize(size.width(), h);
  // An arrow takes its depth beside the content and brings the panel up to its anchor.
  const int depth = arrow_ ? kArrowDepth : 0;
  const int gap = arrow_ ? 1 : 8;
  const auto across = [](Side s) { return s == Side::leading || s == Side::trailing; };
  const auto panelSize = [&](Side s) {
    return across(s) ? QSize(content_->width() + depth, content_->height())
                     : QSize(content_->width(), content_->height() + depth);
  };
  const auto fit = [this](Side s, QSize p) { panel_->resize(p); placed_ = s; };
  // The anchor may be deleted while the popover is open. The panel then stays where it is and
  // follows only the size of its content.
  if (!anchor_) {
    fit(side_, panelSize(side_));
    content_->move(0, 0);
    return;
  }
  // The overlay covers the window from its origin, so window coordinates serve as overlay
  // coordinates too.
  const QRect a(anchor_->mapTo(parentWidget(), QPoint(0, 0)), anchor_->size());
  Side side = side_;
  // The panel keeps 6 pixels from the window's edges. It changes sides only when the other one has
  // room: 240 wide with a gap of 8, beside an anchor at x 100, it would start at -148 and so tries
  // the right. If neither side fits, the asked one stays and the clamp below moves the panel back
  // in, even over the anchor.
  QSize p = panelSize(side);
  // Without room on its side the panel goes to the other one rather than over its anchor.
  if (side == Side::leading && a.left() - p.width() - gap < 6 && a.right() + gap + p.width() <= width() - 6)
    side = Side::trailing;
  else if (side == Side::trailing && a.right() + gap + p.width() > width() - 6 && a.left() - p.width() - gap >= 6)
    side = Side::leading;
  else if (side == Side::below && a.bottom() + gap + p.height() > height() - 6 && a.top() - p.height() - gap >= 6)
    side = Side::above;
  else if (side == Side::above && a.top() - p.height() - gap < 6 && a.bottom() + gap + p.height() <= height() - 6)
    side = Side::below;
  p = panelSize(side);
  QPoint at;
  switch (side) {
    case Side::leading: at = {a.left() - p.width() - gap, a.center().y() - p.height() / 2}; break;
    case Side::trailing: at = {a.right() + gap, a.center().y() - p.height() / 2}; break;
    case Side::below: at = {a.center().x() - p.width() / 2, a.bottom() + gap}; break;
    case Side::above: at = {a.center().x() - p.width() / 2, a.top() - p.height() - gap}; break;
  }
  // std::clamp needs an upper bound no lower than the first one, which the inner max ensures. A
  // panel too big for the window starts at 6 and runs past the far edge.
  at.setX(std::clamp(at.x(), 6, std::max(6, width() - p.width() - 6)));
  at.setY(std::clamp(at.y(), 6, std::max(6, height() - p.height() - 6)));
  fit(side, p);
  panel_->move(at);
  // Only an arrow on the left or top edge pushes the content along. On the right or bottom its
  // depth lies behind the content.
  content_->move(side == Side::trailing ? depth : 0, side == Side::below ? depth : 0);
  auto* panel = static_cast<PopoverPanel*>(panel_);
  if (!arrow_) {
    panel->arrowSide.reset();
    return;
  }
  // The tip points at the anchor's centre, kept clear of the rounded corners.
  const double along = across(side) ? a.center().y() + 0.5 - at.y() : a.center().x() + 0.5 - at.x();
  // The limit of 22 covers the corner radius of 10, half the arrow's base of 10 and 2 to spare. On
  // a side 300 long the tip stays between 22 and 278.
  const double length = across(side) ? p.height() : p.width();
  panel->arrowSide = side;
  panel->arrowAt = std::clamp(along, 22.0, std::max(22.0, length - 22));
  panel->update();
}

void Popover::dismiss() {
  // A second call finds the overlay hidden and the callback gone, and does nothing.
  if (!isVisible() && !closed_) return;
  hide();
  // The callback is moved out before it runs, so one that calls dismiss() again can't run twice.
  // Deletion is deferred because this is reached from the overlay's own event handlers.
  auto closed = std::move(closed_);
  closed_ = {};
  deleteLater();
  if (closed) closed();
}

void Popover::mousePressEvent(QMouseEvent*) { dismiss(); }  // the panel takes presses inside itself

void Popover::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) dismiss();
  else QWidget::keyPressEvent(e);
}

// The base class returns false, so the watched widgets still receive these events themselves.
bool Popover::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    place();
  }
  if (watched == content_ && event->type() == QEvent::LayoutRequest) place();
  return QWidget::eventFilter(watched, event);
}

}  // namespace pellavo
