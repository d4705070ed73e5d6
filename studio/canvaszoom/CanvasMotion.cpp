/*
 * Runs a step function with plain progress numbers, unpacked from the variants that the studio's
 * animation helper delivers.
 */
#include "studio/canvaszoom/CanvasMotion.h"

#include "studio/widgets/StudioMotion.h"

#include <QVariant>

namespace pellavo {

void animateCanvasView(QObject* owner, std::function<void(double)> step) {
  animate(owner, "canvasView", 0.0, 1.0, StudioMotion::snappy,
          [step = std::move(step)](const QVariant& value) { step(value.toDouble()); });
}

}  // namespace pellavo
