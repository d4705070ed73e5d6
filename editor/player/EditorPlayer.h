#pragma once
// Plays an open edit in step with the document's playhead: transport (play,
// pause, J/L shuttle, frame steps, range play), frame-exact seeks that never
// pile up, the item rebuilt off the main thread when the edit's structure
// changes (its video composition refreshed, or only its sound re-targeted,
// when less changed), and stills while paused, skimming or dragging on the
// stage. One per open editor window; main thread only.

#include "audio/devices/AudioDevice.h"
#include "editor/playback/CompositionPlayer.h"
#include "editor/playback/EditorRenderEngine.h"
#include "platform/SerialQueue.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

class EditorDocument;
struct EditorSnapshot;

class EditorPlayer final : public QObject {
  Q_OBJECT
  Q_PROPERTY(double rate READ rate NOTIFY rateChanged)
  Q_PROPERTY(QSize previewSize READ previewSize WRITE setPreviewSize NOTIFY previewSizeChanged)
  Q_PROPERTY(bool showsStill READ showsStill NOTIFY showsStillChanged)

 public:
  // `device`: where the sound plays (none: silent, on the media clock).
  // Its pictures and stills are presented into `store`, which outlives the player.
  EditorPlayer(EditorDocument& doc, FrameStore& store, std::optional<AudioDevice> device = std::nullopt);
  ~EditorPlayer() override;

  EditorDocument& doc() { return doc_; }
  // Where the engine stores this player's stills.
  const QString& frameID() const { return frameID_; }
  // Where the playing frames are presented.
  const QString& outputID() const { return av_->outputID(); }
  CompositionPlayer& av() { return *av_; }
  FrameStore& store() const { return *store_; }
  EditorRenderEngine& engine() { return *engine_; }

  double rate() const { return rate_; }
  QSize previewSize() const { return previewSize_; }
  void setPreviewSize(QSize size);
  bool showsStill() const { return showsStill_; }
  bool isPlaying() const { return rate_ != 0; }

  // Transport.
  void play(double rate);
  void pause();
  void shuttle(bool forward);
  void step(int frames);
  void playRange(double start, double end);
  void seek(double t);
  void close();

  // Item maintenance.
  void rebuildItem();
  void refreshComposition();
  void refreshLevels(std::shared_ptr<const EditorSnapshot> snap);

  // Stills, the stage and the timeline.
  void beginStageDrag();
  void endDrag();
  void skim(double t);
  void endSkim();
  void refreshStill();
  void scheduleSettle(double delay);
  // How long the edits must pause, while paused, before the item catches up;
  // a slider dragged without such a pause is shown from stills alone.
  static constexpr double kSettleDelay = 0.25;
  void runsReady();

  // Diagnostics.
  EditorRenderEngine::Stats renderStats() const;
  void resetRenderStats();
  struct EditCounters {
    int wantedEdit = 0;
    int stillEdit = 0;
  };
  EditCounters editCounters() const;
  int rebuildCount = 0;
  int refreshCount = 0;
  int levelCount = 0;
  // Tests: seeks issued to the platform player, and the skim stills posted.
  int seeksIssued() const { return seeksIssued_; }
  int skimStills() const { return skimStills_; }
  std::optional<double> stopAt() const { return stopAt_; }
  bool needsRebuild() const { return needsRebuild_; }
  bool seekPending() const { return seeking_ || chaseTarget_.has_value(); }
  // Tests: returns once the clock's ticks and the delayed steps that fell due
  // on the media clock (a fake one that was moved) have run on the main thread.
  void catchUp();
  bool itemReady() const;
  bool closed() const { return closed_; }
  const std::optional<double>& skimAt() const { return skimAt_; }

 signals:
  void rateChanged();
  void previewSizeChanged();
  void showsStillChanged();

 private:
  void setRate(double rate);
  void setShowsStill(bool shows);
  double frame() const;
  double lastFrameTime() const;
  void tick(double time);
  void rateChangedByPlayer();
  void followDocumentSeek(double t);
  void chase();
  void seekFinished(int serial, int generation, int64_t target);
  void seekWatchdog(int serial);
  void prerollIfIdle();
  void noteSlowCall(const char* name, double t0);
  void documentChanged();
  void itemStatusChanged(std::shared_ptr<CompositionPlayer::Item> item, double t0, double tBuilt);
  CompositionPlayer::VideoComposition videoComposition(QSize size, double fps) const;
  void showStill(bool approximate, double t);
  void requestExactStill(double t);
  void postStill(double t, bool approximate, std::function<void()> done);
  void stillReady(int token);
  void settle(int token);
  void awaitFreshFrame(int token, int f0, double t0);
  void hideStill(int token);
  void redrawPaused();
  void previewSizeDidSet();
  QSize stillSize() const;
  // Runs `work` on the main thread `seconds` of the media clock from now, while the player lives.
  void later(double seconds, std::function<void()> work);

  EditorDocument& doc_;
  QString frameID_;
  FrameStore* store_;
  std::unique_ptr<CompositionPlayer> av_;
  double rate_ = 0;
  QSize previewSize_{960, 540};
  std::shared_ptr<EditorRenderEngine> engine_;
  int revision_ = -1;
  QByteArray itemKey_;
  QByteArray levelKey_;
  int levelSerial_ = 0;
  bool fromPlayback_ = false;
  int itemGeneration_ = 0;
  std::optional<int64_t> chaseTarget_;  // in frames of the document's rate
  bool seeking_ = false;
  std::optional<double> resumeRate_;
  int sizeWork_ = 0;  // the newest delayed refresh after a size change
  bool closed_ = false;
  std::shared_ptr<const EditorPlayback::Built> built_;
  bool runsRedraw_ = false;
  std::optional<double> stopAt_;
  double lastTick_ = 0;
  int seekSerial_ = 0;
  bool showsStill_ = false;
  bool dragging_ = false;
  int settleToken_ = 0;
  bool needsRebuild_ = false;
  std::optional<double> skimAt_;
  int stillToken_ = 0;
  bool levelBusy_ = false;
  std::shared_ptr<const EditorSnapshot> levelNext_;
  int seeksIssued_ = 0;
  int skimStills_ = 0;
  SerialQueue timers_{"editor-player"};  // the delayed steps, on the media clock
};

}  // namespace pellavo
