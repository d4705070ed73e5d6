/*
 * Paints fades over the ends of a sideways scroll area and keeps them in step with the content's
 * position. Scroll bar changes, resizes and the content's own moves lead to updateEnds, which
 * compares the content's frame with the viewport, stores the two end flags and repaints the
 * overlay. The overlay reads those flags and the colour from its owner each time it paints.
 */
#include "editor/panels/FadingScroll.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace pellavo {

class FadingScroll::Fade final : public QWidget {
 public:
  explicit Fade(FadingScroll* owner) : QWidget(owner->viewport()), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor solid = owner_->color_;
    QColor clear = solid;
    // Same colour at zero alpha, so only the opacity changes along the gradient.
    clear.setAlpha(0);
    if (!owner_->atStart_) {
      QLinearGradient g(0, 0, kLeadFade, 0);
      g.setColorAt(0, solid);
      g.setColorAt(1, clear);
      p.fillRect(QRectF(0, 0, kLeadFade, height()), g);
    }
    if (!owner_->atEnd_) {
      QLinearGradient g(width() - kTrailFade, 0, width(), 0);
      g.setColorAt(0, clear);
      g.setColorAt(1, solid);
      p.fillRect(QRectF(width() - kTrailFade, 0, kTrailFade, height()), g);
    }
  }

 private:
  FadingScroll* owner_;
};

FadingScroll::FadingScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  setFixedHeight(kHeight);
  viewport()->setAutoFillBackground(false);
  setWidget(content);
  widget()->setAutoFillBackground(false);  // setWidget turns it on
  content->installEventFilter(this);
  fade_ = new Fade(this);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateEnds(); });
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateEnds(); });
}

void FadingScroll::setFadeColor(const QColor& color) {
  color_ = color;
  fade_->update();
}

void FadingScroll::updateEnds() {
  if (!widget()) return;
  const double leading = widget()->x(), trailing = widget()->x() + widget()->width();
  // One pixel of slack at each end. Content 300 wide in a viewport of 200 counts as at its end
  // from x = -99, since 201 >= 201. Content that fits sets both flags and shows no fade.
  const bool start = leading >= -1;
  const bool end = viewport()->width() + 1 >= trailing;
  if (start != atStart_ || end != atEnd_) {
    atStart_ = start;
    atEnd_ = end;
    fade_->update();
  }
}

void FadingScroll::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // No layout manages the overlay, so it has to follow the viewport's size here.
  fade_->setGeometry(viewport()->rect());
  fade_->raise();
  updateEnds();
}

void FadingScroll::wheelEvent(QWheelEvent* event) {
  // A vertical wheel scrolls the row sideways too.
  const QPoint d = event->angleDelta();
  // Sideways movement wins if there is any. A wheel delta of 120 moves the bar by 60 towards the
  // start.
  const int step = d.x() != 0 ? d.x() : d.y();
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
  event->accept();
}

bool FadingScroll::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    updateEnds();
    fade_->raise();
  }
  return QScrollArea::eventFilter(watched, event);
}

}  // namespace pellavo
