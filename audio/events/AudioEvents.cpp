/*
 * Turns a classifier's window-by-window guesses into named time spans. classify hands each
 * window's result to an Observer, which keeps at most one hit per window and passes on progress;
 * once the analysis has ended, merge filters, sorts and joins the hits. Progress depends on the
 * file's length, so an unknown length silences it without stopping the search. One mutex guards
 * the hit list and the last percentage.
 */
#include "audio/events/AudioEvents.h"

#include "platform/media/Demuxer.h"
#include "support/LogLine.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pellavo::AudioEvents {

namespace {

// Seconds of the file's sound, 0 when it cannot be opened or does not say.
double durationOf(const QString& path) {
  auto demuxer = Demuxer::open(path);
  if (!demuxer.ok()) return 0;
  // The first audio stream decides: its own length is preferred, and the demuxer's overall length
  // stands in when the stream gives none, raised to 0 if negative.
  for (const auto& s : demuxer.value()->streams())
    if (s.kind == MediaKind::audio) return s.duration > 0 ? s.duration : std::max(demuxer.value()->duration(), 0.0);
  return 0;
}
}  // namespace

const std::map<QString, QString>& labels() {
  static const std::map<QString, QString> table{
      {"laughter", "kahkaha"},   {"belly_laugh", "kahkaha"}, {"chuckle_chortle", "gülme"},
      {"applause", "alkış"},     {"clapping", "alkış"},      {"cheering", "tezahürat"},
      {"crowd", "kalabalık"},    {"shout", "bağırma"},       {"yell", "bağırma"},
      {"screaming", "çığlık"},   {"gasp", "şaşkınlık"},      {"booing", "yuhalama"},
  };
  return table;
}

Observer::Observer(std::map<QString, QString> labels, double total, Report report)
    : total_(total), report_(std::move(report)), labels_(std::move(labels)) {}

void Observer::onResult(const SoundClassifier::Result& result) {
  const double start = result.start;
  const double end = start + result.duration;
  if (report_ && total_ > 0) {
    // A window may run past the end: 2.5 s of 2 s is capped at 100.
    const int percent = static_cast<int>(std::min(end / total_, 1.0) * 100);
    int previous;
    {
      std::lock_guard hold(lock_);
      previous = std::exchange(shown_, percent);
    }
    // Called with the lock released, so a report may call hits() without deadlock.
    if (percent != previous) report_(Progress{QStringLiteral("sounds"), percent / 100.0});
  }
  const SoundClassifier::Classification* best = nullptr;
  for (const auto& c : result.classifications) {
    // This check also means the labels_.at below cannot throw.
    if (c.confidence <= 0 || !labels_.contains(c.identifier)) continue;
    if (!best || c.confidence > best->confidence) best = &c;
  }
  if (!best) return;
  std::lock_guard hold(lock_);
  list_.push_back(Hit{start, end, labels_.at(best->identifier), best->confidence});
}

std::vector<Hit> Observer::hits() {
  std::lock_guard hold(lock_);
  return list_;
}

std::vector<Span> merge(std::vector<Hit> hits, double minConfidence) {
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.start < b.start; });
  std::vector<Span> out;
  for (const Hit& h : hits) {
    if (h.confidence < minConfidence) continue;
    // Searching backwards finds the newest span of this name, past spans of other names.
    auto latest = std::find_if(out.rbegin(), out.rend(), [&](const Span& s) { return s.text == h.name; });
    // Overlap gives a negative gap and joins; a hit at 1.7 s after a span ending at 1.0 s leaves
    // 0.7 s and starts a new span.
    if (latest != out.rend() && h.start - latest->end <= 0.6) {
      latest->end = std::max(latest->end, h.end);
    } else {
      out.push_back(Span{h.start, h.end, h.name});
    }
  }
  return out;
}

std::vector<Span> classify(SoundClassifier* classifier, const QString& path, const Report& report,
                           const std::map<QString, QString>& labels, double minConfidence) {
  if (!classifier) {
    logLine("[ses] ses olayı sınıflandırıcısı yok: ses olayları aranamıyor");
    return {};
  }
  double total = 0;
  Report sink;
  if (report) {
    total = durationOf(path);
    if (total > 0) {
      sink = report;
      sink(Progress{QStringLiteral("sounds"), 0});
    }
  }
  Observer observer(labels, total, sink);
  if (!classifier->analyze(path, 1.0, 0.5, [&observer](const SoundClassifier::Result& r) { observer.onResult(r); }))
    return {};
  return merge(observer.hits(), minConfidence);
}

}  // namespace pellavo::AudioEvents
