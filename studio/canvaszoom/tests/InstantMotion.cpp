// Apart from the scene model, whose Motion is another type of the same name.
#include "studio/widgets/StudioMotion.h"

namespace pellavo {

void setInstantMotion(bool instant) { StudioMotion::setInstant(instant); }

}  // namespace pellavo
