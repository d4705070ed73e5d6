#pragma once
// The on-device speech-to-text package behind the speech model manager: it
// fetches a model variant, loads it on a compute choice, and turns 16 kHz
// samples into timed words. The studio's engine runs Whisper models itself
// from the hub's safetensors files, converted once into a packed file.

#include "support/Result.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace pellavo {

class Defaults;

// Set by whoever gives up on a step; the step looks at it between its pieces of work.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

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
  double logProbThreshold = -1.0;
  double firstTokenLogProbThreshold = -1.5;
  double noSpeechThreshold = 0.6;
  bool chunkByVoice = true;
  bool verbose = false;
  // The matrix products' threads; 0: half the cores, at least one, so that
  // a transcription never takes the cores the drawing needs.
  int threads = 0;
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
  // Whether the engine can turn a loaded model into words at all.
  virtual bool decodes() const { return true; }
  // Fetches `variant` into `baseFolder`; `progress` gets the fraction done
  // (any thread). Returns the variant's folder. Blocks.
  virtual Result<QString> download(const QString& variant, const QString& baseFolder,
                                   const std::function<void(double)>& progress, const CancelFlag& cancel) = 0;
  // Reads the components in `folder`. Blocks.
  virtual Result<std::shared_ptr<WhisperLoaded>> load(const QString& folder, const WhisperLoadConfig& config) = 0;
  // `progress` gets the fraction done (negative when unknown) and the partial text.
  virtual Result<std::vector<WhisperWord>> transcribe(WhisperLoaded& model, const std::vector<float>& samples16k,
                                                      const WhisperOptions& options,
                                                      const std::function<void(double, const QString&)>& progress) = 0;
  // Process-wide: the receiver of the engine's log lines; empty removes it.
  virtual void setLog(std::function<void(const QString&)> log) = 0;
};

// The studio's engine. Downloads come from the setting "transcribe.whisper.base"
// (https, or http on the loopback address): "<base><variant>/manifest.json"
// lists the files with their sizes and SHA-256; each is fetched into
// "<baseFolder>/<variant>/", size-limited and checked, and deleted when it
// does not match.
class OnnxWhisperEngine final : public WhisperEngine {
 public:
  explicit OnnxWhisperEngine(QString base);
  static std::shared_ptr<WhisperEngine> studio(const Defaults& defaults);

  bool available() const override;
  Result<QString> download(const QString& variant, const QString& baseFolder,
                           const std::function<void(double)>& progress, const CancelFlag& cancel) override;
  // Converts the folder's hub files into the packed form when that is
  // missing or stale, then maps it.
  Result<std::shared_ptr<WhisperLoaded>> load(const QString& folder, const WhisperLoadConfig& config) override;
  Result<std::vector<WhisperWord>> transcribe(WhisperLoaded& model, const std::vector<float>& samples16k,
                                              const WhisperOptions& options,
                                              const std::function<void(double, const QString&)>& progress) override;
  void setLog(std::function<void(const QString&)> log) override;

 private:
  void log(const QString& line) const;
  QString base_;
};

// One file of a model variant's download list.
struct WhisperManifestFile {
  QString name;  // a plain file name inside the variant's folder
  int64_t bytes = 0;
  QByteArray sha256;  // 64 lower-case hex digits
};
// The list ("files": name, bytes, sha256); fails on anything but plain names,
// sizes up to 4 GiB and whole digests.
Result<std::vector<WhisperManifestFile>> readWhisperManifest(const QByteArray& bytes);

// The user text of a missing on-device transcription.
QString whisperUnavailableText();

}  // namespace pellavo
