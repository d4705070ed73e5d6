#pragma once
// The studio's RTMP ingest as the DJI driver sees it.

#include "sources/actioncams/DJIDriver.h"

namespace pellavo {

class RTMPServer;

// `localAddress` unset: the machine's address on the local network.
DJIDriver::Ingest ingestOf(RTMPServer& server, std::function<std::optional<QString>()> localAddress = {});

}  // namespace pellavo
