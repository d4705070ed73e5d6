// Program and preview, takes and their transitions, and the output and
// transition settings.

#include "engine/switcher/ProgramPreview.h"

#include "platform/MediaClock.h"
#include "engine/switcher/Switcher.h"
#include "engine/switcher/SwitcherServices.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"

#include <cmath>

namespace pellavo {

// Restores the settings straight into the members, without signals or a compositor update. A
// missing or unreadable resolution becomes hd.
ProgramPreview::ProgramPreview(Switcher& switcher, Defaults& defaults, SwitcherServices& services,
                               SwitcherTimers& timers)
    : switcher_(switcher), defaults_(defaults), services_(services), timers_(timers) {
  outputResolution_ = outputResolutionFromString(readSetting(defaults_, keys::outputResolution))
                          .value_or(OutputResolution::hd);
  // Only a stored "cut" selects a cut; any other value, or none, means fade.
  transition_ = findSetting(defaults_, keys::transition) == QStringLiteral("cut") ? TransitionKind::cut
                                                                                       : TransitionKind::fade;
  // Without a stored style the stored kind serves as its name, so a lone "cut" gives the style
  // "cut" too.
  if (auto style = findSetting(defaults_, keys::transitionStyle))
    transitionStyle_ = *style;
  else if (auto kind = findSetting(defaults_, keys::transition))
    transitionStyle_ = *kind;
  else
    transitionStyle_ = QStringLiteral("fade");
  // The same finite check as in storeDuration, since this value sets the timer in take.
  const auto stored = findSetting(defaults_, keys::transitionDuration);
  duration_ = stored && std::isfinite(*stored) ? *stored : 0.5;
}

ProgramPreview::~ProgramPreview() = default;

// ---- Program, preview and takes

void ProgramPreview::setProgramSceneID(std::optional<QUuid> id) {
  if (id == programSceneID_) return;
  programSceneID_ = id;
  emit programSceneIDChanged();
}

// Only keeps the id and signals it. setPreviewScene is the variant that also refuses the program
// scene and updates the compositor.
void ProgramPreview::setPreviewSceneID(std::optional<QUuid> id) {
  if (id == previewSceneID_) return;
  previewSceneID_ = id;
  emit previewSceneIDChanged();
}

// Puts the scene in preview and takes it at once with the current transition, so the scene that
// was on program ends up in preview.
void ProgramPreview::goToScene(std::optional<QUuid> id) {
  if (id == programSceneID_) return;
  setPreviewSceneID(id);
  take(false);
}

void ProgramPreview::setPreviewScene(std::optional<QUuid> id) {
  if (id == programSceneID_) return;
  setPreviewSceneID(id);
  switcher_.updateCompositor();
}

// Swaps program and preview: with A on program and B in preview, B goes on program and A waits in
// preview. Does nothing when preview is empty or already on program.
void ProgramPreview::take(bool cut) {
  if (!previewSceneID_ || previewSceneID_ == programSceneID_) return;
  // Looked up before the ids change, while programSceneID_ still names the leaving scene.
  std::optional<StudioScene> outgoing = switcher_.sceneList().sceneWithID(programSceneID_);
  const std::optional<QUuid> incoming = previewSceneID_;
  const std::optional<QUuid> leaving = programSceneID_;
  setProgramSceneID(incoming);
  setPreviewSceneID(leaving);
  // The leaving scene, start time and kind must all be in the state before updateCompositor, so
  // that the engine receives the take as one value.
  switcher_.compositorState_.previous = std::move(outgoing);
  switcher_.compositorState_.takeStarted = MediaClock::now();
  switcher_.compositorState_.transition = cut ? TransitionKind::cut : transition_;
  switcher_.updateCompositor();

  // Each take has its own token: only the newest take's end may clear the
  // flag, and an instant take ends any fade still running.
  const uint64_t token = ++takeToken_;
  if (cut || transition_ != TransitionKind::fade) {
    setIsTransitioning(false);
    return;
  }
  // Reached for fades only, so a cut plays no clip. The clip also needs its item's sound to be on.
  const TransitionStyle style = namedTransitionStyle(transitionStyle_, services_.kitTransitionStyles());
  if (style.item && style.item->hasClip && services_.itemSoundOn(style.item->id))
    services_.playTransitionClip(*style.item, float(services_.itemLevel(style.item->id)));
  setIsTransitioning(true);
  std::weak_ptr<int> alive = alive_;
  // The timer may fire after this object is gone, hence the weak copy.
  timers_.after(duration_, [this, alive, token] {
    if (alive.lock()) endTransition(token);
  });
}

// Two 0.5 s fades started at 0 and 0.3 s carry tokens 1 and 2. The end at 0.5 s brings token 1 and
// is ignored; the one at 0.8 s clears the flag.
void ProgramPreview::endTransition(uint64_t token) {
  if (token != takeToken_) return;
  setIsTransitioning(false);
}

void ProgramPreview::setIsTransitioning(bool value) {
  if (value == isTransitioning_) return;
  isTransitioning_ = value;
  emit isTransitioningChanged();
}

// ---- Output and transition settings

void ProgramPreview::setOutputResolution(OutputResolution value) {
  if (value != outputResolution_) {
    outputResolution_ = value;
    emit outputResolutionChanged();
  }
  (void)writeSetting(defaults_, keys::outputResolution, toString(value));
  switcher_.updateCompositor();
}

void ProgramPreview::setTransition(TransitionKind value) {
  storeTransition(value);
  switcher_.updateCompositor();
}

void ProgramPreview::storeTransition(TransitionKind value) {
  if (value != transition_) {
    transition_ = value;
    emit transitionChanged();
  }
  (void)writeSetting(defaults_, keys::transition, toString(value));
}

void ProgramPreview::setDuration(double value) {
  if (storeDuration(value)) switcher_.updateCompositor();
}

// The result says whether the value was accepted, not whether it changed, so setDuration updates
// the compositor for an equal value too.
bool ProgramPreview::storeDuration(double value) {
  if (!std::isfinite(value)) return false;  // would not store and would stall every take
  if (value != duration_) {
    duration_ = value;
    emit durationChanged();
  }
  (void)writeSetting(defaults_, keys::transitionDuration, value);
  return true;
}

// Picking the current style again returns early and so keeps a length or kind the user has changed
// since.
void ProgramPreview::setTransitionStyle(const QString& value) {
  if (value == transitionStyle_) return;
  transitionStyle_ = value;
  emit transitionStyleChanged();
  (void)writeSetting(defaults_, keys::transitionStyle, value);
  const TransitionStyle style = namedTransitionStyle(value, services_.kitTransitionStyles());
  // A style without a length of its own leaves the present duration alone.
  if (style.seconds > 0) storeDuration(style.seconds);
  // Every style but "cut" is stored as a fade, which is what makes take start its end timer for
  // kit styles as well.
  storeTransition(style.id == QLatin1String("cut") ? TransitionKind::cut : TransitionKind::fade);
  // The length and the kind the style brings reach the compositor together.
  switcher_.updateCompositor();
}

void ProgramPreview::setStudioMode(bool value) {
  if (value != studioMode_) {
    studioMode_ = value;
    emit studioModeChanged();
  }
  switcher_.updateCompositor();
}

// Built-in styles come first, then the kit's, each in the order given.
std::vector<TransitionStyle> ProgramPreview::transitionStyles() const {
  std::vector<TransitionStyle> all = builtInTransitionStyles();
  for (TransitionStyle& style : services_.kitTransitionStyles()) all.push_back(std::move(style));
  return all;
}

}  // namespace pellavo
