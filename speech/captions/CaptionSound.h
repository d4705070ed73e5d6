#pragma once
// The recent sound of the recognition pass, as the recogniser was fed it
// (16 kHz mono), on the pass's own clock: the times of the words it heard.
// A chunk's words are heard again from here when the translation works from
// the sound rather than from the words.

#include <cstdint>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace pellavo {

// Where a stretch of speech lies: seconds of the sound of one pass.
struct CaptionSpan {
  int64_t pass = 0;
  double start = 0;
  double end = 0;
  bool valid() const { return pass != 0 && end > start; }
  bool operator==(const CaptionSpan&) const = default;
};

// The times of a result's words, one entry each, in the pass's seconds.
struct CaptionWordTimes {
  int64_t pass = 0;
  std::vector<std::pair<double, double>> words;
};

class CaptionSound {
 public:
  static constexpr int kRate = 16000;
  // A chunk is translated seconds after it is cut, and within a minute on a
  // machine that leaves the captions a tenth of a core (whisper-small takes
  // 10-15 s over a chunk there, and chunks queue). It counts back from the
  // sound the recogniser's results are out for, not from the newest: on
  // such a machine the words come a minute after their sound too, and a
  // chunk cut from them must still find it. 7.7 MB of sound.
  static constexpr double kKeptSeconds = 120;
  // Sound is dropped past this however far behind the recogniser is, so
  // that one that stopped does not hold it for ever.
  static constexpr double kMostSeconds = 300;

  // A new pass begins: its sound starts at 0 s.
  void restart(int64_t pass);
  // Appends sound of `pass`; ignored when another pass has begun since.
  // `heard`: the seconds of the pass whose words the recogniser has given
  // (all of it when not known).
  void append(int64_t pass, const float* samples, size_t count,
              double heard = std::numeric_limits<double>::infinity());
  // The samples of `span`, widened by `margin` seconds on each side;
  // empty when its pass is over or its sound was already dropped.
  std::vector<float> take(const CaptionSpan& span, double margin) const;

 private:
  mutable std::mutex lock_;
  int64_t pass_ = 0;
  int64_t first_ = 0;  // the pass's sample index of samples_[0]
  std::vector<float> samples_;
};

}  // namespace pellavo
