/*
 * Turns the state of a shorts run into what the panel shows: times, step notes, spoken text,
 * labels, colours and the candidate in focus. The functions work on what the caller passes in,
 * mostly the ShortsCenter, whose words, results and selection they read. noteTranscribed is the
 * one that writes to the center, and it emits the center's changed signal so that listeners
 * redraw. The sorts reorder the caller's vector in place. The last function belongs to
 * ShortsCenter itself and decides whether a find run can be offered.
 */
#include "shorts/panel/ShortsHelpers.h"

#include "editor/silence/SilenceCutter.h"
#include "shorts/engine/ShortsCenter.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo::shorts {

// The upper test uses >= because the largest qint64, as a double, rounds up to 2^63, which no
// longer fits; converting it would be undefined.
QString formatMinutesSeconds(double seconds) {
  // Callers pass finite, non-negative seconds; anything else reads as nothing elapsed.
  if (!std::isfinite(seconds) || seconds < 0 || seconds >= double(std::numeric_limits<qint64>::max())) seconds = 0;
  const qint64 s = static_cast<qint64>(seconds);
  // The zero fill applies to the seconds alone: 125.9 truncates to 125 and gives "2:05".
  return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

void noteTranscribed(ShortsCenter& center, const std::vector<SilenceCut::Span>& words, bool whisperInUse) {
  // Spans without text are not words and stay out of the count.
  const long long n = std::count_if(words.begin(), words.end(), [](const SilenceCut::Span& w) { return w.text.has_value(); });
  // Without a valid start time the elapsed time is 0, which falls under 1.5 s and picks the
  // wording for words from an earlier run.
  const double e = center.stepStartedAt.isValid()
                       ? double(center.stepStartedAt.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0
                       : 0;
  QString note = e < 1.5 ? localized("%lld kelime · daha önce yazıya dökülmüştü", n)
                         : localized("%lld kelime · %@", n, formatMinutesSeconds(e));
  if (whisperInUse) note += QStringLiteral(" · Whisper");
  center.stepNotes[0] = note;
  emit center.changed();
}

std::optional<QString> saidText(const ShortsCenter& center, double a, double b) {
  // A span must lie wholly inside the widened window. For 10 to 20 s, one at 9.95–10.4 is kept and
  // one at 19.8–20.3 is dropped, because it ends after 20.2.
  QStringList said;
  // The margins are a little wider than the window so a word cut by rounding is kept.
  for (const SilenceCut::Span& w : center.words)
    if (w.text && w.start >= a - 0.1 - 1e-9 && w.end <= b + 0.2 + 1e-9) said << *w.text;
  if (said.isEmpty()) return std::nullopt;
  return normalizedText(center.fixes, said.join(QLatin1Char(' ')));
}

std::optional<QString> candidateKindLabel(const QString& kind) {
  const std::pair<const char*, QString> labels[] = {
      {"tip", localized("İpucu")},         {"story", localized("Hikâye")},
      {"opinion", localized("Görüş")},     {"funny", localized("Komik")},
      {"surprise", localized("Sürpriz")},  {"emotional", localized("Duygusal")},
      {"reaction", localized("Tepki")},    {"reveal", localized("Ortaya çıkış")},
      {"fail", localized("Hata anı")},     {"clutch", localized("Kritik an")},
      {"answer", localized("Cevap")},
  };
  for (const auto& [key, label] : labels)
    if (kind == QLatin1String(key)) return label;
  return std::nullopt;
}

QColor adaptiveGreen(bool dark) { return Palette::mixerGreen.in(dark ? Appearance::dark : Appearance::light); }

QColor standardOrange(bool dark) { return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00); }

QColor warningTextOrange(bool dark) { return dark ? standardOrange(true) : QColor(0xB0, 0x4E, 0x00); }

QColor whisperStateColor(const WhisperModel::State& state, bool dark) {
  switch (state.phase) {
    // Deeper on the light panel, where the dark look's tones read faintly.
    case WhisperModel::Phase::downloading:
    // A missing model shares the colour of a downloading one.
    case WhisperModel::Phase::missing:
      return dark ? QColor::fromRgbF(0.25f, 0.52f, 1.0f) : QColor::fromRgbF(0.12f, 0.4f, 0.9f);
    case WhisperModel::Phase::failed:
      // The status line carries it as text: the standard orange reads at 2:1 on the light panel.
      return dark ? standardOrange(dark) : QColor(0xA8, 0x4B, 0x00);
    case WhisperModel::Phase::preparing:
      return dark ? QColor::fromRgbF(0.58f, 0.36f, 0.98f) : QColor::fromRgbF(0.45f, 0.22f, 0.85f);
    case WhisperModel::Phase::verifying:
      return dark ? QColor::fromRgbF(0.1f, 0.72f, 0.75f) : QColor::fromRgbF(0.0f, 0.45f, 0.48f);
    case WhisperModel::Phase::ready:
      return adaptiveGreen(dark);
  }
  // Reached only by a value outside the enumerators, as the switch returns for the named phases.
  return adaptiveGreen(dark);
}

// Stable, so spans with the same start keep their order.
void sortSpansByStart(std::vector<SilenceCut::Span>& spans) {
  std::stable_sort(spans.begin(), spans.end(),
                   [](const SilenceCut::Span& x, const SilenceCut::Span& y) { return x.start < y.start; });
}

void sortCandidatesByScore(std::vector<ShortFinder::Candidate>& candidates) {
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const ShortFinder::Candidate& x, const ShortFinder::Candidate& y) { return x.score > y.score; });
}

// The returned function owns its copy of outer. Item 1 of 4 at f = 0.5 reports (0.5 + 1) / 4 =
// 0.375. A count of 0 or an empty outer reports nothing, which also avoids the division by zero.
std::function<void(double)> scaledProgress(int index, int count, std::function<void(double)> outer) {
  return [index, count, outer = std::move(outer)](double f) {
    if (outer && count > 0) outer((f + index) / count);
  };
}

AIModels::Choice shortsAIChoice(const AIChoiceStore* store, ShortEngine engine) {
  if (!store) return {};
  switch (engine) {
    case ShortEngine::claude:
      return store->currentChoice(AgentKind::claude);
    case ShortEngine::codex:
      return store->currentChoice(AgentKind::codex);
    case ShortEngine::device:
      break;
  }
  return {};
}

// The pointer leads into center.results, so it must not be kept across a change of that vector. A
// selected id that is no longer among the results falls back to the first one.
const ShortFinder::Candidate* selectedCandidate(const ShortsCenter& center) {
  if (center.results.empty()) return nullptr;
  if (center.selected)
    for (const ShortFinder::Candidate& c : center.results)
      if (c.id == *center.selected) return &c;
  return &center.results.front();
}

QString shortsEngineName(ShortEngine engine) {
  switch (engine) {
    case ShortEngine::claude:
      return QStringLiteral("Claude");
    case ShortEngine::codex:
      return QStringLiteral("ChatGPT");
    case ShortEngine::device:
      break;
  }
  return {};
}

// ---- The shorts button's condition lives with the panel that it opens: it
// shows wherever a find run can start (a project of imported videos analyses
// its videos itself, with nothing in the cutter), and where speech is already
// analysed.
bool ShortsCenter::canFindShorts() const {
  const EditorDocument* doc = document();
  // A document that is itself a short offers no search.
  if (!doc || doc->shortInfo()) return false;
  return canRun() || cutter().analysis().has_value();
}

}  // namespace pellavo::shorts
