// The player's item kept in step with the edit: rebuilt off the main thread
// when the picture's structure changes, its video composition refreshed
// when only what is drawn changed, its sound re-targeted for levels alone.

#include "editor/player/EditorPlayer.h"

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "platform/MainThread.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "support/LogLine.h"

#include <QThreadPool>

#include <cstdio>

namespace pellavo {

// Sorts an edit into the cheapest update that covers it by comparing two snapshot keys with the
// last ones seen: a new renderKey means a rebuild, a new mixKey alone means new levels, neither
// means a fresh video composition. The engine gets the snapshot first, so stills posted from here
// draw the new edit. During a stage drag only a still is posted and the keys stay as they were.
void EditorPlayer::documentChanged() {
  if (closed_ || doc_.revision() == revision_) return;
  revision_ = doc_.revision();
  auto snap = doc_.snapshot();
  engine_->setSnapshot(snap);
  if (dragging_) {
    showStill(false, doc_.playhead());
    return;
  }
  const QByteArray k = snap->renderKey(doc_.libraries());
  const bool renderChanged = k != itemKey_;
  if (renderChanged) {
    itemKey_ = k;
    needsRebuild_ = true;
  }
  const QByteArray l = snap->mixKey();
  if (l != levelKey_) {
    levelKey_ = l;
    // A pending rebuild makes its mix from the whole snapshot, so re-targeting the old item's
    // sound would be wasted.
    if (!needsRebuild_) refreshLevels(snap);
    // refreshLevels sets needsRebuild_ when there is no item to re-target, so the flag is read
    // again; otherwise a levels-only change ends here, without a still or a settle.
    if (!renderChanged && !needsRebuild_) return;
  }
  if (rate_ == 0) {
    showStill(false, doc_.playhead());
    scheduleSettle(kSettleDelay);
  } else if (needsRebuild_) {
    scheduleSettle(kSettleDelay);
  } else {
    refreshComposition();
  }
}

CompositionPlayer::VideoComposition EditorPlayer::videoComposition(QSize size, double fps) const {
  return CompositionPlayer::VideoComposition{engine_, size, fps};
}

// Takes the snapshot and settings here, builds the composition on a pool thread from that snapshot
// alone, and installs the item back on the main thread. Each call raises itemGeneration_, so of
// two overlapping builds only the newer is installed, whichever finishes first.
void EditorPlayer::rebuildItem() {
  ++rebuildCount;
  levelNext_.reset();
  const int g = ++itemGeneration_;
  auto snap = doc_.snapshot();
  const QSize size = previewSize_;
  const double fps = doc_.fps() > 0 ? doc_.fps() : 30;
  // An edit shorter than one frame, about 0.033 s at 30 fps, leaves the player without an item;
  // the generation is already raised, so a build still running is dropped too.
  if (snap->duration < 1.0 / fps) {
    built_.reset();
    av_->replaceCurrentItem(nullptr);
    store_->remove(frameID_);
    return;
  }
  requestExactStill(doc_.playhead());
  // Kept until the new item is ready; a rebuild begun at rate 0 leaves an earlier saved rate in
  // place.
  if (rate_ != 0) resumeRate_ = rate_;
  const double t0 = MediaClock::now();
  QPointer<EditorPlayer> self(this);
  QThreadPool::globalInstance()->start([self, snap, g, size, fps, t0] {
    auto built = std::make_shared<const EditorPlayback::Built>(EditorPlayback::build(*snap));
    const double tBuilt = MediaClock::now();
    onMain([self, built, g, size, fps, t0, tBuilt, editLength = snap->duration] {
      if (!self || self->closed_ || g != self->itemGeneration_) return;
      auto item = std::make_shared<CompositionPlayer::Item>(built);
      self->built_ = built;
      item->videoComposition = self->videoComposition(size, fps);
      if (qEnvironmentVariableIsSet("PELLAVO_EDITOR_PERF")) {
        // Our compositions are valid by construction: every span names tracks that exist.
        int tracks = int(built->comp.tracks.size());
        bool valid = true;
        for (const auto& span : built->spans)
          for (const auto& [id, key] : span.tracks) {
            (void)key;
            if (!built->comp.track(id)) {
              std::printf("  geçersiz iz\n");
              valid = false;
            }
          }
        std::printf("  kompozisyon: %.3f sn, talimat %.3f sn, iz %d, geçerli %s\n", built->comp.duration,
                    editLength, tracks, valid ? "evet" : "hayır");
        std::fflush(stdout);
      }
      item->audioMix = built->mix;
      if (qEnvironmentVariableIsSet("PELLAVO_EDITOR_TRACE"))
        logLine(QString::asprintf("[düzenleyici] öğe kuruldu: %.0f ms", (MediaClock::now() - t0) * 1000));
      QPointer<EditorPlayer> inner(self);
      self->av_->onStatus = [inner, t0, tBuilt](std::shared_ptr<CompositionPlayer::Item> changed) {
        if (inner) inner->itemStatusChanged(std::move(changed), t0, tBuilt);
      };
      const double t1 = MediaClock::now();
      self->av_->replaceCurrentItem(item);
      self->noteSlowCall("replaceCurrentItem", t1);
      // The playhead is read anew, since it may have moved while the build ran.
      self->seek(self->doc_.playhead());
    });
  });
}

void EditorPlayer::itemStatusChanged(std::shared_ptr<CompositionPlayer::Item> item, double t0, double tBuilt) {
  const auto status = item->status();
  if (qEnvironmentVariableIsSet("PELLAVO_EDITOR_TRACE"))
    logLine(QString::asprintf("[düzenleyici] öğe durumu %d: %.0f ms", int(status), (MediaClock::now() - t0) * 1000));
  // A late report from an item that has since been replaced must not start playback or a seek.
  if (closed_ || item != av_->currentItem()) return;
  if (status == CompositionPlayer::Status::failed) {
    logLine(QStringLiteral("[düzenleyici] oynatıcı öğesi açılamadı: ") + item->error());
    return;
  }
  if (status != CompositionPlayer::Status::ready) return;
  const double ms = (MediaClock::now() - t0) * 1000;
  if (ms > 150)
    logLine(QString::asprintf("[düzenleyici] oynatıcı hazır: %.0f ms (kompozisyon %.0f ms)", ms, (tBuilt - t0) * 1000));
  chase();
  if (!resumeRate_) {
    prerollIfIdle();
  } else {
    // The rate saved by rebuildItem is spent once, so a later status change can't apply it again.
    av_->setRate(*resumeRate_);
    resumeRate_.reset();
  }
}

void EditorPlayer::refreshComposition() {
  if (!av_->currentItem() || !built_) return;
  ++refreshCount;
  const double t0 = MediaClock::now();
  av_->setVideoComposition(videoComposition(previewSize_, doc_.fps() > 0 ? doc_.fps() : 30));
  noteSlowCall("videoComposition", t0);
  if (rate_ == 0) seek(doc_.playhead());
}

// Runs one mix job at a time. A snapshot arriving meanwhile overwrites levelNext_, so of five
// slider steps made during one job only the fifth gets a job of its own.
void EditorPlayer::refreshLevels(std::shared_ptr<const EditorSnapshot> snap) {
  if (!built_ || !av_->currentItem()) {
    needsRebuild_ = true;
    return;
  }
  if (levelBusy_) {
    levelNext_ = std::move(snap);
    return;
  }
  levelBusy_ = true;
  const int s = ++levelSerial_;
  const int g = itemGeneration_;
  // Only to tell it is still the current one: queued work that outlives the
  // player must not be the item's last holder, whose engine leaves a frame
  // store that may have gone by then.
  const std::shared_ptr<CompositionPlayer::Item> current = av_->currentItem();
  std::weak_ptr<CompositionPlayer::Item> item = current;
  const bool hadItem = current != nullptr;
  auto built = built_;
  QPointer<EditorPlayer> self(this);
  QThreadPool::globalInstance()->start([self, snap, built, s, g, item, hadItem] {
    auto mix = EditorAudioRender::retargetMix(*snap, built->comp);
    onMain([self, mix = std::move(mix), s, g, item, hadItem] {
      if (!self) return;
      self->levelBusy_ = false;
      const std::shared_ptr<CompositionPlayer::Item> now = self->av_->currentItem();
      // An expired weak pointer locks to null, so an item that is gone never matches the current
      // one.
      const bool sameItem = hadItem ? item.lock() == now && now : !now;
      if (self->closed_ || s != self->levelSerial_ || g != self->itemGeneration_ || !sameItem) {
        self->levelNext_.reset();
        return;
      }
      // Without a mix for this composition the new levels need a whole new item, so a settle is
      // scheduled with no delay.
      if (!mix) {
        self->levelNext_.reset();
        self->needsRebuild_ = true;
        self->scheduleSettle(0);
        return;
      }
      self->av_->setAudioMix(*mix);
      ++self->levelCount;
      // levelBusy_ is already false, so this call starts the waiting job instead of queueing it
      // again.
      if (auto next = std::exchange(self->levelNext_, nullptr)) self->refreshLevels(std::move(next));
    });
  });
}

}  // namespace pellavo
