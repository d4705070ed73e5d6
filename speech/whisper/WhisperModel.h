#pragma once
// The studio's on-device speech models: whether on-device transcription is
// switched on, which models are downloaded, prepared and tested here, the run
// that gets one there (download in three attempts, load on the default
// compute choice or the fallback, a one-second self-test, the weights'
// digest, the ready marker), and the model each use runs on. Main thread, except the static helpers that
// touch only the settings and the file system.

#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/WhisperEngine.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace pellavo {

class Defaults;
struct WhisperRaceBox;

// What a model is used for: live work (captions, voice phrases) decodes a few
// seconds at a time as they are spoken; file work (cuts, shorts, transcripts)
// whole recordings, where a larger model is worth its time.
enum class WhisperUse { live, file };

// A use's model and why it is the one, as the choice shows it.
struct WhisperChoice {
  QString variant;  // a hub repository
  QString reason;   // "whisper-small · fits this computer"
  bool userChosen = false;
  bool ready = false;  // downloaded, prepared and tested here
  bool operator==(const WhisperChoice&) const = default;
};

// The live model measured on this computer: the decoding's share of one core
// and its median latency with each candidate, the chosen one first.
struct WhisperLiveMeasure {
  struct Run {
    QString variant;
    double cpu = 0;      // share of one core, 0.84 for 84 %
    double latency = 0;  // seconds, the median of the windows
    bool operator==(const Run&) const = default;
  };
  std::vector<Run> runs;  // largest first
  static constexpr double kMostCpu = 0.60;
  // Seconds from a word's end to its caption, as the live path settles it.
  static constexpr double kMostLatency = 2.0;
  // Grows with every change of the live path that changes what it costs:
  // a measurement of an older one is made again.
  static constexpr int kLivePath = 3;
  static bool fits(const Run& run) { return run.cpu <= kMostCpu && run.latency <= kMostLatency; }
  bool operator==(const WhisperLiveMeasure&) const = default;
};

class WhisperModel : public QObject {
  Q_OBJECT
 public:
  // The model the manager downloads and prepares first: a hub repository
  // named by the setting "transcribe.whisper.model", else the built-in one.
  // Which model each use runs on is choice()'s.
  static QString variant(const Defaults& defaults);
  static const QString defaultVariant;
  // The models the studio offers, smallest first.
  static const QStringList& candidates();
  // "whisper-small" of "openai/whisper-small", "whisper-small · 8-bit" of its 8-bit form.
  static QString shortName(const QString& variant);
  // A model's 8-bit form ("openai/whisper-small+8bit"): the same download,
  // its linear layers' weights quantised to 8 bits when it is prepared and
  // kept beside the float ones (a decoded token's read in 8 bits only where
  // eightBitDecoderByDefault says so); ready when the model is.
  static QString eightBitForm(const QString& variant);
  static bool isEightBit(const QString& variant);
  // The hub repository a variant is downloaded from (the 8-bit form's own).
  static QString repositoryOf(const QString& variant);
  // Whether `variant` names a hub repository or the 8-bit form of one.
  static bool knownForm(const QString& variant);
  // The model `use` runs on and why: the user's choice for the use (or the
  // one setting of both, which older versions wrote), else for files the
  // largest ready model up to whisper-small, for live work the one measured
  // to keep up here; while none is ready, the model downloaded first.
  static WhisperChoice choice(const Defaults& defaults, const QString& supportFolder, WhisperUse use);
  static QString variantFor(const Defaults& defaults, const QString& supportFolder, WhisperUse use);
  // The form the file model hears `locale` in: the user's choice as chosen;
  // the studio's own choice in its 8-bit form for the models and languages
  // in which that form makes no more word errors than the float model.
  static QString fileVariantFor(const Defaults& defaults, const QString& supportFolder, const QString& locale);
  // Whether the studio hears `language` (two letters) with `variant`'s 8-bit form by default.
  static bool eightBitByDefault(const QString& variant, const QString& language);
  // Whether `variant`'s 8-bit form (the hub repository's, or the form
  // itself) decodes `language` (two letters) with its decoder's 8-bit
  // weights too, files and live captions alike.
  static bool eightBitDecoderByDefault(const QString& variant, const QString& language);
  // Keeps `variant` as the user's model of `use`; empty gives the choice back to the studio.
  static void choose(Defaults& defaults, WhisperUse use, const QString& variant);
  // Picks the live model from a measurement: the largest candidate that fits,
  // else the smallest measured, with the reason shown for it.
  static WhisperChoice liveChoiceFrom(const WhisperLiveMeasure& measure);
  // "small is too slow here (135 % of a core)", the model named or not.
  static QString slowHere(const WhisperLiveMeasure::Run& slow, bool named);
  static std::optional<WhisperLiveMeasure> readLiveMeasure(const Defaults& defaults);
  static void storeLiveMeasure(Defaults& defaults, const WhisperLiveMeasure& measure);

