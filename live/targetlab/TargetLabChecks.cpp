/*
 * Takes one LiveCenter through a chain of settings and compares its defaults, rendition plan and
 * warnings with the expected rules. The checks depend on their order: defaults are read before
 * anything is changed, and the format, keys and enabled destinations set for one check carry over
 * to the next. A failure is printed and counted in the CheckTally, and the chain goes on. The last
 * state stays in the model, where the pictures drawn afterwards start from it.
 */
#include "platforms/account/Platform.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/LiveFormatting.h"
#include "live/golive/LiveRunText.h"
#include "platforms/webapi/KeyGuide.h"
#include "live/targetlab/TargetLab.h"
#include "live/targetlab/TargetLabParts.h"
#include "output/rtmp/publisher/RTMPPublisher.h"
#include "output/settings/OutputSettings.h"
#include "support/Localized.h"

#include <algorithm>

namespace pellavo {

namespace {

constexpr Platform kAccountPlatforms[] = {Platform::youtube, Platform::twitch, Platform::kick, Platform::x};
// Two vertical destinations and one horizontal, so the wide format should give two notes and the
// tall one a single note.
constexpr Platform kTestDestinations[] = {Platform::tiktok, Platform::instagram, Platform::linkedin};

// A square rendition counts as not tall.
bool isTall(const PlannedRendition& r) { return r.settings.width < r.settings.height; }

// Compares the whole settings, so a change in any field fails the check. At 30 fps the expected
// video rate is 6000, from 60 fps on it is 9000. The list must hold TikTok alone: a rendition
// shared with another platform does not pass.
bool tikTokRenditionRight(const PlannedRendition& r, int fps) {
  const LiveEncoderSettings expected{1080, 1920, fps, fps >= 60 ? 9000 : 6000, 160};
  return r.settings == expected && r.platforms == QList<Platform>{Platform::tiktok};
}

// Only the size and the sole platform are fixed here; frame rate and bitrates may be anything.
bool instagramRenditionRight(const PlannedRendition& r) {
  return r.settings.width == 720 && r.settings.height == 1280 && r.platforms == QList<Platform>{Platform::instagram};
}

}  // namespace

// Hands the verdict back for callers that want to branch on it; runRuleChecks ignores it and
// continues.
bool CheckTally::check(bool passed, const QString& text) {
  if (!passed) ++failed_;
  TargetLab::print((passed ? QStringLiteral("tamam: ") : QStringLiteral("HATA: ")) + text);
  return passed;
}

void runRuleChecks(LiveCenter& lc, CheckTally& tally) {
  // The explicit reference return matters: without it the lambda would return by value, and the
  // setters below would not reach the model's own account.
  auto account = [&lc](Platform p) -> PlatformAccount& { return lc.destinations().account(p); };

  tally.check(std::all_of(std::begin(kKeyPlatforms), std::end(kKeyPlatforms),
                          [&](Platform p) { return keyGuide(p) && isKeyOnly(p) && !account(p).useAccount(); }),
              QStringLiteral("altı platformun yönergesi var, hepsi anahtarla"));
  tally.check(std::all_of(std::begin(kAccountPlatforms), std::end(kAccountPlatforms),
                          [](Platform p) { return !keyGuide(p) && !isKeyOnly(p); }),
              QStringLiteral("hesapla bağlananlar değişmedi"));
  tally.check(account(Platform::tiktok).vertical() && account(Platform::instagram).vertical() &&
                  !account(Platform::facebook).vertical() && !account(Platform::linkedin).vertical(),
              QStringLiteral("TikTok ve Instagram dikey başlar, Facebook ve LinkedIn yatay"));
  tally.check(account(Platform::facebook).server() == defaultIngestServer(Platform::facebook, lc.environment().settings()) &&
                  account(Platform::tiktok).server().isEmpty(),
              QStringLiteral("Facebook'un adresi hazır, TikTok'unki boş"));
  tally.check(!account(Platform::tiktok).isReady(), QStringLiteral("anahtar girilmeden hazır değil"));

  lc.setFormat(OutputFormat::both);
  // YouTube is kept plainly horizontal so that the tall renditions counted below can come only
  // from TikTok and Instagram.
  account(Platform::youtube).setVertical(false);
  account(Platform::youtube).setDual(false);
  // The platforms are passed in directly, because run() has switched the accounts off.
  const RenditionPlan plan = lc.planRenditions(
      {Platform::youtube, Platform::tiktok, Platform::instagram, Platform::linkedin, Platform::facebook});
  RenditionPlan tall;
  std::copy_if(plan.begin(), plan.end(), std::back_inserter(tall), isTall);
  const int fps = OutputRate::fps();
  // Each predicate demands a different single platform, so two matches are two separate
  // renditions, and a size of 2 leaves no room for a third tall one.
  tally.check(tall.size() == 2 &&
                  std::any_of(tall.begin(), tall.end(), [fps](const auto& r) { return tikTokRenditionRight(r, fps); }) &&
                  std::any_of(tall.begin(), tall.end(), instagramRenditionRight),
              QStringLiteral("İkisi biçiminde TikTok 1080 × 1920, Instagram 720 × 1280 alır"));
  // One and the same rendition must carry both platforms. Others may share it, since the list is
  // searched rather than compared: 1920×1080 with YouTube added passes, 2560×1440 does not.
  tally.check(std::any_of(plan.begin(), plan.end(),
                          [](const PlannedRendition& r) {
                            return !isTall(r) && r.settings.height <= 1080 && r.platforms.contains(Platform::linkedin) &&
                                   r.platforms.contains(Platform::facebook);
                          }),
              QStringLiteral("LinkedIn ve Facebook yatay, en çok 1080p"));

  QStringList lines;
  for (const PlannedRendition& r : plan) lines << TargetLab::renditionLine(r);
  TargetLab::print(QStringLiteral("  plan: ") + lines.join(QStringLiteral(" · ")));
  // Each destination gets a server and its own key before it is enabled, so the notes checked next
  // should depend on the format and not on an incomplete set-up.
  for (Platform p : kTestDestinations) {
    PlatformAccount& a = account(p);
    a.setServer(QStringLiteral("rtmp://127.0.0.1:1/x"));
    a.setKey(QStringLiteral("deneme-") + toString(p));
    a.setEnabled(true);
  }
  tally.check(lc.destinations().destinationNote().isEmpty(), QStringLiteral("İkisi biçiminde uyarı yok"));

  lc.setFormat(OutputFormat::wide);
  // The count is kept for the printed text too, so a failed line shows how many notes there were.
  const qsizetype wideNotes = lc.destinations().destinationNote().size();
  tally.check(wideNotes == 2,
              QStringLiteral("Yatay biçimde TikTok ve Instagram için uyarı (%1)").arg(wideNotes));

  lc.setFormat(OutputFormat::tall);
  const QStringList tallNotes = lc.destinations().destinationNote();
  tally.check(tallNotes.size() == 1 && tallNotes.front().contains(QStringLiteral("LinkedIn")),
              QStringLiteral("Dikey biçimde LinkedIn için uyarı"));

  // Back to the format that gave no notes, so the single note expected below has to come from the
  // spent TikTok key.
  lc.setFormat(OutputFormat::both);
  account(Platform::tiktok).setKeySpent(true);
  account(Platform::facebook).setKey(QStringLiteral("fbanah"));
  // Both accounts get the same mark, so a different answer from needsNewKey() comes from the
  // platform's own rule.
  account(Platform::facebook).setKeySpent(true);
  tally.check(account(Platform::tiktok).needsNewKey() && !account(Platform::facebook).needsNewKey() &&
                  lc.destinations().destinationNote().size() == 1,
              QStringLiteral("biten yayından sonra TikTok yeni anahtar ister, Facebook istemez"));

  // The spent mark is not reset by hand; entering a different key has to be enough to clear it.
  account(Platform::tiktok).setKey(QStringLiteral("yenianahtar1"));
  tally.check(!account(Platform::tiktok).needsNewKey() && lc.destinations().destinationNote().isEmpty(),
              QStringLiteral("anahtar değişince uyarı kalkar"));

  // Tests creation only: the result is compared with null, and the state callback does nothing.
  const bool accepted = RTMPPublisher::create(QStringLiteral("x"), kFacebookEdge, kQueryKey,
                                              [](const RTMPPublisher::State&) {}) != nullptr;
  tally.check(accepted, QStringLiteral("sorgu dizeli anahtar ve kapı numaralı adres kabul edilir"));

  // The limit is given in minutes. 60 is a whole hour and reads as 1 hour; 90 is not, so it stays
  // 90 minutes instead of being rounded or split.
  tally.check(limitDurationText(60) == localized("%lld saat", int64_t{1}) &&
                  limitDurationText(90) == localized("%lld dakika", int64_t{90}),
              QStringLiteral("süre yazımı"));
}

}  // namespace pellavo
