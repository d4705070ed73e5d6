/*
 * Builds the two ready-made status lines from the defaults of LiveStatus, changing only what
 * differs.
 */
#include "live/golive/LiveTypes.h"

#include "support/Localized.h"

namespace pellavo {

LiveStatus LiveStatus::preparing() {
  LiveStatus s;
  s.text = localized("Hazırlanıyor…");
  return s;
}

LiveStatus LiveStatus::failure(QString text) {
  LiveStatus s;
  s.text = std::move(text);
  s.failed = true;
  return s;
}

}  // namespace pellavo
