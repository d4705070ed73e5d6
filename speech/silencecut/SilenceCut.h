#pragma once
// Silence and filler cutting: the records every speech tool exchanges, the
// signal side (extraction, levels, loud stretches), file transcription, the
// vowel layer, the analysis run, word alignment, the filler-sound classifier
// and the cut planner. No instances and no state (but the trace hook).

#include "support/Result.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pellavo {

class SoundClassifier;
class SpeechRecognizer;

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

  // The stored speech analysis of one audio file. Times are seconds of that
  // file; levels are dB.
  struct Analysis {
    double duration = 0;
    std::vector<Span> words;   // recogniser words, lengths capped; empty without a transcript
    std::vector<Span> speech;  // sorted, not overlapping
    std::vector<Span> sounds;  // loud stretches away from every word
    double noiseFloor = 0;
    double threshold = 0;  // a 10 ms window above it counts as loud
    bool usedTranscript = false;
    std::optional<int64_t> version;
    std::optional<std::vector<float>> levels;  // one value per 0.5 s, 0 (-60 dB) to 1 (0 dB)
    std::optional<std::vector<Span>> vowels;   // widened vowel spans, in the order of their runs
    std::optional<std::vector<Span>> quiet;    // the pauses
    std::optional<std::vector<Span>> events;   // named sound events
    std::optional<std::vector<Span>> textWords;
    std::optional<QString> textBy;
    // The language Whisper told for the text words, where none was given.
    std::optional<QString> textLanguage;
    bool operator==(const Analysis&) const = default;
  };
  static constexpr int64_t analysisVersion = 6;

  // How aggressively pauses are cut; the raw value is the case name.
  enum class Preset { natural, balanced, fast };
  struct PresetValues {
    double minPause;  // the shortest pause that is cut
    double lead;      // silence kept before speech starts
    double tail;      // silence kept after speech ends
  };
  static const std::vector<Preset>& allPresets();
  static PresetValues values(Preset preset);
  static QString rawValue(Preset preset);
  static std::optional<Preset> presetFromRaw(const QString& raw);  // exact case names only
  static QString label(Preset preset);                             // localised

  struct Progress {
    enum class Stage { model, extract, transcribe, pauses, sounds, whisperLoad, whisper, speech };
    Stage stage = Stage::pauses;
    std::optional<double> fraction;
    std::optional<double> at;
    std::optional<double> total;
    std::optional<QString> heard;
    bool operator==(const Progress&) const = default;
  };
  using ProgressFn = std::function<void(const Progress&)>;

  // The failure code of a media file without usable sound; callers show their own text.
  static constexpr const char* noAudioCode = "noAudio";
  static Failure noAudio();
  static bool isNoAudio(const Failure& failure);

  // FNV-1a over the text's Unicode scalars from `start`; names cache and sentence files.
  static uint64_t stableHash(uint64_t start, const QString& text);
  static constexpr uint64_t stableHashStart = 0x14650fb0739d0383ULL;

  // "text[start–end]" with two decimals, for trace lines.
  static QString traceText(const Span& span);
  static void sortByStart(std::vector<Span>& spans);

  // ---- Audio extraction and levels

  // Writes the first audio stream of `source` as a 16 kHz mono 16-bit WAV at
  // `destination` (replaced). Blocks; run it on a worker.
  static Result<void> extractAudio(const QString& source, const QString& destination, const ProgressFn& progress = {});
  struct Levels {
    std::vector<double> levels;  // dB per window
    double window = 0.01;        // seconds per window
    double duration = 0;         // seconds of the file
  };
  static Result<Levels> measureLevels(const QString& path);
  static double noiseFloor(const std::vector<double>& levels);
  static double thresholdFor(double noiseFloor);
  static std::vector<Span> loudSpans(const std::vector<double>& levels, double window, double threshold);
  struct SpeechAndSounds {
    std::vector<Span> speech;
    std::vector<Span> sounds;
  };
  static SpeechAndSounds speechAndSounds(const std::vector<Span>& words, const std::vector<double>& levels,
                                         double window, double threshold);
  static std::vector<float> levelOverview(const std::vector<double>& levels, double window);

  // ---- Transcription

  // The words of the file with their times, punctuation attached to the word
  // before it; empty when the recogniser has no model for `locale`. Blocks.
  static Result<std::vector<Span>> transcribe(const QString& path, const QString& locale,
                                              const ProgressFn& progress = {});
  static Result<std::vector<Span>> transcribe(const QString& path, const QString& locale, const ProgressFn& progress,
                                              const SpeechRecognizer& recognizer);
  // With at most `sessions` recogniser sessions at once, each on chunks of
  // about `chunkSeconds` (a file under two chunks long in one session); the
  // file is read in blocks and each chunk handed over as it is read, so
  // memory follows the chunks, not the file. Progress then follows the sound
  // fed, and only grows.
  static Result<std::vector<Span>> transcribe(const QString& path, const QString& locale, const ProgressFn& progress,
                                              const SpeechRecognizer& recognizer, int sessions, double chunkSeconds);
  // Where 16 kHz sound is cut into chunks of about `seconds`: the first
  // sample of each chunk, 0 first; each cut in the longest pause within a
  // quarter chunk of the even cut. One chunk for sound under two chunks long.
  static std::vector<size_t> speechChunks(const std::vector<float>& samples, double seconds);

  // ---- The vowel layer: sustained voiced sounds and quiet stretches

  // The file's sound as 16 kHz mono floats. Whole: for short sounds only.
  static Result<std::vector<float>> readMono16k(const QString& path);
  // The same handed over a decoded block at a time, in order, so that what
  // analyses a long recording holds follows its window, not the file.
  using BlockFn = std::function<void(const float* samples, size_t count)>;
  static Result<void> readMono16k(const QString& path, const BlockFn& block);
  // The length its container gives, without decoding; none when it gives none.
  static std::optional<double> soundSeconds(const QString& path);
  struct Features {
    std::vector<double> level;      // dB per 10 ms frame of 25 ms
    std::vector<float> regularity;  // best normalised autocorrelation
    std::vector<double> pitch;      // Hz, 0 when nothing correlates
    std::vector<float> change;      // mean band-level change in dB; 99 when there is no previous frame
  };
  static Features frameFeatures(const std::vector<float>& samples, double threshold);
  static Result<Features> frameFeatures(const QString& path, double threshold);
  static std::vector<Span> voicedIslands(const Features& features, double threshold);
  static Span widenIsland(const Span& island, const std::vector<double>& level, const std::vector<float>& change,
                          int64_t frameCount, double threshold);
  struct VowelsAndQuiet {
    std::vector<Span> vowels;
    std::vector<Span> quiet;
  };
  static Result<VowelsAndQuiet> vowelsAndQuiet(const QString& path, double threshold);
  static VowelsAndQuiet vowelsAndQuiet(const Features& features, double threshold);

  // ---- The analysis run

  // Fails only when the levels cannot be measured. `locale` asks for a transcript. `sounds`
  // finds the crowd sounds; none, the analysis lists none.
  static Result<Analysis> analyze(const QString& path, const std::optional<QString>& locale = std::nullopt,
                                  const ProgressFn& progress = {}, SoundClassifier* sounds = nullptr);
  // Brings a version 4 or 5 analysis up to the current version; none when it
  // must be made again.
  static std::optional<Analysis> upgrade(const Analysis& analysis, const QString& path, const ProgressFn& progress = {},
                                         SoundClassifier* sounds = nullptr);
  static std::vector<Span> capWordLengths(const std::vector<Span>& words);

  // ---- Word alignment: word edges snap to nearby quiet stretches unless a vowel is in the way.
  static std::vector<Span> alignWords(const std::vector<Span>& words, const std::vector<Span>& quiet,
                                      const std::vector<Span>& vowels);

  // ---- Cut planning

  // With fillers on, the filler sounds are cut too and the pauses they leave.
  static std::vector<Span> cuts(const Analysis& analysis, Preset preset, const std::vector<Span>& kept, bool fillers);
  static std::vector<Span> pauseCuts(const Analysis& analysis, Preset preset, const std::vector<Span>& kept);
  static std::vector<Span> subtract(const std::vector<Span>& spans, const std::vector<Span>& holes);

  // Moves the edges of a vowel-like span outward over the frame levels until it
  // covers the whole audible sound: steady frames, the loud onset or decay, and
  // a soft tail that ends in silence. The result lies on the frame grid and
  // carries no text, brk or glue.
  static Span widenVowelSpan(const Span& span, int64_t hop, int64_t frameCount, const std::vector<double>& levels,
                             double rate, double threshold, const std::vector<float>& change);

  // ---- Filler sounds (drawn-out vowels and hums of Turkish speech)

  // The filler cuts: sorted, not overlapping, each at least 0.12 s.
  static std::vector<Span> fillers(const std::vector<Span>& words, const std::vector<Span>& vowels,
                                   const std::vector<Span>& quiet, double duration);
  // Receives one line per decision of `fillers` when set; only the
  // single-threaded diagnostic modes set it.
  // Process-wide: a lab's trace of the filler finder, set and cleared around the lab's run.
  static std::function<void(const QString&)> fillerTrace;
  static QString normalizedLetters(const std::optional<QString>& text);
  static bool hasHardConsonant(const std::optional<QString>& text);
  static bool isNumberOrAcronym(const std::optional<QString>& text);
  static bool isFillerToken(const std::optional<QString>& text);
  // The spans of a sorted list that overlap (a, b); `margin` is the longest span's length.
  static std::vector<Span> overlapping(const std::vector<Span>& spans, double a, double b, double margin);

  // The island (sorted, non-overlapping spans of sound) that holds `time`, or
  // the neighbour with the nearer midpoint when `time` lies within 0.15 s of it.
  static std::optional<int64_t> islandIndex(const std::vector<Span>& islands, double time);
};

}  // namespace pellavo
