/*
 * Passes two free functions on to StudioMotion's static setters, so tests need not include its
 * header.
 */
#include "app/settings/tests/MotionSwitch.h"

#include "studio/widgets/StudioMotion.h"

namespace pellavo::test {

void setMotionInstant(bool instant) { StudioMotion::setInstant(instant); }
void setMotionClock(std::optional<double> seconds) { StudioMotion::setFrozenClock(seconds); }

}  // namespace pellavo::test
