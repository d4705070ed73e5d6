#pragma once
// Silence and filler cutting. For now: the spans it works on and the two
// numeric routines of the filler-sound detection.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo {

struct SilenceCut {
  // One time span of a recording.
  struct Span {
    double start = 0;  // seconds
    double end = 0;
    std::optional<QString> text;  // the word or token; absent for spans measured from the audio
    std::optional<bool> brk;
    std::optional<bool> glue;
    bool operator==(const Span&) const = default;
  };

  // The speech analysis of a recording (the fields the filler decision reads).
  struct Analysis {
    double threshold = 0;              // dB: the silence threshold
    std::optional<std::vector<Span>> vowels;  // widened vowel spans, in the order of their runs
    std::optional<std::vector<Span>> quiet;   // the pauses
    bool operator==(const Analysis&) const = default;
  };

  // Moves the edges of a vowel-like span outward over the frame levels until it
  // covers the whole audible sound: steady frames, the loud onset or decay, and
  // a soft tail that ends in silence. The result lies on the frame grid and
  // carries no text, brk or glue.
  static Span widenVowelSpan(const Span& span, int64_t hop, int64_t frameCount, const std::vector<double>& levels,
                             double rate, double threshold, const std::vector<float>& change);

  // The island (sorted, non-overlapping spans of sound) that holds `time`, or
  // the neighbour with the nearer midpoint when `time` lies within 0.15 s of it.
  static std::optional<int64_t> islandIndex(const std::vector<Span>& islands, double time);
};

}  // namespace pellavo
