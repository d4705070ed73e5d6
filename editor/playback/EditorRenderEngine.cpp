/*
 * Renders composed frames and paused stills through one renderer on one serial queue, so that work
 * never overlaps. A composition request is stamped with the compositor's generation, then queued
 * on its instruction's engine; there a stale one is dropped, and another is drawn from a whole
 * picture where that works, or else composed into a new buffer. Stills wait in a single slot that
 * serveStills empties one at a time. Edits pass through the same queue under rising numbers, which
 * tell what the renderer holds and what the last still was drawn from. The engine's lock covers
 * this shared state but is released while a frame renders.
 */
#include "editor/playback/EditorRenderEngine.h"

#include "editor/render/EditorRenderer.h"
#include "platform/MainThread.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QByteArray>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace pellavo {

namespace {

// PELLAVO_EDITOR_SLOWSTILL: milliseconds each still waits, to see a slow one.
int64_t slowStillMs() {
  // Read once, on first use; later changes to the variable have no effect. Text that is no number,
  // zero or a negative value gives 0, and 90000 is cut to 60000.
  static const int64_t ms = [] {
    if (!qEnvironmentVariableIsSet("PELLAVO_EDITOR_SLOWSTILL")) return int64_t(0);
    bool ok = false;
    const qlonglong v = qEnvironmentVariable("PELLAVO_EDITOR_SLOWSTILL").toLongLong(&ok);
    return ok && v > 0 ? int64_t(std::min<qlonglong>(v, 60000)) : int64_t(0);
  }();
  return ms;
}

}  // namespace

EditorRenderEngine::EditorRenderEngine(std::unique_ptr<EditorRenderer> renderer, FrameStore& store)
    : renderer_(std::move(renderer)), store_(&store), created_(MediaClock::now()) {}

EditorRenderEngine::~EditorRenderEngine() {
  // The queue's work still uses the renderer: let it end first.
  queue_.sync([] {});
  // Does nothing more when the owner has already called it, since the store pointer is null by
  // then.
  leaveStore();
}

void EditorRenderEngine::leaveStore() {
  FrameStore* store = nullptr;
  {
    std::lock_guard guard(lock_);
    // Taken under the lock that serveStills reads it under: a pass that comes later sees null and
    // puts nothing, and a second call returns early.
    store = std::exchange(store_, nullptr);
  }
  if (!store) return;
  // A still being put as the store was taken lands before its pictures go.
  queue_.sync([] {});
  QSet<QString> ids;
  {
    std::lock_guard guard(lock_);
    ids = std::exchange(stillIDs_, {});
  }
  // A closed editor's last stills would otherwise stay in the store it shares
  // with the studio, pictures nobody shows.
  for (const QString& id : ids) store->remove(id);
}

void EditorRenderEngine::setSnapshot(std::shared_ptr<const EditorSnapshot> snapshot) {
  int g = 0;
  {
    std::lock_guard guard(lock_);
    // Counted here, not on the queue, so wantedEdit() runs ahead of appliedEdit() until the
    // renderer really has the snapshot.
    g = ++wantedEdit_;
  }
  queue_.async([this, snapshot = std::move(snapshot), g] {
    renderer_->setSnapshot(snapshot);
    std::lock_guard guard(lock_);
    appliedEdit_ = g;
  });
}

void EditorRenderEngine::requestStill(double t, QSize size, const QString& frameID, bool approximate,
                                      std::function<void()> done) {
  std::unique_lock guard(lock_);
  stillWant_ = Still{t, size, frameID};
  stillApprox_ = approximate;
  stillDone_ = std::move(done);
  // A pass already queued or running looks at the slot again before it goes idle, so the request
  // just stored is picked up without queueing another.
  if (stillBusy_) return;
  stillBusy_ = true;
  guard.unlock();
  queue_.async([this] { serveStills(); });
}

bool EditorRenderEngine::stillPending() const {
  std::lock_guard guard(lock_);
  return stillBusy_;
}

