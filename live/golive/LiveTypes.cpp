#include "live/golive/LiveTypes.h"

#include "support/Localized.h"

namespace pellavo {

LiveStatus LiveStatus::preparing() {
  LiveStatus s;
  s.text = localized("Hazırlanıyor…");
  return s;
}

}  // namespace pellavo