  enum class Phase { downloading, failed, missing, preparing, verifying, ready };
  struct State {
    Phase phase = Phase::missing;
    double fraction = 0;  // downloading only
    QString text;         // failed only: the user's sentence
    bool operator==(const State& o) const;
    static State downloading(double f) { return {Phase::downloading, f, {}}; }
    static State failed(QString t) { return {Phase::failed, 0, std::move(t)}; }
    static State of(Phase p) { return {p, 0, {}}; }
  };

  // Progress of the current or last run. Times are media-clock seconds.
  struct Detail {
    double startedAt = 0;
    double phaseStartedAt = 0;
    double mb = 0;
    double totalMB = 0;  // the whole download, once the listing is read
    std::optional<double> speed;  // MB/s
    std::optional<double> eta;    // seconds left
    int step = 0;                 // 1 text decoder loading, 2 audio encoder loading, 3 audio encoder loaded
    double stepStartedAt = 0;
    std::map<int, double> stepTimes;
    std::optional<double> compilerCPU;
    std::optional<double> compilerMB;
    std::optional<double> appCPU;
    double lastActive = 0;
    QStringList notes;
    int attempt = 1;
    bool gpu = false;  // the fallback compute choice
    std::optional<double> downloadTook;
    std::optional<double> prepareTook;
    bool operator==(const Detail&) const = default;
    static Detail fresh(double now);
  };

  // What the marker says of each model file when the model became ready.
  struct FileRecord {
    int64_t size = 0;
    int64_t modified = 0;  // ms since the epoch
    QByteArray sha256;     // lower-case hex
    bool operator==(const FileRecord&) const = default;
  };
  struct Marker {
    QString folder;
    bool gpu = false;
    QString digest;  // the weights' SHA-256 as prepared; empty in markers of older versions
    std::map<QString, FileRecord> files;  // empty in a marker written before files were recorded
    bool operator==(const Marker&) const = default;
  };
  // The model files of `folder` as a marker records them (reads them whole).
  static std::map<QString, FileRecord> recordFiles(const QString& folder);
  // Whether the files recorded in `marker` are still what they were: a file
  // whose size or digest differs (read whole, whatever its time says) is
  // damaged; it is deleted so that the next preparation fetches it again.
  // The names of the damaged files.
  static QStringList damagedFiles(const Marker& marker);
  // Every other ready model with a damaged file is ready no more.
  static void dropDamagedModels(const QString& supportFolder, const QString& except);

  // One process sample: identifier, CPU percent, resident KiB, command.
  struct Row {
    int32_t pid = 0;
    double cpu = 0;
    double kb = 0;
    QString name;
    bool operator==(const Row&) const = default;
  };

  struct Options {
    std::shared_ptr<WhisperEngine> engine;
    QString supportFolder;  // holds the marker and "models"
    Defaults* defaults = nullptr;
    double watchInterval = 2;  // real seconds between the race's and the compiler watch's looks
    // The pause between download attempts; real seconds when unset.
    std::function<QCoro::Task<>(double)> pause;
    std::function<std::vector<Row>(int32_t)> sample;  // sampleProcesses when unset
  };

  // The studio's: its engine, support folder and settings. The studio's one
  // keeper (a member of StudioModels) is shared by the captions, the shorts
  // and the silence cutter, so that the model is fetched and prepared once.
  static Options studioOptions(Defaults& defaults);
  explicit WhisperModel(Options options, QObject* parent = nullptr);
  ~WhisperModel() override;

