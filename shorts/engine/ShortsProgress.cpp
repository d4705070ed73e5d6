// The live line of a find run: speech, picture, pass and on-device reports,
// each applied on the main thread in the phase it belongs to.

#include "platform/MediaClock.h"
#include "shorts/engine/ShortsCenter.h"
#include "shorts/engine/ShortsTexts.h"
#include "support/Localized.h"

#include <cmath>

namespace pellavo::shorts {

namespace {

using Stage = SilenceCut::Progress::Stage;

// Reports reach the main thread through a queue, so one can land after cancel() has reset the
// state. The handlers that test this drop such a late report.
bool working(const ShortsState& s) { return s.kind == ShortsState::Kind::working; }

// Merges several lambdas into one visitor. None of those passed below takes a generic argument, so
// std::visit stops compiling when a kind of step has no handler.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The thinking text shows only until the first item is counted. A stage below 0 takes the wording
// that can also report corrected words, and 0 to 2 each have their own. With stage -1, 6 items and
// 3 fixes the line names both numbers; once final is set it names the 6 written videos alone.
QString streamDetail(const ShortAI::Stream& s) {
  if (s.items == 0 && s.thinking) return localized("Düşünüyor…");
  if (s.stage < 0) {
    if (s.items == 0 && s.fixes == 0) return localized("Yazıyor…");
    if (s.final) return localized("%lld kısa video yazıldı", s.items);
    if (s.fixes < 1) return localized("%lld aday önerildi", s.items);
    return localized("%lld aday önerildi · %lld kelime düzeltildi", s.items, s.fixes);
  }
  if (s.items == 0) return localized("Yazıyor…");
  switch (s.stage) {
    case 0: return localized("%lld bölüm çıkarıldı", s.items);
    case 1: return localized("%lld klip tasarlandı", s.items);
    case 2: return localized("%lld klip denetlendi", s.items);
    default: return localized("Yazıyor…");
  }
}

}  // namespace

// Rounds down, so 0.999 still reads %99 and a full hundred waits for the end. The 1e-9 makes up
// for floating point: 100 * 0.29 falls just under 29 and would otherwise read %28. No fraction
// reads %0.
QString percentText(std::optional<double> fraction) {
  return QStringLiteral("%") + QString::number(static_cast<long long>(std::floor(100 * fraction.value_or(0) + 1e-9)));
}

// Negative times are held at 0:00 and minutes are not split into hours: 125.9 gives 2:05, 3700
// gives 61:40.
QString minutesSeconds(double seconds) {
  const long long whole = static_cast<long long>(std::max(0.0, seconds));
  return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// Empty before the first picture report and again at 1, so the speech line carries the picture's
// share only while that work is under way: 0.42 adds "görüntü %42".
QString ShortsCenter::visualSuffix() const {
  if (!visualFraction || *visualFraction <= 0 || *visualFraction >= 1) return {};
  return QStringLiteral(" · ") + localized("görüntü") + QLatin1Char(' ') + percentText(visualFraction);
}

// Changes the heard text at most once in half a second so that it stays readable. A text that
// comes sooner is dropped, not queued; a later report brings the next one.
void ShortsCenter::showHeard(const std::optional<QString>& text) {
  if (!text || text->isEmpty() || *text == live.heard) return;
  const double now = MediaClock::now();
  if (now - heardAt <= 0.5) return;
  heardAt = now;
  live.heard = *text;
  emit changed();
}

void ShortsCenter::showAnalysisProgress(const SilenceCut::Progress& p, const QString& prefix) {
  if (phase != 0 || !working(state)) return;
  // Assigns the whole line, so the heard text and the numbers of the stage before are cleared with
  // it.
  const auto replace = [&](const char* sub, std::optional<double> fraction, QString detail) {
    live = {localized(sub), fraction, std::move(detail), {}};
  };
  const bool timed = p.at && p.total;
  switch (p.stage) {
    case Stage::model: replace("Konuşma tanıma modeli indiriliyor (bir kez)", std::nullopt, {}); break;
    case Stage::extract: replace("Ses hazırlanıyor", p.fraction, prefix + percentText(p.fraction)); break;
    case Stage::pauses: replace("Duraklamalar ve dolgu sesleri ölçülüyor", std::nullopt, prefix); break;
    case Stage::sounds:
      replace("Kahkaha, alkış ve tezahürat dinleniyor", p.fraction, prefix + percentText(p.fraction));
      break;
    case Stage::whisperLoad: replace("Whisper yükleniyor", std::nullopt, prefix); break;
    case Stage::speech: replace("Whisper metni sesle eşleştiriliyor", std::nullopt, prefix); break;
    // The two listening stages set single fields instead of calling replace, because the heard
    // text has to outlast each report. Without both times the previous detail stays here.
    case Stage::transcribe:
      live.sub = localized("Dinleniyor ve yazılıyor");
      live.fraction = p.fraction;
      if (timed) live.detail = prefix + minutesSeconds(*p.at) + QStringLiteral(" / ") + minutesSeconds(*p.total) + visualSuffix();
      emit changed();
      showHeard(p.heard);
      return;
    case Stage::whisper:
      live.sub = localized("Whisper dinliyor ve yazıyor");
      live.fraction = p.fraction;
      // Starts again from the prefix on each report, since the parts below are appended.
      live.detail = prefix;
      if (timed && p.fraction) live.detail += minutesSeconds(*p.at) + QStringLiteral(" / ") + minutesSeconds(*p.total);
      live.detail += visualSuffix();
      emit changed();
      showHeard(p.heard);
      return;
  }
  emit changed();
}

// The fraction is kept even while the speech analysis owns the line, because visualSuffix() and
// awaitVisual() read it. It is written into the line itself only after awaitVisual() has set
// visualShown.
void ShortsCenter::showVisualProgress(double fraction) {
  if (phase != 0) return;
  visualFraction = fraction;
  if (visualShown) {
    live.fraction = fraction;
    live.detail = percentText(fraction);
  }
  emit changed();
}

void ShortsCenter::showAIStep(const ShortAI::Step& step, int spokenWords) {
  if (phase != 1 || !working(state)) return;
  const auto line = [&](QString sub, std::optional<double> fraction = std::nullopt, QString detail = {}) {
    live = {std::move(sub), fraction, std::move(detail), {}};
  };
  std::visit(Overloaded{
                 [&](const ShortAI::Step::Reading& r) {
                   // One part has no progress worth showing, so the word count stands in. From two
                   // parts on the cast keeps the division from being a whole-number one: 2 of 5
                   // gives 0.4.
                   if (r.total < 2)
                     line(localized("Konuşmanın tamamı okunuyor · %lld kelime", spokenWords));
                   else
                     line(localized("Konuşma %lld bölümde okunuyor", r.total), double(r.done) / r.total,
                          localized("%lld/%lld bölüm bitti", r.done, r.total));
                 },
                 [&](const ShortAI::Step::Mapping&) {
                   line(localized("1/4 · Videonun haritası çıkarılıyor: bölümler, önemli anlar, birbirine bağlı yerler"));
                 },
                 [&](const ShortAI::Step::MapReused&) {
                   line(localized("1/4 · Videonun haritası hazır (önceki aramadan)"));
                 },
                 [&](const ShortAI::Step::Designing&) {
                   line(localized("2/4 · Üç ayrı gözle klip kuruluyor: hikâye, bilgi, insan"));
                 },
                 [&](const ShortAI::Step::Reviewing& r) {
                   line(localized("3/4 · %lld klip izlenip denetleniyor: görüntü, anlaşılırlık, başı ve sonu", r.candidates));
                 },
                 [&](const ShortAI::Step::Ranking& r) {
                   line(localized("4/4 · %lld klip birbiriyle karşılaştırılıp sıralanıyor", r.candidates));
                 },
                 [&](const ShortAI::Step::FinalCut& r) {
                   line(localized("%lld aday arasından en iyileri seçiliyor", r.candidates), std::nullopt,
                        localized("başlık, açılış yazısı ve paylaşım metni yazılıyor"));
                 },
                 [&](const ShortAI::Step::Streaming& s) {
                   // Leaves the heading and fraction of the running step in place and changes only
                   // what is below it. A report without a title keeps the last title shown.
                   live.detail = streamDetail(s.stream);
                   if (s.stream.title && !s.stream.title->isEmpty()) live.heard = *s.stream.title;
                 },
             },
             step.value);
  emit changed();
}

void ShortsCenter::showDeviceStep(const QString& text) {
  if (phase != 1) return;
  live = {text, std::nullopt, {}, {}};
  emit changed();
}

}  // namespace pellavo::shorts
