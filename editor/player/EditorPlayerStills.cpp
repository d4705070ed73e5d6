// The player's stills: shown while paused after an edit until a fresh frame
// has been composed, while skimming the timeline (approximate, half a frame
// apart at least) and during stage gestures; and the settling after edits.

#include "editor/player/EditorPlayer.h"

#include "editor/document/EditorDocument.h"
#include "platform/MediaClock.h"

#include <cmath>

namespace pellavo {

QSize EditorPlayer::stillSize() const {
  // Rounds to the nearest even side: 961 becomes 962, since 480.5 rounds to 481, and 960 stays.
  const auto even = [](int side) { return 2 * int(std::lround(side / 2.0)); };
  return QSize(even(previewSize_.width()), even(previewSize_.height()));
}

void EditorPlayer::postStill(double t, bool approximate, std::function<void()> done) {
  engine_->requestStill(t, stillSize(), frameID_, approximate, std::move(done));
}

// Each call takes a new stillToken_, so only the newest request may raise the layer when its still
// is done. Once the layer is up, a new still is simply posted under the same frameID_.
void EditorPlayer::showStill(bool approximate, double t) {
  const int n = ++stillToken_;
  if (showsStill_) {
    if (!approximate) requestExactStill(t);
    else postStill(t, true, nullptr);
    return;
  }
  QPointer<EditorPlayer> self(this);
  postStill(t, approximate, [self, n] {
    if (self) self->stillReady(n);
  });
}

void EditorPlayer::requestExactStill(double t) { postStill(t, false, nullptr); }

void EditorPlayer::stillReady(int token) {
  if (token == stillToken_ && !closed_) setShowsStill(true);
}

void EditorPlayer::refreshStill() {
  if (rate_ == 0 && !dragging_ && !showsStill_ && !closed_) requestExactStill(doc_.playhead());
}

void EditorPlayer::beginStageDrag() {
  skimAt_.reset();
  // Voids a waiting settle, whose hideStill would take the layer away during the drag.
  ++settleToken_;
  dragging_ = true;
  if (rate_ != 0) pause();
  showStill(false, doc_.playhead());
}

void EditorPlayer::endDrag() {
  if (!dragging_) return;
  dragging_ = false;
  scheduleSettle(0);
}

void EditorPlayer::skim(double t) {
  if (rate_ != 0 || dragging_ || closed_) return;
  const double fps = doc_.fps() > 0 ? doc_.fps() : 30;
  // At 30 fps the threshold is 0.0167 s: after a still at 2.000 s, 2.010 is skipped and 2.020 is
  // drawn.
  if (skimAt_ && std::abs(*skimAt_ - t) < 0.5 / fps) return;
  skimAt_ = t;
  ++settleToken_;
  ++skimStills_;
  showStill(true, t);
}

void EditorPlayer::endSkim() {
  if (!skimAt_) return;
  skimAt_.reset();
  if (dragging_) return;
  // A rebuild whose settle was voided by skim() is scheduled again here.
  if (needsRebuild_) {
    showStill(false, doc_.playhead());
    scheduleSettle(0);
    return;
  }
  // Keeps a skim still that finishes late from raising the layer again.
  ++stillToken_;
  setShowsStill(false);
}

// Each call voids the one before it, so a run of edits settles once, `delay` after the last.
void EditorPlayer::scheduleSettle(double delay) {
  const int n = ++settleToken_;
  later(delay, [this, n] { settle(n); });
}

void EditorPlayer::settle(int token) {
  if (token != settleToken_ || dragging_ || closed_) return;
  // Counted before the update starts, so a frame drawn during it already ends the wait.
  const int f0 = engine_->stats().frames;
  if (needsRebuild_) {
    needsRebuild_ = false;
    rebuildItem();
  } else {
    refreshComposition();
  }
  awaitFreshFrame(token, f0, MediaClock::now());
}

// Polls the engine's frame count every 0.03 s until it passes f0, and gives up after 1.5 s so the
// still can't stay up waiting for a frame that doesn't come.
void EditorPlayer::awaitFreshFrame(int token, int f0, double t0) {
  if (token != settleToken_) return;
  const int f = engine_->stats().frames;
  if (f > f0 || MediaClock::now() - t0 > 1.5) {
    later(0.05, [this, token] { hideStill(token); });
    return;
  }
  later(0.03, [this, token, f0, t0] { awaitFreshFrame(token, f0, t0); });
}

void EditorPlayer::hideStill(int token) {
  if (token != settleToken_) return;
  ++stillToken_;
  setShowsStill(false);
}

void EditorPlayer::runsReady() {
  if (closed_ || rate_ != 0 || runsRedraw_) return;
  // Folds a burst of calls into one redraw; redrawPaused clears the flag.
  runsRedraw_ = true;
  later(0, [this] { redrawPaused(); });
}

void EditorPlayer::redrawPaused() {
  runsRedraw_ = false;
  if (closed_ || rate_ != 0) return;
  if (skimAt_) postStill(*skimAt_, true, nullptr);
  else if (dragging_ || showsStill_) requestExactStill(doc_.playhead());
  else refreshComposition();
}

void EditorPlayer::setPreviewSize(QSize size) {
  if (size == previewSize_) return;
  previewSize_ = size;
  emit previewSizeChanged();
  previewSizeDidSet();
}

void EditorPlayer::previewSizeDidSet() {
  const int n = ++sizeWork_;
  // Only the newest sizeWork_ passes, so dragging a window edge refreshes once, 0.25 s after the
  // last change.
  later(0.25, [this, n] {
    if (n == sizeWork_) refreshComposition();
  });
}

}  // namespace pellavo
