#pragma once
// The settings' seams: the rows over the virtual camera and microphone, the
// crash reports, the recording activity, the launch film and the speech model.

namespace pellavo {

class AudioCenter;
class RecordCenter;
class VirtualCamera;

// `audio`: the virtual microphone's engine; `record`: whether it records, for
// the settings that may not change meanwhile; `camera`: the output pane's camera row.
void wireSettings(AudioCenter& audio, RecordCenter& record, VirtualCamera& camera);

}  // namespace pellavo
