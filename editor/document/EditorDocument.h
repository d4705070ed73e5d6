#pragma once
// One open editor project: a recording opened for editing, a short cut from
// a recording, or a plain project of imported media. It holds what opening
// derived from the recording once, the persisted edit with the rows derived
// from it, the view state and the reads over them, and the save of
// `edit.json` 0.4 s after the last change. It owns the history, whose
// transaction changes the edit whole, and the operations that change it
// through the history; callers reach both through it. Main thread only.

#include "onair/moments/MomentRecords.h"
#include "editor/document/EditNormalise.h"
#include "editor/document/EditUpgrade.h"
#include "editor/document/EditorHistory.h"
#include "editor/document/EditorItem.h"
#include "editor/document/EditorOperations.h"
#include "editor/document/EditorTimeline.h"
#include "editor/document/ops/MomentLookMusicOps.h"
#include "editor/document/ops/MotionKeys.h"
#include "editor/model/EditorEdit.h"
#include "editor/model/EditorStory.h"
#include "editor/model/ShortInfo.h"
#include "editor/model/TitlePreset.h"
#include "output/takes/TakeFormat.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace pellavo {

class EditorDocument;
class SerialQueue;
struct EditorLibraries;
class TakeReader;
struct EditorSnapshot;

// One stretch of the recording with one program scene.
struct EditorSegment {
  int64_t index = 0;
  QUuid sceneID;
  QString name;
  double start = 0;            // seconds from the first recorded frame
  double transitionStart = 0;  // where the transition into it began; `start` without one
  int64_t firstState = 0;
  int64_t lastState = 0;
  std::optional<EditorEdit::Transition> transition;
  bool operator==(const EditorSegment&) const = default;
};

// One audio lane of the recording; `id` and `file` are the path inside the take folder.
struct EditorAudioLane {
  QString id;
  QString title;
  QString icon;
  QString file;
  double clock = 0;  // recording-clock time of the first sample
  bool operator==(const EditorAudioLane&) const = default;
};

using EditorShortInfo = ShortInfo;

// The silence cutter as a short's preparation reaches it: it applies an
// analysis already cached with a preset (0 natural, 1 balanced, 2 fast) and
// cuts the story; without a cached analysis it cuts nothing.
class EditorSilence {
 public:
  virtual ~EditorSilence() = default;
  virtual void applyCachedLane(EditorDocument& document, int preset) = 0;
  virtual void applyCachedMedia(EditorDocument& document, int preset) = 0;
  // Back to rest once the preparation's cuts are done.
  virtual void setIdle() = 0;
};

