/*
 * Connects the settings to the studio's live objects. Thin adapters turn the crash reports, the
 * recorder, the virtual camera and the audio engine into the interfaces the settings know: they
 * read the state afresh on each call, pass commands on, and three of them relay the change signal.
 * wireSettings stores them in the services struct and adds callbacks for the launch film, the
 * speech model card and the side panel. Adapters and callbacks hold references only, so the wired
 * objects must outlive their use.
 */
#include "app/wiring/SettingsWiring.h"

#include "app/crash/CrashReports.h"
#include "app/launchfilm/LaunchFilmDirector.h"
#include "app/settings/SettingsServices.h"
#include "app/settings/SettingsRoute.h"
#include "app/settings/SpeechModelSettings.h"
#include "app/settings/SettingsPane.h"
#include "app/vcam/VirtualCamera.h"
#include "audio/engine/AudioCenter.h"
#include "speech/whisper/WhisperModel.h"
#include "engine/recording/RecordCenter.h"
#include "studio/sidepanel/SidePanelSections.h"
#include "support/Defaults.h"

namespace pellavo {

namespace {

// The privacy pane's crash-report choice, over the crash reports' own model.
class CrashReportsChoice final : public CrashReportsServices {
 public:
  explicit CrashReportsChoice(CrashReports& reports) : CrashReportsServices(reports.defaults()), reports_(reports) {}
  bool available() const override { return true; }
  // The mode crosses this interface as text both ways, so toString and crashReportModeFrom have to
  // agree on the names.
  QString mode() const override { return toString(reports_.mode()); }
  void setMode(const QString& mode) override { reports_.setMode(crashReportModeFrom(mode)); }

 private:
  CrashReports& reports_;
};

// Whether the studio records, for the settings that may not change meanwhile.
class RecordingActivity final : public StudioActivity {
 public:
  explicit RecordingActivity(RecordCenter& record) : record_(record) {
    // Signal to signal: the settings hear of a change and then ask recording() again, as no flag
    // is kept here that could go stale.
    connect(&record_, &RecordCenter::changed, this, &StudioActivity::changed);
  }
  bool recording() const override { return record_.isRecording(); }

 private:
  RecordCenter& record_;
};

// The output pane's camera row over the virtual camera itself.
class VirtualCameraRow final : public VirtualCameraSetupServices {
 public:
  explicit VirtualCameraRow(VirtualCamera& camera) : camera_(camera) {
    connect(&camera_, &VirtualCamera::stateChanged, this, &VirtualCameraSetupServices::stateChanged);
  }
  // The failure text is passed along in every state, not just the failed one, so a reader should
  // look at the step first.
  VirtualCameraState state() const override { return {stepOf(camera_.state()), camera_.failureText()}; }
  bool actionsAvailable() const override { return true; }
  void install() override { camera_.install(); }
  void repair() override { camera_.repair(); }

 private:
  static VirtualCameraStep stepOf(VirtualCamera::State state) {
    using S = VirtualCamera::State;
    using V = VirtualCameraStep;
    // There is no default label, so compilers that warn about unhandled enumerators can point out
    // a state added later. Until it gets a case, such a state would show as notInstalled.
    switch (state) {
      case S::notInstalled: break;
      case S::installing: return V::installing;
      case S::needsApproval: return V::needsApproval;
      case S::ready: return V::ready;
      case S::sending: return V::sending;
      case S::needsRestart: return V::needsRestart;
      case S::stuck: return V::stuck;
      case S::disabled: return V::disabled;
      case S::needsRelaunch: return V::needsRelaunch;
      case S::repairing: return V::repairing;
      case S::failed: return V::failed;
    }
    // notInstalled's case: the switch returns every other value.
    return V::notInstalled;
  }

  VirtualCamera& camera_;
};

// The settings' microphone row over the audio engine's virtual microphone,
// which the engine sets up itself (no administrator rights on Linux).
class AudioCenterMicrophone final : public VirtualMicServices {
 public:
  explicit AudioCenterMicrophone(AudioCenter& audio) : audio_(audio) {
    connect(&audio_, &AudioCenter::virtualMicReadyChanged, this, &VirtualMicServices::readyChanged);
  }
  bool ready() const override { return audio_.virtualMicReady(); }
  bool canInstall() const override { return true; }
  // Returns no result: whoever asked learns of the microphone through readyChanged, relayed from
  // the engine, and then reads ready().
  void install() override { audio_.createVirtualMic(); }

 private:
  AudioCenter& audio_;
};

}  // namespace

// The services struct shares ownership of the four adapters. Call this once the objects passed in
// exist, since the adapters connect to their signals straight away.
void wireSettings(SettingsServices& n, AudioCenter& audio, RecordCenter& record, VirtualCamera& camera,
                  SettingsRoute& route, CrashReports& crashReports, LaunchFilmDirector& launchFilm,
                  WhisperModel& whisper, SidePanelServices& sidePanel) {
  // The side panel's settings actions open the settings at their pane.
  sidePanel.setSettingsPane = [&route](const QString& raw) {
    // A name that settingsPaneFromRaw doesn't know leaves the route where it was.
    if (const auto pane = settingsPaneFromRaw(raw)) route.setPane(*pane);
  };
  n.microphone = std::make_shared<AudioCenterMicrophone>(audio);
  n.crashReports = std::make_shared<CrashReportsChoice>(crashReports);
  n.activity = std::make_shared<RecordingActivity>(record);
  n.camera = std::make_shared<VirtualCameraRow>(camera);
  n.playLaunchFilm = [&launchFilm] { launchFilm.playNow(); };
  // Each call makes a new card that belongs to the given parent; with a null parent the caller has
  // to delete it.
  n.makeSpeechModelCard = [&whisper](QWidget* parent) -> QWidget* { return new SpeechModelCard(whisper, parent); };
}

}  // namespace pellavo
