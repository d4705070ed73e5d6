#pragma once
// The speech tools' headless modes: test recordings with known truth built
// from synthesised Turkish sentences, the silence lab that scores every
// preset on one, the filler lab, and the checks of single files, word
// timings and the on-device speech model. Each mode prints plain lines on
// standard output and ends the process through its entry.

#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/WhisperModel.h"
#include "support/CommandLine.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo {

struct SilenceLab {
  // ---- Synthesised test speech

  // The sentence's 16 kHz samples in the synthesiser's `voice`, synthesised
  // once per folder into its sentence file; empty when the synthesiser fails.
  // A voice other than Turkish has files of its own, so a cached Turkish
  // sentence is never taken for it.
  static std::vector<float> say(const QString& sentence, const QString& folder, const QString& voice = QStringLiteral("tr"));
  static QString sentenceFile(const QString& sentence, const QString& folder, const QString& voice = QStringLiteral("tr"));
  // 16 kHz one-channel 32-bit float; failures are not reported.
  static void writeWave(const std::vector<float>& samples, const QString& path);
  // The synthesiser's program name (looked up on PATH) and how long one run may take.
  // Process-wide: a switch of the whole process, set once by the command line or a lab before anything reads it.
  static QString synthesiser;
  static double synthesiserLimit;

  // ---- The silence lab

  static void run(const QString& folder, double minutes, const Defaults& defaults);
  // dB of the 160 samples from `position` (fewer at the end).
  static double frameLevel(size_t position, const std::vector<float>& samples);
  // Where the clean speech track is loud, stretches less than 0.08 s apart joined.
  static std::vector<SilenceCut::Span> truthSpans(const std::vector<float>& speech);
  // The picture of truth, cuts, levels and detected speech; nothing without levels.
  static void drawPicture(const SilenceCut::Analysis& analysis, const std::vector<double>& levels, double window,
                          const std::vector<SilenceCut::Span>& truth, const std::vector<SilenceCut::Span>& cuts,
                          const QString& path);
  // The twelve sentences and the pause after each.
  struct Sentence {
    const char* text;
    double pause;
  };
  static const std::vector<Sentence>& sentences();

  // ---- The check of invented words

  // The text's words (split at blanks) 0.3 s apart and 0.25 s long from `start`.
  static std::vector<SilenceCut::Span> wordsFromText(const QString& text, double start);
  // One line per built-in case: "✓"/"✗", the label and the words kept.
  static QStringList hallucinationCheck();

  // ---- The command-line entries, tried in this order; their speech model
  // is set up from `defaults`
  static std::optional<int> dispatchFiller(const CommandLine& line);
  static std::optional<int> dispatchChecks(const CommandLine& line, Defaults& defaults);
  static std::optional<int> dispatchSilence(const CommandLine& line, const Defaults& defaults);

  // The `count` elements after the first occurrence of `flag`; none when
  // the flag is absent or fewer follow it.
  static std::optional<QStringList> flagArguments(const CommandLine& line, const QString& flag, int count);
};

// Runs `body` on a worker thread while the main thread serves its events in
// 50 ms slices; returns 0 once the body is done.
int runHeadless(std::function<void()> body);

// One plain line on standard output.
void labPrint(const QString& line);
// Transcription with the studio's speech model, from any thread.
WhisperTranscribeFn studioTranscription(const Defaults& defaults);

// The filler lab's body: fillers planted in synthesised speech, then scored.
struct FillerLab {
  static void run(const QString& folder, bool trace);
  static std::vector<float> synthesiseFiller(const QString& vowel, uint64_t seed, double duration, double pitch,
                                             float gain);
  static float percentile(std::vector<float> values, double q);
};

// The filler lab on a real recording; the work folder keeps the extracted
// sound and the analysis for later runs.
struct FillerRealLab {
  static void run(const QString& media, const QString& folder, bool trace, bool align);
  // The frame features as "ozellik.bin" holds them: the frame count, then
  // level, regularity, pitch and change, little-endian 32-bit.
  static QByteArray featureFile(const SilenceCut::Features& features);
};

}  // namespace pellavo
