// The analysis run over one audio file and the upgrade of older stored analyses.

#include "audio/events/AudioEvents.h"
#include "platform/HeapPolicy.h"
#include "platform/StudioTasks.h"
#include "speech/silencecut/SilenceCut.h"
#include "support/Localized.h"

#include <QTextBoundaryFinder>

#include <future>

namespace pellavo {

namespace {

std::vector<SilenceCut::Span> soundEvents(SoundClassifier* sounds, const QString& path,
                                          const SilenceCut::ProgressFn& progress) {
  AudioEvents::Report report;
  if (progress)
    report = [progress](const AudioEvents::Progress& p) {
      progress(SilenceCut::Progress{SilenceCut::Progress::Stage::sounds, p.fraction, {}, {}, {}});
    };
  std::vector<SilenceCut::Span> events;
  for (const auto& e : AudioEvents::classify(sounds, path, report, AudioEvents::labels(), 0.5))
    events.push_back(SilenceCut::Span{e.start, e.end, e.text, {}, {}});
  return events;
}

int graphemes(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int n = 0;
  while (finder.toNextBoundary() > 0) ++n;
  return n;
}

}  // namespace

std::vector<SilenceCut::Span> SilenceCut::capWordLengths(const std::vector<Span>& words) {
  std::vector<Span> out = words;
  for (Span& w : out) {
    const int n = std::max(1, w.text ? graphemes(*w.text) : 0);
    if (w.end - w.start > 0.45 + 0.16 * n) w.end = w.start + 0.15 + 0.09 * n;
  }
  return out;
}

Result<SilenceCut::Analysis> SilenceCut::analyze(const QString& path, const std::optional<QString>& locale,
                                                 const ProgressFn& progress, SoundClassifier* sounds) {
  // The levels and the vowel layer need only the sound, not the words: they
  // are worked out on a thread of their own while the transcription runs.
  struct Signal {
    Result<Levels> levels;
    std::optional<Result<VowelsAndQuiet>> vq;
  };
  std::future<Signal> signal = std::async(std::launch::async, [path] {
    Signal s{measureLevels(path), std::nullopt};
    if (s.levels) s.vq = vowelsAndQuiet(path, thresholdFor(noiseFloor(s.levels->levels)));
    return s;
  });
  Analysis a;
  // A failed transcription is the same as none asked for.
  std::optional<std::vector<Span>> heard;
  if (locale) {
    if (auto found = transcribe(path, *locale, progress)) heard = std::move(*found);
    // The recogniser's sessions are gone, their many small blocks freed in
    // the arenas: the pages go back before the rest of the analysis and
    // what follows it (a find's pictures, an export) build on top.
    returnFreedMemory();
  }
  Signal measured = signal.get();
  // A cancelled run keeps nothing: a transcription cut short is no analysis to cache.
  if (StudioTasks::currentCancelled()) return makeFailure(localized("Durduruldu."), QStringLiteral("cancelled"));
  if (!measured.levels) return measured.levels.failure();
  const Levels& lv = *measured.levels;
  a.duration = lv.duration;
  a.noiseFloor = noiseFloor(lv.levels);
  if (heard) a.words = capWordLengths(*heard);
  if (progress) progress(Progress{Progress::Stage::pauses, {}, {}, {}, {}});
  a.threshold = thresholdFor(a.noiseFloor);
  // A failing vowel layer leaves both lists empty; the run goes on.
  const bool vowelsRead = measured.vq && *measured.vq;
  a.vowels = vowelsRead ? (**measured.vq).vowels : std::vector<Span>{};
  a.quiet = vowelsRead ? (**measured.vq).quiet : std::vector<Span>{};
  a.events = soundEvents(sounds, path, progress);
  a.levels = levelOverview(lv.levels, lv.window);
  a.usedTranscript = !a.words.empty();
  if (a.usedTranscript) {
    auto split = speechAndSounds(a.words, lv.levels, lv.window, a.threshold);
    a.speech = std::move(split.speech);
    a.sounds = std::move(split.sounds);
  } else {
    a.speech = loudSpans(lv.levels, lv.window, a.threshold);
  }
  a.version = analysisVersion;
  return a;
}

std::optional<SilenceCut::Analysis> SilenceCut::upgrade(const Analysis& analysis, const QString& path,
                                                        const ProgressFn& progress, SoundClassifier* sounds) {
  if (!analysis.version || *analysis.version < 4) return std::nullopt;
  Analysis a = analysis;
  if (*a.version == 4) {
    if (progress) progress(Progress{Progress::Stage::pauses, {}, {}, {}, {}});
    auto vq = vowelsAndQuiet(path, a.threshold);
    if (!vq) return std::nullopt;
    a.vowels = vq->vowels;
    a.quiet = vq->quiet;
  }
  if (*a.version <= 5) a.events = soundEvents(sounds, path, progress);
  a.version = analysisVersion;
  return a;
}

}  // namespace pellavo
