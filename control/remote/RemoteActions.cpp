// The executor: actions, knob turns, platform switches and stream settings.
// Nothing here waits for the work it starts; outcomes show in the next snapshot.

#include "control/remote/RemoteServer.h"

#include "engine/model/StudioScene.h"
#include "engine/switcher/Switcher.h"
#include "support/LogLine.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// 7 days of 24 hours of 60 minutes, the longest timeout that is passed on.
constexpr int kWeekMinutes = 10080;

// QUuid::fromString gives a null id for text it cannot parse, so absent and malformed text both
// come out as none and callers need one test.
std::optional<QUuid> uuidFrom(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QUuid id = QUuid::fromString(*text);
  return id.isNull() ? std::nullopt : std::optional(id);
}

// The minutes of a "timeout:" value; none for an empty, unreadable or
// non-positive number. Text past a 32-bit integer is unreadable, never wrapped.
std::optional<int> timeoutMinutes(const QString& value) {
  bool ok = false;
  // Skips the 8 characters of "timeout:", so the caller must have checked the prefix. "timeout:10"
  // gives 10, "timeout:20000" is cut to 10080, and "timeout:0" gives none.
  const int minutes = value.mid(8).toInt(&ok, 10);
  if (!ok || minutes <= 0) return std::nullopt;
  return std::min(minutes, kWeekMinutes);
}

}  // namespace

void RemoteServer::push() {
  // The phones see the effect at once rather than on the next tick.
  pushUpdates(false);
  // The hook is optional and runs after the updates have gone out.
  if (pushHook) pushHook();
}

// Carries out one action by its kind. An action whose target is missing or unreadable changes
// nothing but still ends in push(), as does an unknown kind; the early exits are a missing
// switcher and a camera change that could not be made.
void RemoteServer::perform(const RemoteAction& action) {
  Switcher* sw = services_ ? services_->switcher() : nullptr;
  if (!sw) return;
  // The target stays out of the log line; for "say" it is the full message text.
  logLine(QStringLiteral("[kumanda] eylem: ") + action.kind +
          (action.value ? QStringLiteral(" ") + *action.value : QString()));
  const QString& kind = action.kind;
  if (kind == QLatin1String("scene")) {
    if (const auto id = uuidFrom(action.target)) {
      // In studio mode the scene goes to the preview, and what is on air stays as it is.
      if (sw->program().studioMode())
        sw->program().setPreviewScene(*id);
      else
        sw->program().goToScene(*id);
    }
  } else if (kind == QLatin1String("live")) {
    const QString phase = services_->live().phase;
    // True only in the idle phase, so a start pressed while a stream is starting, live or ending
    // has no effect.
    const bool canStart = phase == QLatin1String("idle") && services_->live().canStart;
    // Without a value the button toggles: idle starts, live stops, and the phases between do
    // nothing. With a value, "start" can only start and any other value can only stop, so a
    // repeated press does not reverse the first.
    if (!action.value) {
      if (phase == QLatin1String("idle") && canStart) services_->goLive();
      else if (phase == QLatin1String("live")) services_->stopLive();
    } else if (*action.value == QLatin1String("start")) {
      if (canStart) services_->goLive();
    } else if (phase == QLatin1String("live")) {
      services_->stopLive();
    }
  } else if (kind == QLatin1String("cameras")) {
    sw->cameraList().setCamerasOff(!sw->cameraList().camerasOff());
  } else if (kind == QLatin1String("say")) {
    if (action.target) services_->send(*action.target);
  } else if (kind == QLatin1String("layer")) {
    // The target is "sceneId/layerId", as buildCatalog() writes it. Unreadable pieces drop out,
    // and nothing is toggled unless exactly two ids remain.
    std::vector<QUuid> ids;
    for (const QString& piece : action.target.value_or(QString()).split(QLatin1Char('/'), Qt::SkipEmptyParts))
      if (const QUuid id = QUuid::fromString(piece); !id.isNull()) ids.push_back(id);
    if (ids.size() == 2) sw->sceneList().toggleLayerVisible(ids[0], ids[1]);
  } else if (kind == QLatin1String("lens") || kind == QLatin1String("look") || kind == QLatin1String("backdrop")) {
    // False means that there was no camera layer or no target, so nothing changed and the push is
    // skipped.
    if (!changeCameraLayer(action)) return;
  } else if (kind == QLatin1String("mute")) {
    // An empty optional compares unequal to the string, so a missing target falls through both
    // branches.
    if (action.target == QLatin1String("master")) {
      services_->setMasterMuted(!services_->masterMuted());
    } else if (action.target) {
      // The channel is looked up for its present mute state, which is then flipped; an unknown id
      // matches nothing.
      for (const auto& channel : services_->channels())
        if (channel.id == *action.target) {
          services_->setChannelMuted(channel.id, !channel.muted);
          break;
        }
    }
  } else if (kind == QLatin1String("chat")) {
    performChat(action);
  } else if (kind == QLatin1String("guest")) {
    if (action.target) services_->guestAction(*action.target, action.value);
  } else if (kind == QLatin1String("page")) {
    if (action.target) services_->togglePage(*action.target);
  } else if (kind == QLatin1String("moment")) {
    if (action.target) services_->fireMoment(*action.target);
  } else if (kind == QLatin1String("interaction")) {
    if (action.target) services_->pressInteraction(*action.target, action.value);
  } else if (kind == QLatin1String("blur")) {
    services_->setBlurAll(!services_->blurAll());
  } else if (kind == QLatin1String("guard")) {
    services_->setGuardOn(!services_->guardOn());
  } else if (kind == QLatin1String("captions")) {
    services_->setCaptionsOn(!services_->captionsOn());
  }
  push();
}

