#pragma once
// The video editor's silence cutter, one per open document: it analyses the
// recording's speech lane and the imported videos of the timeline (caching
// each analysis beside its material), cuts the pauses (and, on request, the
// filler sounds) out of the story as one undo step, re-cuts with another
// preset while the result is current, and takes the cut back. Main thread;
// the analyses run one after another on the "silence-analysis" queue.

#include "editor/document/EditorDocument.h"
#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/WhisperModel.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class Defaults;
class WhisperModel;
class SerialQueue;

class SilenceCutter final : public QObject, public EditorSilence {
  Q_OBJECT

 public:
  struct State {
    enum class Kind { idle, analyzing, done, nothing, failed };
    Kind kind = Kind::idle;
    int64_t count = 0;   // done: pauses cut
    double removed = 0;  // done: story seconds removed
    int64_t fillers = 0; // done: filler sounds among the cuts
    QString text;        // failed: shown as it stands
    static State idle() { return {}; }
    static State analyzing() { return {Kind::analyzing, 0, 0, 0, {}}; }
    static State done(int64_t count, double removed, int64_t fillers) { return {Kind::done, count, removed, fillers, {}}; }
    static State nothing() { return {Kind::nothing, 0, 0, 0, {}}; }
    static State failed(QString text) { return {Kind::failed, 0, 0, 0, std::move(text)}; }
    bool operator==(const State& o) const;
  };

  struct Scope {
    std::optional<double> inPoint;
    std::optional<double> outPoint;
    QSet<QUuid> clips;  // empty: every clip
  };

  // What an analysis needs of the world beyond its files; the standard one
  // reads the studio's speech model, a test's says Whisper is off.
  struct Tools {
    // What Whisper's words of a file in a language are stored under now (the
    // model, its weights, the language, the engine); none while Whisper is
    // not usable. Stored words under another key are transcribed again.
    std::function<std::optional<QString>(const QString& locale)> whisperKey;
    WhisperTranscribeFn whisperTranscribe;
    // The language Whisper hears at the start of a file's speech (two
    // letters); none when it cannot tell. Asked where the language is not
    // known ("auto"), so that the file is transcribed in one language.
    std::function<std::optional<QString>(const QString& wav)> whisperLanguage;
    // Set when the analysis is no longer wanted: it ends at the next step
    // (before the sound is extracted, analysed or transcribed) with no result.
    std::shared_ptr<const std::atomic<bool>> stop;
    bool stopped() const { return stop && stop->load(); }
    bool whisperUsable(const QString& locale = {}) const { return whisperKey && whisperKey(locale).has_value(); }
    // The language imported media are analysed in: not the captions', since
    // nobody spoke them at this studio's microphone, but the one Whisper
    // hears ("auto"); the stand-in recogniser, which cannot tell, takes
    // `captions`.
    QString mediaLanguage(const QString& captions) const {
      return whisperUsable(QStringLiteral("auto")) ? QStringLiteral("auto") : captions;
    }
    // Whisper's through `model` (asked on the main thread); offline's has
    // no Whisper and analyses with the stand-in recogniser.
    static Tools standard(WhisperModel& model);
    static Tools offline();
  };

  struct Options {
    std::function<QString()> language;        // the recognition language (the live captions' in the studio); en_US when unset
    std::function<Tools()> tools;             // Tools::offline when unset
  };

  // `defaults` holds the preset and the filler switch; it outlives the cutter.
  SilenceCutter(EditorDocument& document, Defaults& defaults, Options options, QObject* parent = nullptr);
  ~SilenceCutter() override;

  // ---- State and settings
  const State& state() const { return state_; }
  void setState(const State& state);
  bool usedTranscript() const { return usedTranscript_; }
  void setUsedTranscript(bool on);
  SilenceCut::Preset preset() const { return preset_; }
  void setPreset(SilenceCut::Preset preset);
  bool fillers() const { return fillers_; }
  void setFillers(bool on);
  EditorDocument* document() const { return doc_.data(); }
  const Scope& scope() const { return scope_; }
  std::optional<int> appliedRevision() const { return appliedRevision_; }
  const std::optional<SilenceCut::Analysis>& analysis() const { return analysis_; }
  const std::map<QUuid, SilenceCut::Analysis>& mediaAnalyses() const { return mediaAnalyses_; }
  bool running() const { return running_; }

