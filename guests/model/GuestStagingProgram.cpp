// The stage on program: who is on it and in what order, the effective
// layout, the generated "Konuklar" scene switched in place or through the
// other stage scene, the base scene following the host, and the active
// speaker.

#include "audio/guestline/GuestTalk.h"
#include "guests/model/GuestStaging.h"

#include "guests/model/GuestCenter.h"
#include "guests/stage/StageScene.h"
#include "platform/MediaClock.h"
#include "engine/switcher/Switcher.h"
#include "support/LogLine.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace pellavo {

namespace {

// Added to the transition's length, so the stage scene stays in the list while it may still be
// leaving the picture: a duration of 0.5 gives a clean-up after 0.8.
constexpr double kCleanUpAfterTransition = 0.3;
// Hold and spacing of a new speaker: longer where the whole picture changes.
constexpr double kSpeakerHold = 0.9;
constexpr double kSpeakerSpacing = 2.5;
constexpr double kMarkHold = 0.4;
constexpr double kMarkSpacing = 0.8;

bool isStageScene(const std::optional<QUuid>& id) {
  const auto& ids = stageSceneIDs();
  return id && (*id == ids[0] || *id == ids[1]);
}

// Gives the stage scene that is not on program, or the first of the pair when neither is.
// applyStage switches only when its target differs from the program.
QUuid nextStageSceneID(const Switcher& sw) {
  const auto& ids = stageSceneIDs();
  return sw.program().programSceneID() == ids[0] ? ids[1] : ids[0];
}

bool holdsGuestSource(const StudioScene& scene, bool visibleOnly) {
  return std::any_of(scene.layers.begin(), scene.layers.end(), [&](const Layer& layer) {
    const auto* source = layer.kind.as<LayerKind::Source>();
    return source && source->id.startsWith(QLatin1String("guest:")) && (layer.visible || !visibleOnly);
  });
}

void assertMainThread() { Q_ASSERT(!qApp || QThread::currentThread() == qApp->thread()); }

}  // namespace

// --- Selection -------------------------------------------------------------------

QList<Guest*> GuestStaging::liveGuests() const {
  QList<Guest*> live;
  for (Guest* g : center_.guests_)
    if (g->stage().kind == GuestStage::Kind::live) live.append(g);
  std::stable_sort(live.begin(), live.end(), [](Guest* a, Guest* b) { return a->slot < b->slot; });
  // The rotation keeps the others in slot order: slots 1, 2, 3 with 3 featured become 3, 1, 2. A
  // featured guest who is not live changes nothing.
  if (center_.featured_) {
    const auto it = std::find_if(live.begin(), live.end(), [&](Guest* g) { return g->id == *center_.featured_; });
    if (it != live.end()) std::rotate(live.begin(), it, it + 1);
  }
  return live;
}

// With several guests sharing on air, the first in guests_ order wins, whatever their slots or the
// featured guest.
Guest* GuestStaging::screenGuest() const {
  for (Guest* g : center_.guests_)
    if (g->stage().kind == GuestStage::Kind::live && g->screenLive && g->screenOn) return g;
  return nullptr;
}

std::optional<StudioScene> GuestStaging::baseScene() const {
  if (!center_.switcher() || !base_) return std::nullopt;
  return center_.switcher()->sceneList().sceneWithID(base_);
}

std::optional<Layer> GuestStaging::hostScreenLayer() const {
  const auto base = baseScene();
  return base ? hostScreenLayerIn(*base) : std::nullopt;
}

bool GuestStaging::programShowsGuest() const {
  if (!center_.switcher()) return false;
  const auto program = center_.switcher()->sceneList().sceneWithID(center_.switcher()->program().programSceneID());
  return program && holdsGuestSource(*program, true);
}

// A chosen screen layout holds only while a guest's or the host's screen is there, else the count
// decides: two live guests give side, three give grid. Without a choice only a guest's screen
// brings the screen layout, not the host's.
GuestLayout GuestStaging::stageLayout() const {
  const auto byCount = [this] { return liveGuests().size() >= 3 ? GuestLayout::grid : GuestLayout::side; };
  if (center_.layout_ == GuestLayout::screen)
    return screenGuest() || hostScreenLayer() ? GuestLayout::screen : byCount();
  if (center_.layout_) return *center_.layout_;
  return screenGuest() ? GuestLayout::screen : byCount();
}

