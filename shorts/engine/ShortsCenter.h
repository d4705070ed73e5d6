#pragma once
// The shorts controller of one editor document: the user's choices for
// finding and making shorts (six of them kept in the defaults), the state of a
// find run, the candidates of the last run and what the panel shows about
// them. Main thread only.

#include "agent/core/AIModels.h"
#include "platform/StudioTasks.h"
#include "editor/document/EditorDocument.h"
#include "editor/model/EditorEdit.h"
#include "editor/model/ShortInfo.h"
#include "editor/silence/SilenceCutter.h"
#include "vision/visualtrack/VisualTrack.h"
#include "shorts/finder/ShortAI.h"
#include "shorts/finder/ShortFinder.h"
#include "shorts/making/ShortWriters.h"
#include "shorts/preview/ShortPreviewModel.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace pellavo {

class Defaults;
class FaceFinder;
class SilenceCutter;

namespace ChatReplay {
struct Message;
}

namespace shorts {

struct ShortsState {
  enum class Kind { idle, working, done, failed };
  Kind kind = Kind::idle;
  QString text;  // the status line while working, the reason when failed
  // Failed because the recording's language needs the on-device speech
  // model: the panel offers its download beside the reason.
  bool needsSpeechModel = false;
  bool operator==(const ShortsState&) const = default;
  static ShortsState working(QString text) { return {Kind::working, std::move(text)}; }
  static ShortsState failed(QString text) { return {Kind::failed, std::move(text)}; }
  static ShortsState modelNeeded(QString text) { return {Kind::failed, std::move(text), true}; }
};

struct ShortsLive {
  QString sub;
  std::optional<double> fraction;  // none: indeterminate
  QString detail;
  QString heard;
  bool operator==(const ShortsLive&) const = default;
};

struct ShortsPoster {
  QImage image;
  double cx = 0.5;  // horizontal centre of the widest face
  double aspect = 16.0 / 9;
};

// Where the poster frame comes from: a movie, a time in it, its aspect.
struct PosterRequest {
  QString video;
  double time = 0;
  double aspect = 16.0 / 9;
  bool operator==(const PosterRequest&) const = default;
};

// What the controller needs of the world; the studio's own when unset, the
// agent members from `agents` (none known without it).
struct ShortsEnvironment {
  Defaults* defaults = nullptr;  // the settings the choices, the taste and the cuts read and write; required
  std::function<std::vector<ShortEngine>()> engines;  // the usable engines, in order
  std::function<void()> refreshAgents;                // scans for agents when the list may be stale
  QStringList arguments;                              // the process arguments (the taste ignores "--short" runs)
  // The agent's program for an engine (none: not installed), the folders
  // searched for agent tools, the chosen model and effort, and the passes.
  std::function<std::optional<QString>(ShortEngine)> agentPath;
  std::function<QString()> searchPath;
  std::function<AIModels::Choice(ShortEngine)> choice;  // from `choices` when unset
  std::function<std::variant<ShortAI::Found, ShortAI::Failure>(const ShortAI::Search&)> findShorts;
  AgentSetup* agents = nullptr;
  AIChoiceStore* choices = nullptr;  // the shorts engine's model and effort choices; none: each agent's own
};

class ShortsCenter final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool openingTitle READ openingTitle WRITE setOpeningTitle NOTIFY changed)
  Q_PROPERTY(bool coldOpen READ coldOpen WRITE setColdOpen NOTIFY changed)
  Q_PROPERTY(bool punchIn READ punchIn WRITE setPunchIn NOTIFY changed)
  Q_PROPERTY(bool canRun READ canRun NOTIFY changed)

 public:
  using Environment = ShortsEnvironment;

  explicit ShortsCenter(EditorDocument& document, Environment environment = {}, QObject* parent = nullptr);
  ~ShortsCenter() override;

  // ---- The editor's shorts button: false for a short's own project or a
  // document that is gone; true when a find run can start (`canRun`) or
  // analysed speech is at hand. (Defined with the panel.)
  bool canFindShorts() const;

  // The shorts engine's model and effort choices it runs with; none: each agent's own.
  AIChoiceStore* choices() const { return env_.choices; }
  // The settings it was made with.
  Defaults& defaults() const { return *env_.defaults; }

  // ---- Saved settings: read once, written on every assignment.
  bool openingTitle() const { return openingTitle_; }
  void setOpeningTitle(bool on);
  bool coldOpen() const { return coldOpen_; }
  void setColdOpen(bool on);
  bool punchIn() const { return punchIn_; }
  void setPunchIn(bool on);
  ShortGenre genre() const { return genre_; }
  void setGenre(ShortGenre genre);
  EditorEdit::CaptionStyle::Preset captionPreset() const { return captionPreset_; }
  void setCaptionPreset(EditorEdit::CaptionStyle::Preset preset);
  ShortEngine engine() const { return engine_; }
  void setEngine(ShortEngine engine);

  // ---- The document
  EditorDocument* document() const { return doc_.data(); }
  bool isTake() const;
  bool canRun() const;
  QString currentResultsKey() const;
  ShortEngine activeEngine() const;
  // Brings the controller up to date with its document; the panel calls it when shown.
  void bind();
  // Starts a find run; does nothing while one is working.
  void run();
  // Stops the working run: its agent calls and analyses end, and the panel
  // is back where a run starts.
  void cancel();

  void vote(const ShortFinder::Candidate& candidate, bool up);
  // The poster's movie and time; none when the document has no usable video.
  std::optional<PosterRequest> posterRequest() const;
  SilenceCutter& cutter() const;

  // ---- The find run: its start, the take path and the plain-video path.
  // What a run asks of the speech side: whether the on-device speech model
  // is still on its way (the run waits meanwhile; never where unset), the
  // recognition language (required, as the cutter hears in it too), and the
  // analysis tools (offline's, without Whisper, where unset).
  struct SpeechSide {
    std::function<bool()> modelBusy;
    std::function<QString()> language;
    std::function<SilenceCutter::Tools()> tools;
    // Whether `model` is switched on and still being fetched or prepared: the studio's modelBusy.
    static bool busy(const WhisperModel& model);
  };
  SpeechSide speechSide;
  // A movie whose visual track is wanted, the file it is cached in, and a
  // file whose track is taken over when it is valid (a take's own scan).
  struct VideoPair {
    QString video;
    QString cache;
    QString reuse;
  };
  using Tracks = std::vector<std::optional<VisualTrack>>;
  // One track per pair in order (fewer once `cancelled` turns true); reports
  // the whole share of the pairs to `progress`. Blocking; any thread.
  static Tracks analyseVisualTracks(const std::vector<VideoPair>& pairs, const std::function<void(double)>& progress,
                                    int count, const std::atomic<bool>* cancelled = nullptr);
  // The replayed live chat of the videos (id, file) through the clips that
  // show them, in timeline time, sorted. Blocking; any thread.
  static std::vector<ChatReplay::Message> readChatReplays(const std::vector<std::pair<QUuid, QString>>& videos,
                                                          const std::vector<EditorClip>& clips);
  static std::vector<SilenceCut::Span> mediaWordsOf(const SilenceCut::Analysis& analysis,
                                                    const std::optional<QString>& whisperKey);
  // The failure of a run that found no words: that the language needs the
  // speech model when neither recogniser can hear it, else that the
  // recording holds no speech (`what`: the video or the take's text).
  static ShortsState noWordsState(const QString& language, bool whisperHears, const QString& noSpeech);
  // The language a run searches and captions in: the one asked for, or
  // where that was "auto", the one Whisper told of the speech (`told`, two
  // letters), else the captions' language.
  QString searchLanguage(const QString& asked, const std::optional<QString>& told) const;
  // The analyses of each media item, in its own time, through the clips onto
  // the timeline (the finder input's words, levels and sound events).
  static ShortFinder::Input mapMedia(const std::map<QUuid, SilenceCut::Analysis>& analyses,
                                     const std::map<QUuid, std::vector<SilenceCut::Span>>& words,
                                     const std::vector<EditorClip>& clips);
  // The tracks of the videos (in video order) through the slow-enough clips; none when no clip shows any.
  static std::optional<VisualTrack> mapVisual(const std::vector<std::pair<QUuid, VisualTrack>>& tracks,
                                              const std::vector<EditorClip>& clips);
  // The project title and the media names without extension, each once.
  static QString videosTitle(const QString& projectTitle, const std::vector<EditorEdit::MediaItem>& items);
  // The picture task of the running run: what `awaitVisual` waits for.
  struct PictureTask {
    QFuture<Tracks> future;
    std::shared_ptr<std::atomic<bool>> cancelled;
  };
  QCoro::Task<Tracks> awaitVisual(PictureTask task);
  void noteTranscription(const std::vector<SilenceCut::Span>& words);
  // The last run's picture task (tests wait for it to end).
  std::optional<PictureTask> pictureTask;
  std::map<QUuid, SilenceCut::Analysis> mediaAnalyses;
  std::map<QUuid, std::vector<SilenceCut::Span>> mediaWords;
  std::map<QUuid, VisualTrack> mediaVisual;

  // ---- The poster and the candidates' pictures.
  // Starts the poster grab once; a grab that fails leaves it for the next bind.
  void loadPoster();
  struct Thumb {
    QImage img;
    std::optional<ShortInfo::FaceKey> face;
  };
  // A frame of the movie at `time`, at most `side` pixels on its long side,
  // upright. Blocking; any thread.
  static std::optional<QImage> grabFrame(const QString& video, double time, int side);
  static std::optional<Thumb> grabThumbnail(const QString& video, double time);
  // The thumbnails and face boxes of `results`, one after the other.
  QCoro::Task<> makeThumbnails();

  // ---- Progress of a run's long operations onto the live line. Each applies
  // only in the phase it belongs to, so late reports change nothing.
  void showAnalysisProgress(const SilenceCut::Progress& progress, const QString& prefix);
  void showHeard(const std::optional<QString>& text);
  QString visualSuffix() const;
  void showVisualProgress(double fraction);
  void showAIStep(const ShortAI::Step& step, int spokenWords);
  void showDeviceStep(const QString& text);

  // A take's log as the finder's input, in take time (seconds from the
  // document's clock start). Waits until the reader's frame lines are loaded.
  // Background; `momentTitle` names a library moment (its id stands when unset or unknown).
  static ShortFinder::Input readTakeSignals(double duration, std::vector<SilenceCut::Span> words,
                                            std::vector<ShortFinder::AudioEvent> events, std::optional<VisualTrack> visual,
                                            std::optional<FrameSource> frames, const TakeReader& reader,
                                            double clockStart,
                                            std::function<std::optional<QString>(const QString&)> momentTitle = {});

  // ---- The heat map over the recording and where candidates' pictures come from.
  static constexpr int kHeatBins = 160;
  void buildHeatMap(const ShortFinder::Input& input);
  // The values scaled to 0…1 between the 20th and 95th percentile.
  static std::vector<double> normalizeBins(const std::vector<double>& bins);
  struct ThumbSource {
    QUuid id;
    QString video;
    double time = 0;
    bool operator==(const ThumbSource&) const = default;
  };
  // The movie and its time a candidate's thumbnail is grabbed at; none when no clip plays there.
  std::optional<ThumbSource> thumbnailSource(const ShortFinder::Candidate& candidate) const;

  // ---- Choice and preview
  // The candidate whose id is `selected`, else the first; none without results.
  std::optional<ShortFinder::Candidate> selectedCandidate() const;
  // Fills the preview with what the short of `candidate` would play; the
  // preview keeps what it had when the document or the candidate's media are missing.
  void loadPreview(ShortPreviewModel& preview, const ShortFinder::Candidate& candidate);
  // The seconds the short of `candidate` plays once made: a take's short
  // prepared as its preview and its first opening prepare it (its cold open
  // first, its stretches within the take), so the list, the card and the
  // player say one length; a project's as its preview plays the files, its
  // pauses cut. A take's is kept per candidate and the settings that shape
  // it. Main thread.
  double madeLength(const ShortFinder::Candidate& candidate) const;

  // The last step of a run: the passes (or the on-device finder, as fallback)
  // choose the candidates; the run ends done.
  QCoro::Task<> findCandidates(ShortFinder::Input input, ShortFinder::Length length, QString query, QString language,
                               QString title);

  // ---- What the panel observes; `changed` follows every change made here.
  ShortsState state;
  std::vector<ShortFinder::Candidate> results;
  bool usedAI = false;
  QHash<QUuid, QImage> thumbs;
  QHash<QUuid, QString> made;
  QSet<QUuid> making;
  std::vector<ListedShort> existing;
  ShortFinder::Length length = ShortFinder::Length::auto_;
  QString query;
  bool cutSilences = true;
  std::vector<double> heat;
  struct Mark {
    double t = 0;
    QString kind;
    bool operator==(const Mark&) const = default;
  };
  std::vector<Mark> marks;
  double mapLength = 0;
  QHash<QUuid, ShortInfo::FaceKey> faceBoxes;
  bool creatingAll = false;
  QHash<QUuid, bool> votes;
  ShortEngine usedEngine = ShortEngine::device;
  std::optional<QString> note;
  std::vector<ShortAI::Fix> fixes;
  std::optional<QUuid> selected;
  int phase = 0;
  std::optional<ShortsPoster> poster;
  ShortsLive live;
  QDateTime startedAt, stepStartedAt;
  std::map<int, QString> stepNotes;
  QString usedChoice;

  // ---- Making shorts (from `mediaWords` and `mediaVisual`, which the find
  // run of a plain project leaves)
  // Where a made short opens (the studio's editor windows; nowhere when
  // unset), the live captions' language (required), and a fresh face detector
  // per make (the on-device one when unset).
  std::function<void(const QString& folder)> openFolder;
  std::function<QString()> captionLanguage;
  std::function<std::unique_ptr<FaceFinder>()> faceFinders;
  // The candidate's made short opened, or made first and then opened.
  void openInEditor(const ShortFinder::Candidate& candidate);
  // Makes the candidate's short once; nothing while it is being made or made.
  QCoro::Task<> make(ShortFinder::Candidate candidate, bool open);
  // Makes every listed candidate without a short, one after another.
  void makeAll();
  // Records the outcome of a make: `folder` none leaves everything as it was.
  void finishMaking(const ShortFinder::Candidate& candidate, const std::optional<QString>& folder,
                    const QString& baseFolder, bool open);
  // The story times of a project candidate as pieces of its media files, a
  // cold-open piece first; none when no media clip lies under it.
  std::vector<ShortPiece> projectPieces(const ShortFinder::Candidate& candidate) const;
  // What the preview of a project candidate plays: the story ranges through
  // the timeline's clips to their files, the pauses cut where asked, a cold
  // open first; `first` gets the first body piece's media. Empty without one.
  struct PreviewPieces {
    std::vector<ShortPreviewModel::Segment> pieces;
    std::optional<EditorEdit::MediaItem> first;
  };
  PreviewPieces projectPreviewPieces(const ShortFinder::Candidate& candidate) const;
  // What a take's short of the candidate is made from, as the settings stand
  // (without its number); none without a take.
  std::optional<TakeShort> takeShortRequest(const ShortFinder::Candidate& candidate) const;
  // The opening title the candidate's short gets: a title that does not say
  // again what its captions show; empty with the opening title off or when the
  // candidate has none.
  QString openingTitleFor(const ShortFinder::Candidate& candidate) const;

  // ---- Seats of multi-camera talks: found ones per candidate (an id without
  // an entry is not known yet), and the detection run off the main thread
  // (detectGroupSeats on the file when unset).
  QHash<QUuid, std::vector<ShortGroup::Seat>> groupSeats;
  std::function<std::optional<std::vector<ShortGroup::Seat>>(const QString& file,
                                                             const std::vector<std::pair<double, double>>& pieces)>
      seatDetector;

  // ---- Plain fields the later steps reuse.
  std::vector<SilenceCut::Span> words;
  QString resultsKey;
  double heardAt = -1e300;  // media-clock seconds of the last heard text
  std::optional<double> visualFraction;
  bool visualShown = false;

 signals:
  void changed();

 private:
  QCoro::Task<> makeEach();
  void writeBool(const char* key, bool value);
  // The working run's: cancelled by `cancel`, by the document's end and by the quit.
  TaskTokenPtr runToken_ = StudioTasks::shared().token();
  void writeText(const char* key, const QString& value);

  // The steps of a find run.
  struct VideoRun {
    std::vector<EditorEdit::MediaItem> items;
    QString folder, language;
    std::vector<EditorClip> clips;  // those with media, in list order
    double duration = 0;
    ShortFinder::Length length = ShortFinder::Length::auto_;
    QString query, projectTitle;
  };
  QCoro::Task<> runTask();
  QCoro::Task<> analyseTake();
  QCoro::Task<> analyseVideos(VideoRun run);
  PictureTask startPictureTask(std::vector<VideoPair> pairs, int count);
  bool posterLoading_ = false;

  QPointer<EditorDocument> doc_;
  Environment env_;
  mutable std::unique_ptr<SilenceCutter> cutter_;
  mutable QHash<QString, double> madeLengths_;
  bool openingTitle_ = true, coldOpen_ = true, punchIn_ = true;
  ShortGenre genre_ = ShortGenre::auto_;
  EditorEdit::CaptionStyle::Preset captionPreset_ = EditorEdit::CaptionStyle::Preset::classic;
  ShortEngine engine_ = ShortEngine::claude;
};

// The document's controller, made on first use over `agents` and the shorts engine's
// `choices`, and kept by the document.
ShortsCenter& shortsCenter(EditorDocument& document, Defaults& defaults, AgentSetup& agents, AIChoiceStore& choices);

}  // namespace shorts
}  // namespace pellavo
