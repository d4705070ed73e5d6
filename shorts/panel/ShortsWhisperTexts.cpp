/*
 * Turns the speech model's phase and measured details into the Turkish-keyed texts and step marks
 * of the set-up view. The functions keep no state and touch no widget: what they return depends on
 * their arguments and the localized strings. The phase picks the status line and the marks, while
 * the optional measurements in the detail decide which parts of the longer lines appear.
 */
#include "shorts/panel/ShortsWhisperTexts.h"

#include "shorts/panel/ShortsHelpers.h"
#include "support/Localized.h"

#include <cmath>

namespace pellavo::shorts {

using Phase = WhisperModel::Phase;

bool whisperWorking(Phase phase) {
  return phase == Phase::downloading || phase == Phase::preparing || phase == Phase::verifying;
}

// The negated comparison sends NaN to 0 as well, so the percentage made from it can be cast to an
// integer.
double clampedFraction(double f) {
  if (!(f >= 0)) return 0;
  return std::min(f, 1.0);
}

QString whisperStatusText(const WhisperModel::State& state, const WhisperModel::Detail& d, const QString& size) {
  switch (state.phase) {
    case Phase::downloading:
      return localized("İndiriliyor · %") + QString::number(static_cast<long long>(clampedFraction(state.fraction) * 100));
    case Phase::failed:
      return localized("Kurulamadı");
    case Phase::missing:
      return localized("Kurulmaya hazır · ") + size;
    case Phase::preparing:
      return d.gpu ? localized("Grafik işlemci için hazırlanıyor") : localized("Bu bilgisayar için hazırlanıyor");
    case Phase::verifying:
      return localized("Deneniyor");
    case Phase::ready:
      return localized("Hazır");
  }
  return {};
}

// `n` is the step reached: earlier steps are done, later ones pending, and the phase decides the
// mark of step `n` itself. Ready uses 3 so that steps 0 to 2 count as done, missing uses -1 so
// that none does.
WhisperStepMark whisperStepMark(int i, Phase phase, const WhisperModel::Detail& d) {
  int n = -1;
  switch (phase) {
    case Phase::downloading: n = 0; break;
    case Phase::preparing: n = 1; break;
    case Phase::verifying: n = 2; break;
    case Phase::ready: n = 3; break;
    case Phase::missing: n = -1; break;
    // The failed step is inferred from the recorded durations. With only `downloadTook` set, step
    // 0 is done, step 1 failed and step 2 pending.
    case Phase::failed: n = d.prepareTook ? 2 : d.downloadTook ? 1 : 0; break;
  }
  if (i < n) return WhisperStepMark::done;
  if (i == n && whisperWorking(phase)) return WhisperStepMark::active;
  if (i == n && phase == Phase::failed) return WhisperStepMark::failed;
  return WhisperStepMark::pending;
}

QString downloadFigures(const WhisperModel::Detail& d) {
  // The received amount is cut down and the total rounded, so 312.9 of 625.6 reads "312 / 626 MB".
  QString text = QString::number(static_cast<long long>(std::max(0.0, d.mb))) + QStringLiteral(" / ") +
                 QString::number(std::lround(d.totalMB)) + QStringLiteral(" MB");
  if (d.speed) text += QStringLiteral(" · ") + QString::asprintf("%.1f", *d.speed) + localized(" MB/sn");
  if (d.eta) text += QStringLiteral(" · ") + localized("~%@ kaldı", formatMinutesSeconds(*d.eta));
  if (d.attempt > 1) text += QStringLiteral(" · ") + localized("indirme denemesi %lld/3", static_cast<long long>(d.attempt));
  return text;
}

QString formatMemory(double mb) {
  return mb >= 1024 ? QString::asprintf("%.1f GB", mb / 1024) : QString::asprintf("%.0f MB", mb);
}

QString compileActivityText(const WhisperModel::Detail& d, double idle) {
  if (idle > 30)
    return localized("%lld sn'dir iş görünmüyor; 2 dk olursa grafik işlemciyle hazırlanacak",
                     static_cast<long long>(idle));
  // With both readings absent the function ends here, which is what makes dereferencing `appCPU`
  // in the next branch valid.
  if (!d.compilerCPU && !d.appCPU) return localized("Başlıyor");
  if (!d.compilerCPU)
    return localized("Modeller açılıyor · işlemci %") + QString::number(static_cast<long long>(*d.appCPU));
  return localized("Modelin derleyicisi çalışıyor · işlemci %") +
         QString::number(static_cast<long long>(*d.compilerCPU)) + localized(" · bellek ") +
         (d.compilerMB ? formatMemory(*d.compilerMB) : QString());
}

}  // namespace pellavo::shorts
