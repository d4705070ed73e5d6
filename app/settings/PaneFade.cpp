#include "app/settings/PaneFade.h"

#include "studio/widgets/StudioMotion.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWidget>

namespace pellavo {

void fadeInPage(QWidget* page, std::function<void()> done) {
  if (StudioMotion::instant() || !page->isVisible()) {
    done();
    return;
  }
  auto* effect = new QGraphicsOpacityEffect(page);
  effect->setOpacity(0);
  page->setGraphicsEffect(effect);
  QPointer<QWidget> shown = page;
  auto* run = animate(page, "fade", 0.0, 1.0, StudioMotion::quick, [effect, shown, done](const QVariant& v) {
    if (!shown) return;
    effect->setOpacity(v.toDouble());
    if (v.toDouble() >= 1) {
      shown->setGraphicsEffect(nullptr);
      done();
    }
  });
  if (!run) done();
}

}  // namespace pellavo
