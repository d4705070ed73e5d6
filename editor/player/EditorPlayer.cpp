/*
 * Drives the composition player from the document's playhead and moves the playhead along while it
 * plays. A document seek becomes a target frame that chase() sends to the player, one seek at a
 * time, and seekFinished() either settles there or chases the newer target. Ticks come back from
 * the player and move the playhead, marked by fromPlayback_ so that they are not taken for seeks.
 * Without a ready item, a rate is remembered for later and a seek asks for an exact still. After
 * close() the callbacks are gone and closed_ turns late work away.
 */
#include "editor/player/EditorPlayer.h"

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/render/EditorRenderer.h"
#include "platform/MainThread.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "support/LogLine.h"

#include <QCoreApplication>
#include <QUuid>

#include <cmath>

namespace pellavo {

EditorPlayer::EditorPlayer(EditorDocument& doc, FrameStore& store, std::optional<AudioDevice> device)
    : doc_(doc),
      frameID_(QStringLiteral("__editor-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("__")),
      store_(&store) {
  // Cuts the closing underscores, so the play surface gets the same unique name with "-play__" at
  // its end.
  const QString base = frameID_.chopped(2);
  av_ = std::make_unique<CompositionPlayer>(base + QStringLiteral("-play__"), std::move(device), *store_);
  auto snap = doc_.snapshot();
  engine_ = std::make_shared<EditorRenderEngine>(std::make_unique<EditorRenderer>(doc_.reader(), snap, true), *store_);
  revision_ = doc_.revision();
  auto second = doc_.snapshot();
  itemKey_ = second->renderKey(doc_.libraries());
  levelKey_ = second->mixKey();
  rebuildItem();
  QPointer<EditorPlayer> self(this);
  doc_.onSeek = [self](double t) {
    if (self) self->followDocumentSeek(t);
  };
  av_->onTime = [this](double t) { tick(t); };
  av_->onRate = [this] { rateChangedByPlayer(); };
  // Several edits made before the main queue turns collapse into one look.
  connect(&doc_, &EditorDocument::revisionChanged, this, &EditorPlayer::documentChanged, Qt::QueuedConnection);
}

EditorPlayer::~EditorPlayer() {
  // The player's callbacks capture this object, so they are removed before anything is taken down.
  close();
  // The engine goes after the player whose reader composes through it.
  av_.reset();
  engine_->leaveStore();
}

double EditorPlayer::frame() const {
  const double fps = doc_.fps() > 0 ? doc_.fps() : 30;
  return 1.0 / fps;
}

// The start of the last frame, not the end of the edit: 10 s at 30 fps gives about 9.967, and an
// empty edit gives 0.
double EditorPlayer::lastFrameTime() const { return std::max(0.0, doc_.duration() - frame()); }

bool EditorPlayer::itemReady() const {
  const auto item = av_->currentItem();
  return item && item->status() == CompositionPlayer::Status::ready;
}

void EditorPlayer::catchUp() {
  av_->syncClock();
  // Timers are drained before posted events are sent, because a timer that has fired passes its
  // work on to the main thread.
  timers_.sync([] {});
  QCoreApplication::sendPostedEvents();
}

void EditorPlayer::later(double seconds, std::function<void()> work) {
  QPointer<EditorPlayer> self(this);
  timers_.after(seconds, [self, work = std::move(work)]() mutable {
    // Whether the player still exists is checked on the main thread just before the work runs, so
    // work that outlives it is dropped.
    onMain([self, work = std::move(work)] {
      if (self) work();
    });
  });
}

void EditorPlayer::setRate(double rate) {
  if (rate_ == rate) return;
  rate_ = rate;
  emit rateChanged();
}

void EditorPlayer::setShowsStill(bool shows) {
  if (showsStill_ == shows) return;
  showsStill_ = shows;
  emit showsStillChanged();
}

void EditorPlayer::play(double r) {
  if (closed_) return;
  skimAt_.reset();
  if (showsStill_ && !dragging_) {
    ++settleToken_;
    ++stillToken_;
    setShowsStill(false);
    if (needsRebuild_) {
      needsRebuild_ = false;
      rebuildItem();
    } else {
      refreshComposition();
    }
  }
  // Playing forward from the last frame starts over: in a 10 s edit at 30 fps, from about 9.967
  // on.
  if (doc_.playhead() >= doc_.duration() - frame() && r > 0) doc_.setPlayhead(0);
  double effective = r;
  // Rates the player cannot do are lowered: -3 becomes -1 without fast reverse, 3 becomes 1
  // without fast forward. Reverse without support becomes 0, and the call ends with the rate
  // unchanged.
  if (itemReady()) {
    if (r < 0 && !CompositionPlayer::canPlayReverse) effective = 0;
    else if (r < -1 && !CompositionPlayer::canPlayFastReverse) effective = -1;
    else if (r > 2 && !CompositionPlayer::canPlayFastForward) effective = 1;
  }
  if (effective == 0) return;
  setRate(effective);
  const double t0 = MediaClock::now();
  if (itemReady()) {
    av_->cancelPendingPrerolls();
    av_->setRate(effective);
  } else {
    // rate_ already shows the wanted speed while the player itself still stands;
    // rateChangedByPlayer() checks this value so as not to take that for a stop.
    resumeRate_ = effective;
  }
  noteSlowCall("rate", t0);
}

void EditorPlayer::pause() {
  // Cleared before the early return, so a start still waiting for the item is called off in either
  // case.
  resumeRate_.reset();
  if (rate_ == 0) {
    stopAt_.reset();
    return;
  }
  const double t0 = MediaClock::now();
  av_->pause();
  noteSlowCall("pause", t0);
  setRate(0);
  const double fps = doc_.fps() > 0 ? doc_.fps() : 30;
  // The player may stop between frames; the playhead goes to the nearest one. At 30 fps, 1.26 s is
  // frame 37.8, so 38, or about 1.267 s.
  const double s = std::round(lastTick_ * fps) / fps;  // halves away from zero
  doc_.setPlayhead(std::min(lastFrameTime(), std::max(0.0, s)));
}

void EditorPlayer::shuttle(bool forward) {
  double r;
  if (forward) {
    // Repeated presses go 1, 2, 4 and stay there; from a stop or from reverse it begins at 1.
    r = rate_ > 0 ? std::min(4.0, 2 * rate_) : 1;
  } else {
    // Nothing here plays backwards: J pauses instead of doing nothing.
    if (!CompositionPlayer::canPlayReverse) return pause();
    r = rate_ < 0 ? std::max(-4.0, 2 * rate_) : -1;
  }
  play(r);
}

void EditorPlayer::step(int frames) {
  // Pausing first puts a running playhead on a whole frame, and the step counts from there.
  pause();
  doc_.setPlayhead(std::min(lastFrameTime(), std::max(0.0, doc_.playhead() + frames * frame())));
}

void EditorPlayer::playRange(double start, double end) {
  pause();
  doc_.setPlayhead(start);
  // Set after pause(), which clears it when the player is already stopped.
  stopAt_ = end;
  play(1);
}

void EditorPlayer::tick(double time) {
  if (closed_ || !std::isfinite(time)) return;
  // Noted even when the tick is otherwise ignored, since pause() takes its position from here.
  lastTick_ = time;
  // During a seek the player still reports times from before it, which would pull the playhead
  // back from where the user put it.
  if (rate_ == 0 || seeking_ || chaseTarget_ || !itemReady()) return;
  const double t = std::min(doc_.duration(), std::max(0.0, time));
  fromPlayback_ = true;
  doc_.setPlayhead(t);
  fromPlayback_ = false;
  // Half a frame of slack, as ticks need not hit the end exactly. For an end of 5.0 at 30 fps it
  // stops from about 4.983.
  if (stopAt_ && rate_ > 0 && t >= *stopAt_ - frame() / 2) {
    const double e = *stopAt_;
    stopAt_.reset();
    pause();
    // The end is exclusive, so the playhead rests on the frame before it, about 4.967 for 5.0.
    // This follows pause(), which sets the playhead from the last tick.
    doc_.setPlayhead(std::max(0.0, e - frame()));
  }
}

void EditorPlayer::rateChangedByPlayer() {
  if (closed_) return;
  // Catches a stop the player made by itself; a start still waiting or a seek under way also shows
  // rate 0 and is left alone.
  if (av_->rate() == 0 && rate_ != 0 && !resumeRate_ && !seeking_) {
    setRate(0);
    fromPlayback_ = true;
    doc_.setPlayhead(std::min(lastFrameTime(), std::max(0.0, lastTick_)));
    fromPlayback_ = false;
  }
}

void EditorPlayer::followDocumentSeek(double t) {
  if (fromPlayback_ || closed_) return;
  if (!itemReady()) requestExactStill(t);
  seek(t);
}

void EditorPlayer::seek(double t) {
  const double fps = doc_.fps() > 0 ? doc_.fps() : 30;
  // Kept as a frame number, so seeks within the same frame are equal. A newer target overwrites
  // the older one.
  chaseTarget_ = int64_t(std::llround(t * fps));
  chase();
}

void EditorPlayer::chase() {
  // While a seek is under way the target just waits; seekFinished() calls back here for it.
  if (seeking_ || !chaseTarget_ || closed_) return;
  if (!itemReady()) return;
  seeking_ = true;
  // Names this one seek, so that its completion and its watchdog can tell whether a later one has
  // taken over.
  const int s = ++seekSerial_;
  const int g = itemGeneration_;
  const int64_t target = *chaseTarget_;
  const double t0 = MediaClock::now();
  const double fps = doc_.fps() > 0 ? doc_.fps() : 30;
  QPointer<EditorPlayer> self(this);
  ++seeksIssued_;
  av_->seek(double(target) / fps, [self, s, g, target] {
    if (self) self->seekFinished(s, g, target);
  });
  noteSlowCall("seek", t0);
  later(1.0, [this, s] { seekWatchdog(s); });
}

void EditorPlayer::seekFinished(int serial, int generation, int64_t target) {
  if (closed_ || serial != seekSerial_ || !seeking_) return;
  seeking_ = false;
  // If frame 30 was sought and the user has since moved to 45, the end of the first seek starts
  // the second. A changed item is sought again even for the same frame.
  if (generation != itemGeneration_ || !chaseTarget_ || *chaseTarget_ != target) {
    chase();
    return;
  }
  chaseTarget_.reset();
  prerollIfIdle();
}

void EditorPlayer::seekWatchdog(int serial) {
  if (!seeking_ || serial != seekSerial_) return;
  logLine(QStringLiteral("[düzenleyici] sarma 1 sn'de bitmedi; yeniden deneniyor"));
  if (closed_) return;
  // Opens the way for a new seek to the current target; chase() raises the serial, so the late
  // completion of the old one is ignored.
  seeking_ = false;
  chase();
}

void EditorPlayer::prerollIfIdle() {
  // Preroll is only for a player at rest on its target: not playing, about to play or seeking.
  if (closed_ || rate_ != 0 || resumeRate_ || seeking_ || chaseTarget_ || av_->rate() != 0 || !itemReady()) return;
  if (qEnvironmentVariableIsSet("PELLAVO_EDITOR_NOPREROLL")) return;
  av_->preroll(1.0);
}

void EditorPlayer::noteSlowCall(const char* name, double t0) {
  const double ms = (MediaClock::now() - t0) * 1000;
  if (ms > 30) logLine(QString::asprintf("[düzenleyici] yavaş oynatıcı çağrısı: %s %.0f ms", name, ms));
}

void EditorPlayer::close() {
  if (closed_) return;
  // Set before the player is paused and emptied, so whatever those calls set off returns early.
  closed_ = true;
  av_->onTime = nullptr;
  av_->onRate = nullptr;
  av_->onStatus = nullptr;
  av_->pause();
  av_->replaceCurrentItem(nullptr);
  disconnect(&doc_, nullptr, this, nullptr);
  doc_.onSeek = nullptr;
}

EditorRenderEngine::Stats EditorPlayer::renderStats() const { return engine_->stats(); }

void EditorPlayer::resetRenderStats() { engine_->resetStats(); }

EditorPlayer::EditCounters EditorPlayer::editCounters() const {
  return EditCounters{engine_->wantedEdit(), engine_->stillEdit()};
}

}  // namespace pellavo