// Puts a lens, look or backdrop on the camera layer that is on air, by editing a copy of its scene
// and storing it back. Returns false if there is no such layer or no target.
bool RemoteServer::changeCameraLayer(const RemoteAction& action) {
  const auto cam = programCameraLayer();
  if (!cam || !action.target) return false;
  // No null check is needed: programCameraLayer() returns a value only when the services and the
  // switcher exist.
  Switcher* sw = services_->switcher();
  // A copy, so the edits below take effect only through updateScene(). The two indices are valid
  // because the list has not changed since they were found.
  StudioScene scene = sw->sceneList().scenes()[cam->first];
  Layer& layer = scene.layers[cam->second];
  const QString& target = *action.target;
  if (action.kind == QLatin1String("lens")) {
    // Choosing the lens already worn takes it off. Another one replaces it at full strength,
    // whatever amount the previous lens was turned to. Looks follow the same rule.
    if (layer.lens && layer.lens->id == target) layer.lens.reset();
    else layer.lens = LensSettings{target, 1.0};
  } else if (action.kind == QLatin1String("look")) {
    if (layer.look && layer.look->id == target) layer.look.reset();
    else layer.look = LookSettings{target, 1.0};
  } else {
    // Backdrops are set, not toggled: pressing "blur" twice leaves it blurred, and an unknown
    // target means keep.
    layer.backdrop = target == QLatin1String("blur")     ? Layer::Backdrop::blur
                     : target == QLatin1String("remove") ? Layer::Backdrop::remove
                                                         : Layer::Backdrop::keep;
  }
  sw->sceneList().updateScene(scene);
  return true;
}

// Handles chat actions in order of what they need: no value clears the highlighted message, "hide"
// and "undo" work without the message being present, and the rest require it.
void RemoteServer::performChat(const RemoteAction& action) {
  const auto takeDown = [this] { services_->setHighlighted(std::nullopt); };
  const std::optional<QString>& value = action.value;
  const std::optional<QString>& target = action.target;
  if (!value) {
    takeDown();
    return;
  }
  if (*value == QLatin1String("hide")) {
    if (!target) return;
    // Checked before the removal, so a message that is on screen is taken down as well as removed.
    if (services_->highlighted() == *target) takeDown();
    services_->removeMessage(*target);
    return;
  }
  if (*value == QLatin1String("undo")) {
    // Here the target is the id of a sanction, not of a message, so it has to parse as a UUID.
    if (const auto id = uuidFrom(target)) services_->undoSanction(*id);
    return;
  }
  // Every other value needs the message itself.
  if (!target || !services_->hasMessage(*target)) return;
  const QString& id = *target;
  if (*value == QLatin1String("show")) {
    // Showing the message that is already highlighted takes it down, so one button does both.
    if (services_->highlighted() == id) takeDown();
    else services_->setHighlighted(id);
  } else if (*value == QLatin1String("remove") || *value == QLatin1String("delete")) {
    services_->deleteMessage(id);
  } else if (*value == QLatin1String("ban")) {
    // A ban passes 0 minutes and true; a timeout passes its minutes and false.
    services_->sanction(id, 0, true);
  } else if (*value == QLatin1String("mod") || *value == QLatin1String("unmod")) {
    services_->setModerator(id, *value == QLatin1String("mod"));
  } else if (*value == QLatin1String("pin") || *value == QLatin1String("unpin")) {
    services_->setPinned(id, *value == QLatin1String("pin"));
  } else if (value->startsWith(QLatin1String("timeout:"))) {
    if (const auto minutes = timeoutMinutes(*value)) services_->sanction(id, *minutes, false);
  }
}

