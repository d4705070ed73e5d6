/*
 * Fades and moves views in and out. A view coming in draws through a MotionEffect whose amount
 * runs up to 1; a view going out is hidden at once, and a MotionGhost, a picture laid over the
 * host, runs down to 0 in its place. Both sides use the same amount, so a motion turned round
 * halfway goes on from where it stood. With motion off or the host not visible, the end state is
 * set directly.
 */
#include "agent/views/AgentMotion.h"

#include "studio/widgets/MotionSteps.h"

#include <QPainter>
#include <QStackedWidget>

#include <algorithm>

namespace pellavo {
namespace {

// motionGhosts() finds ghosts by this name, so taking the name away removes one from the lists
// before it is deleted.
constexpr const char* kGhostName = "motionGhost";
constexpr const char* kEnterKey = "motionIn";

// The transform that puts a box `amount` of the way in.
void place(QPainter& p, const QRectF& box, const MotionShape& shape, double amount) {
  // With scaleFrom 0.9 and drop 8, an amount of 0.5 gives scale 0.95 and a shift of 4; at 1 the
  // box stands in its own place. Moving to the centre and back makes it scale about its middle.
  const double scale = shape.scaleFrom + (1 - shape.scaleFrom) * amount;
  const QPointF c = box.center();
  p.translate(c.x(), c.y() + shape.drop * (1 - amount));
  p.scale(scale, scale);
  p.translate(-c);
}

// A view as drawn over what lies behind it: its own drawing and its
// children's, without the window colour a plain grab paints underneath.
QPixmap pictureOf(QWidget* view) {
  const qreal ratio = view->devicePixelRatioF();
  // Sized in device pixels: a view of 100 by 50 at ratio 2 needs 200 by 100, or the picture would
  // look soft.
  QPixmap picture(view->size() * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  view->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  return picture;
}

bool moves(const QWidget* host) { return host && host->isVisible() && !StudioMotion::instant(); }

// Takes back the pictures of `view` still leaving over `host`; the furthest in.
double takeBackGhosts(const QWidget* view, const QWidget* host) {
  // Setting a ghost to 0 ends it, so its amount is read first; the caller starts the new motion
  // from there.
  double amount = 0;
  if (!host) return amount;
  for (MotionGhost* ghost : motionGhosts(host))
    if (ghost->of() == view) {
      amount = std::max(amount, ghost->amount());
      ghost->setAmount(0);
    }
  return amount;
}

}  // namespace

void MotionEffect::setAmount(double amount) {
  amount_ = std::clamp(amount, 0.0, 1.0);
  update();
}

void MotionEffect::draw(QPainter* painter) {
  QPoint offset;
  const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
  painter->save();
  // Multiplied, so an opacity already set on the painter still counts.
  painter->setOpacity(painter->opacity() * amount_);
  place(*painter, sourceBoundingRect(Qt::LogicalCoordinates), shape_, amount_);
  painter->drawPixmap(offset, picture);
  painter->restore();
}

MotionGhost::MotionGhost(const QWidget* of, QPixmap picture, MotionShape shape, QWidget* host)
    : QWidget(host), of_(of), picture_(std::move(picture)), shape_(shape) {
  setObjectName(QString::fromLatin1(kGhostName));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MotionGhost::setAmount(double amount) {
  amount_ = std::clamp(amount, 0.0, 1.0);
  if (amount_ > 0) {
    update();
    return;
  }
  // Gone: out of the lists at once, deleted when the event loop comes round.
  stopMotion(this, "motionOut");
  // The ghost's own animation step can be what calls this, so it is only hidden now and deleted
  // later.
  hide();
  setObjectName(QString());
  deleteLater();
}

void MotionGhost::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setOpacity(amount_);
  place(p, QRectF(rect()), shape_, amount_);
  p.drawPixmap(0, 0, picture_);
}

double motionAmount(const QWidget* view) {
  // A view without a MotionEffect counts as fully in.
  if (const auto* effect = qobject_cast<const MotionEffect*>(view->graphicsEffect())) return effect->amount();
  return 1;
}

QList<MotionGhost*> motionGhosts(const QWidget* host) {
  QList<MotionGhost*> ghosts;
  if (!host) return ghosts;
  // Direct children only, so ghosts over a host nested inside this one aren't touched.
  for (MotionGhost* ghost : host->findChildren<MotionGhost*>(QString::fromLatin1(kGhostName), Qt::FindDirectChildrenOnly))
    ghosts << ghost;
  return ghosts;
}

void motionEnter(QWidget* view, MotionShape shape, const Motion& motion, QWidget* host) {
  // A view whose ghost had faded to 0.4 comes back from 0.4, without a jump to nothing.
  const double from = std::max(takeBackGhosts(view, host), view->graphicsEffect() ? motionAmount(view) : 0.0);
  // A graphics effect of another kind is left in place, since setting ours would delete it; such a
  // view simply appears.
  if (!moves(host) || (view->graphicsEffect() && !qobject_cast<MotionEffect*>(view->graphicsEffect()))) {
    stopMotion(view, kEnterKey);
    if (qobject_cast<MotionEffect*>(view->graphicsEffect())) view->setGraphicsEffect(nullptr);
    return;
  }
  auto* effect = new MotionEffect(shape, view);
  effect->setAmount(from);
  view->setGraphicsEffect(effect);  // replaces (and deletes) one under way
  QPointer<QWidget> guard(view);
  animate(view, kEnterKey, from, 1.0, motion, [guard](const QVariant& v) {
    // The view may be deleted, or lose its effect through motionLeave(), while the animation still
    // has steps to come.
    if (!guard) return;
    auto* drawn = qobject_cast<MotionEffect*>(guard->graphicsEffect());
    if (!drawn) return;
    if (v.toDouble() >= 1) guard->setGraphicsEffect(nullptr);  // in place: drawn as itself again
    else drawn->setAmount(v.toDouble());
  });
}

void motionLeave(QWidget* view, MotionShape shape, const Motion& motion, QWidget* host) {
  const bool shown = view->isVisible();
  double from = 1;
  if (auto* effect = qobject_cast<MotionEffect*>(view->graphicsEffect())) {
    // The effect goes before the picture is taken. The ghost applies the amount itself, and a
    // picture already faded would be faded twice.
    from = effect->amount();
    stopMotion(view, kEnterKey);
    view->setGraphicsEffect(nullptr);
  }
  QPixmap picture;
  QRect where;
  if (shown && moves(host) && host->isAncestorOf(view)) {
    picture = pictureOf(view);
    where = QRect(view->mapTo(host, QPoint(0, 0)), view->size());
  }
  // Hidden at once, so the layout closes up while the ghost still fades over it.
  view->hide();
  if (picture.isNull() || from <= 0) return;
  auto* ghost = new MotionGhost(view, std::move(picture), shape, host);
  ghost->setGeometry(where);
  ghost->setAmount(from);
  ghost->show();
  ghost->raise();
  QPointer<MotionGhost> guard(ghost);
  animate(ghost, "motionOut", from, 0.0, motion, [guard](const QVariant& v) {
    if (guard) guard->setAmount(v.toDouble());
  });
}

void motionShow(QWidget* view, bool shown, MotionShape shape, const Motion& motion, QWidget* host) {
  // Already as asked: return without restarting a motion, which lets refreshes call this freely.
  if (view->isHidden() != shown) {
    // A new child is hidden until its parent shows; hidden on purpose it stays so.
    if (!shown) view->hide();
    return;
  }
  if (shown) {
    // Shown first, as motionEnter() only changes how the view is drawn.
    view->show();
    motionEnter(view, shape, motion, host);
  } else {
    motionLeave(view, shape, motion, host);
  }
}

void motionCrossFade(QWidget* area, const Motion& motion, const std::function<void()>& change) {
  if (!moves(area)) {
    for (MotionGhost* ghost : motionGhosts(area))
      if (ghost->of() == area) ghost->setAmount(0);
    change();
    if (auto* stack = qobject_cast<QStackedWidget*>(area); stack && stack->currentWidget())
      motionEnter(stack->currentWidget(), {}, motion, area);
    return;
  }
  // The picture is of what a person sees: an old cross-fade still under way is part of it.
  QPixmap before = pictureOf(area);
  // Ended only after the picture is taken, which already contains them; left running, they would
  // be seen twice.
  for (MotionGhost* ghost : motionGhosts(area))
    if (ghost->of() == area) ghost->setAmount(0);
  change();
  if (auto* stack = qobject_cast<QStackedWidget*>(area); stack && stack->currentWidget())
    motionEnter(stack->currentWidget(), {}, motion, area);
  // Made after the change and raised, so the old look fades away over the new page.
  auto* ghost = new MotionGhost(area, std::move(before), {}, area);
  ghost->setGeometry(area->rect());
  ghost->show();
  ghost->raise();
  QPointer<MotionGhost> guard(ghost);
  animate(ghost, "motionOut", 1.0, 0.0, motion, [guard](const QVariant& v) {
    if (guard) guard->setAmount(v.toDouble());
  });
}

}  // namespace pellavo
