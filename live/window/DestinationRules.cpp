/*
 * Turns the go-live engine's state into the texts, tints, borders and switch rules of the
 * destination cards. The functions keep no state of their own: each reads a LiveCenter, a
 * PlatformAccount or a Platform when it is called, so a caller has to ask again after either
 * object reports a change. cardStatus() and cardBorder() both start from cardFailed() and the
 * broadcast phase, and use the account's setup once neither a failure nor a running stream
 * decides. Their checks run from most to least urgent, and the first match wins.
 */
#include "live/window/DestinationRules.h"

#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "live/window/WindowTexts.h"
#include "support/Localized.h"

#include <QLocale>
#include <QUrl>

#include <set>

namespace pellavo {

// An account that is switched on but not ready is listed too, so its card can ask for the missing
// step. The pointers belong to the destinations object, and the list keeps the order of
// accounts().
QList<PlatformAccount*> shownAccounts(const LiveCenter& lc) {
  QList<PlatformAccount*> shown;
  for (PlatformAccount* a : lc.destinations().accounts())
    if (a->isReady() || a->enabled()) shown.append(a);
  return shown;
}

QString stripCountText(const LiveCenter& lc) {
  if (lc.broadcast().phase().isLive()) return localized("Kapatırsan yayın yalnız orada biter");
  // No destination yet: the empty card below says what to do, a "0/0" would only count nothing.
  const qsizetype shown = shownAccounts(lc).size();
  // A switched-on account is always among the shown ones, so the first number cannot pass the
  // second. With one account ready and on, one ready and off, and one neither, the text is "1/2
  // açık".
  if (shown == 0) return {};
  int enabled = 0;
  for (const PlatformAccount* a : lc.destinations().accounts())
    if (a->enabled()) ++enabled;
  return localized("%lld/%lld açık", enabled, shown);
}

QString cardName(Platform platform) {
  if (platform == Platform::x) return QStringLiteral("X (Twitter)");
  return displayName(platform);
}

QString destinationName(Platform platform) {
  return platform == Platform::custom ? localized("Özel sunucu") : cardName(platform);
}

QString cardTitle(const PlatformAccount& a) {
  if (a.platform() == Platform::custom) return localized("Özel sunucu");
  // The account's name is used when publishing goes through the account and the name is neither
  // unset nor empty; otherwise the platform's name stands in.
  if (a.useAccount() && a.displayName() && !a.displayName()->isEmpty()) return *a.displayName();
  return cardName(a.platform());
}

bool cardFailed(const LiveCenter& lc, const PlatformAccount& a) { return lc.destinations().destinationStatus(a.platform()); }

bool cardOnAir(const LiveCenter& lc, const PlatformAccount& a) {
  return lc.broadcast().phase().isLive() && lc.broadcast().isStreaming(a.platform());
}

namespace {

QString joined(const QString& name, const QString& part) { return name + QStringLiteral(" · ") + part; }

}  // namespace

// Tries failure first, then the running stream, then the setup of a ready account; what is left is
// an account whose setup is incomplete.
CardStatus cardStatus(const LiveCenter& lc, const PlatformAccount& a) {
  const Platform p = a.platform();
  const auto entry = lc.broadcast().status().find(p);
  const bool hasEntry = entry != lc.broadcast().status().end();
  // hasEntry guards the dereference: a failure without a status entry falls through to the lines
  // below.
  if (cardFailed(lc, a) && hasEntry) return {entry->second.text, CardTint::live};
  if (lc.broadcast().phase().isLive() && lc.broadcast().isStreaming(p) && hasEntry) {
    const LiveStatus& s = entry->second;
    // The order matters: a failed or troubled stream must not be hidden by its viewer count. A
    // known count of 0 still takes the viewers line, since the test asks whether there is a count
    // and not how large it is.
    if (s.failed) return {s.text, CardTint::live};
    if (!s.ok) return {s.text, CardTint::warning};
    if (s.encoding) return {localized("Canlı · daha hızlı kodlanıyor"), CardTint::warning};
    if (s.viewers) return {localized("Canlı · %@ izliyor", appLocale().toString(qlonglong(*s.viewers))), CardTint::live};
    if (isKeyOnly(p) && s.note) return {*s.note, CardTint::warning};
    return {localized("Canlı"), CardTint::live};
  }
  const QString name = destinationName(p);
  if (a.isReady()) {
    // These three warnings come before the test for a switched-off card, so they show on that card
    // as well.
    if (a.needsNewKey()) return {localized("Yeni yayın anahtarı gir"), CardTint::warning};
    // The key works for this run only: the user must know it will be asked again.
    if (a.secretProblem()) return {localized("Anahtar saklanamadı · yeniden sorulacak"), CardTint::warning};
    if (a.useAccount() && a.expired()) return {localized("Oturum doldu · yeniden bağla"), CardTint::warning};
    const std::optional<WebPlatform> web = webPlatform(p);
    // Returns for each platform without a WebPlatform except the custom server, which is why the
    // !web branch below can treat the account as the custom server.
    if (!web && p != Platform::custom)
      return {a.enabled() ? localized("Yayın anahtarıyla") : localized("Kapalı"), CardTint::none};
    if (!a.enabled()) return {localized("%@ · Kapalı", name), CardTint::none};
    if (!web) {
      // The card's title names the custom server already: its line names the host.
      const QString host = QUrl(a.server().trimmed()).host();
      // An address without a scheme parses to an empty host; the name then stands in, so the line
      // is not blank.
      return {host.isEmpty() ? name : host, CardTint::none};
    }
    // A WebPlatform value without a case here would drop out of the switch and show the
    // incomplete-setup warning at the end, so a new value needs its own case.
    switch (*web) {
      case WebPlatform::youtube: {
        if (!a.useAccount()) return {joined(name, localized("Anahtarla")), CardTint::none};
        if (lc.privacy() == QLatin1String("unlisted")) return {joined(name, localized("Liste dışı")), CardTint::none};
        if (lc.privacy() == QLatin1String("private")) return {joined(name, privateText()), CardTint::none};
        return {joined(name, localized("Herkese açık")), CardTint::none};
      }
      case WebPlatform::twitch:
        if (!a.useAccount()) return {joined(name, localized("Anahtarla")), CardTint::none};
        return {lc.twitchCategory().isEmpty() ? name : joined(name, lc.twitchCategory()), CardTint::none};
      case WebPlatform::kick:
        return {lc.kickCategory().isEmpty() ? name : joined(name, lc.kickCategory()), CardTint::none};
      case WebPlatform::x:
        if (!a.useAccount()) return {joined(name, localized("Anahtarla")), CardTint::none};
        return {lc.announceOnX() ? joined(name, localized("Duyuru açık")) : name, CardTint::none};
    }
  }
  return {a.useAccount() ? localized("Bağlantıyı tamamla") : localized("Yayın anahtarı gerekli"), CardTint::warning};
}

// A failure gives the live border in any phase, a running stream while live. After that, warning
// remains for an account that is on but not ready.
CardBorder cardBorder(const LiveCenter& lc, const PlatformAccount& a) {
  const bool failed = cardFailed(lc, a);
  if (lc.broadcast().phase().isLive() && (lc.broadcast().isStreaming(a.platform()) || failed)) return CardBorder::live;
  if (!lc.broadcast().phase().isLive() && failed) return CardBorder::live;
  if (a.isReady() || !a.enabled()) return a.enabled() ? CardBorder::enabled : CardBorder::disabled;
  return CardBorder::warning;
}

bool switchLocked(const LiveCenter& lc, const PlatformAccount& a) {
  if (!a.isReady()) return true;
  if (!lc.broadcast().phase().isLive()) return false;
  // While a change for this platform is under way, the switch stays locked.
  if (lc.broadcast().changing().count(a.platform())) return true;
  if (!a.enabled() || !lc.broadcast().isStreaming(a.platform())) return false;
  std::set<Platform> onAir(lc.broadcast().changing().begin(), lc.broadcast().changing().end());
  for (const auto& entry : lc.broadcast().publishers) onAir.insert(entry.first);
  // The set counts a platform found in both collections once. If this destination is its sole
  // member the size is 1 and the switch is locked; with a second platform the size is 2 and it is
  // free.
  return onAir.size() < 2;
}

QString switchHelp(const PlatformAccount& a) {
  if (!a.isReady()) return localized("Önce bağlantıyı tamamla");
  return a.enabled() ? localized("Bu hedefe yayın yapılmasın") : localized("Bu hedefe de yayın yap");
}

}  // namespace pellavo