void EditorRenderEngine::serveStills() {
  std::optional<Still> want;
  bool approximate = false;
  {
    std::lock_guard guard(lock_);
    // Emptying the slot first means that anything found in it after the render was asked for
    // meanwhile.
    want = std::exchange(stillWant_, std::nullopt);
    if (!want) {
      stillBusy_ = false;
      return;
    }
    approximate = stillApprox_;
  }
  if (const int64_t ms = slowStillMs(); ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  // The renderer is shared with compose(), so the flag is up only for this one still and goes down
  // again below, before other queued work runs.
  renderer_->approximateStills = approximate;
  FrameStore* store = nullptr;
  {
    std::lock_guard guard(lock_);
    store = store_;
  }
  // With the store gone nothing is rendered, but the pass still runs to its end, so the busy flag
  // is cleared.
  PixelBufferRef still = store ? renderer_->renderFrame(want->t, want->size.width(), want->size.height()) : nullptr;
  if (still) {
    store->put(std::move(still), want->frameID);
    std::lock_guard guard(lock_);
    stillIDs_.insert(want->frameID);
  }
  renderer_->approximateStills = false;
  std::function<void()> done;
  bool more = false;
  {
    std::lock_guard guard(lock_);
    // Edits are applied on this same queue, so none can have slipped in since the render: the
    // applied number is the one this still was drawn from.
    stillEdit_ = appliedEdit_;
    more = stillWant_.has_value();
    // Idle from here: a still asked for later queues behind any edit asked
    // for before it, instead of being served by a pass queued ahead of that
    // edit and drawn from the old one.
    if (!more) {
      done = std::exchange(stillDone_, nullptr);
      stillBusy_ = false;
    }
  }
  // Handed over after the lock is released, since a completion may ask for the next still and that
  // takes the same lock.
  if (done) onMain(std::move(done));
  // Queued anew rather than looped, so edits and composed frames already waiting go first. With
  // edit 7 queued before this line, the next still is drawn from edit 7.
  if (more) queue_.async([this] { serveStills(); });
}

void EditorRenderEngine::noteSkipped() {
  std::lock_guard guard(lock_);
  ++stats_.skipped;
}

bool EditorRenderEngine::compose(const PixelBufferRef& buffer, const std::map<QString, PixelBufferRef>& sources,
                                 double t) {
  const double start = MediaClock::now();
  // A null buffer counts as a failed draw, yet it is still timed and counted as a frame below.
  const bool ok = buffer && renderer_->drawFrame(*buffer, sources, t);
  const double ms = (MediaClock::now() - start) * 1000;
  std::lock_guard guard(lock_);
  // The first frame is logged however fast it was, with the time from the engine's creation to its
  // request; later ones only above 150 ms.
  if (firstRequest_ || ms > 150) {
    const QString suffix = firstRequest_ ? QString::asprintf(" (ilk kare, açılıştan %.0f ms sonra istendi)", (start - created_) * 1000)
                                         : QString();
    logLine(QString::asprintf("[düzenleyici] kare %.2f sn: %.0f ms", t, ms) + suffix);
    firstRequest_ = false;
  }
  ++stats_.frames;
  stats_.totalMs += ms;
  stats_.max = std::max(stats_.max, ms);
  // A failed draw keeps the previous good frame here.
  if (ok) lastFrame_ = buffer;
  return ok;
}

PixelBufferRef EditorRenderEngine::drawWhole(const PixelBufferRef& picture, const WholePicture& whole) {
  if (!picture || picture->format() == PixelFormat::bgra) return nullptr;
  // Nothing is scaled on this path: a 1920x1080 frame takes only a 1920x1080 picture as it is, and
  // any other size returns null, which sends the caller on to composing.
  if (whole.asDecoded())
    return picture->width() == whole.frame.width() && picture->height() == whole.frame.height() ? picture : nullptr;
  return renderer_->drawWholePicture(*picture, whole);
}

EditorRenderEngine::Stats EditorRenderEngine::stats() const {
  std::lock_guard guard(lock_);
  return stats_;
}

void EditorRenderEngine::resetStats() {
  std::lock_guard guard(lock_);
  stats_ = {};
}

PixelBufferRef EditorRenderEngine::lastFrame() const {
  std::lock_guard guard(lock_);
  return lastFrame_;
}

int EditorRenderEngine::wantedEdit() const {
  std::lock_guard guard(lock_);
  return wantedEdit_;
}

int EditorRenderEngine::appliedEdit() const {
  std::lock_guard guard(lock_);
  return appliedEdit_;
}

int EditorRenderEngine::stillEdit() const {
  std::lock_guard guard(lock_);
  return stillEdit_;
}

std::vector<int> EditorInstruction::requiredSourceTrackIDs() const {
  std::vector<int> ids;
  for (const auto& [id, key] : mediaTracks) ids.push_back(id);  // the map keeps them ascending
  return ids;
}

Failure EditorCompositor::error(int code) {
  return makeFailure(localized("Kompozisyon okunamadı."), QStringLiteral("pellavo.editor"), QString::number(code), code);
}

void EditorCompositor::startRequest(std::shared_ptr<CompositionRequest> request) {
  if (!request->instruction || !request->instruction->engine) {
    request->finishWithError(error(1));
    return;
  }
  int g = 0;
  bool trace = false;
  {
    std::lock_guard guard(lock_);
    // The generation is fixed when the request is made, not when it is served. A request stamped 4
    // is cancelled if cancelAllPending() has made it 5 by the time serve() runs.
    g = generation_;
    if (qEnvironmentVariableIsSet("PELLAVO_EDITOR_TRACE") && !traced_) trace = traced_ = true;
  }
  if (trace) logLine(QString::asprintf("[düzenleyici] ilk kare isteği: %.2f sn", request->time));
  request->instruction->engine->queue().async([this, g, request] { serve(g, request); });
}

void EditorCompositor::cancelAllPending() {
  std::lock_guard guard(lock_);
  // Only requests that have not yet passed the check in serve() are affected; one already past it
  // finishes normally.
  ++generation_;
}

void EditorCompositor::serve(int g, const std::shared_ptr<CompositionRequest>& request) {
  EditorRenderEngine& engine = *request->instruction->engine;
  {
    std::unique_lock guard(lock_);
    if (g != generation_) {
      // Let go before calling out, because the cancelled callback may come back into this
      // compositor and the mutex is not recursive.
      guard.unlock();
      engine.noteSkipped();
      request->finishCancelled();
      return;
    }
  }
  std::map<QString, PixelBufferRef> sources;
  // A track that gives no frame is left out of the map instead of being entered as null.
  for (const auto& [track, key] : request->instruction->mediaTracks)
    if (PixelBufferRef frame = request->sourceFrame ? request->sourceFrame(track) : nullptr) sources[key] = frame;
  if (request->wholePicture) {
    const auto it = sources.find(request->wholePicture->key);
    // A null result is no error: the request falls through and is composed from the same sources.
    if (PixelBufferRef drawn = it == sources.end() ? nullptr : engine.drawWhole(it->second, *request->wholePicture)) {
      request->finish(std::move(drawn));
      return;
    }
  }
  PixelBufferRef buffer = request->newPixelBuffer ? request->newPixelBuffer() : nullptr;
  if (!buffer) {
    request->finishWithError(error(2));
    return;
  }
  if (engine.compose(buffer, sources, request->time)) request->finish(std::move(buffer));
  else request->finishWithError(error(3));
}

}  // namespace pellavo
