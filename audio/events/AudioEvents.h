#pragma once
// Where a recording holds laughter, applause, cheering, shouting and similar
// crowd sounds, as merged time spans named in the caller's words. Runs the
// SoundClassifier the caller hands over a whole file on the caller's thread.
// Without a classifier it says so in the log and finds nothing; it never
// guesses.

#include "audio/events/SoundClassifier.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace pellavo {

namespace AudioEvents {

struct Progress {
  QString stage;  // "sounds"
  double fraction = 0;
};
using Report = std::function<void(const Progress&)>;

// A found stretch of sound, named. The speech tools take it as one of their
// spans (start, end, text), without a break or glue mark.
struct Span {
  double start = 0;  // seconds
  double end = 0;
  QString text;
  bool operator==(const Span&) const = default;
};

// The built-in table of wanted classes: identifier → name.
const std::map<QString, QString>& labels();

// One window that matched a wanted class.
struct Hit {
  double start = 0;
  double end = 0;
  QString name;
  double confidence = 0;
};

// Collects one hit per window (its most likely wanted class) and reports the
// whole percentage whenever it changes. May be called on the classifier's thread.
class Observer {
 public:
  Observer(std::map<QString, QString> labels, double total, Report report);
  void onResult(const SoundClassifier::Result& result);
  std::vector<Hit> hits();

 private:
  std::mutex lock_;
  std::vector<Hit> list_;
  const double total_;
  const Report report_;
  int shown_ = -1;
  const std::map<QString, QString> labels_;
};

// Hits sorted by start; those below `minConfidence` are dropped; a hit within
// 0.6 s of the latest span of its name extends that span.
std::vector<Span> merge(std::vector<Hit> hits, double minConfidence);

// The merged spans `classifier` finds, sorted by start; empty on any failure or without a classifier.
std::vector<Span> classify(SoundClassifier* classifier, const QString& path, const Report& report,
                           const std::map<QString, QString>& labels, double minConfidence);

}  // namespace AudioEvents

}  // namespace pellavo
