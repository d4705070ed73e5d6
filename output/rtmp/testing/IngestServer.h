#pragma once
// The ingest server the RTMP tests and benchmarks talk to: on a free port of
// 127.0.0.1, already listening.

#include "output/rtmp/ingest/RTMPServer.h"

#include <memory>

namespace pellavo::testing {

// None when the server did not listen within 5 seconds.
std::unique_ptr<RTMPServer> startIngestServer();

}  // namespace pellavo::testing
