/*
 * Turns go-live state into the localized texts and health tone of the window. Nothing is cached:
 * functions that take a LiveCenter read it at the call, so a caller has to ask again after a
 * change. The texts test their cases in order of urgency, with missing destinations ahead of
 * unfinished connections, and failures ahead of pending connections and dropped frames.
 */
#include "live/window/WindowTexts.h"

#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "live/window/StageGeometry.h"
#include "support/Localized.h"
#include "platform/gfx/ShortcutText.h"

#include <QFileInfo>

#include <algorithm>

namespace pellavo {

QStringList openDestinationNames(const LiveCenter& lc) {
  QStringList names;
  for (Platform p : enabledPlatforms(lc)) names.append(displayName(p));
  return names;
}

// For YouTube and Twitch the long form is "YouTube, Twitch hazır" and the short one "2 hedef
// hazır".
QString summaryText(const QStringList& names, bool ready, bool longForm) {
  if (names.isEmpty()) return localized("Hedef seçilmedi");
  if (!ready) return localized("Bağlantıyı tamamla");
  if (longForm) return localized("%@ hazır", names.join(QStringLiteral(", ")));
  return localized("%lld hedef hazır", names.size());
}

QString renditionText(const LiveEncoderSettings& s) {
  // Only a picture narrower than it is high counts as vertical; a square one gets the line with
  // height and rate.
  if (s.width < s.height) return localized("Dikey %lld × %lld", s.width, s.height);
  return localized("%lldp · %lld Mbit/sn", s.height, s.videoKbps / 1000);
}

QString recordText(bool record, const std::optional<QString>& folder) {
  if (!record) return localized("Kayıt kapalı");
  // fileName() is the part after the last slash, so the folder must be stored without a trailing
  // one.
  const QString name = folder ? QFileInfo(*folder).fileName() : localized("Videolar");
  return localized("Kayıt: %@", name);
}

QString recordingBadgeFolder(const std::optional<QString>& folder) {
  return folder ? QFileInfo(*folder).fileName() : localized("Videolar › Pellavo");
}

QString goLiveHelp(const QStringList& names, bool ready) {
  if (names.isEmpty()) return localized("Önce en az bir hedefi aç");
  if (ready)
    return localized("Açık bütün hedeflerde yayını başlat (%@)", linuxShortcutText(QStringLiteral("⌘↩")));
  return localized("Açık hedeflerin bağlantısını tamamla");
}

QString countText(int64_t count) { return countText(count, appLocale()); }
// 1235 becomes "1.235" in a Turkish locale and "1,235" in an English one.
QString countText(int64_t count, const QLocale& locale) { return locale.toString(qlonglong(count)); }

QString privateText() {
  return runningLanguage() == QLatin1String("en") ? QStringLiteral("Private") : QStringLiteral("Özel");
}

QString newFollowersLabel() {
  return runningLanguage() == QLatin1String("en") ? QStringLiteral("New followers") : QStringLiteral("Yeni takipçi");
}

HealthSummary healthSummary(const LiveCenter& lc) {
  std::vector<const LiveStatus*> statuses;
  for (const PlatformAccount* a : lc.destinations().accounts()) {
    const Platform p = a->platform();
    // A destination counts while it streams, while it has a status of its own, or while it is
    // switched on during a live phase.
    const bool kept = lc.broadcast().isStreaming(p) || lc.destinations().destinationStatus(p) || (a->enabled() && lc.broadcast().phase().isLive());
    if (!kept) continue;
    const auto it = lc.broadcast().status().find(p);
    // A kept destination without a status entry adds nothing to the summary.
    if (it != lc.broadcast().status().end()) statuses.push_back(&it->second);
  }
  // Tested before the pending case because a failed status is usually not ok either, and one
  // failure outweighs the rest.
  if (std::any_of(statuses.begin(), statuses.end(), [](const LiveStatus* s) { return s->failed; }))
    return {localized("Bir platformda sorun var"), HealthTone::bad};
  if (std::any_of(statuses.begin(), statuses.end(), [](const LiveStatus* s) { return !s->ok; }))
    return {localized("Bağlanıyor"), HealthTone::warning};
  double kbps = 0;
  int64_t dropped = 0;
  for (const LiveStatus* s : statuses) {
    // The rate is the highest of the destinations while drops add up: 6000 and 4500 kbps with 3
    // and 2 drops read as 6.0 and 5.
    kbps = std::max(kbps, s->kbps);
    dropped += s->dropped;
  }
  // No quality before a rate was measured: "0.0 Mbit/s" is no excellent stream.
  if (!(kbps > 0)) return {localized("Bağlanıyor"), HealthTone::warning};
  const QString rate = QString::asprintf("%.1f", kbps / 1000);
  if (dropped < 1) return {localized("Mükemmel · %@ Mbit/sn", rate), HealthTone::good};
  return {localized("İyi · %@ Mbit/sn · %lld kare atlandı", rate, dropped), HealthTone::warning};
}

QString endMessage(const LiveCenter& lc) {
  QStringList names;
  for (const PlatformAccount* a : lc.destinations().accounts())
    if (lc.broadcast().isStreaming(a->platform())) names.append(displayName(a->platform()));
  // The names come first and each reminder follows as its own paragraph, divided by a blank line.
  QStringList paragraphs{localized("%@ yayını kapanır.", names.join(QStringLiteral(", ")))};
  paragraphs.append(lc.broadcast().endReminders());
  return paragraphs.join(QStringLiteral("\n\n"));
}

}  // namespace pellavo
