#include "audio/sfx/SFX.h"

namespace pellavo {

SFX& SFX::shared() {
  static SFX sfx;
  return sfx;
}

void SFX::mixInto(float* /*buffer*/, int64_t /*frames*/) noexcept {}

}  // namespace pellavo
