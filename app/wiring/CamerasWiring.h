#pragma once
// The cameras page's reach into the network: the address phones and action
// cameras send to, and the stream keys of the studio's own ingest.

namespace pellavo {

class CameraFormatNotices;

// The cameras section's page over those; its cards announce format choices through `formatNotices`.
void wireCamerasPage(CameraFormatNotices& formatNotices);

}  // namespace pellavo
