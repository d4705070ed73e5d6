/*
 * Lays a see-through child widget over the anchor's window and shows the content on a panel inside
 * it. open() builds and places everything; afterwards the event filter calls place() again when
 * the window is resized or the content's layout changes. Presses outside the panel and Escape end
 * in dismiss(), which hides the overlay, schedules its deletion and then runs the callback.
 */
#include "studio/widgets/Popover.h"

#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace pellavo {

namespace {

class PopoverPanel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Without accepting, the press would travel on to the parent overlay, whose own handler
  // dismisses the popover.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }  // inside: the popover stays
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    look::fillRounded(p, box, 10, Palette::elevated.in(a));
    look::strokeInside(p, QRectF(rect()), 10, Palette::primary(a, 0.12), 1);
  }
};

}  // namespace

Popover::Popover(QWidget* host) : QWidget(host) {
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  host->installEventFilter(this);
}

Popover* Popover::open(QWidget* anchor, QWidget* content, Side side, std::function<void()> closed) {
  QWidget* host = anchor->window();
  auto* overlay = new Popover(host);
  overlay->anchor_ = anchor;
  overlay->side_ = side;
  overlay->closed_ = std::move(closed);
  overlay->panel_ = new PopoverPanel(overlay);
  overlay->content_ = content;
  content->setParent(overlay->panel_);
  content->installEventFilter(overlay);
  content->move(0, 0);
  // Needed because setParent() hides a widget, even one that was showing before.
  content->show();
  // Must come before place(), which reads the overlay's own width and height to find room for the
  // panel.
  overlay->setGeometry(host->rect());
  overlay->place();
  overlay->show();
  overlay->raise();
  overlay->setFocus();
  return overlay;
}

void Popover::place() {
  const QSize size = content_->sizeHint().expandedTo(content_->minimumSizeHint());
  int h = size.height();
  if (content_->hasHeightForWidth()) h = content_->heightForWidth(size.width());
  content_->resize(size.width(), h);
  panel_->resize(content_->size());
  // An anchor taken out of the window (its view rebuilt while the closed
  // popover waits to be deleted) has no place to point at.
  if (!anchor_ || !parentWidget() || !parentWidget()->isAncestorOf(anchor_)) return;
  // The overlay fills its parent from the origin, so parent coordinates also serve for moving the
  // panel inside the overlay.
  const QRect a(anchor_->mapTo(parentWidget(), QPoint(0, 0)), anchor_->size());
  QPoint at;
  switch (side_) {
    case Side::leading: at = {a.left() - panel_->width() - 8, a.center().y() - panel_->height() / 2}; break;
    case Side::below: at = {a.center().x() - panel_->width() / 2, a.bottom() + 8}; break;
    case Side::above: at = {a.center().x() - panel_->width() / 2, a.top() - panel_->height() - 8}; break;
  }
  // Without room on its side the panel goes to the other one rather than over its anchor.
  if (side_ == Side::leading && at.x() < 6 && a.right() + 8 + panel_->width() <= width() - 6)
    at.setX(a.right() + 8);
  if (side_ == Side::below && at.y() + panel_->height() > height() - 6 && a.top() - panel_->height() - 8 >= 6)
    at.setY(a.top() - panel_->height() - 8);
  if (side_ == Side::above && at.y() < 6 && a.bottom() + 8 + panel_->height() <= height() - 6)
    at.setY(a.bottom() + 8);
  // When neither side has room the first choice stands and is pushed back inside the 6 pixel
  // margin, even if that covers the anchor. The inner max keeps the upper bound from falling below
  // the lower, which std::clamp requires: a 320 wide panel in a 300 wide window gives -26, raised
  // to 6.
  at.setX(std::clamp(at.x(), 6, std::max(6, width() - panel_->width() - 6)));
  at.setY(std::clamp(at.y(), 6, std::max(6, height() - panel_->height() - 6)));
  panel_->move(at);
}

void Popover::dismiss() {
  if (!isVisible() && !closed_) return;
  hide();
  // Emptying closed_ before the call makes a second dismiss(), even one made from inside the
  // callback, return at the top. Deletion is deferred because dismiss() can be running within this
  // widget's own event handler.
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

bool Popover::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    place();
  }
  if (watched == content_ && event->type() == QEvent::LayoutRequest) place();
  return QWidget::eventFilter(watched, event);
}

}  // namespace pellavo