  State state() const { return state_; }
  const Detail& detail() const { return detail_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool enableWhenReady() const { return enableWhenReady_; }
  void setEnableWhenReady(bool on);
  bool running() const { return runId_ != 0; }
  WhisperEngine& engine() const { return *options_.engine; }
  // For work that may outlive this keeper (a measurement on a thread of its own).
  std::shared_ptr<WhisperEngine> sharedEngine() const { return options_.engine; }
  const QString& supportFolder() const { return options_.supportFolder; }
  Defaults& defaults() const { return *options_.defaults; }
  // The download's size for the user, "294 MB": the figure of the last run,
  // else the listed size of the chosen variant's files, else (while the
  // listing is read, or when it cannot be) the variant's name. The first ask
  // for a variant reads its listing off the main thread; detailChanged() tells
  // when the figure came.
  QString sizeText() const;
  bool markerExists() const;
  // The marker is there and the files it records are intact.
  bool markerHolds() const;

  void prepare();
  // Fetches and prepares another model beside the first one (a larger one
  // offered for a use); it becomes a use's model by the choice rules.
  void prepare(const QString& variant);
  // The variant the current or last run fetched.
  QString runVariant() const { return runVariant_.isEmpty() ? variant(*options_.defaults) : runVariant_; }
  // The known download size of a variant ("971 MB"); empty for one the studio does not know.
  static QString knownSizeText(const QString& variant);
  // What a prepared model takes on disk, its pack included ("712 MB"); empty when not known.
  static QString knownDiskText(const QString& variant);
  void cancel();
  void remove();
  void note(const QString& text);

  // Steps of the run, public for the views' tests and the labs.
  void downloadProgress(double fraction, std::optional<double> totalMB = std::nullopt);
  void observeLog(const QString& message);
  void advanceStep(int step);

  // ---- Any thread
  static QString defaultSupportFolder();  // $XDG_DATA_HOME/Pellavo/Whisper
  // One marker per variant, so that another choice of model is prepared anew.
  static QString markerURL(const Defaults& defaults, const QString& supportFolder);
  static std::optional<Marker> readMarker(const Defaults& defaults, const QString& supportFolder);
  static std::optional<Marker> decodeMarker(const QByteArray& bytes);
  // Where the variant's files go: the folder of the setting
  // "transcribe.whisper.folder" when the user chose one, else a folder of
  // its own under "models" in the support folder.
  static QString downloadFolder(const Defaults& defaults, const QString& supportFolder);
  static QString modelFolder(const Defaults& defaults, const QString& supportFolder);
  static bool usable(const Defaults& defaults, const QString& supportFolder);
  // The same for the model of one use.
  static QString markerURL(const QString& supportFolder, const QString& variant);
  static std::optional<Marker> readMarker(const QString& supportFolder, const QString& variant);
  static bool ready(const QString& supportFolder, const QString& variant);
  static std::optional<QString> modelFolder(const Defaults& defaults, const QString& supportFolder, WhisperUse use);
  static bool usable(const Defaults& defaults, const QString& supportFolder, WhisperUse use);
  // What the words of a file transcribed now in `locale` are stored under:
  // the file model's repository and weights, the language and the engine's
  // version; none while on-device transcription is not usable.
  static std::optional<QString> textKey(const Defaults& defaults, const QString& supportFolder, const QString& locale);
  // Whether every file the engine reads is in the folder.
  static bool modelFolderComplete(const QString& folder);
  // The studio's own process: CPU share since the previous call, resident KiB.
  static std::vector<Row> sampleProcesses(int32_t ownPid);

  // Loads the model and unloads it again.
  static Result<void> loadModel(WhisperEngine& engine, const QString& folder, bool gpu);
  // Transcribes one silent second with the self-test options; the words are not looked at.
  static Result<void> selfTest(WhisperEngine& engine, bool gpu, const QString& folder);
  // Up to a window's worth of the file's voiced tenths of a second from its
  // start, read in blocks; a clip with under a second of voice is given
  // whole, one without any sound is empty; a failure when it cannot be read.
  static Result<std::vector<float>> voiceSample(const QString& path);
  // The model that tells a file's language: the file model, or a larger one
  // up to whisper-small that is ready, as the larger tells it better.
  static QString detectionVariant(const Defaults& defaults, const QString& supportFolder);
  // The language the detection model hears in the file's voice sample, two
  // letters; empty when the file holds no sound.
  static Result<QString> fileLanguage(WhisperEngine& engine, const Defaults& defaults, const QString& supportFolder,
                                      const QString& path);
  // Words of the file with the prepared model.
  static Result<std::vector<SilenceCut::Span>> transcribe(WhisperEngine& engine, const Defaults& defaults,
                                                          const QString& supportFolder, const QString& path,
                                                          const QString& locale,
                                                          const SilenceCut::ProgressFn& progress = {});

  // Runs `operation` on a worker; fails with stalledCode when the detail's
  // last activity is older than `limit`, with cancelledCode when the run is
  // cancelled. Exactly one outcome.
  QCoro::Task<Result<QString>> race(double limit, std::function<Result<QString>(const CancelFlag&)> operation);
  static constexpr const char* stalledCode = "stalled";
  static constexpr const char* cancelledCode = "cancelled";

 signals:
  void stateChanged();
  void detailChanged();
  void enabledChanged();
  void enableWhenReadyChanged();

 private:
  static QCoro::Task<> run(QPointer<WhisperModel> self, uint64_t id);
  static QCoro::Task<Result<QString>> loadWatched(QPointer<WhisperModel> self, QString folder, bool gpu);
  void setState(State state);
  void setDetail(const Detail& detail);
  template <class F>
  void changeDetail(F&& change) {
    Detail d = detail_;
    change(d);
    setDetail(d);
  }
  bool stillRunning(uint64_t id) const { return runId_ == id; }
  // A run that fetches and prepares `other`, or the setting's model when empty.
  void startRun(const QString& other);
  void finishReady(const QString& folder, bool gpu, const std::map<QString, FileRecord>& files);
  void startWatch();
  void stopWatch();
  QCoro::Task<> pause(double seconds);

  Options options_;
  State state_;
  Detail detail_;
  bool enabled_ = false;
  bool enableWhenReady_ = false;
  QString runVariant_;  // empty: the first model's
  uint64_t runId_ = 0;  // the run holding the task handle; 0: none
  uint64_t nextRun_ = 0;
  double lastFraction_ = 0;
  std::optional<std::pair<double, double>> lastSample_;
  std::shared_ptr<WhisperRaceBox> race_;
  QTimer* watch_ = nullptr;
  std::shared_ptr<std::atomic<bool>> sampling_;
  // The listed download of each variant asked for, in megabytes; none while read or when unknown.
  mutable std::map<QString, std::optional<double>> listedMB_;
  CancelFlag listing_ = std::make_shared<std::atomic<bool>>(false);
};

// A transcription of a WAV file in a language, with progress.
using WhisperTranscribeFn = std::function<Result<std::vector<SilenceCut::Span>>(
    const QString& wav, const QString& locale, const SilenceCut::ProgressFn& progress)>;

// The key Whisper's words are stored under: what made them, so that words
// of another model, weights, language or engine are never taken for current.
// An empty locale is the language the model detects.
QString whisperTextKey(const QString& variant, const QString& digest, const QString& locale);
// The language part of a key ("tr"; empty for a detected one); none for a
// key that is not of this form.
std::optional<QString> whisperTextKeyLanguage(const QString& key);

// Adds Whisper's words of `wav` to `analysis` (its text words and `key`),
// laid on the analysis's own words over the speech that the sound classifier
// `sounds` finds, or the levels found without one. A failed or empty
// transcription leaves the analysis as it was; a failure is logged.
void addWhisperWords(SilenceCut::Analysis& analysis, const QString& wav, const QString& locale, const QString& key,
                     const SilenceCut::ProgressFn& progress, const WhisperTranscribeFn& transcribe,
                     SoundClassifier* sounds = nullptr);

// The words an analysis offers: its Whisper words when they were made under
// `currentKey`, else its recogniser words.
std::vector<SilenceCut::Span> transcriptWords(const SilenceCut::Analysis& analysis,
                                              const std::optional<QString>& currentKey);
// The same with the key the file model of `defaults` gives the analysis's own language.
std::vector<SilenceCut::Span> transcriptWords(const SilenceCut::Analysis& analysis, const Defaults& defaults);

}  // namespace pellavo
