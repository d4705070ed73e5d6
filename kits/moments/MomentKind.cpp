#include "kits/moments/MomentKind.h"

#include "support/Localized.h"

namespace pellavo {

// The texts are written out whole, so the string table check sees every one.
// The moment centre logs its own removals, so the row has no removal line.
KitKind momentKitKind() {
  return {QStringLiteral("moment"), QStringLiteral("moments"), QStringLiteral("moments.json"), "[paket] an eklendi: ",
          [] { return localized("An"); }, [] { return localized("An eklenemedi."); },
          [] { return localized("An okunamadı."); },
          nullptr, false, "moment", "an"};
}

}  // namespace pellavo