std::optional<QString> GuestStaging::hostSource() const {
  if (!center_.switcher()) return std::nullopt;
  std::optional<StudioScene> scene = baseScene();
  if (!scene) scene = center_.switcher()->sceneList().sceneWithID(center_.switcher()->program().programSceneID());
  if (scene) {
    const Layer* best = nullptr;
    for (const Layer& layer : scene->layers) {
      const auto* source = layer.kind.as<LayerKind::Source>();
      if (!layer.visible || !source || source->id.startsWith(QLatin1String("screen:")) ||
          source->id.startsWith(QLatin1String("guest:")))
        continue;
      // Strictly larger, so of two layers with equal area the earlier one stays.
      if (!best || layer.frame.w * layer.frame.h > best->frame.w * best->frame.h) best = &layer;
    }
    if (best) return best->kind.as<LayerKind::Source>()->id;
  }
  for (const CameraInfo& camera : center_.switcher()->cameraList().cameras())
    if (camera.status.isLive()) return camera.id;
  return std::nullopt;
}

std::optional<Layer> GuestStaging::hostLayer() const {
  if (const auto base = baseScene())
    if (auto layer = hostLayerIn(*base)) return layer;
  if (const auto source = hostSource()) return defaultHostLayer(*source, center_.hostName());
  return std::nullopt;
}

// --- The scene ---------------------------------------------------------------------

StudioScene GuestStaging::buildStageScene(const QUuid& id) const {
  assertMainThread();
  StageInputs in;
  in.id = id;
  in.base = baseScene();
  for (const Guest* g : liveGuests()) in.live.push_back({g->slot, g->name(), g->handle(), g->backdrop});
  // The stage carries one shared screen: the host's is looked up only when no guest shares.
  if (const Guest* sharing = screenGuest()) in.screenGuest = sharing->slot;
  else in.hostScreen = hostScreenLayer();
  in.host = hostLayer();
  in.layout = stageLayout();
  in.showNames = center_.showNames_;
  in.highlightSpeaker = center_.highlightSpeaker_;
  in.stageSpeaker = stageSpeaker_;
  in.hostName = center_.hostName();
  return pellavo::buildStageScene(in);
}

// With live guests the stage scene is built and put on program; without them the program goes back
// to the base scene, and the stage scenes are dropped once the transition is over.
void GuestStaging::applyStage(bool force, bool cut) {
  assertMainThread();
  Switcher* sw = center_.switcher();
  if (!sw) return;
  const bool onStage = isStageScene(sw->program().programSceneID());
  const auto goTo = [sw, cut](const QUuid& target) {
    if (cut) {
      sw->program().setPreviewSceneID(target);
      sw->program().take(true);
    } else {
      sw->program().goToScene(target);
    }
  };
  if (!liveGuests().isEmpty()) {
    QUuid target;
    if (onStage) {
      // Without force the scene on program is rewritten under its own id and nothing switches.
      // With force the other id is the target, so the change runs as a transition or a cut.
      target = force ? nextStageSceneID(*sw) : *sw->program().programSceneID();
    } else {
      // A scene of the host's own that shows a guest is never replaced.
      if (const auto program = sw->sceneList().sceneWithID(sw->program().programSceneID());
          program && holdsGuestSource(*program, false))
        return;
      if (!force && base_) return;  // stepped away: only a forcing change brings the stage back
      // Must be noted before buildStageScene, which reads the host's layer and screen from the
      // base scene.
      base_ = sw->program().programSceneID();
      target = nextStageSceneID(*sw);
    }
    const StudioScene scene = buildStageScene(target);
    if (onStage)
      if (const auto program = sw->sceneList().sceneWithID(sw->program().programSceneID());
          program && sameStageScene(*program, scene))
        return;
    // The scene must be in the list before goTo names it; for a change in place this call is the
    // whole update.
    sw->sceneList().putGuestScene(scene);
    if (target != sw->program().programSceneID()) goTo(target);
    center_.refreshReturns();
    return;
  }
  // The program moves only if it still shows the stage; a host who has switched away keeps the
  // current scene.
  if (onStage && base_ && sw->sceneList().sceneWithID(base_)) goTo(*base_);
  // Cleared after the switch that uses it. An empty base_ lets the next guest reach the stage
  // without force, past the stepped-away check above.
  base_.reset();
  QPointer<GuestStaging> self(this);
  clock_.schedule(sw->program().duration() + kCleanUpAfterTransition, [self] {
    if (self) self->cleanUpStage();
  });
}

