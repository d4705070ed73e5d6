#pragma once
// One open editor project: a recording opened for editing, a short cut from
// a recording, or a plain project of imported media. It holds what opening
// derived from the recording once, the persisted edit that every operation
// changes whole through `change`, the undo history, and the save of
// `edit.json` 0.4 s after the last change. Main thread only.

#include "chat/moments/MomentRecords.h"
#include "editor/document/EditNormalise.h"
#include "editor/document/EditUpgrade.h"
#include "editor/document/EditorItem.h"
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
  Q_PROPERTY(bool canUndo READ canUndo NOTIFY historyChanged)
  Q_PROPERTY(bool canRedo READ canRedo NOTIFY historyChanged)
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
  static std::unique_ptr<EditorDocument> open(const QString& folder);
  // Makes a plain project folder under `parent` (the projects folder when
  // none) holding `proje.json` and an `edit.json` that places `media`; none
  // when the folder or either file cannot be written.
  static std::optional<QString> createProject(const QString& title, const QStringList& media,
                                              const std::optional<QString>& parent = std::nullopt);
  ~EditorDocument() override;

  const QString& folder() const { return folder_; }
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
  // Whether a selected item is still in the edit.
  bool itemExists(const EditorItem& item) const;

  // Imported media. The import reads new files off the main thread and adds
  // them to the project without placing them; it returns, in file order, the
  // ids of the media items of the files (those already present included).
  QCoro::Task<std::vector<QUuid>> importMedia(QStringList paths);
  // Visual media become adjacent clips at the clip edge nearest `t`, sound
  // files music beds from `t` one after another.
  void insertMedia(const std::vector<QUuid>& ids, double t);
  void appendAtEnd(const std::vector<QUuid>& ids);
  // False when the id is unknown or the new file cannot be read.
  QCoro::Task<bool> relinkMedia(QUuid id, QString path);
  void removeMedia(const QUuid& id);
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

  // A short written by the shorts engine is prepared on its first opening:
  // cut to its stretches, silences cut, cold open, captions or speaker
  // layouts, hook title; then the history is forgotten and `kisa.json` marks it
  // prepared. Does nothing for a prepared short or another project.
  void prepareShort();
  // Frames every media clip of a project short for the output (the body of one transaction).
  static void layoutSpeakers(EditorEdit& e, const QMap<QString, std::vector<ShortInfo::FaceKey>>& faces,
                             const ShortInfo& info,
                             const QMap<QString, std::vector<ShortInfo::ActivityKey>>& activity, double outputAspect);
  // The silence cutter the preparation uses; none cuts nothing.
  void setSilence(EditorSilence* silence) { silence_ = silence; }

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

  // The transaction: `body` changes a copy; an unchanged result records
  // nothing, a changed one is one undo step and is saved 0.4 s later.
  // `touched` names the items the change moved or resized.
  void change(const std::function<void(EditorEdit&)>& body) { change(Touched{}, body); }
  void change(const Touched& touched, const std::function<void(EditorEdit&)>& body);
  void undo();
  void redo();
  bool canUndo() const { return !undoStack_.empty(); }
  bool canRedo() const { return !redoStack_.empty(); }
  size_t undoDepth() const { return undoStack_.size(); }
  int revision() const { return revision_; }
  int timelineRevision() const { return timelineRevision_; }

  // Several transactions as one undo step.
  void beginGesture();
  void beginStageGesture();
  void endGesture();
  // Calls with one key each within 1.5 s of the previous share one undo step.
  void coalesce(const QString& key, const std::function<void()>& body);
  // The next coalesced call starts a step of its own (a text field lost focus).
  void endCoalescing() { coalesceKey_.reset(); }

  // The edit operations of the timeline, viewer and keys. Each is one
  // transaction (at most one undo step) and changes nothing when it finds
  // nothing to act on.
  // The blade: selected overlays, titles and clips under the playhead, else the clip there.
  void splitAtPlayhead();
  // The timeline's blade: `clips` none cuts the clip under `t`, an empty set no clip.
  void splitAt(const std::optional<QSet<QUuid>>& clips, const QSet<QUuid>& items, double t);
  // Q and W: drop what the targets hold before (after) the playhead.
  void trimStartToPlayhead();
  void trimEndToPlayhead();
  // Moves one edge of an overlay whose story start is `start` to `t`.
  void setOverlayEdge(const QUuid& overlay, bool leading, double start, double t);
  // Takes story time [a, b] (either order) out of the whole edit and closes the gap.
  void removeRange(double a, double b);
  // Deletes the selection, else the in/out range.
  void rippleDelete();
  void removeTitle(const QUuid& id);
  // The process-wide editor clipboard (not the system one).
  void copySelection();
  void pasteAtPlayhead();
  void selectAll();
  // Clip settings (the inspector's and the timeline's).
  void setClipSpeed(const QUuid& clip, double speed);
  void setClipCrop(const QUuid& clip, double x, double y, double w, double h);
  void setClipScene(const QUuid& clip, const std::optional<StudioScene>& scene);
  void setTransition(const QUuid& clip, const std::optional<EditorEdit::Transition>& transition);
  void setClipEdge(const QUuid& clip, bool start, double sourceTime);
  void rollCut(const QUuid& clip, double storyDelta);
  void setMomentLength(const QString& moment, double length);
  void setBackground(const std::optional<Background>& background);
  // The main track's order; a move onto the same order records nothing.
  void reorderClips(const QSet<QUuid>& clips, int64_t target);
  // A clip of an imported picture or video leaves the track as an overlay at story time `t`.
  bool liftClip(const QUuid& clip, double t);
  // An overlay goes into the track before the clip at `index`.
  bool lowerOverlay(const QUuid& overlay, int64_t index);
  // Where a transition dropped from the library goes: the selected cut, else the cut nearest the playhead.
  std::optional<QUuid> transitionTarget() const;
  // Runs `body` in one transaction, then takes `item` out of the selection.
  void removeItem(const EditorItem& item, const std::function<void(EditorEdit&)>& body);
  void bumpRevision();
  // Overlays: media laid above the main track from `time` (in the corner box
  // with `pictureInPicture`), moved, trimmed and edited.
  void addOverlays(const std::vector<QUuid>& media, bool pictureInPicture, double time);
  void moveOverlay(const QUuid& overlay, std::optional<int64_t> lane, double time);
  void updateOverlay(const QUuid& overlay, const std::function<void(EditorEdit::Overlay&)>& change);
  std::optional<EditorEdit::Overlay> overlayItem(const QUuid& id) const;
  // The playhead's time inside an item, for its motion keys; none when it is not placed.
  std::optional<double> overlayKeyTime(const QUuid& overlay) const;
  // Titles, pages, stream cards and filter layers, made at the playhead (or `time`) and selected.
  void addTitle(TitlePreset preset);
  void addPage(const QString& page, std::optional<double> time, double length);
  void addCard(const QString& kind);
  void addFilterLayer(const QString& effect, double time, double length);
  void updateTitle(const QUuid& title, const std::function<void(EditorEdit::TitleItem&)>& change);
  void trimTitle(const QUuid& title, bool leading, double start, double time);
  void moveTitleItem(const QUuid& title, std::optional<int64_t> lane, double time);
  void addPageAct(const QUuid& title, const QString& kind);
  void removePageAct(const QUuid& title, int64_t index);
  std::optional<EditorEdit::TitleItem> titleItem(const QUuid& id) const;
  // Moments, looks and lenses, music and mixes.
  void addMoment(const QString& moment);
  void moveMoment(const QString& item, double t);
  // On `host`, else on the selected clips, overlays and looks' hosts, else on the clip under the playhead.
  void applyLook(EditorEdit::LookItem::Kind kind, const QString& effect, std::optional<LookHost> host = std::nullopt);
  void setLookAmount(const QUuid& look, double amount);
  void removeLook(const QUuid& look);
  // Copies the file into the project's "media" folder off the main thread, then adds
  // it at the playhead of that moment; a failed copy leaves a notice and adds nothing.
  void addMusic(const QString& file, double duration);
  void moveMusic(const QUuid& music, double start);
  void trimMusic(const QUuid& music, bool startEdge, double t, double fileDuration);
  void updateMusicMix(const QUuid& music, const std::function<void(EditorEdit::AudioMix&)>& change);
  void updateLaneMix(const QString& lane, const std::function<void(EditorEdit::LaneMix&)>& change);
  void updateClipLaneMix(const QUuid& clip, const QString& lane, const std::function<void(EditorEdit::AudioMix&)>& change);
  // Waits for music copies under way (tests and closing).
  void flushMediaCopies();
  // Motion keys: the playhead's time inside a clip, a host's keys, what a clip shows at the playhead.
  std::optional<double> clipKeyTime(const QUuid& clip) const;
  std::vector<EditorEdit::MotionKey> hostKeys(const MotionHost& host) const;
  MotionSample clipMotion(const QUuid& clip) const;
  // The inspector's and the viewer's frame and opacity of a clip (into the key at the playhead when keyed).
  void updateClip(const QUuid& clip, const std::function<void(NRect&, double&)>& change);
  void toggleKey(const MotionHost& host);
  void clearKeys(const MotionHost& host);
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
  // The timeline's drags of a caption line (story seconds).
  void moveCaptionBlock(int64_t first, double delta);
  void resizeCaptionBlock(int64_t first, bool leading, double time);
  // The inspector's position and size of the captions, in percent; a slider drag is one undo step.
  void setCaptionY(double percent);
  void setCaptionScale(double percent);
  void storeCaptionStyle(const EditorEdit::CaptionStyle& style);
  // `change` applied to the stored (or default) style; a result equal to it stores nothing.
  // With a key, a run of changes less than 1.5 s apart is one undo step.
  void updateCaptionStyle(const std::optional<QString>& key,
                          const std::function<void(EditorEdit::CaptionStyle&)>& change);
  // A caption line retyped (its word indices, the new text); one undo step unless the words stay.
  void setCaptionText(const std::vector<int64_t>& indices, const QString& text);
  // Find and replace over every caption word, one undo step; the number of changed words.
  int64_t replaceCaptionWords(const QString& find, const QString& replacement);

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

  static constexpr size_t kUndoLimit = 300;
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
  EditorDocument();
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
  void stepHistory(std::vector<EditorEdit>& from, std::vector<EditorEdit>& to);
  struct Targets;
  void trimToPlayhead(bool leading);
  void addTitleItem(EditorEdit::TitleItem item, double time);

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

  EditorEdit edit_;
  EditorTimeline timeline_;
  double playhead_ = 0;
  QSet<EditorItem> selection_;
  std::optional<double> inPoint_, outPoint_;
  bool snapping_ = true;
  bool skimming_ = true;
  Tool tool_ = Tool::select;
  double zoom_ = 6;
  std::vector<EditorEdit> undoStack_;
  std::vector<EditorEdit> redoStack_;
  int revision_ = 0;
  int timelineRevision_ = 0;
  bool gesture_ = false;
  bool gestureRecorded_ = false;
  bool stageGesture_ = false;
  std::optional<QString> coalesceKey_;
  double coalesceAt_ = 0;
  QString notice_;
  mutable std::optional<std::pair<int, std::vector<CaptionBlock>>> captionCache_;

  // The save: a single-shot timer on this thread, the write on a queue.
  QTimer* saveTimer_ = nullptr;
  std::unique_ptr<SerialQueue> saveQueue_;
  std::unique_ptr<SerialQueue> ioQueue_;  // "editor-io": copies of media into the project
  struct SaveState;
  std::shared_ptr<SaveState> saveState_;
  EditorSilence* silence_ = nullptr;
  // Ends coroutines of media work whose document has gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pellavo
