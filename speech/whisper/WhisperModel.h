#pragma once
// The one on-device speech model of the studio: whether on-device
// transcription is switched on, whether the model is downloaded, prepared and
// tested here, and the run that gets it there (download in three attempts,
// load on the default compute choice or the fallback, a one-second
// self-test, the ready marker). Main thread, except the static helpers that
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

class WhisperModel : public QObject {
  Q_OBJECT
 public:
  // The model the studio uses: a hub repository named by the setting
  // "transcribe.whisper.model".
  static QString variant(const Defaults& defaults);
  static const QString defaultVariant;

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

  struct Marker {
    QString folder;
    bool gpu = false;
    bool operator==(const Marker&) const = default;
  };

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

  // Process-wide: the one keeper of the downloaded model's files, which the captions, the shorts and the silence cutter share so that it is fetched and prepared once.
  static WhisperModel& shared();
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
  const QString& supportFolder() const { return options_.supportFolder; }
  Defaults& defaults() const { return *options_.defaults; }
  // The download's size for the user, "294 MB": the figure of the last run,
  // else the listed size of the chosen variant's files, else (while the
  // listing is read, or when it cannot be) the variant's name. The first ask
  // for a variant reads its listing off the main thread; detailChanged() tells
  // when the figure came.
  QString sizeText() const;
  bool markerExists() const;

  void prepare();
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
  static bool usable();  // the studio's settings and folder
  // Whether every file the engine reads is in the folder.
  static bool modelFolderComplete(const QString& folder);
  // The studio's own process: CPU share since the previous call, resident KiB.
  static std::vector<Row> sampleProcesses(int32_t ownPid);

  // Loads the model and unloads it again.
  static Result<void> loadModel(WhisperEngine& engine, const QString& folder, bool gpu);
  // Transcribes one silent second with the self-test options; the words are not looked at.
  static Result<void> selfTest(WhisperEngine& engine, bool gpu, const QString& folder);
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
  void finishReady(const QString& folder, bool gpu);
  void startWatch();
  void stopWatch();
  QCoro::Task<> pause(double seconds);

  Options options_;
  State state_;
  Detail detail_;
  bool enabled_ = false;
  bool enableWhenReady_ = false;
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

// Adds Whisper's words of `wav` to `analysis` (its text words and the Whisper
// text key), laid on the analysis's own words over the speech that the sound
// classifier finds, or the levels found without one. A failed or empty
// transcription leaves the analysis as it was; a failure is logged.
void addWhisperWords(SilenceCut::Analysis& analysis, const QString& wav, const QString& locale,
                     const SilenceCut::ProgressFn& progress, const WhisperTranscribeFn& transcribe);

// The words an analysis offers: its Whisper words when they are of the
// current kind and on-device transcription is usable, else its recogniser words.
std::vector<SilenceCut::Span> transcriptWords(const SilenceCut::Analysis& analysis, bool whisperUsable);
std::vector<SilenceCut::Span> transcriptWords(const SilenceCut::Analysis& analysis);
inline const QString kWhisperTextBy = QStringLiteral("whisper:large-v3-turbo-632:2");

}  // namespace pellavo
