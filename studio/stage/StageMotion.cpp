/*
 * Turns the stage's spring names and ease-out times into the look's `Motion` and passes them to
 * the studio-wide `animate`, unwrapping the QVariant it hands each step into a double.
 */
#include "studio/stage/StageMotion.h"

#include "studio/widgets/StudioMotion.h"

#include <QVariant>

namespace pellavo::stage {

void animateValue(QObject* owner, const QByteArray& key, double from, double to, Spring spring,
                  std::function<void(double)> step) {
  // A spring other than snappy or smooth, one added to the enum later included, runs as quick.
  const Motion& motion = spring == Spring::snappy   ? StudioMotion::snappy
                         : spring == Spring::smooth ? StudioMotion::smooth
                                                    : StudioMotion::quick;
  animate(owner, key, from, to, motion, [step = std::move(step)](const QVariant& v) { step(v.toDouble()); });
}

void animateEaseOut(QObject* owner, const QByteArray& key, double from, double to, double seconds,
                    std::function<void(double)> step) {
  const Motion motion{Motion::Kind::easeOut, 0, 0, seconds};
  animate(owner, key, from, to, motion, [step = std::move(step)](const QVariant& v) { step(v.toDouble()); });
}

bool motionOff() { return StudioMotion::instant(); }

}  // namespace pellavo::stage
