// The destination list: its accounts and what it says before going live.

#include "live/golive/LiveDestinations.h"

#include "live/golive/LiveCenter.h"
#include "live/golive/LiveFormatting.h"
#include "platforms/webapi/KeyGuide.h"
#include "support/Localized.h"

namespace pellavo {

// One account is made for each entry of kAllPlatforms, which is why account() can treat a miss as
// impossible.
LiveDestinations::LiveDestinations(LiveCenter& center) : center_(center) {
  for (Platform p : kAllPlatforms) accounts_.push_back(new PlatformAccount(p, center.environment(), &center));
}

// The platform must be in kAllPlatforms. Reaching the end of the loop is undefined behaviour, not
// an error a caller could catch.
PlatformAccount& LiveDestinations::account(Platform platform) const {
  for (PlatformAccount* a : accounts_)
    if (a->platform() == platform) return *a;
  Q_UNREACHABLE();
}

// True only while idle, with at least one destination enabled and every enabled one ready. With
// none enabled it is false.
bool LiveDestinations::readyAccounts() const {
  if (!center_.broadcast().phase().isIdle()) return false;
  bool any = false;
  for (const PlatformAccount* a : accounts_) {
    if (!a->enabled()) continue;
    any = true;
    if (!a->isReady()) return false;
  }
  return any;
}

bool LiveDestinations::destinationStatus(Platform platform) const {
  if (!account(platform).enabled() || center_.broadcast().isStreaming(platform)) return false;
  const auto it = center_.broadcast().status().find(platform);
  if (it == center_.broadcast().status().end() || !it->second.failed) return false;
  // An old failure is shown during a live broadcast, or afterwards while the last error is still
  // kept.
  return center_.broadcast().phase().isLive() || center_.broadcast().lastError().has_value();
}

QStringList LiveDestinations::destinationNote() const {
  QStringList notes;
  for (const PlatformAccount* a : accounts_) {
    if (!a->enabled() || !isKeyOnly(a->platform())) continue;
    const Platform p = a->platform();
    const auto guide = keyGuide(p);
    // Applies to a key typed in by hand, already used once, on a platform whose guide says that
    // keys last for one stream.
    if (!a->useAccount() && a->keySpent() && a->hasServerAndKey() && guide && guide->perStream)
      notes << localized("%@ her yayında yeni anahtar verir. Hedef kartından anahtarı yenile.", displayName(p));
    if (p == Platform::tiktok || p == Platform::instagram) {
      // In the "both" format the account's vertical switch decides, so the note goes away once it
      // is on.
      if (center_.format() == OutputFormat::wide || (center_.format() == OutputFormat::both && !a->vertical()))
        notes << localized("%@ dikey izlenir, şu an yatay gidecek. Biçimi Dikey ya da İkisi yap.", displayName(p));
    } else if (p == Platform::linkedin && center_.format() == OutputFormat::tall) {
      notes << localized("LinkedIn yalnız yatay görüntü alır. Biçimi Yatay ya da İkisi yap.");
    }
  }
  return notes;
}

// Both steps are needed for destinationStatus(), which ignores a failure on a destination that is
// not enabled.
void LiveDestinations::enableDestination(Platform platform, const QString& text) {
  account(platform).setEnabled(true);
  center_.broadcast().setStatusEntry(platform, LiveStatus::failure(text));
}

}  // namespace pellavo