  // "editor.silence.preset": anything but "natural" and "fast" reads as balanced.
  static SilenceCut::Preset presetSetting(const Defaults& defaults);

  std::optional<EditorAudioLane> speechLane() const;
  static std::vector<EditorEdit::MediaItem> mediaItems(const EditorDocument& document);

  // ---- The controller
  void analyze();
  bool showsResult() const;
  void choosePreset(SilenceCut::Preset preset);
  void chooseFillers(bool on);
  void revert();
  // The analysis under way ends at its next step with no result and no other
  // starts; a closing window does this first, so that its teardown waits for
  // one step at most. The state is left as it was.
  void cancel();

  // ---- Applying
  void apply();
  static void removeCuts(std::vector<std::pair<double, double>> ranges, EditorDocument& document);

  // ---- Caches
  static QString laneCacheURL(const QString& takeFolder, const EditorAudioLane& lane);
  static QString videoKey(const EditorEdit::MediaItem& item);
  static QString videoCacheURL(const EditorEdit::MediaItem& item, const QString& folder);
  static void saveAnalysis(const SilenceCut::Analysis& analysis, const QString& file);
  static void removeFile(const QString& file);
  static std::optional<SilenceCut::Analysis> readAnalysis(const QString& file);
  bool applyCachedLane(SilenceCut::Preset preset);
  bool applyCachedMedia(SilenceCut::Preset preset);
  // The short preparation's way in (0 natural, 1 balanced, 2 fast).
  void applyCachedLane(EditorDocument& document, int preset) override;
  void applyCachedMedia(EditorDocument& document, int preset) override;
  void setIdle() override { setState(State::idle()); }

  // ---- The analyses (blocking; any thread)
  static std::optional<SilenceCut::Analysis> analyzeLane(const QString& folder, const EditorAudioLane& lane,
                                                         const std::optional<QString>& locale,
                                                         const SilenceCut::ProgressFn& progress, const Tools& tools);
  static std::optional<SilenceCut::Analysis> analyzeMedia(const EditorEdit::MediaItem& item, const QString& folder,
                                                          const QString& locale, const SilenceCut::ProgressFn& progress,
                                                          const Tools& tools);
  // Where analyzeMedia extracts the sound: unique per run.
  static QString temporaryWave(const EditorEdit::MediaItem& item, const QString& folder);
  // Removes from folder the extracted sound of runs whose process has ended;
  // returns how many.
  static int removeOrphanWaves(const QString& folder);

 signals:
  void stateChanged();
  void usedTranscriptChanged();
  void presetChanged();
  void fillersChanged();

 private:
  struct Run;
  void startRun(std::shared_ptr<Run> run);
  static QCoro::Task<> runTask(QPointer<SilenceCutter> self, std::shared_ptr<Run> run);
  QFuture<std::optional<SilenceCut::Analysis>> laneFuture(const Run& run);
  QFuture<std::optional<SilenceCut::Analysis>> mediaFuture(const Run& run, size_t index);
  void finishRun();
  void applyWholeTimeline(SilenceCut::Preset preset);

  State state_;
  bool usedTranscript_ = false;
  SilenceCut::Preset preset_ = SilenceCut::Preset::balanced;
  bool fillers_ = false;
  QPointer<EditorDocument> doc_;
  std::optional<SilenceCut::Analysis> analysis_;
  std::optional<EditorAudioLane> analysedLane_;
  std::map<QUuid, SilenceCut::Analysis> mediaAnalyses_;
  std::optional<int> appliedRevision_;
  Scope scope_;
  bool running_ = false;
  Defaults& defaults_;
  Options options_;
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<SerialQueue> queue_;  // last: joined before the fields above go
};

}  // namespace pellavo
