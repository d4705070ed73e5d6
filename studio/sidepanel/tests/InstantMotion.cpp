/*
 * Passes the tests' motion switch straight on to StudioMotion's static setting.
 */
#include "studio/widgets/StudioMotion.h"

namespace pellavo::sidetest {

void setInstantMotion(bool instant) { StudioMotion::setInstant(instant); }

}  // namespace pellavo::sidetest
