#pragma once
// The settings' seams: the rows over the virtual camera and microphone, the
// crash reports, the recording activity, the launch film and the speech model.

namespace pellavo {

class AudioCenter;
class CrashReports;
class RecordCenter;

// `audio`: the virtual microphone's engine; `record`: whether it records, for
// the settings that may not change meanwhile; `crashReports`: the privacy pane's choice.
void wireSettings(AudioCenter& audio, RecordCenter& record, CrashReports& crashReports);

}  // namespace pellavo
