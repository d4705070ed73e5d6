#include "app/content/PageFade.h"

#include "studio/widgets/StudioMotion.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>

namespace pellavo {

void fadeOutGrab(QWidget* pane, QWidget* old) {
  if (!old || StudioMotion::instant() || !pane->isVisible()) return;
  auto* ghost = new QLabel(pane);
  ghost->setPixmap(old->grab());
  ghost->setGeometry(old->geometry());
  ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* effect = new QGraphicsOpacityEffect(ghost);
  ghost->setGraphicsEffect(effect);
  ghost->show();
  ghost->raise();
  QPointer<QLabel> guard(ghost);
  auto* anim = animate(ghost, "fade", 1.0, 0.0, StudioMotion::quick, [effect, guard](const QVariant& v) {
    effect->setOpacity(v.toDouble());
    if (v.toDouble() <= 0 && guard) guard->deleteLater();
  });
  if (!anim) ghost->deleteLater();
}

}  // namespace pellavo
