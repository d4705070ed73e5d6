#pragma once
// The edit operations of the timeline, viewer, inspector and keys on one open
// editor project. Each gathers its arguments from the document (selection,
// playhead, rows), runs its body in one transaction of the history (at most
// one undo step) and changes nothing when it finds nothing to act on. Owned
// by the document and reached through it. Main thread only.

#include "editor/document/EditorItem.h"
#include "editor/document/ops/EditorClipboard.h"
#include "editor/document/ops/MomentLookMusicOps.h"
#include "editor/document/ops/MotionKeys.h"
#include "editor/model/EditorEdit.h"
#include "editor/model/ShortInfo.h"
#include "editor/model/TitlePreset.h"

#include <QCoroTask>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class EditorDocument;
class EditorHistory;
class EditorSilence;
class SerialQueue;

class EditorOperations final {
 public:
  EditorOperations(EditorDocument& document, EditorHistory& history);
  ~EditorOperations();
  EditorOperations(const EditorOperations&) = delete;
  EditorOperations& operator=(const EditorOperations&) = delete;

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

  // A short written by the shorts engine is prepared on its first opening:
  // cut to its stretches, silences cut, cold open, captions or speaker
  // layouts, hook title; then the history is forgotten and `kisa.json` marks it
  // prepared. Does nothing for a prepared short or another project.
  void prepareShort();
  // A still of a media item at a time of its own, for framing; none when unreadable.
  using Still = std::function<std::optional<QImage>(const EditorEdit::MediaItem& media, double time)>;
  // Frames every media clip of a project short for the output (the body of
  // one transaction); a clip without a face is framed on what `still` shows
  // of it, in the middle without one.
  static void layoutSpeakers(EditorEdit& e, const QMap<QString, std::vector<ShortInfo::FaceKey>>& faces,
                             const ShortInfo& info, const QMap<QString, std::vector<ShortInfo::ActivityKey>>& activity,
                             double outputAspect, const Still& still = {});
  // The silence cutter the preparation uses; none cuts nothing.
  void setSilence(EditorSilence* silence) { silence_ = silence; }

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
  // The editor's clipboard (not the system one): the document's own until
  // shareClipboard names the one the studio's windows share.
  void shareClipboard(EditorClipboard& clipboard) { clipboard_ = &clipboard; }
  void copySelection();
  void pasteAtPlayhead();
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
  // Runs `body` in one transaction, then takes `item` out of the selection.
  void removeItem(const EditorItem& item, const std::function<void(EditorEdit&)>& body);
  // Overlays: media laid above the main track from `time` (in the corner box
  // with `pictureInPicture`), moved, trimmed and edited.
  void addOverlays(const std::vector<QUuid>& media, bool pictureInPicture, double time);
  void moveOverlay(const QUuid& overlay, std::optional<int64_t> lane, double time);
  void updateOverlay(const QUuid& overlay, const std::function<void(EditorEdit::Overlay&)>& change);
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
  void updateClipLaneMix(const QUuid& clip, const QString& lane,
                         const std::function<void(EditorEdit::AudioMix&)>& change);
  // Waits for music copies under way (tests and closing).
  void flushMediaCopies();
  // The inspector's and the viewer's frame and opacity of a clip (into the key at the playhead when keyed).
  void updateClip(const QUuid& clip, const std::function<void(NRect&, double&)>& change);
  void toggleKey(const MotionHost& host);
  void clearKeys(const MotionHost& host);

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

 private:
  void trimToPlayhead(bool leading);
  void addTitleItem(EditorEdit::TitleItem item, double time);

  EditorDocument& document_;
  EditorHistory& history_;
  EditorSilence* silence_ = nullptr;
  EditorClipboard ownClipboard_;
  EditorClipboard* clipboard_ = &ownClipboard_;
  std::unique_ptr<SerialQueue> ioQueue_;  // "editor-io": copies of media into the project
};

}  // namespace pellavo
