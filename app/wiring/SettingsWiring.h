#pragma once
// The settings' seams: the rows over the virtual camera and microphone, the
// crash reports, the recording activity, the launch film and the speech model.

namespace pellavo {

void wireSettings();

}  // namespace pellavo
