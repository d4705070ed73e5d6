#pragma once
// The cameras page's reach into the network: the address phones and action
// cameras send to, and the stream keys of the studio's own ingest.

#include "sources/cameras/page/CameraCard.h"

namespace pellavo {

CameraPageServices studioCameraPageHooks();

}  // namespace pellavo
