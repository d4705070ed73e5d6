#pragma once
// The cameras page's reach into the network: the address phones and action
// cameras send to, and the stream keys of the studio's own ingest.

namespace pellavo {

class CameraFormatNotices;
class Defaults;
class SectionPages;

// The cameras section's page among `pages`, over those; its cards announce format choices through `formatNotices`
// and keep them, with the Wi-Fi networks' names, in `defaults`.
void wireCamerasPage(SectionPages& pages, CameraFormatNotices& formatNotices, Defaults& defaults);

}  // namespace pellavo
