#pragma once
// The neighbours the switcher asks or tells, behind one interface until their
// own subsystems exist: transition kits and their sound, captions, screen
// capture, the users of the program picture, action-camera drivers and text
// fitting. Every default is what the studio does while the neighbour is absent.

#include "engine/model/StudioScene.h"
#include "engine/switcher/Transitions.h"
#include "support/UnsetNames.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

enum class WatchState { yes, no, unknown };

class SwitcherServices {
 public:
  virtual ~SwitcherServices() = default;

  // Transition kits.
  virtual std::vector<TransitionStyle> kitTransitionStyles() { return {}; }
  virtual std::vector<float> kitShaderValues(const TransitionKitRun&) { return {}; }
  virtual std::optional<KitTextValue> kitTextValue(const TransitionKitRun&) { return std::nullopt; }
  virtual bool itemSoundOn(const QString&) { return true; }
  virtual double itemLevel(const QString&) { return 1; }
  virtual void playTransitionClip(const TransitionKitRun&, float /*gain*/) {}
  virtual void setFrameHistoryArmedForTransition(bool) {}
  // A video-backed kit's reader: drop its frames; restart decoding when idle (under its own lock).
  virtual void resetTransitionVideo(const std::shared_ptr<KitTransitionVideo>&) {}
  virtual void primeTransitionVideo(const std::shared_ptr<KitTransitionVideo>&) {}

  // Screen capture: start the used sources, stop the others.
  virtual void syncScreenStreams(const QSet<QString>&) {}
  // Live captions: whether any scene holds a caption layer.
  virtual void setCaptionLayers(bool) {}
  virtual void startAVSyncSuggestions() {}

  // Users of the program picture.
  virtual bool broadcastActive() { return false; }  // starting, live or ending
  virtual bool virtualCameraSending() { return false; }
  virtual WatchState virtualCameraWatched() { return WatchState::unknown; }
  virtual double remoteLastThumb() { return -100; }  // media-clock time of the phone's last live picture
  // A studio window is shown, exposed, not minimised, wider than 200 and not a video-editor window.
  virtual bool studioWindowVisible();
  virtual bool isRecording() { return false; }
  virtual bool guestReturnBusy() { return false; }

  // Action-camera drivers.
  virtual void startDriver(const QString& /*kind*/) {}
  virtual void stopDriver(const QString& /*kind*/) {}
  // "gopro.json" holds credentials / "insta.json" exists.
  virtual bool goProCredentialsStored() { return false; }
  virtual bool instaStateStored() { return false; }
  // Keeps a Wi-Fi network for cameras (the password in the keychain).
  virtual void saveWiFiNetwork(const QString& /*name*/, const QString& /*password*/) {}
  // Hands a network to the running drivers of a kind; how many took it.
  virtual int giveDriversWiFi(const QString& /*kind*/, const QString& /*name*/, const QString& /*password*/) { return 0; }

  // Simulated cameras: a moving test pattern written under the camera's id.
  virtual void startTestPattern(const QString& /*id*/, const QString& /*title*/, const QString& /*subtitle*/,
                                double /*hue*/) {}
  virtual void stopTestPattern(const QString& /*id*/) {}
  // A running pattern draws every `seconds` from now on.
  virtual void setTestPatternPeriod(const QString& /*id*/, double /*seconds*/) {}

  // Text fitting: recomputes the fitted sizes of a scene's text; whether any changed.
  virtual bool fitSceneText(StudioScene& scene);
  virtual QString fillDataTemplate(const QString& text) { return text; }
  virtual QString formatClock(const QString& pattern, const QDateTime& time);
  // Width, first-to-last baseline distance, cap height, descent of `text` in
  // canvas pixels, wrapped at `maxWidth`.
  virtual std::array<double, 4> measureText(const QString& text, const TextStyle& style, double maxWidth);

  // The neighbours still absent, for the start-up wiring check (the studio's
  // class answers unsetMethods<itself>()). The window watch and the text
  // fitting have the studio's own bodies here and are not counted.
  virtual QStringList unset() const { return unsetMethods<SwitcherServices>(); }
  template <class F>
  static QStringList unsetMethods() {
    using S = SwitcherServices;
    return unsetNames({
        {"kitTransitionStyles", overrides(&F::kitTransitionStyles, &S::kitTransitionStyles)},
        {"kitShaderValues", overrides(&F::kitShaderValues, &S::kitShaderValues)},
        {"kitTextValue", overrides(&F::kitTextValue, &S::kitTextValue)},
        {"itemSoundOn", overrides(&F::itemSoundOn, &S::itemSoundOn)},
        {"itemLevel", overrides(&F::itemLevel, &S::itemLevel)},
        {"playTransitionClip", overrides(&F::playTransitionClip, &S::playTransitionClip)},
        {"setFrameHistoryArmedForTransition",
         overrides(&F::setFrameHistoryArmedForTransition, &S::setFrameHistoryArmedForTransition)},
        {"resetTransitionVideo", overrides(&F::resetTransitionVideo, &S::resetTransitionVideo)},
        {"primeTransitionVideo", overrides(&F::primeTransitionVideo, &S::primeTransitionVideo)},
        {"syncScreenStreams", overrides(&F::syncScreenStreams, &S::syncScreenStreams)},
        {"setCaptionLayers", overrides(&F::setCaptionLayers, &S::setCaptionLayers)},
        {"startAVSyncSuggestions", overrides(&F::startAVSyncSuggestions, &S::startAVSyncSuggestions)},
        {"broadcastActive", overrides(&F::broadcastActive, &S::broadcastActive)},
        {"virtualCameraSending", overrides(&F::virtualCameraSending, &S::virtualCameraSending)},
        {"virtualCameraWatched", overrides(&F::virtualCameraWatched, &S::virtualCameraWatched)},
        {"remoteLastThumb", overrides(&F::remoteLastThumb, &S::remoteLastThumb)},
        {"isRecording", overrides(&F::isRecording, &S::isRecording)},
        {"guestReturnBusy", overrides(&F::guestReturnBusy, &S::guestReturnBusy)},
        {"startDriver", overrides(&F::startDriver, &S::startDriver)},
        {"stopDriver", overrides(&F::stopDriver, &S::stopDriver)},
        {"goProCredentialsStored", overrides(&F::goProCredentialsStored, &S::goProCredentialsStored)},
        {"instaStateStored", overrides(&F::instaStateStored, &S::instaStateStored)},
        {"saveWiFiNetwork", overrides(&F::saveWiFiNetwork, &S::saveWiFiNetwork)},
        {"giveDriversWiFi", overrides(&F::giveDriversWiFi, &S::giveDriversWiFi)},
        {"startTestPattern", overrides(&F::startTestPattern, &S::startTestPattern)},
        {"stopTestPattern", overrides(&F::stopTestPattern, &S::stopTestPattern)},
        {"setTestPatternPeriod", overrides(&F::setTestPatternPeriod, &S::setTestPatternPeriod)},
        {"fillDataTemplate", overrides(&F::fillDataTemplate, &S::fillDataTemplate)},
    });
  }
};

}  // namespace pellavo