class EditorDocument final : public QObject {
  Q_OBJECT
  Q_PROPERTY(double playhead READ playhead WRITE setPlayhead NOTIFY playheadChanged)
  Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
  Q_PROPERTY(int timelineRevision READ timelineRevision NOTIFY timelineRevisionChanged)
  Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
  Q_PROPERTY(bool snapping READ snapping WRITE setSnapping NOTIFY viewChanged)
  Q_PROPERTY(bool skimming READ skimming WRITE setSkimming NOTIFY viewChanged)
  Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY viewChanged)

 public:
  enum class Tool { select, blade };
  enum class Corner { topLeading, topTrailing, bottomLeading, bottomTrailing, center };

  struct BaseMoment {
    MomentEngine::Event event;
    std::optional<MomentEngine::Event> off;
  };

  // None when the folder is a recording whose take cannot be read or has no
  // frame lines, a project whose `proje.json` cannot be read, or neither.
  // The document reads the kit libraries through `libraries`, which outlive it.
  static std::unique_ptr<EditorDocument> open(const QString& folder, const EditorLibraries& libraries);
  // The short of the take in `takeFolder` that the record `info` describes,
  // prepared in memory only: nothing is read from or written to a short's
  // folder or the take's own edit, so it draws what that short's export
  // would. None when the take cannot be read.
  static std::unique_ptr<EditorDocument> openUnsavedShort(const QString& takeFolder, const ShortInfo& info,
                                                          const EditorLibraries& libraries);
  // Makes a plain project folder under `parent` (the projects folder when
  // none) holding `proje.json` and an `edit.json` that places `media`; none
  // when the folder or either file cannot be written.
  static std::optional<QString> createProject(const QString& title, const QStringList& media,
                                              const std::optional<QString>& parent = std::nullopt);
  ~EditorDocument() override;

  const QString& folder() const { return folder_; }
  // What it asks of the moment, look, lens, transition and page libraries.
  const EditorLibraries& libraries() const { return libraries_; }
  // Opened by `openUnsavedShort`: its edits and record stay in memory.
  bool unsaved() const { return unsaved_; }
  const QString& takeFolder() const { return takeFolder_; }
  const TakeReader* reader() const { return reader_.get(); }
  const std::optional<EditorShortInfo>& shortInfo() const { return short_; }
  // The shorts controller, made by the shorts engine on first use; opaque here
  // because the editor cannot see the engine. It lives as long as the document.
  std::shared_ptr<QObject> shortsCenter;
  double fps() const { return fps_; }
  double clockStart() const { return clockStart_; }
  double length() const { return length_; }
  const std::vector<EditorSegment>& segments() const { return segments_; }
  const std::vector<EditorAudioLane>& takeLanes() const { return takeLanes_; }
  QSize output() const { return output_; }
  const QString& projectTitle() const { return projectTitle_; }
  const std::vector<BaseMoment>& baseMoments() const { return baseMoments_; }
  const std::optional<QSizeF>& formatSuggestion() const { return formatSuggestion_; }
  bool formatDecided() const { return formatDecided_; }

  const EditorEdit& edit() const { return edit_; }
  // Stores silently when equal; notifies `editChanged` otherwise.
  void setEdit(EditorEdit edit);
  double playhead() const { return playhead_; }
  void setPlayhead(double t);
  std::function<void(double)> onSeek;
  // In place of the system beep a refused media action gives (tests count it).
  std::function<void()> onBeep;

  // View state shared by the timeline, viewer and inspector.
  const QSet<EditorItem>& selection() const { return selection_; }
  void setSelection(QSet<EditorItem> items);
  std::optional<double> inPoint() const { return inPoint_; }
  std::optional<double> outPoint() const { return outPoint_; }
  void setInPoint(std::optional<double> t);
  void setOutPoint(std::optional<double> t);
  bool snapping() const { return snapping_; }
  void setSnapping(bool on);
  // Carries over to documents opened later ("editor.skimming").
  bool skimming() const { return skimming_; }
  void setSkimming(bool on);
  Tool tool() const { return tool_; }
  void setTool(Tool tool);
  double zoom() const { return zoom_; }
  void setZoom(double zoom);
  void selectAll();
  // Whether a selected item is still in the edit.
  bool itemExists(const EditorItem& item) const;

  // The parts of a video or sound item the story uses, as fractions of its length.
  std::vector<std::pair<double, double>> usedRanges(const QUuid& id) const;
  bool isMediaUsed(const QUuid& id) const;
  std::optional<EditorEdit::MediaItem> mediaItem(const QUuid& id) const;
  int64_t insertionIndex(double t) const;
  double insertionTime(double t) const;
  // A plain project takes the first picture's rate and may suggest its format.
  void adoptMediaFormat(const EditorEdit::MediaItem& item);
  // Answers the format question; a plain project's output becomes even and at least 64 × 64.
  void setOutputSize(double width, double height);
  // Answers the format question by keeping the output as it is.
  void keepOutputSize();

  // The history (undo, redo, change grouping) and the edit operations.
  EditorHistory& history() { return *history_; }
  const EditorHistory& history() const { return *history_; }
  EditorOperations& operations() { return *operations_; }

  // Lookups on the edit and its clips.
  std::optional<EditorClip> clipAt(double t) const;
  std::optional<size_t> editClipIndex(const QUuid& clip) const;
  EditorEdit::AudioMix clipAudioMix(const QUuid& clip, const QString& lane) const;
  std::optional<EditorEdit::LookItem> lookItem(const QUuid& id) const;
  std::optional<EditorEdit::MusicItem> musicItem(const QUuid& id) const;
  std::optional<EditorEdit::MomentItem> momentItem(const QString& id) const;
  QString sourceTitle(const EditorClip& clip) const;
  std::optional<EditorEdit::Transition> clipTransition(const QUuid& clip) const;
  static std::vector<SilenceCut::Span> replaceWordTexts(const std::vector<SilenceCut::Span>& words,
                                                        const std::vector<QString>& texts);

  // Where a transition dropped from the library goes: the selected cut, else the cut nearest the playhead.
  std::optional<QUuid> transitionTarget() const;
  std::optional<EditorEdit::Overlay> overlayItem(const QUuid& id) const;
  // The playhead's time inside an item, for its motion keys; none when it is not placed.
  std::optional<double> overlayKeyTime(const QUuid& overlay) const;
  std::optional<EditorEdit::TitleItem> titleItem(const QUuid& id) const;
  // Motion keys: the playhead's time inside a clip, a host's keys, what a clip shows at the playhead.
  std::optional<double> clipKeyTime(const QUuid& clip) const;
  std::vector<EditorEdit::MotionKey> hostKeys(const MotionHost& host) const;
  MotionSample clipMotion(const QUuid& clip) const;
  // The looks on a clip (by its rows) or on an overlay.
  std::vector<EditorEdit::LookItem> lookClips(const LookHost& host) const;

  // The caption words grouped into lines and placed on the story.
  struct CaptionBlock {
    int64_t first = 0;
    std::vector<int64_t> indices;
    double start = 0;
    double end = 0;
    QString text;
    bool operator==(const CaptionBlock&) const = default;
  };
  std::vector<CaptionBlock> captionBlocks() const;
  // The caption source's time shown at story time `t`; none outside its clips.
  std::optional<double> captionSourceTime(double t) const;
  // Counted on every change of the edit (and on `bumpRevision`); the timeline's
  // count skips the changes of a stage gesture and counts its end instead.
  int revision() const { return revision_; }
  int timelineRevision() const { return timelineRevision_; }
  void bumpRevision();

  // Writes a pending save now and waits for it.
  void flushSave();
  // Writes done since opening (tests count them instead of sleeping).
  int saveCount() const;

  // The rows derived from the edit after every change.
  const EditorTimeline& timeline() const { return timeline_; }
  double duration() const { return timeline_.duration; }
  const EditorStory& story() const { return timeline_.story; }

  // An immutable copy for playback and export.
  std::shared_ptr<const EditorSnapshot> snapshot() const;
  // The recording's lanes and the lane of the clips' own sound.
  std::vector<EditorAudioLane> audioLanes() const;
  static const EditorAudioLane& mediaLane();

  // What went wrong with the project's file, for the editor to show; empty when all is well.
  const QString& notice() const { return notice_; }

  // The edit made from the recording before the user changed anything.
  EditorEdit defaultEdit() const;
  // The first camera layer of a recorded state's program scene.
  std::optional<QJsonObject> cameraLayer(int64_t stateIndex) const;
  std::vector<EditorEdit::LookItem> buildBaseLooks(const std::vector<EditorEdit::Clip>& clips) const;
  // Title items for the pages, chat cards and alerts that were on air.
  std::vector<EditorEdit::TitleItem> buildBaseShows(const std::vector<EditorEdit::Clip>& clips) const;
  std::optional<EditorEdit::TitleItem> baseShowTitle(const std::vector<EditorEdit::Clip>& clips, double start,
                                                     double duration) const;
  static EditorEdit::Card baseShowCard(const TakeFormat::Show& show);
  const std::vector<std::pair<double, TakeFormat::Show>>& baseShows() const { return baseShows_; }

  static constexpr int kSaveDelayMs = 400;

 signals:
  void editChanged();
  void selectionChanged();
  void viewChanged();
  void timelineChanged();
  void playheadChanged();
  void historyChanged();
  void revisionChanged();
  void timelineRevisionChanged();
  void noticeChanged();
  void formatChanged();
  void shortChanged();

 private:
  friend class EditorHistory;
  friend class EditorOperations;
  explicit EditorDocument(const EditorLibraries& libraries);
  bool openRecording(const QString& folder, const QString& takeFolder);
  bool openProject(const QString& folder);
  void buildSegments();
  void buildLanes();
  void buildBaseMoments();
  void loadEdit();
  void keepUnreadableCopy(const QString& path);
  void saveProjectFile();
  void afterChange();
  void scheduleSave();
  void startSave();
  void setNotice(const QString& text);
  void refreshDerived();
  void countTimelineRevision();

  const EditorLibraries& libraries_;
  QString folder_;
  QString takeFolder_;
  std::unique_ptr<TakeReader> reader_;
  std::optional<EditorShortInfo> short_;
  double fps_ = 30;
  double clockStart_ = 0;
  double length_ = 0;
  std::vector<EditorSegment> segments_;
  std::vector<EditorAudioLane> takeLanes_;
  QSize output_{1920, 1080};
  QString projectTitle_;
  std::vector<BaseMoment> baseMoments_;
  std::vector<std::pair<double, TakeFormat::Show>> baseShows_;
  std::optional<QSizeF> formatSuggestion_;
  bool formatDecided_ = false;
  bool unsaved_ = false;

  EditorEdit edit_;
  EditorTimeline timeline_;
  double playhead_ = 0;
  QSet<EditorItem> selection_;
  std::optional<double> inPoint_, outPoint_;
  bool snapping_ = true;
  bool skimming_ = true;
  Tool tool_ = Tool::select;
  double zoom_ = 6;
  int revision_ = 0;
  int timelineRevision_ = 0;
  QString notice_;
  mutable std::optional<std::pair<int, std::vector<CaptionBlock>>> captionCache_;

  // The save: a single-shot timer on this thread, the write on a queue.
  QTimer* saveTimer_ = nullptr;
  std::unique_ptr<SerialQueue> saveQueue_;
  struct SaveState;
  std::shared_ptr<SaveState> saveState_;
  std::unique_ptr<EditorHistory> history_;
  std::unique_ptr<EditorOperations> operations_;
  // Ends coroutines of media work whose document has gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pellavo