// Turns a knob by `delta` steps, negative for down. Each kind scales the steps to its own unit and
// clamps the result, so a large turn stops at the end of the range.
void RemoteServer::turnDial(const QString& kind, const std::optional<QString>& target, double delta) {
  // A NaN would pass every clamp below and reach the mixer; it is not a step.
  if (delta == 0 || !std::isfinite(delta)) return;
  Switcher* sw = services_ ? services_->switcher() : nullptr;
  if (!sw) return;
  // The same -60 to +12 dB span that snapshotState() maps onto 0 to 1; change both together or the
  // knob's position will no longer match the gain.
  const auto clampDb = [](double db) { return float(std::clamp(db, -60.0, 12.0)); };
  if (kind == QLatin1String("volume")) {
    if (target == QLatin1String("master")) {
      // Half a decibel a step: from 11.8 dB one step up gives 12.3, which is clamped to 12.
      services_->setMasterGainDb(clampDb(double(services_->masterGainDb()) + delta * 0.5));
    } else if (target) {
      for (const auto& channel : services_->channels())
        if (channel.id == *target) {
          services_->setChannelGainDb(channel.id, clampDb(double(channel.gainDb) + delta * 0.5));
          break;
        }
    }
  } else if (kind == QLatin1String("lens") || kind == QLatin1String("look")) {
    const auto cam = programCameraLayer();
    if (!cam) return;
    StudioScene scene = sw->sceneList().scenes()[cam->first];
    Layer& layer = scene.layers[cam->second];
    // Two percent a step, so 50 steps cover the whole range; 0.99 plus one step is 1.01 and
    // becomes 1.
    const auto turn = [delta](double amount) { return std::clamp(amount + delta * 0.02, 0.0, 1.0); };
    // Without a lens there is no amount to turn, and the scene is stored back unchanged.
    if (kind == QLatin1String("lens") && layer.lens) layer.lens->amount = turn(layer.lens->amount);
    if (kind == QLatin1String("look") && layer.look) layer.look->amount = turn(layer.look->amount);
    sw->sceneList().updateScene(scene);
  } else if (kind == QLatin1String("moments")) {
    services_->setMomentsVolume(std::clamp(services_->momentsVolume() + delta * 0.02, 0.0, 1.0));
  }
  push();
}

// Switches a platform on or off. While idle this changes the setting and its chat; during a stream
// it also adds or removes the destination.
void RemoteServer::setPlatform(const QString& platformID, bool on) {
  if (!services_ || !services_->switcher() || !services_->isPlatform(platformID)) return;
  const QString phase = services_->live().phase;
  // While a stream is starting or ending, the request is dropped rather than queued.
  if (phase == QLatin1String("starting") || phase == QLatin1String("ending")) return;
  if (phase == QLatin1String("idle")) {
    services_->setPlatformEnabled(platformID, on);
    if (on) services_->connectAccountChats();
    else services_->stopPlatformChat(platformID);
  } else if (on) {
    // A platform that is not ready is refused before its setting is touched, so it is not left
    // enabled without a destination.
    if (!services_->platformReady(platformID)) return;
    services_->setPlatformEnabled(platformID, true);
    services_->addDestination(platformID);
  } else {
    // A platform that is not streaming can be switched off at any time, as that takes no running
    // destination away.
    const bool streaming = services_->platformStreaming(platformID);
    // The last destination cannot be switched off while live.
    if (!streaming || services_->busyDestinations() > 1) {
      services_->setPlatformEnabled(platformID, false);
      services_->removeDestination(platformID);
    }
  }
  push();
}

// Changes a stream setting, and only while idle. Values outside the lists below are ignored, not
// replaced by a default.
void RemoteServer::applyLiveSetting(const QString& id, const std::optional<QString>& text,
                                    const std::optional<bool>& flag) {
  if (!services_ || services_->live().phase != QLatin1String("idle")) return;
  const auto oneOf = [&](std::initializer_list<const char*> allowed) {
    return text && std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return *text == QLatin1String(a); });
  };
  if (id == QLatin1String("details")) {
    // Cuts to 5000 UTF-16 units, not visible characters.
    if (text) services_->setDetails(text->left(5000));
  } else if (id == QLatin1String("privacy")) {
    if (oneOf({"public", "unlisted", "private"})) services_->setPrivacy(*text);
  } else if (id == QLatin1String("format")) {
    if (oneOf({"wide", "tall", "both"})) services_->setFormat(*text);
  } else if (id == QLatin1String("record")) {
    if (flag) services_->setRecord(*flag);
  } else if (id == QLatin1String("announce")) {
    if (flag) services_->setAnnounceX(*flag);
  } else if (id.startsWith(QLatin1String("layout:"))) {
    // Skips the 7 characters of "layout:", so "layout:youtube" leaves "youtube".
    const QString platform = id.mid(7);
    if (!text || !services_->isPlatform(platform) || !services_->allowsVertical(platform)) return;
    // Dual holds only for YouTube used through an account. In other cases "dual" sets neither
    // flag, the same result as any text other than "tall".
    const bool dual = platform == QLatin1String("youtube") && services_->usesAccount(platform) &&
                      *text == QLatin1String("dual");
    services_->setPlatformLayout(platform, dual, *text == QLatin1String("tall"));
  }
}

}  // namespace pellavo
