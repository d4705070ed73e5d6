#pragma once
// The on-device speech-to-text package behind the speech model manager: it
// fetches a model from the hub by name, loads it on a compute choice, and
// turns 16 kHz samples into timed words. The studio's engine runs Whisper
// models itself from the hub's safetensors files, converted once into a
// packed file.

#include "speech/whisper/WhisperHub.h"
#include "support/Result.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pellavo {

// What a transcription is asked for, passed whole so that every choice is seen.
struct WhisperOptions {
  QString task = QStringLiteral("transcribe");
  QString language;  // two letters, or the whole identifier when shorter
  bool detectLanguage = false;
  double temperature = 0;
  double temperatureIncrement = 0.2;
  int fallbackCount = 5;
  int topK = 5;
  bool prefillPrompt = true;
  bool skipSpecialTokens = true;
  bool timestamps = true;
  bool wordTimestamps = true;
  double windowClipTime = 1.0;
  bool suppressBlank = false;
  double compressionRatioThreshold = 2.4;
  // A word, a phrase of up to three words or a piece of two to four letters
  // inside a word said this many times in a row is the decoder caught in a
  // loop, whatever the window's length; 0: off.
  int repeatLimit = 4;
  // Warmer tries a window that loops gets even when `fallbackCount` allows
  // fewer; a window that still loops after them gives no words.
  int loopFallbackCount = 1;
  double logProbThreshold = -1.0;
  double firstTokenLogProbThreshold = -1.5;
  double noSpeechThreshold = 0.6;
  // The no-speech threshold of a window in which no speech was heard yet,
  // when lower than the one above; 0: the one above. Over music the live
  // captions' few seconds get a no-speech chance of a half and more from
  // whisper-base, never far from it, where speech's first seconds get well
  // under that; a window that already gave words keeps the usual threshold,
  // so that a doubtful last decoding does not lose a sentence's end.
  double unheardNoSpeechThreshold = 0;
  bool chunkByVoice = true;
  bool verbose = false;
  // The matrix products' threads; 0: every core the process may run on
  // (its affinity mask), for file work a user waits for. The live captions
  // give their own, niced thread count.
  int threads = 0;
  // Encoder positions of 20 ms a window is encoded with; 0: the model's
  // whole 30 s. Live captions decode a few seconds at a time, and a short
  // context costs a fraction of the whole one while keeping the words.
  int audioContext = 0;
  // The most tokens one window's text may take; live windows of a few
  // seconds hold far fewer, and a window caught in a loop stops there.
  int sampleLength = 224;
  // The encoder's products through the model's 8-bit weights (made
  // when it was prepared), for the user who chose the model's 8-bit form.
  bool eightBit = false;
  // With eightBit, a decoded token's products through 8-bit weights too,
  // for the models and languages whose words stay as good (WhisperModel::
  // eightBitDecoderByDefault).
  bool eightBitDecoder = false;
  // Text said before the sound, given to the decoder ahead of each window
  // as the text it goes on from (its last 223 tokens, as much as the model
  // was trained with): the live captions' words already shown, whose sound
  // has left the window. Empty: none.
  QString previousText;
  // Text the sound's speech is known to begin with: the live captions'
  // words settled in the window, whose sound is still in it. The decoder is
  // given its tokens after the first window's first timestamp in one step,
  // as text it wrote itself, and writes on from there; only what follows is
  // decoded token by token. Its words come out again, timed with the rest.
  // Empty: none.
  QString forcedText;
  bool operator==(const WhisperOptions&) const = default;

  // The options of a transcription for silence cutting, and of the self-test.
  static WhisperOptions forCutting(const QString& locale);
  static WhisperOptions forSelfTest();
};

struct WhisperWord {
  float start = 0;
  float end = 0;
  QString text;  // as the decoder gives it, blanks included
};

// A recording's 16 kHz mono sound, read from its start each time `read` is
// called, a block at a time, so that a long one is never held whole.
struct WhisperSound {
  using Block = std::function<void(const float* samples, size_t count)>;
  // Hands the sound to `block` in order; a failure when it cannot be read.
  std::function<Result<void>(const Block& block)> read;

  // Over samples the caller keeps alive while the sound is read.
  static WhisperSound of(const std::vector<float>& samples);
  // Over a media file's first audio stream, decoded and resampled as it is read.
  static WhisperSound ofFile(const QString& path);
};

