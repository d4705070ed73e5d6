/*
 * Fixed lookups and small helpers for the silence-cut records: preset numbers, names and labels,
 * the no-audio failure, a text hash, and span tracing and sorting. They share no mutable state, so
 * call order doesn't matter.
 */
#include "speech/silencecut/SilenceCut.h"
#include "support/Localized.h"

#include <algorithm>

namespace pellavo {

const std::vector<SilenceCut::Preset>& SilenceCut::allPresets() {
  static const std::vector<Preset> all{Preset::natural, Preset::balanced, Preset::fast};
  return all;
}

SilenceCut::PresetValues SilenceCut::values(Preset preset) {
  switch (preset) {
    case Preset::natural: return {0.8, 0.1, 0.15};
    case Preset::balanced: return {0.5, 0.06, 0.09};
    case Preset::fast: return {0.35, 0.032, 0.048};
  }
  // Reached only by a value outside the enum, which then plans as balanced, matching the fallback
  // in rawValue.
  return {0.5, 0.06, 0.09};
}

QString SilenceCut::rawValue(Preset preset) {
  switch (preset) {
    case Preset::natural: return QStringLiteral("natural");
    case Preset::balanced: return QStringLiteral("balanced");
    case Preset::fast: return QStringLiteral("fast");
  }
  return QStringLiteral("balanced");
}

// Matches exactly, case included, and only against allPresets, so a preset left out of that list
// never parses back.
std::optional<SilenceCut::Preset> SilenceCut::presetFromRaw(const QString& raw) {
  for (Preset p : allPresets())
    if (rawValue(p) == raw) return p;
  return std::nullopt;
}

QString SilenceCut::label(Preset preset) {
  switch (preset) {
    case Preset::natural: return localized("Doğal");
    case Preset::balanced: return localized("Dengeli");
    case Preset::fast: return localized("Hızlı");
  }
  return {};
}

Failure SilenceCut::noAudio() {
  // No message of its own: every caller says in its own words what failed.
  Failure f;
  f.code = QString::fromLatin1(noAudioCode);
  f.detail = QStringLiteral("no usable audio");
  return f;
}

bool SilenceCut::isNoAudio(const Failure& failure) { return failure.code == QLatin1String(noAudioCode); }

// FNV-1a steps over whole code points, not bytes. Passing one result as the next `start` chains
// texts without a separator: "ab" then "c" hashes like "abc".
uint64_t SilenceCut::stableHash(uint64_t start, const QString& text) {
  uint64_t h = start;
  for (const char32_t u : text.toUcs4()) h = (h ^ uint64_t(u)) * 1099511628211ULL;
  return h;
}

QString SilenceCut::traceText(const Span& span) {
  return QStringLiteral("%1[%2\u2013%3]")
      .arg(span.text.value_or(QString()), QString::number(span.start, 'f', 2), QString::number(span.end, 'f', 2));
}

// cutAround needs guards in ascending start order; equal starts keep their input order.
void SilenceCut::sortByStart(std::vector<Span>& spans) {
  std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
}

}  // namespace pellavo