// Asks again for live guests, as one may have come on stage since the call was scheduled.
void GuestStaging::cleanUpStage() {
  if (!liveGuests().isEmpty() || !center_.switcher()) return;
  center_.switcher()->sceneList().dropGuestScenes();
}

// While guests are live and the host shows a scene other than the stage, that scene becomes the
// base, so the host's picture and the way back follow it. An empty base_ stays empty.
void GuestStaging::followBaseScene() {
  Switcher* sw = center_.switcher();
  if (!sw || liveGuests().isEmpty() || isStageScene(sw->program().programSceneID())) return;
  if (!base_ || base_ == center_.switcher()->program().programSceneID()) return;
  base_ = center_.switcher()->program().programSceneID();
  center_.refreshReturns();
}

void GuestStaging::showGuestsOnProgram() {
  base_ = center_.switcher() ? center_.switcher()->program().programSceneID() : std::nullopt;
  applyStage(true, false);
}

void GuestStaging::watchProgramScene() {
  if (!center_.switcher()) return;
  const std::optional<QUuid> program = center_.switcher()->program().programSceneID();
  if (program == watchedProgram_) return;
  watchedProgram_ = program;
  center_.refreshReturns();
}

// --- The active speaker -------------------------------------------------------------

void GuestStaging::setStageSpeaker(int slot) {
  if (stageSpeaker_ == slot) return;
  stageSpeaker_ = slot;
  emit stageSpeakerChanged();
}

// A new voice must hold for a while and also keep its distance from the last change. In the
// speaker layout, with a change at 10.0 and a new voice from 11.0, the hold is met at 11.9 but the
// spacing only at 12.5, so the switch waits until then.
void GuestStaging::speakerTick() {
  assertMainThread();
  const GuestLayout layout = stageLayout();
  const QList<Guest*> live = liveGuests();
  const bool speakerLayout = layout == GuestLayout::speaker;
  if (live.isEmpty() || (!speakerLayout && !center_.highlightSpeaker_)) {
    setStageSpeaker(-1);
    return;
  }
  // Zero stands for the host, other values for a slot. A guest who is not live, or a host without
  // a source, leaves p at -1 and cannot become the speaker.
  const int heard = talk_.current.load();
  int p = -1;
  if (heard == 0) {
    if (hostSource()) p = 0;
  } else if (std::any_of(live.begin(), live.end(), [&](const Guest* g) { return g->slot == heard; })) {
    p = heard;
  }
  // A tick without a usable voice, or with the current speaker, drops the candidate, so its hold
  // starts again from zero.
  if (p < 0 || p == stageSpeaker_) {
    speakerCandidate_ = -1;
    return;
  }
  const double now = MediaClock::now();
  if (p != speakerCandidate_) {
    speakerCandidate_ = p;
    candidateSince_ = now;
    return;
  }
  const double hold = speakerLayout ? kSpeakerHold : kMarkHold;
  const double spacing = speakerLayout ? kSpeakerSpacing : kMarkSpacing;
  if (now - candidateSince_ < hold || now - speakerShownAt_ < spacing) return;
  setStageSpeaker(p);
  speakerShownAt_ = now;
  speakerCandidate_ = -1;
  logLine(QStringLiteral("[konuk] konuşan: ") +
          (p == 0 ? QStringLiteral("yayıncı") : QStringLiteral("konuk ") + QString::number(p)) +
          (speakerLayout ? QStringLiteral(" (görüntü geçti)") : QString()));
  // In the speaker layout the whole picture changes, so it cuts through the other stage scene;
  // otherwise the scene is rewritten in place.
  applyStage(speakerLayout, speakerLayout);
}

}  // namespace pellavo
