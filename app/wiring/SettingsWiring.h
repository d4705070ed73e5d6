#pragma once
// The settings' seams: the rows over the virtual camera and microphone, the
// crash reports, the recording activity, the launch film and the speech model.

namespace pellavo {

class AudioCenter;
struct SettingsServices;
class CrashReports;
class LaunchFilmDirector;
class RecordCenter;
class SettingsRoute;
class VirtualCamera;
class WhisperModel;
struct SidePanelServices;

// Into `n`: `audio`: the virtual microphone's engine; `record`: whether it records, for
// the settings that may not change meanwhile; `camera`: the output pane's camera row;
// `route`: the pane the side panel's settings actions open; `crashReports`: the privacy pane's choice;
// `launchFilm`: the film the general pane plays again; `whisper`: the speech pane's model card;
// `sidePanel`: the stage's side panel, whose settings actions `route` opens.
void wireSettings(SettingsServices& n, AudioCenter& audio, RecordCenter& record, VirtualCamera& camera,
                  SettingsRoute& route, CrashReports& crashReports, LaunchFilmDirector& launchFilm,
                  WhisperModel& whisper, SidePanelServices& sidePanel);

}  // namespace pellavo