// A loaded model; dropping it unloads it.
class WhisperLoaded {
 public:
  virtual ~WhisperLoaded() = default;
};

struct WhisperLoadConfig {
  bool alternate = false;  // the fallback compute choice
  bool verbose = false;    // load-step log lines
  bool prewarm = false;
};

class WhisperEngine {
 public:
  virtual ~WhisperEngine() = default;
  // Whether `download` has somewhere to fetch from.
  virtual bool available() const = 0;
  // Fetches the model `variant` (a hub repository, "openai/whisper-base")
  // into `folder`; `progress` gets the bytes done and the total (any thread).
  // Returns the folder. Blocks.
  virtual Result<QString> download(const QString& variant, const QString& folder,
                                   const std::function<void(int64_t, int64_t)>& progress, const CancelFlag& cancel) = 0;
  // The bytes `download` fetches for `variant` into an empty folder; a
  // failure when the source cannot say. Blocks.
  virtual Result<int64_t> downloadSize(const QString& variant, const CancelFlag& cancel);
  // Reads the components in `folder`. Blocks.
  virtual Result<std::shared_ptr<WhisperLoaded>> load(const QString& folder, const WhisperLoadConfig& config) = 0;
  // `progress` gets the fraction done (negative when unknown) and the partial
  // text. Once `cancel` is raised the transcription ends at its next encoder
  // layer or decoder step and fails with the code "cancelled": a decoding
  // given up must not keep a core, nor the quit, for its whole window.
  virtual Result<std::vector<WhisperWord>> transcribe(WhisperLoaded& model, const std::vector<float>& samples16k,
                                                      const WhisperOptions& options,
                                                      const std::function<void(double, const QString&)>& progress,
                                                      const CancelFlag& cancel = {}) = 0;
  // The same over a sound read in blocks; this one reads it whole and hands
  // it to `transcribe`, an engine that can keeps only a window at a time.
  virtual Result<std::vector<WhisperWord>> transcribeSound(WhisperLoaded& model, const WhisperSound& sound,
                                                           const WhisperOptions& options,
                                                           const std::function<void(double, const QString&)>& progress);
  // The language the speech of `samples16k` is in (two letters). Blocks.
  virtual Result<QString> detectLanguage(WhisperLoaded& model, const std::vector<float>& samples16k,
                                         const WhisperOptions& options);
  // The receiver of this engine's log lines; empty removes it.
  virtual void setLog(std::function<void(const QString&)> log) = 0;
};

// The studio's engine. Models come from the hub (WhisperHub.h).
class OnnxWhisperEngine final : public WhisperEngine {
 public:
  explicit OnnxWhisperEngine(HubAccess hub);
  static std::shared_ptr<WhisperEngine> studio();

  bool available() const override;
  Result<QString> download(const QString& variant, const QString& folder,
                           const std::function<void(int64_t, int64_t)>& progress, const CancelFlag& cancel) override;
  Result<int64_t> downloadSize(const QString& variant, const CancelFlag& cancel) override;
  // Converts the folder's hub files into the packed form when that is
  // missing or stale, then maps it.
  Result<std::shared_ptr<WhisperLoaded>> load(const QString& folder, const WhisperLoadConfig& config) override;
  Result<std::vector<WhisperWord>> transcribe(WhisperLoaded& model, const std::vector<float>& samples16k,
                                              const WhisperOptions& options,
                                              const std::function<void(double, const QString&)>& progress,
                                              const CancelFlag& cancel = {}) override;
  Result<std::vector<WhisperWord>> transcribeSound(WhisperLoaded& model, const WhisperSound& sound,
                                                   const WhisperOptions& options,
                                                   const std::function<void(double, const QString&)>& progress) override;
  Result<QString> detectLanguage(WhisperLoaded& model, const std::vector<float>& samples16k,
                                 const WhisperOptions& options) override;
  void setLog(std::function<void(const QString&)> log) override;

 private:
  void log(const QString& line) const;
  HubAccess hub_;
  // Set on the main thread while a load logs from a worker.
  mutable std::mutex logLock_;
  std::function<void(const QString&)> log_;
};

// Grows with every change of the engine that changes the words it gives, so
// that words stored by an older engine are transcribed again.
inline constexpr int kWhisperEngineVersion = 7;

// The user text of a missing on-device transcription.
QString whisperUnavailableText();

}  // namespace pellavo
