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
#include "editor/model/EditorEdit.h"
#include "editor/model/EditorStory.h"
#include "output/takes/TakeFormat.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace pellavo {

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

// What `kisa.json` says until the shorts code decodes it whole.
struct EditorShortInfo {
  QString take;
  bool project = false;
  QString title;
  QString style;
  std::optional<bool> showChat;
  std::optional<QString> language;
  QJsonObject faces;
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
  ~EditorDocument() override;

  const QString& folder() const { return folder_; }
  const QString& takeFolder() const { return takeFolder_; }
  const TakeReader* reader() const { return reader_.get(); }
  const std::optional<EditorShortInfo>& shortInfo() const { return short_; }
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

 private:
  EditorDocument();
  bool openRecording(const QString& folder, const QString& takeFolder);
  bool openProject(const QString& folder);
  void buildSegments();
  void buildLanes();
  void buildBaseMoments();
  void loadEdit();
  void keepUnreadableCopy(const QString& path);
  void afterChange();
  void scheduleSave();
  void startSave();
  void setNotice(const QString& text);
  void refreshDerived();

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

  // The save: a single-shot timer on this thread, the write on a queue.
  QTimer* saveTimer_ = nullptr;
  std::unique_ptr<SerialQueue> saveQueue_;
  struct SaveState;
  std::shared_ptr<SaveState> saveState_;
};

}  // namespace pellavo
