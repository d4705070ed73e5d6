#pragma once
// One serial render queue ("editor-render") per player or export job, with
// its frame renderer: composed frames of playback and export and the stills
// of a paused or skimming viewer all render here, one at a time, against the
// snapshot handed in last. The compositor hands it requests; a request queued
// before a cancel-all is finished as cancelled without rendering.

#include "editor/document/EditorSnapshot.h"
#include "editor/render/WholePicture.h"
#include "platform/SerialQueue.h"
#include "platform/picture/PixelBuffer.h"
#include "support/Result.h"

#include <QSet>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {

class EditorRenderer;
class FrameStore;

class EditorRenderEngine {
 public:
  struct Stats {
    int frames = 0;
    double totalMs = 0;
    double max = 0;
    int skipped = 0;
  };

  // `store` receives the stills; it outlives the engine.
  EditorRenderEngine(std::unique_ptr<EditorRenderer> renderer, FrameStore& store);
  ~EditorRenderEngine();
  EditorRenderEngine(const EditorRenderEngine&) = delete;
  EditorRenderEngine& operator=(const EditorRenderEngine&) = delete;

  // A newer edit: installed on the queue after what is queued now.
  void setSnapshot(std::shared_ptr<const EditorSnapshot> snapshot);
  // The newest still wins: one posted while another waits replaces it (and
  // drops its completion uncalled). `done` runs on the main thread after the
  // picture is in the frame store under `frameID`.
  void requestStill(double t, QSize size, const QString& frameID, bool approximate, std::function<void()> done);
  // A still asked for is being drawn or waits its turn; once false, the last one asked is in the store.
  bool stillPending() const;
  // On the queue: the edit at `t` into `buffer`, with the decoded media frames by key.
  bool compose(const PixelBufferRef& buffer, const std::map<QString, PixelBufferRef>& sources, double t);
  // On the queue: the frame drawn from a whole picture's own planes; none
  // when the picture is not in them or cannot be drawn so.
  PixelBufferRef drawWhole(const PixelBufferRef& picture, const WholePicture& whole);
  // A request dropped because it was stale.
  void noteSkipped();

  // Its stills leave the store and no more go there: the engine's owner calls
  // it as it ends, since work still in flight may keep the engine past the
  // store (a reader's last request ends it on its own queue). Not on the queue.
  void leaveStore();

  SerialQueue& queue() { return queue_; }
  Stats stats() const;
  void resetStats();
  PixelBufferRef lastFrame() const;
  int wantedEdit() const;
  int appliedEdit() const;
  int stillEdit() const;

 private:
  void serveStills();

  std::unique_ptr<EditorRenderer> renderer_;
  FrameStore* store_ = nullptr;
  mutable std::mutex lock_;
  Stats stats_;
  PixelBufferRef lastFrame_;
  int wantedEdit_ = 0, appliedEdit_ = 0, stillEdit_ = 0;
  struct Still {
    double t = 0;
    QSize size;
    QString frameID;
  };
  std::optional<Still> stillWant_;
  bool stillBusy_ = false;
  bool stillApprox_ = false;
  std::function<void()> stillDone_;
  // Where stills were put, taken out of the store when the engine ends.
  QSet<QString> stillIDs_;
  bool firstRequest_ = true;
  double created_ = 0;
  SerialQueue queue_{"editor-render"};  // last: drained before the fields above go
};

// One stretch of the composition served by an engine, with the media key of
// each video track whose frame the renderer needs there.
struct EditorInstruction {
  double start = 0;
  double end = 0;
  std::shared_ptr<EditorRenderEngine> engine;
  std::map<int, QString> mediaTracks;
  // The tracks' identifiers in ascending order; empty without media.
  std::vector<int> requiredSourceTrackIDs() const;
};

// What a reader of the composition asks for one output frame.
struct CompositionRequest {
  double time = 0;
  std::shared_ptr<const EditorInstruction> instruction;
  std::function<PixelBufferRef()> newPixelBuffer;
  std::function<PixelBufferRef(int track)> sourceFrame;
  // The one picture that makes the whole frame: when its source frame comes
  // in its own 4:2:0 planes, the frame is drawn from them (or is that frame
  // itself, see WholePicture::asDecoded), and nothing is composed.
  std::optional<WholePicture> wholePicture;
  // Exactly one of these is called, on the render queue.
  std::function<void(PixelBufferRef)> finish;
  std::function<void(const Failure&)> finishWithError;
  std::function<void()> finishCancelled;
};

class EditorCompositor {
 public:
  // The errors handed back, under the code "pellavo.editor": 1 no
  // instruction of ours, 2 no output buffer, 3 the renderer failed.
  static Failure error(int code);

  // Returns at once; the work runs on the instruction's engine.
  void startRequest(std::shared_ptr<CompositionRequest> request);
  // Requests queued so far finish as cancelled when their turn comes.
  void cancelAllPending();

 private:
  void serve(int generation, const std::shared_ptr<CompositionRequest>& request);
  std::mutex lock_;
  int generation_ = 0;
  bool traced_ = false;
};

}  // namespace pellavo
